// SPDX-License-Identifier: GPL-3.0-or-later
// Prints what the document readers make of a file: its text, then its chapters with their
// positions and the info the document gives about itself. A tool for checking documents made
// by other programs by eye.
//
//   QT_QPA_PLATFORM=offscreen build/print_document FILE [PASSWORD]
#include "documents/formats/DocumentFormats.h"

#include <QGuiApplication>
#include <cstdio>

using namespace lectavo;

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: print_document FILE [PASSWORD]\n");
        return 2;
    }
    TReadDocumentOptions options;
    if (args.size() > 2)
        options.Password = args[2];
    const TReadDocumentResult r = ReadDocument(args[1], options);
    if (!r.Ok) {
        std::fprintf(stderr, "error: %s\n", qPrintable(r.Error));
        return 1;
    }
    std::printf("%s", r.Text.toUtf8().constData());
    std::printf("\n==== format %s, title \"%s\", author \"%s\", language \"%s\"\n",
                qPrintable(DocumentFormatName(r.Format)), qPrintable(r.Info.Title),
                qPrintable(r.Info.Author), qPrintable(r.Info.Language));
    for (const TDocumentChapter &c : r.Chapters)
        std::printf("==== chapter at %lld: %s\n", static_cast<long long>(c.Position),
                    qPrintable(c.Title));
    return 0;
}
