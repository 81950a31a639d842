// SPDX-License-Identifier: GPL-3.0-or-later
// Reading generated documents: a two-column PDF with running headers and hyphenated words
// (300 and 500 pages), an EPUB of about 2 MB, a DOCX of about 1 MB. The documents are made
// once, before the timing.
//
//   QT_QPA_PLATFORM=offscreen build/bench_formats             the timings
//   build/bench_formats --write DIR                           writes the documents to DIR
//   build/bench_formats --read FILE                           reads one, prints the text size
//                                                             and the peak memory (VmHWM)
#include "documents/formats/DocumentFormats.h"
#include "testsupport/DocumentFixtures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

// The words that every PDF column line is built from; ColumnLine splits them on spaces and walks
// them in order from a given start.
const QString kWords = QStringLiteral(
    "the reader follows each line of the page while the voice goes on and the listener hears "
    "every word in its place without a header or a number between them");

// A line of a column: words from the list, about 38 characters, the last one sometimes
// hyphenated onto the next line.
QString ColumnLine(int n, bool hyphen) {
    const QStringList words = kWords.split(u' ');
    QString line;
    // Words are added until the line reaches 32 characters, each with its space. For example, n =
    // 0 gives "the reader follows each line of ", which is exactly 32 characters. Starting at n
    // means lines with neighbouring n start at neighbouring words.
    for (int i = n; line.size() < 32; ++i)
        line += words[i % words.size()] + u' ';
    // A hyphenated line keeps its trailing space before "extrac-"; any other line loses it.
    return hyphen ? line + QStringLiteral("extrac-") : line.trimmed();
}

QByteArray TwoColumnPdf(int pages) {
    QList<TPdfText> t;
    for (int p = 0; p < pages; ++p) {
        // The same header and page number sit on every page, apart from the column text, so a
        // reader can recognise and drop them.
        t.append({p, 50, 40, QStringLiteral("A Generated Book for Timing")});
        t.append({p, 290, 815, QString::number(p + 1)});
        for (int column = 0; column < 2; ++column) {
            double y = 100;
            for (int i = 0; i < 48; ++i) {
                const bool hyphen = i % 7 == 3;
                // Adding the page and the column to the start word shifts the text from line to
                // line, column to column and page to page.
                QString line = ColumnLine(p + i + column, hyphen);
                if (i > 0 && (i - 1) % 7 == 3)
                    line = QStringLiteral("tion ") + line;
                if (i % 12 == 11)
                    y += 8; // a paragraph gap
                // The left column starts at x 50 and the right one at 310.
                t.append({p, column ? 310.0 : 50.0, y, line});
                y += 14;
            }
        }
    }
    return MakePdf(t, pages);
}

// Varied words (syllables chosen by a fixed pseudo-random sequence), so that the archives are
// about as large as real ones with the same amount of text.
QString Words(int count, quint32 &state) {
    // There are 16 syllables, so four bits of the state choose one.
    static const char *const syllables[] = {"ka", "lo",  "mi",  "ner", "sta", "vo",  "rin", "the",
                                            "an", "sel", "dor", "quo", "ful", "ing", "pre", "ta"};
    QString out;
    for (int w = 0; w < count; ++w) {
        // This is a linear congruential step. The state is passed by reference, so successive
        // calls go on with the same sequence, and a given seed always makes the same text.
        state = state * 1664525u + 1013904223u;
        // Each word gets 1 to 3 syllables.
        const int length = 1 + static_cast<int>((state >> 28) % 3);
        for (int k = 0; k < length; ++k) {
            state = state * 1664525u + 1013904223u;
            out += QLatin1String(syllables[(state >> 24) % 16]);
        }
        // A space goes between words and a period follows the last word.
        out += w + 1 < count ? u' ' : u'.';
    }
    return out;
}

QString Paragraphs(int count, quint32 &state) {
    QString out;
    for (int i = 0; i < count; ++i)
        out += QStringLiteral("<p>%1</p>\n").arg(Words(60, state));
    return out;
}

QByteArray BigEpub() {
    TArchiveEntries entries;
    QString manifest, spine, nav;
    // Seed 1 here and seed 2 in BigDocx give the two documents different words.
    quint32 state = 1;
    // The book has 40 chapters of 440 paragraphs each, and each paragraph has 60 words.
    for (int c = 0; c < 40; ++c) {
        const QString name = QStringLiteral("c%1.xhtml").arg(c);
        manifest += QStringLiteral("<item id=\"c%1\" href=\"%2\" "
                                   "media-type=\"application/xhtml+xml\"/>")
                        .arg(c)
                        .arg(name);
        spine += QStringLiteral("<itemref idref=\"c%1\"/>").arg(c);
        nav += QStringLiteral("<li><a href=\"%1\">Chapter %2</a></li>").arg(name).arg(c + 1);
        entries.append(
            {QStringLiteral("OEBPS/") + name,
             Xhtml(QStringLiteral("<h1>Chapter %1</h1>").arg(c + 1) + Paragraphs(440, state))});
    }
    manifest += QStringLiteral("<item id=\"nav\" href=\"nav.xhtml\" properties=\"nav\" "
                               "media-type=\"application/xhtml+xml\"/>");
    entries.append({QStringLiteral("OEBPS/nav.xhtml"),
                    Xhtml(QStringLiteral("<nav epub:type=\"toc\"><ol>%1</ol></nav>").arg(nav))});
    // The package entry is put ahead of the chapter files and the nav in the entry list.
    entries.prepend({QStringLiteral("OEBPS/content.opf"),
                     EpubPackage(QStringLiteral("<dc:title>Big</dc:title>"), manifest, spine)});
    return MakeEpub(entries);
}

QByteArray BigDocx() {
    QString body;
    quint32 state = 2;
    // There are 11000 paragraphs, with a heading before every hundredth, "Part 1" to "Part 110".
    // Each paragraph holds a deleted run between its 40-word and 8-word runs.
    for (int i = 0; i < 11000; ++i) {
        if (i % 100 == 0)
            body += QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>"
                                   "Part %1</w:t></w:r></w:p>")
                        .arg(i / 100 + 1);
        body += QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">%1 </w:t></w:r><w:del><w:r>"
                               "<w:delText>deleted</w:delText></w:r></w:del><w:r><w:t>%2</w:t>"
                               "</w:r></w:p>")
                    .arg(Words(40, state), Words(8, state));
    }
    return MakeDocx(body, QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"Heading1\">"
                                         "<w:name w:val=\"heading 1\"/></w:style>"));
}

// The documents, made on first use.
const QByteArray &Document(const QString &name) {
    // The documents are cached for the whole process, so each is built once. Read asks for its
    // document before the timing loop, so building it is never timed.
    static std::map<QString, QByteArray> made;
    auto it = made.find(name);
    if (it == made.end()) {
        QByteArray bytes;
        // Any name other than the three below builds the DOCX.
        if (name == u"pdf300")
            bytes = TwoColumnPdf(300);
        else if (name == u"pdf500")
            bytes = TwoColumnPdf(500);
        else if (name == u"epub")
            bytes = BigEpub();
        else
            bytes = BigDocx();
        it = made.emplace(name, bytes).first;
    }
    return it->second;
}

void Read(benchmark::State &state, const QString &name, TDocumentFormat format) {
    const QByteArray &bytes = Document(name);
    qsizetype chars = 0;
    for (auto _ : state) {
        const TReadDocumentResult r = ReadDocumentBytes(bytes, format);
        // A failed read marks the run as an error, with the reader's message.
        if (!r.Ok)
            state.SkipWithError(r.Error.toUtf8().constData());
        // The counter reports the text size from the last iteration.
        chars = r.Text.size();
        benchmark::DoNotOptimize(chars);
    }
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1024 * 1024);
    state.counters["text_chars"] = static_cast<double>(chars);
}

void ReadPdf300(benchmark::State &s) {
    Read(s, QStringLiteral("pdf300"), TDocumentFormat::Pdf);
}
void ReadPdf500(benchmark::State &s) {
    Read(s, QStringLiteral("pdf500"), TDocumentFormat::Pdf);
}
void ReadEpub2MB(benchmark::State &s) {
    Read(s, QStringLiteral("epub"), TDocumentFormat::Epub);
}
void ReadDocx1MB(benchmark::State &s) {
    Read(s, QStringLiteral("docx"), TDocumentFormat::Docx);
}
// The PDFs run only two iterations each.
BENCHMARK(ReadPdf300)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(ReadPdf500)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(ReadEpub2MB)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadDocx1MB)->Unit(benchmark::kMillisecond);

// Reads the peak resident memory in kB from Linux's /proc/self/status. It returns -1 when the file
// cannot be opened or has no VmHWM line.
long PeakKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Writes the 500-page PDF, the EPUB and the DOCX, but not the 300-page PDF. It returns 1 at
    // the first file it cannot open or write.
    if (args.size() == 3 && args[1] == u"--write") {
        const QDir dir(args[2]);
        const std::pair<const char *, const char *> files[] = {
            {"pdf500", "book500.pdf"}, {"epub", "book.epub"}, {"docx", "report.docx"}};
        for (const auto &[name, file] : files) {
            QFile f(dir.filePath(QString::fromLatin1(file)));
            if (!f.open(QIODevice::WriteOnly) || f.write(Document(QString::fromLatin1(name))) < 0)
                return 1;
        }
        return 0;
    }
    if (args.size() == 3 && args[1] == u"--read") {
        // VmHWM is a high-water mark, so "after" shows more than "before" only when reading pushes
        // memory above any earlier peak.
        const long before = PeakKb();
        const TReadDocumentResult r = ReadDocument(args[2]);
        std::printf("%s: ok=%d text=%lld chars (%.1f MB as UTF-16), peak before %ld kB, after "
                    "%ld kB\n",
                    qPrintable(args[2]), r.Ok, static_cast<long long>(r.Text.size()),
                    r.Text.size() * 2.0 / (1024 * 1024), before, PeakKb());
        return r.Ok ? 0 : 1;
    }
    // Without --write or --read, the arguments go to the benchmark library.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
