// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QThreadPool>
#include <functional>
#include <mutex>
#include <optional>

namespace lectavo {

// One document's text as the recovery copy holds it, with the file name the document had
// (empty for none).
struct TRecoveredText {
    QString DocumentFile;
    QString Text;
    bool operator==(const TRecoveredText &) const = default;
};

// What the recovery copy holds: the document's unsaved text, and the text a request from
// outside replaced (kept until the close of the session it was replaced in).
struct TRecoveryContent {
    std::optional<TRecoveredText> Unsaved;
    std::optional<TRecoveredText> Kept;
    bool IsEmpty() const { return !Unsaved && !Kept; }
    bool operator==(const TRecoveryContent &) const = default;
};

// The recovery copy: a small file in the user's data folder that keeps unsaved text across an
// exit, a crash or a power cut. Its format is a first line naming it, one line per text with
// its role, its file name (percent-encoded UTF-8, so any name fits on the line) and its length
// in UTF-16 units, an empty line, then the texts one after the other. Any Unicode text survives,
// line breaks, NUL and U+2028 included. Written through WriteTextFile, so a crash while writing
// leaves the previous copy whole.
class TRecoveryFile {
public:
    explicit TRecoveryFile(QString path = QString()) : m_path(std::move(path)) {}
    QString Path() const { return m_path; }
    void SetPath(const QString &path) { m_path = path; }

    static QString Encode(const TRecoveryContent &content);
    // What the file's text holds. A text whose header is not of this format gives nothing; a
    // copy shorter or longer than its header says keeps everything that is there.
    static TRecoveryContent Decode(const QString &fileText);

    // Writes the content, or removes the file when the content is empty. False with the reason
    // when that fails; the previous copy is then still in place.
    bool Write(const TRecoveryContent &content, QString *error = nullptr) const;
    // The file's content; empty when there is no file or it cannot be read (then with the
    // reason, unless the file is simply missing).
    TRecoveryContent Read(QString *error = nullptr) const;
    bool Exists() const;
    bool Remove(QString *error = nullptr) const;

private:
    QString m_path;
};

// Writes the recovery copy away from the user-interface thread, so that a slow disk never holds
// up typing, or at once when the program is about to close. Writes take effect in the order
// they were asked for: a later write always wins over an earlier one still waiting.
class TRecoveryWriter {
public:
    // done (may be empty) is called on the writing thread with the outcome of each write.
    using TDone = std::function<void(bool ok, const QString &error)>;
    explicit TRecoveryWriter(TDone done = {});
    ~TRecoveryWriter(); // waits for a write under way

    void SetPath(const QString &path) { m_file.SetPath(path); }
    QString Path() const { return m_file.Path(); }
    void WriteLater(const TRecoveryContent &content);
    bool WriteNow(const TRecoveryContent &content, QString *error = nullptr);
    // Waits until every write asked for is done.
    void Wait();

private:
    bool WriteIfLatest(const TRecoveryContent &content, quint64 generation, QString *error);
    TRecoveryFile m_file;
    TDone m_done;
    std::mutex m_mutex;
    quint64 m_asked = 0;   // generations handed out (user-interface thread only)
    quint64 m_written = 0; // the latest generation written (under m_mutex)
    QThreadPool m_pool;
};

} // namespace lectavo
