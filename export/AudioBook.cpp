// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/AudioBook.h"

#include "components/core/FolderSync.h"
#include "components/core/TextCodec.h"
#include "components/speech/ProcessSpeechEngine.h"
#include "components/speech/SpeechEngine.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace lectavo {

// --- Chapters -----------------------------------------------------------------------------------

QString BookText(const QString &text, QList<TBookChapterStart> &chapters) {
    if (!text.contains(u'\n'))
        return text;
    QString out;
    out.reserve(text.size() + text.size() / 16);
    // added[i]: characters inserted before text index i, for moving the chapter positions.
    std::vector<int> added;
    added.reserve(size_t(text.size()) + 1);
    int inserted = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        added.push_back(inserted);
        const QChar c = text.at(i);
        if (c == u'\n' && (i == 0 || text.at(i - 1) != u'\r')) {
            out.append(u'\r');
            ++inserted;
        }
        out.append(c);
    }
    added.push_back(inserted);
    for (TBookChapterStart &chapter : chapters) {
        const qsizetype p = std::clamp<qsizetype>(chapter.Position, 0, text.size());
        chapter.Position = p + added[size_t(p)];
    }
    return out;
}

namespace {

bool HasSpeech(const QString &text, int from, int to, const QString &excluded) {
    TExportRequest probe;
    probe.Text = text;
    probe.From = from;
    probe.To = to;
    probe.Excluded = excluded;
    return HasSomethingToRead(probe);
}

} // namespace

std::vector<TBookChapter> PlanBookChapters(const QString &text,
                                           const QList<TBookChapterStart> &chapters,
                                           const QString &bookTitle, const QString &excluded) {
    std::vector<TBookChapter> plan;
    const int length = int(text.size());
    if (!HasSpeech(text, 0, length, excluded))
        return plan;
    for (const TBookChapterStart &start : chapters) {
        const int at = int(start.Position);
        if (at < 0 || at >= length || (!plan.empty() && at <= plan.back().From))
            continue;
        if (plan.empty() && at > 0)
            plan.push_back({start.Title, 0, at}); // the text before belongs to the first
        else
            plan.push_back({start.Title, at, at});
        if (plan.size() > 1)
            plan[plan.size() - 2].To = at;
    }
    if (plan.empty()) {
        plan.push_back({bookTitle, 0, length});
        return plan;
    }
    plan.back().To = length;
    // A chapter with nothing to read is joined to its neighbour: a file of silence is no
    // chapter.
    std::vector<TBookChapter> kept;
    for (const TBookChapter &chapter : plan) {
        if (HasSpeech(text, chapter.From, chapter.To, excluded))
            kept.push_back(chapter);
        else if (!kept.empty())
            kept.back().To = chapter.To;
        else
            kept.push_back(chapter); // the first: the next chapter joins it below
    }
    if (kept.size() > 1 && !HasSpeech(text, kept[0].From, kept[0].To, excluded)) {
        kept[1].From = kept[0].From;
        kept.erase(kept.begin());
    }
    return kept;
}

// --- Names --------------------------------------------------------------------------------------

namespace {

bool IsReservedWindowsName(const QString &name) {
    // The device names count with any extension ("con.txt"), in any letter case, and with
    // blanks before the dot.
    const QString stem = name.section(u'.', 0, 0).trimmed().toUpper();
    static const QStringList reserved = {QStringLiteral("CON"),    QStringLiteral("PRN"),
                                         QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                         QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (reserved.contains(stem))
        return true;
    if (stem.size() == 4 &&
        (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))) {
        const QChar d = stem.at(3);
        return (d >= u'0' && d <= u'9') || d == QChar(0xB9) || d == QChar(0xB2) || d == QChar(0xB3);
    }
    return false;
}

bool IsTrimmed(QChar c) {
    return c == u'.' || c == u' ';
}

} // namespace

QString SafeFileName(const QString &title, int maxBytes) {
    QString name;
    name.reserve(title.size());
    bool pendingSpace = false;
    for (qsizetype i = 0; i < title.size(); ++i) {
        const QChar c = title.at(i);
        const char16_t u = c.unicode();
        bool pair = false;
        if (c.isHighSurrogate() && i + 1 < title.size() && title.at(i + 1).isLowSurrogate())
            pair = true;
        const bool forbidden = QStringView(u"/\\:*?\"<>|").contains(c);
        const bool blank =
            !pair && (u < 0x20 || (u >= 0x7F && u < 0xA0) || c.isSpace() || u == 0x2028 ||
                      u == 0x2029 || u == 0xFEFF || c.isSurrogate() || u == 0xFFFE || u == 0xFFFF);
        if (forbidden || blank) {
            pendingSpace = true;
            continue;
        }
        if (pendingSpace && !name.isEmpty())
            name.append(u' ');
        pendingSpace = false;
        name.append(c);
        if (pair)
            name.append(title.at(++i));
    }
    const auto trim = [&] {
        qsizetype a = 0, b = name.size();
        while (a < b && IsTrimmed(name.at(a)))
            ++a;
        while (b > a && IsTrimmed(name.at(b - 1)))
            --b;
        name = name.mid(a, b - a);
    };
    trim();
    // Cut to maxBytes of UTF-8 between characters.
    int bytes = 0;
    qsizetype cut = 0;
    while (cut < name.size()) {
        const bool pair = name.at(cut).isHighSurrogate();
        const int size = pair ? 4
                              : (name.at(cut).unicode() < 0x80    ? 1
                                 : name.at(cut).unicode() < 0x800 ? 2
                                                                  : 3);
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        cut += pair ? 2 : 1;
    }
    if (cut < name.size()) {
        name.truncate(cut);
        trim();
    }
    if (!name.isEmpty() && IsReservedWindowsName(name)) {
        name.prepend(u'_');
        if (name.toUtf8().size() > maxBytes)
            name.chop(name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    }
    return name;
}

QString ChapterFileName(int number, int count, const QString &title, const QString &extension) {
    const QString digits =
        QStringLiteral("%1").arg(number, ChapterNumberWidth(count), 10, QLatin1Char('0'));
    QString safe = SafeFileName(title, kMaxChapterTitleBytes);
    if (safe.isEmpty())
        safe = QStringLiteral("Chapter ") + digits;
    return digits + QStringLiteral(" - ") + safe + u'.' + extension;
}

QString PlaylistFileName(const QString &bookTitle) {
    QString safe = SafeFileName(bookTitle, kMaxChapterTitleBytes);
    if (safe.isEmpty())
        safe = QStringLiteral("Playlist");
    return safe + QStringLiteral(".m3u8");
}

QString FormatPlaylist(const std::vector<TPlaylistEntry> &entries) {
    QString out = QStringLiteral("#EXTM3U\n");
    for (const TPlaylistEntry &entry : entries) {
        out += QStringLiteral("#EXTINF:%1,%2\n%3\n")
                   .arg(qint64(std::ceil(entry.Seconds)))
                   .arg(CleanCueText(entry.Title), entry.FileName);
    }
    return out;
}

QString FormatBookProgress(const TBookProgress &p) {
    QString line = QStringLiteral("Chapter %1 of %2, %3%")
                       .arg(p.Chapter)
                       .arg(p.Chapters)
                       .arg(int(std::clamp(p.Done, 0.0, 1.0) * 100));
    if (p.SecondsLeft >= 0) {
        const qint64 s = qint64(p.SecondsLeft + 0.5);
        line += QStringLiteral(", %1:%2 left").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    }
    if (p.Speed > 0)
        line += QStringLiteral(", %1x real time").arg(p.Speed, 0, 'f', 1);
    return line;
}

// --- The export ---------------------------------------------------------------------------------

TBookExportResult RunBookExport(const TBookExportRequest &request,
                                const std::function<void(const TBookProgress &)> &progress,
                                const std::atomic<bool> *cancel, SpeechEngine *engine) {
    TBookExportResult result;
    QList<TBookChapterStart> starts = request.Chapters;
    const QString text = BookText(request.Base.Text, starts);
    const std::vector<TBookChapter> chapters =
        PlanBookChapters(text, starts, request.Title, request.Base.Excluded);
    if (chapters.empty()) {
        result.Error = QString::fromLatin1(kNothingToRead);
        return result;
    }
    const QFileInfo folder(request.Folder);
    if (folder.exists() && !folder.isDir()) {
        result.Error = QStringLiteral("Cannot save the chapters in %1: it is a file, not a folder.")
                           .arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
        return result;
    }
    if (!QDir().mkpath(folder.absoluteFilePath())) {
        result.Error = QStringLiteral("Cannot make the folder %1.")
                           .arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
        return result;
    }
    std::unique_ptr<SpeechEngine> own;
    if (!engine) {
        own = MakeDefaultSpeechEngine();
        engine = own.get();
    }
    const QDir dir(folder.absoluteFilePath());
    const int count = int(chapters.size());
    const double total = std::max(1, chapters.back().To - chapters.front().From);
    const auto started = std::chrono::steady_clock::now();
    double audioSeconds = 0; // of the chapters finished
    std::vector<TPlaylistEntry> playlist;
    for (int i = 0; i < count; ++i) {
        const TBookChapter &chapter = chapters[size_t(i)];
        const QString name =
            ChapterFileName(i + 1, count, chapter.Title, AudioFormatExtension(request.Format));
        TExportRequest part = request.Base;
        part.Text = text;
        part.From = chapter.From;
        part.To = chapter.To;
        part.SelectionOnly = false;
        part.OutputPath = dir.filePath(name);
        part.Quality = request.Quality;
        part.Tags.Title = chapter.Title.isEmpty() ? QFileInfo(name).completeBaseName()
                                                  : CleanCueText(chapter.Title);
        part.Tags.Artist = request.Author;
        part.Tags.Album = request.Title;
        part.Tags.Track = i + 1;
        part.Tags.TrackTotal = count;
        part.MarkChapters.clear();
        part.PauseAfter = i + 1 < count;
        const double before = (chapter.From - chapters.front().From) / total;
        const double share = (chapter.To - chapter.From) / total;
        std::function<void(const TExportProgress &)> report;
        if (progress) {
            report = [&, i, before, share](const TExportProgress &p) {
                TBookProgress b;
                b.Chapter = i + 1;
                b.Chapters = count;
                b.Done = std::clamp(before + share * p.Done, 0.0, 1.0);
                const double elapsed =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
                        .count();
                if (b.Done > 0.01 && elapsed > 0)
                    b.SecondsLeft = elapsed * (1 - b.Done) / b.Done;
                const double audio =
                    audioSeconds + (p.SamplesWritten > 0 ? double(p.SamplesWritten) : 0.0) /
                                       double(std::max(1, engine->SampleRate()));
                if (elapsed > 0.2)
                    b.Speed = audio / elapsed;
                progress(b);
            };
        }
        const TExportResult done = RunExport(part, report, cancel, engine);
        if (!done.Ok) {
            result.Cancelled = done.Cancelled;
            result.Error = done.Error;
            return result;
        }
        const double seconds = double(done.Samples) / double(std::max(1, done.SampleRate));
        audioSeconds += seconds;
        result.Files << part.OutputPath;
        result.Seconds.push_back(seconds);
        playlist.push_back({name, part.Tags.Title, seconds});
    }
    result.PlaylistPath = dir.filePath(PlaylistFileName(request.Title));
    TAtomicFile file(result.PlaylistPath);
    QString why;
    if (!file.Open(&why) || !file.Write(FormatPlaylist(playlist).toUtf8(), &why) ||
        !file.Commit(&why)) {
        result.Error = QStringLiteral("The chapters were saved, but the playlist could not be "
                                      "written: %1.")
                           .arg(why);
        return result;
    }
    result.Ok = true;
    return result;
}

} // namespace lectavo
