// SPDX-License-Identifier: GPL-3.0-or-later
// How long the window stops answering while it opens a document: a timer ticks every
// millisecond while the window reads FILE and shows it, and the longest time between two ticks
// (or between the start or the end and a tick) is the longest the window could not paint or
// answer. The document is read as the File commands read it (off the window's thread), or with
// --here on the window's thread, as every document was read before.
//
//   build/bench_formats --write DIR
//   QT_QPA_PLATFORM=offscreen build/bench_open_window DIR/book500.pdf [--here]
#include "app/MainFormU.h"
#include "testsupport/AppFixture.h"

#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

using namespace lectavo;
using namespace lectavo::testing;

int main(int argc, char **argv) {
    TApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_open_window FILE [--here]\n");
        return 2;
    }
    const QString file = args[1];
    const bool here = args.contains(QStringLiteral("--here"));
    ProgramFolder dir;
    std::unique_ptr<TfrmMain> form = dir.Start();
    form->show();
    QTest::qWait(200);

    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    int ticks = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
        ++ticks;
    });
    tick.start();
    clock.start();
    TfrmMain::TOpenedDocument doc;
    bool read = false;
    if (here) {
        QString error;
        read = form->ReadDocumentText(file, doc, &error, QString(), nullptr, nullptr,
                                      TfrmMain::TReadWhere::rwHere);
    } else {
        read = form->ReadDocumentAsked(file, doc);
    }
    const qint64 readEnd = clock.elapsed();
    if (read)
        form->LoadDocumentText(doc.Text, doc.Chapters, doc.Parts);
    const qint64 end = clock.elapsed();
    longest = std::max(longest, end - last);
    tick.stop();
    std::printf("%s (%s): read %s in %lld ms, shown after %lld ms in all; %d ticks, the window "
                "answered no event for at most %lld ms\n",
                qPrintable(file), here ? "on the window's thread" : "off the window's thread",
                read ? "whole" : "NOT", static_cast<long long>(readEnd),
                static_cast<long long>(end), ticks, static_cast<long long>(longest));
    form.reset();
    return read ? 0 : 1;
}
