// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport/PdfTools.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace lectavo::testing {

// Waits at most 60 s; a timeout, crash or nonzero exit logs the tool's standard error and returns
// empty output, which callers cannot tell apart from a tool that printed nothing.
QByteArray RunTool(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
        return {};
    }
    return p.readAllStandardOutput();
}

int PdfPageCount(const QString &pdf) {
    const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {pdf}));
    // MultilineOption lets ^ match at the start of any line of pdfinfo's report, such as "Pages:
    // 12", which gives 12.
    const auto m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(info);
    // -1 when no Pages line was found, including when pdfinfo failed.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString PdfText(const QString &pdf, int first, int last) {
    QStringList args;
    // The page options are passed only when positive, so 0 leaves that end of the range to
    // pdftotext; first 2 and last 0 give "-f 2 pdf -", pages 2 to the end, and "-" sends the text
    // to standard output.
    if (first > 0)
        args << QStringLiteral("-f") << QString::number(first);
    if (last > 0)
        args << QStringLiteral("-l") << QString::number(last);
    args << pdf << QStringLiteral("-");
    return QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), args));
}

// -bbox makes pdftotext print an HTML page with page and word elements; the loop takes whichever
// of the next page tag or next word tag starts first after pos.
PdfWords ReadPdfWords(const QString &pdf) {
    const QString html = QString::fromUtf8(
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    PdfWords out;
    static const QRegularExpression pageRe(
        QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
    static const QRegularExpression wordRe(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // page starts at 0 and rises at each page tag, so words of the first page get 1 and any word
    // before a page tag would get 0.
    int page = 0;
    qsizetype pos = 0;
    for (;;) {
        const auto p = pageRe.match(html, pos);
        const auto w = wordRe.match(html, pos);
        // A page tag wins only when it starts before the next word; pos moves to the end of the
        // match taken, so the loop ends once neither pattern matches further on.
        if (p.hasMatch() && (!w.hasMatch() || p.capturedStart() < w.capturedStart())) {
            ++page;
            // Width and height are overwritten at each page, so they hold the last page's size.
            out.PageWidth = p.captured(1).toDouble();
            out.PageHeight = p.captured(2).toDouble();
            pos = p.capturedEnd();
        } else if (w.hasMatch()) {
            // The word's text is taken as it stands between the tags, with no decoding of HTML
            // entities.
            out.Words.push_back({page, w.captured(1).toDouble(), w.captured(2).toDouble(),
                                 w.captured(3).toDouble(), w.captured(4).toDouble(),
                                 w.captured(5)});
            pos = w.capturedEnd();
        } else {
            break;
        }
    }
    return out;
}

QImage RenderPdfPage(const QString &pdf, int page, int dpi) {
    // The temporary folder and the PNG in it are removed when dir goes out of scope, after the
    // image has been loaded.
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("page"));
    // -singlefile makes pdftoppm write base.png without a page-number suffix; if the tool fails,
    // the file is missing and a null image is returned.
    RunTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
             QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
             QString::number(page), QStringLiteral("-singlefile"), pdf, base});
    // Converted to RGB32 so pixel comparisons always see one format.
    return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

QStringList WordsOf(const QString &text) {
    // Splitting on whitespace runs and skipping empty parts gives " a\nb  c " as a, b, c.
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

} // namespace lectavo::testing
