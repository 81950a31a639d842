// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/AudioBook.h"

#include "components/core/FolderSync.h"
#include "components/core/TextCodec.h"
#include "components/speech/ProcessSpeechEngine.h"
#include "components/speech/SpeechEngine.h"

#include "export/ParallelSpeech.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <openssl/evp.h>
#include <thread>

namespace lectavo {

// --- Chapters -----------------------------------------------------------------------------------

QString BookText(const QString &text, QList<TBookChapterStart> &chapters) {
    // Text without a line feed needs no carriage returns, so it comes back as it is and the
    // chapter positions are left untouched.
    if (!text.contains(u'\n'))
        return text;
    QString out;
    // Room for about one inserted carriage return per 16 characters; the string still grows if
    // there are more.
    out.reserve(text.size() + text.size() / 16);
    // added[i]: characters inserted before text index i, for moving the chapter positions.
    std::vector<int> added;
    // One entry for each text index plus one for the end, so a chapter that starts at text.size()
    // also finds its shift.
    added.reserve(size_t(text.size()) + 1);
    int inserted = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        added.push_back(inserted);
        const QChar c = text.at(i);
        // A bare LF becomes CRLF, and an LF that already follows a CR is kept as it is. For
        // example, "a\nb" becomes "a\r\nb" and added[2] (for 'b') is 1.
        if (c == u'\n' && (i == 0 || text.at(i - 1) != u'\r')) {
            out.append(u'\r');
            ++inserted;
        }
        out.append(c);
    }
    // The entry for the end of the text, read by a chapter position equal to text.size().
    added.push_back(inserted);
    // Each chapter position is clamped into 0..text.size() and then moved by the carriage returns
    // inserted before it: a start at 2 in "a\nb" lands at 3 in the output.
    for (TBookChapterStart &chapter : chapters) {
        const qsizetype p = std::clamp<qsizetype>(chapter.Position, 0, text.size());
        chapter.Position = p + added[size_t(p)];
    }
    return out;
}

namespace {

// Builds a throwaway export request over from..to and asks HasSomethingToRead whether that range
// has anything to speak once the excluded text is skipped.
bool HasSpeech(const QString &text, int from, int to, const QString &excluded) {
    TExportRequest probe;
    probe.Text = text;
    probe.From = from;
    probe.To = to;
    probe.Excluded = excluded;
    return HasSomethingToRead(probe);
}

} // namespace

// Turns the chapter starts into back-to-back From..To ranges that cover the whole text, then joins
// the chapters that have nothing to read to their neighbours. Text with nothing to speak gives an
// empty plan, which RunBookExport reports as nothing to read.
std::vector<TBookChapter> PlanBookChapters(const QString &text,
                                           const QList<TBookChapterStart> &chapters,
                                           const QString &bookTitle, const QString &excluded) {
    std::vector<TBookChapter> plan;
    const int length = int(text.size());
    if (!HasSpeech(text, 0, length, excluded))
        return plan;
    for (const TBookChapterStart &start : chapters) {
        const int at = int(start.Position);
        // Starts outside the text are skipped, and so is each start at or before the last accepted
        // one (unsorted or repeated entries), so the ranges only move forward.
        if (at < 0 || at >= length || (!plan.empty() && at <= plan.back().From))
            continue;
        // A first accepted start past 0 still begins its chapter at 0. Example: starts at 10 and
        // 40 in 100 characters give {0,40} and {40,100}.
        if (plan.empty() && at > 0)
            plan.push_back({start.Title, 0, at}); // the text before belongs to the first
        else
            plan.push_back({start.Title, at, at});
        // Each new chapter closes the one before it at its own start.
        if (plan.size() > 1)
            plan[plan.size() - 2].To = at;
    }
    // With no usable start, the book is one chapter under the book's title.
    if (plan.empty()) {
        plan.push_back({bookTitle, 0, length});
        return plan;
    }
    // The last chapter runs to the end of the text.
    plan.back().To = length;
    // A chapter with nothing to read is joined to its neighbour: a file of silence is no
    // chapter.
    std::vector<TBookChapter> kept;
    // A silent chapter is added to the end of the chapter kept before it. A silent first chapter
    // is kept anyway, and the silent chapters after it extend it.
    for (const TBookChapter &chapter : plan) {
        if (HasSpeech(text, chapter.From, chapter.To, excluded))
            kept.push_back(chapter);
        else if (!kept.empty())
            kept.back().To = chapter.To;
        else
            kept.push_back(chapter); // the first: the next chapter joins it below
    }
    // Only the first chapter can still be silent here; it is folded into the second, which keeps
    // its own title. A single chapter left over spans the whole text, which was found to have
    // speech at the start.
    if (kept.size() > 1 && !HasSpeech(text, kept[0].From, kept[0].To, excluded)) {
        kept[1].From = kept[0].From;
        kept.erase(kept.begin());
    }
    return kept;
}

// --- Names --------------------------------------------------------------------------------------

namespace {

// Example: " com1 .mp3" gives the stem "COM1" and is reserved.
bool IsReservedWindowsName(const QString &name) {
    // The device names count with any extension ("con.txt"), in any letter case, and with
    // blanks before the dot.
    const QString stem = name.section(u'.', 0, 0).trimmed().toUpper();
    static const QStringList reserved = {QStringLiteral("CON"),    QStringLiteral("PRN"),
                                         QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                         QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (reserved.contains(stem))
        return true;
    // COM and LPT count only with exactly one character after them: a digit 0-9 or one of the
    // three further code points checked below. "COM10" has five characters and is allowed.
    if (stem.size() == 4 &&
        (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))) {
        const QChar d = stem.at(3);
        return (d >= u'0' && d <= u'9') || d == QChar(0xB9) || d == QChar(0xB2) || d == QChar(0xB3);
    }
    return false;
}

// Dots and spaces are the characters the trim in SafeFileName strips from both ends of a name.
bool IsTrimmed(QChar c) {
    return c == u'.' || c == u' ';
}

} // namespace

// Builds a file name from a title. Forbidden and blank characters are dropped, and each run of
// them leaves one space between kept text. Dots and spaces are stripped from both ends, the name
// is cut to maxBytes of UTF-8, and a reserved device name gets a leading underscore. The result
// can be empty (for a title of "?*"), and the callers then use a fallback name.
QString SafeFileName(const QString &title, int maxBytes) {
    QString name;
    name.reserve(title.size());
    bool pendingSpace = false;
    for (qsizetype i = 0; i < title.size(); ++i) {
        const QChar c = title.at(i);
        const char16_t u = c.unicode();
        bool pair = false;
        // A valid surrogate pair is kept as one unit; an unpaired surrogate counts as blank and is
        // dropped.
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
        // No space is added before the first kept character, so "a//b" gives "a b" and "/a" gives
        // "a".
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
    // Counts UTF-8 bytes from UTF-16 units: 4 for a surrogate pair (a lone surrogate was dropped
    // above), then 1, 2 or 3 by code point. Example: maxBytes 5 with "aé€" (1+2+3 = 6 bytes) keeps
    // "aé", 3 bytes.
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
    // The cut can leave a space or dot at the end, so the name is trimmed again.
    if (cut < name.size()) {
        name.truncate(cut);
        trim();
    }
    // The underscore can push the name past maxBytes, and then its last character is dropped, both
    // units at once when it ends in a surrogate pair.
    if (!name.isEmpty() && IsReservedWindowsName(name)) {
        name.prepend(u'_');
        if (name.toUtf8().size() > maxBytes)
            name.chop(name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    }
    return name;
}

// The number is zero-padded to ChapterNumberWidth(count) digits. With a width of 2, chapter 3
// titled "Intro" with extension "mp3" gives "03 - Intro.mp3".
QString ChapterFileName(int number, int count, const QString &title, const QString &extension) {
    const QString digits =
        QStringLiteral("%1").arg(number, ChapterNumberWidth(count), 10, QLatin1Char('0'));
    QString safe = SafeFileName(title, kMaxChapterTitleBytes);
    // A title that leaves nothing usable falls back to "Chapter " and the padded number, such as
    // "Chapter 03".
    if (safe.isEmpty())
        safe = QStringLiteral("Chapter ") + digits;
    return digits + QStringLiteral(" - ") + safe + u'.' + extension;
}

// Same cleaning as a chapter title, with "Playlist" when the book title leaves nothing usable.
QString PlaylistFileName(const QString &bookTitle) {
    QString safe = SafeFileName(bookTitle, kMaxChapterTitleBytes);
    if (safe.isEmpty())
        safe = QStringLiteral("Playlist");
    return safe + QStringLiteral(".m3u8");
}

// Extended M3U: the header, then for each entry an EXTINF line with its duration in whole seconds
// rounded up (61.2 gives 62) and its cleaned title, followed by the bare file name.
QString FormatPlaylist(const std::vector<TPlaylistEntry> &entries) {
    QString out = QStringLiteral("#EXTM3U\n");
    for (const TPlaylistEntry &entry : entries) {
        out += QStringLiteral("#EXTINF:%1,%2\n%3\n")
                   .arg(qint64(std::ceil(entry.Seconds)))
                   .arg(CleanCueText(entry.Title), entry.FileName);
    }
    return out;
}

// Example: chapter 2 of 5, Done 0.437, SecondsLeft 125.4 and Speed 3.26 give "Chapter 2 of 5, 43%,
// 2:05 left, 3.3x real time". The percentage is truncated, and the seconds are rounded to the
// nearest.
QString FormatBookProgress(const TBookProgress &p) {
    QString line = QStringLiteral("Chapter %1 of %2, %3%")
                       .arg(p.Chapter)
                       .arg(p.Chapters)
                       .arg(int(std::clamp(p.Done, 0.0, 1.0) * 100));
    // A negative SecondsLeft means no estimate yet and leaves out the time; a Speed that is not
    // positive leaves out the speed.
    if (p.SecondsLeft >= 0) {
        const qint64 s = qint64(p.SecondsLeft + 0.5);
        line += QStringLiteral(", %1:%2 left").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    }
    if (p.Speed > 0)
        line += QStringLiteral(", %1x real time").arg(p.Speed, 0, 'f', 1);
    return line;
}

// --- What a chapter export has finished -------------------------------------------------------

namespace {

QString Hex(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toHex());
}

// Each field is preceded by its byte length, so ("ab","c") and ("a","bc") hash differently. The
// length goes in as the raw bytes of a qint64 in the machine's byte order.
void AddField(QCryptographicHash &hash, const QString &value) {
    const QByteArray bytes = value.toUtf8();
    const qint64 size = bytes.size();
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof size));
    hash.addData(bytes);
}

// The SHA-256 of a file's bytes; false when it cannot be read. Through OpenSSL, which uses the
// processor's SHA instructions (about ten times the speed of QCryptographicHash here, which
// matters for hours of WAV).
bool HashFile(const QString &path, QString &hex, qint64 &size) {
    // On any failure the function returns false and hex is left unchanged; size may hold a partial
    // count.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return false;
    size = 0;
    // Reads 1 MiB at a time, so hours of audio never sit in memory at once.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        // A read error fails the whole hash.
        if (n < 0)
            return false;
        if (n == 0)
            break;
        size += n;
        if (EVP_DigestUpdate(context.get(), chunk.constData(), size_t(n)) != 1)
            return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return false;
    hex = Hex(QByteArray(reinterpret_cast<const char *>(digest), int(length)));
    return true;
}

} // namespace

// Fingerprints everything that shapes the chapter files. That is a version tag, the text, each
// chapter's range and title, the voice settings, the format, the quality, the excluded text, the
// lexicon, the title and the author. A change to these gives a different key, and a resumed run
// then keeps no chapter. The jobs count and the hang timeout are not hashed, so changing them
// keeps earlier chapters.
QString BookExportKey(const TBookExportRequest &request, const QString &text,
                      const std::vector<TBookChapter> &chapters) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const TExportRequest &base = request.Base;
    AddField(hash, QStringLiteral("lectavo chapters 1"));
    AddField(hash, text);
    for (const TBookChapter &chapter : chapters)
        AddField(hash,
                 QStringLiteral("%1\n%2\n%3").arg(chapter.From).arg(chapter.To).arg(chapter.Title));
    AddField(hash, QStringLiteral("%1\n%2\n%3\n%4\n%5\n%6\n%7")
                       .arg(base.Voice)
                       .arg(base.Speed)
                       .arg(base.Pitch)
                       .arg(base.ParagraphPauseMs)
                       .arg(int(base.Subtitles))
                       .arg(AudioFormatExtension(request.Format))
                       .arg(int(request.Quality)));
    AddField(hash, base.Excluded);
    AddField(hash, base.Lexicon.ToText());
    AddField(hash, request.Title);
    AddField(hash, request.Author);
    return Hex(hash.result());
}

// Writes the record as indented JSON through TAtomicFile. Open, Write and Commit run in order, and
// the first step that fails stops the rest and fills error.
bool WriteBookManifest(const QString &path, const TBookManifest &manifest, QString *error) {
    QJsonArray chapters;
    for (const TBookManifest::Chapter &c : manifest.Chapters) {
        QJsonArray files;
        for (const TBookManifest::File &f : c.Files)
            files.append(QJsonObject{{QStringLiteral("name"), f.Name},
                                     {QStringLiteral("bytes"), f.Bytes},
                                     {QStringLiteral("sha256"), f.Sha256}});
        chapters.append(QJsonObject{{QStringLiteral("number"), c.Number},
                                    {QStringLiteral("seconds"), c.Seconds},
                                    {QStringLiteral("files"), files}});
    }
    const QJsonObject root{{QStringLiteral("lectavo-chapters"), 1},
                           {QStringLiteral("key"), manifest.Key},
                           {QStringLiteral("chapters"), chapters}};
    TAtomicFile file(path);
    return file.Open(error) &&
           file.Write(QJsonDocument(root).toJson(QJsonDocument::Indented), error) &&
           file.Commit(error);
}

// The manifest is reset first, so a failed read leaves it empty. At most 16 MiB is read;
// unparsable JSON gives an empty object whose version reads as 0, which is rejected. A missing
// byte count becomes -1, which no file size matches. The result is true only when a key was found.
bool ReadBookManifest(const QString &path, TBookManifest &manifest) {
    manifest = TBookManifest();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(16 << 20));
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("lectavo-chapters")).toInt() != 1)
        return false;
    manifest.Key = root.value(QStringLiteral("key")).toString();
    for (const QJsonValue &value : root.value(QStringLiteral("chapters")).toArray()) {
        const QJsonObject o = value.toObject();
        TBookManifest::Chapter c;
        c.Number = o.value(QStringLiteral("number")).toInt();
        c.Seconds = o.value(QStringLiteral("seconds")).toDouble();
        for (const QJsonValue &f : o.value(QStringLiteral("files")).toArray()) {
            const QJsonObject fo = f.toObject();
            c.Files.push_back({fo.value(QStringLiteral("name")).toString(),
                               qint64(fo.value(QStringLiteral("bytes")).toDouble(-1)),
                               fo.value(QStringLiteral("sha256")).toString()});
        }
        manifest.Chapters.push_back(std::move(c));
    }
    return !manifest.Key.isEmpty();
}

// Accepts a file only when the name is plain and the file exists at exactly the recorded size and
// SHA-256.
bool IsWholeFile(const QString &folder, const TBookManifest::File &file) {
    // Only a plain name inside the folder: a manifest never points elsewhere.
    if (file.Name.isEmpty() || file.Name.contains(u'/') || file.Name.startsWith(u'.'))
        return false;
    const QString path = QDir(folder).filePath(file.Name);
    const QFileInfo info(path);
    // Symbolic links are refused, and a file of the wrong size is rejected before its contents are
    // read.
    if (!info.isFile() || info.isSymLink() || info.size() != file.Bytes)
        return false;
    QString hex;
    qint64 size = 0;
    // The size is checked again against the bytes actually hashed, in case the file changed after
    // the stat.
    return HashFile(path, hex, size) && size == file.Bytes && hex == file.Sha256;
}

// --- The export ---------------------------------------------------------------------------------

TBookExportResult RunBookExport(const TBookExportRequest &request,
                                const std::function<void(const TBookProgress &)> &progress,
                                const std::atomic<bool> *cancel, SpeechEngine *engine) {
    TBookExportResult result;
    QList<TBookChapterStart> starts = request.Chapters;
    // The chapter starts are moved into the CRLF text before planning, so the plan and every part
    // index the same string.
    const QString text = BookText(request.Base.Text, starts);
    const std::vector<TBookChapter> chapters =
        PlanBookChapters(text, starts, request.Title, request.Base.Excluded);
    if (chapters.empty()) {
        result.Error = QString::fromLatin1(kNothingToRead);
        return result;
    }
    const QFileInfo folder(request.Folder);
    // An existing file at the folder's path is refused instead of written into.
    if (folder.exists() && !folder.isDir()) {
        result.Error = QStringLiteral("Cannot save the chapters in %1: it is a file, not a folder.")
                           .arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
        return result;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder.absoluteFilePath())) {
        result.Error = QStringLiteral("Cannot make the folder %1.")
                           .arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
        return result;
    }
    const QDir dir(folder.absoluteFilePath());
    const int count = int(chapters.size());

    // Each chapter's request, as one export of the chapter's range.
    std::vector<TExportRequest> parts;
    std::vector<QString> names;
    // Each part carries the whole text and speaks only its From..To range. All chapters but the
    // last ask for a pause after them. The chapter markers are cleared, because each file is
    // itself one chapter.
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
        // An untitled chapter is tagged with its file name without the extension, such as "03 -
        // Chapter 03".
        part.Tags.Title = chapter.Title.isEmpty() ? QFileInfo(name).completeBaseName()
                                                  : CleanCueText(chapter.Title);
        part.Tags.Artist = request.Author;
        part.Tags.Album = request.Title;
        part.Tags.Track = i + 1;
        part.Tags.TrackTotal = count;
        part.MarkChapters.clear();
        part.PauseAfter = i + 1 < count;
        parts.push_back(std::move(part));
        names.push_back(name);
    }

    // What a run before this one finished: chapters whose files are all whole, for the same book
    // and settings, are kept (with --resume); the rest are written again.
    const QString manifestPath = dir.filePath(QString::fromLatin1(kBookManifestName));
    TBookManifest manifest;
    // The key for this run, which a recorded run must match before any of its chapters is reused.
    manifest.Key = BookExportKey(request, text, chapters);
    std::vector<const TBookManifest::Chapter *> kept(size_t(count), nullptr);
    TBookManifest before;
    // Reuse happens only when asked for, when the old record can be read and when its key matches
    // this run's key.
    if (request.Resume && ReadBookManifest(manifestPath, before) && before.Key == manifest.Key) {
        for (const TBookManifest::Chapter &c : before.Chapters) {
            // Numbers outside 1..count are skipped, as are repeats (the first entry wins) and
            // chapters that list no files.
            if (c.Number < 1 || c.Number > count || kept[size_t(c.Number - 1)] || c.Files.empty())
                continue;
            const bool whole = std::all_of(c.Files.begin(), c.Files.end(), [&](const auto &f) {
                return IsWholeFile(dir.absolutePath(), f);
            });
            // The first file must carry the name this run would give the chapter. kept points into
            // before, which lives until the function returns.
            if (whole && c.Files.front().Name == names[size_t(c.Number - 1)]) {
                kept[size_t(c.Number - 1)] = &c;
                manifest.Chapters.push_back(c);
                ++result.Kept;
            }
        }
    }
    {
        QString why;
        // The record is rewritten before anything is spoken, so it lists only the chapters just
        // checked; an interrupted run leaves no stale entries behind.
        if (!WriteBookManifest(manifestPath, manifest, &why)) {
            result.Error = QStringLiteral("Cannot write the export's record: %1.").arg(why);
            return result;
        }
    }

    // The chapters still to write, spoken by one engine or several at once. With several, as
    // many chapters as there are engines are written side by side (each file's encoder on a
    // thread of its own), each reading its own range of the plan.
    std::unique_ptr<SpeechEngine> own;
    // For each chapter, the first and one-past-last index of its texts in the plan given to the
    // engine; kept chapters stay {0,0}.
    std::vector<std::pair<size_t, size_t>> ranges(size_t(count), {0, 0});
    int lanes = 1;
    // An engine passed in by the caller speaks every chapter in a single lane; only an engine made
    // here can run several lanes.
    if (!engine) {
        std::vector<TPlannedText> plan;
        int toWrite = 0;
        for (int i = 0; i < count; ++i) {
            if (kept[size_t(i)])
                continue;
            ++toWrite;
            const QString where = QStringLiteral("chapter %1 of %2, \u201C%3\u201D")
                                      .arg(i + 1)
                                      .arg(count)
                                      .arg(parts[size_t(i)].Tags.Title);
            // Each chapter sounds the same whether or not the chapters before it are spoken by
            // this run (a resumed export).
            ranges[size_t(i)].first = plan.size();
            bool first = true;
            // first marks the first text of each chapter in the plan.
            for (const TExportText &t : ExportTexts(parts[size_t(i)])) {
                plan.push_back({t.Spoken, where, first});
                first = false;
            }
            ranges[size_t(i)].second = plan.size();
        }
        SpeechSettings settings;
        settings.Voice = request.Base.Voice;
        settings.Rate = request.Base.Speed;
        settings.Pitch = request.Base.Pitch;
        const int jobs = request.Base.Jobs > 0 ? request.Base.Jobs : DefaultExportJobs();
        own = MakeExportEngine(jobs, std::move(plan), settings,
                               std::chrono::milliseconds(request.Base.HangTimeoutMs));
        engine = own.get();
        // Several lanes only with a parallel engine, never more than the jobs or the chapters left
        // to write, and at least 1.
        if (dynamic_cast<TParallelSpeechEngine *>(engine))
            lanes = std::max(1, std::min(jobs, toWrite));
    }
    auto *pool = dynamic_cast<TParallelSpeechEngine *>(engine);

    // Each chapter's share of progress is its length in characters. Example: chapters 0..30 and
    // 30..100 give 0.3 and 0.7, and with the first kept, progress starts at 0.3.
    const double total = std::max(1, chapters.back().To - chapters.front().From);
    std::vector<double> shares;
    double keptShare = 0;
    for (const TBookChapter &chapter : chapters) {
        shares.push_back((chapter.To - chapter.From) / total);
        if (kept[shares.size() - 1])
            keptShare += shares.back();
    }
    const auto started = std::chrono::steady_clock::now();

    // Shared by the lanes, under `mutex`.
    std::mutex mutex;
    // next is the next chapter index to hand out, active holds the progress of chapters being
    // written, and a seconds entry of -1 means not written yet.
    int next = 0;
    double finishedShare = keptShare;
    double finishedAudio = 0; // seconds written by this run, of finished chapters
    struct Active {
        double Done = 0;
        qint64 Samples = 0;
    };
    std::map<int, Active> active;
    std::vector<double> seconds(size_t(count), -1);
    for (int i = 0; i < count; ++i)
        if (kept[size_t(i)])
            seconds[size_t(i)] = kept[size_t(i)]->Seconds;
    QString firstError;
    bool cancelled = false;
    std::atomic<bool> stop{false};

    const auto lane = [&] {
        for (;;) {
            int i = -1;
            {
                std::lock_guard lock(mutex);
                // Under the lock, a lane skips kept chapters and claims the next one. A raised
                // stop ends the lane before it claims anything new.
                while (next < count && kept[size_t(next)])
                    ++next;
                if (stop || next >= count)
                    return;
                i = next++;
                active[i] = Active();
            }
            const TExportRequest &part = parts[size_t(i)];
            std::unique_ptr<SpeechEngine> reader;
            // With a parallel engine each chapter reads only its own range of the plan; otherwise
            // every chapter goes through the single engine.
            if (pool)
                reader = pool->MakeReader(ranges[size_t(i)].first, ranges[size_t(i)].second);
            SpeechEngine *speaker = reader ? reader.get() : engine;
            // Each report first turns the caller's cancel into stop. The chapter shown is the
            // lowest chapter still being written, and done adds each active chapter's share times
            // its fraction done.
            const auto report = [&, i](const TExportProgress &p) {
                if (cancel && cancel->load())
                    stop = true;
                if (!progress)
                    return;
                std::lock_guard lock(mutex);
                active[i] = {p.Done, p.SamplesWritten};
                TBookProgress b;
                b.Chapter = active.empty() ? i + 1 : active.begin()->first + 1;
                b.Chapters = count;
                double done = finishedShare;
                double audio = finishedAudio;
                for (const auto &[chapter, a] : active) {
                    done += shares[size_t(chapter)] * a.Done;
                    audio += double(a.Samples) / double(std::max(1, engine->SampleRate()));
                }
                b.Done = std::clamp(done, 0.0, 1.0);
                const double elapsed =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
                        .count();
                // The time left is extrapolated only from what this run has done, once that passes
                // 1%. Example: 60 s elapsed, Done 0.5, keptShare 0.3 give 60 × 0.5 / 0.2 = 150 s.
                const double thisRun = b.Done - keptShare;
                if (thisRun > 0.01 && elapsed > 0)
                    b.SecondsLeft = elapsed * (1 - b.Done) / thisRun;
                // Speed is seconds of audio written per second of wall time, shown after 0.2 s.
                if (elapsed > 0.2)
                    b.Speed = audio / elapsed;
                progress(b);
            };
            // stop is shared, so a failure in another lane or the caller's cancel also ends this
            // chapter.
            const TExportResult done = RunExport(part, report, &stop, speaker);
            reader.reset();
            if (!done.Ok) {
                std::lock_guard lock(mutex);
                active.erase(i);
                // A cancellation counts as the user's only when the caller's flag is set; a
                // chapter stopped because another lane failed adds nothing.
                if (done.Cancelled)
                    cancelled = cancelled || (cancel && cancel->load());
                else if (firstError.isEmpty())
                    firstError = done.Error;
                stop = true; // the other lanes stop too, and discard their chapters
                return;
            }
            // The chapter's length in seconds; the max keeps a zero sample rate from dividing.
            const double length = double(done.Samples) / double(std::max(1, done.SampleRate));

            // The chapter is recorded as done only with the size and hash of each of its files
            // as they now are on the disk.
            TBookManifest::Chapter record;
            record.Number = i + 1;
            record.Seconds = length;
            // The audio file first, which resume checks against the expected name, then any
            // subtitle file.
            QStringList files{part.OutputPath};
            if (!done.SubtitlePath.isEmpty())
                files << done.SubtitlePath;
            bool recorded = true;
            for (const QString &path : files) {
                TBookManifest::File f;
                f.Name = QFileInfo(path).fileName();
                // Once a hash fails, the later files are not hashed, and the chapter is left out
                // of the record.
                recorded = recorded && HashFile(path, f.Sha256, f.Bytes);
                record.Files.push_back(f);
            }
            std::lock_guard lock(mutex);
            active.erase(i);
            finishedShare += shares[size_t(i)];
            finishedAudio += length;
            seconds[size_t(i)] = length;
            QString why;
            // The record is rewritten after each finished chapter, under the lock, so an
            // interrupted run can reuse it.
            if (recorded) {
                manifest.Chapters.push_back(record);
                recorded = WriteBookManifest(manifestPath, manifest, &why);
            }
            if (!recorded) {
                if (firstError.isEmpty())
                    firstError =
                        QStringLiteral("Cannot write the export's record: %1.")
                            .arg(why.isEmpty()
                                     ? QStringLiteral("a chapter file could not be read back")
                                     : why);
                stop = true;
                return;
            }
        }
    };
    // lanes − 1 threads plus the calling thread; all are joined before the shared state is read.
    std::vector<std::thread> others;
    for (int l = 1; l < lanes; ++l)
        others.emplace_back(lane);
    lane();
    for (std::thread &t : others)
        t.join();

    std::vector<TPlaylistEntry> playlist;
    // The finished chapters are gathered in book order, including the kept ones with their
    // recorded lengths.
    for (int i = 0; i < count; ++i) {
        if (seconds[size_t(i)] < 0)
            continue;
        result.Files << parts[size_t(i)].OutputPath;
        result.Seconds.push_back(seconds[size_t(i)]);
        playlist.push_back({names[size_t(i)], parts[size_t(i)].Tags.Title, seconds[size_t(i)]});
    }
    // On an error, a cancel or any missing chapter, the files written so far are returned without
    // a playlist, and the record stays for a resumed run.
    if (!firstError.isEmpty() || cancelled || int(playlist.size()) < count) {
        result.Cancelled = firstError.isEmpty() && cancelled;
        result.Error = firstError;
        return result;
    }
    // The playlist is written to a temporary file and committed only when the write succeeds.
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
    // The book is whole: nothing is left to resume.
    QFile::remove(manifestPath);
    // The record was removed just above, so a later run with resume starts from nothing.
    result.Ok = true;
    return result;
}

} // namespace lectavo
