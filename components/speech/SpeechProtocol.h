// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstring>

namespace lectavo::speechwire {

// The messages between the program and its speech program (lectavo-speech), over one local
// stream socket. A frame is a 32-bit payload length, one type byte and the payload; numbers are
// in the machine's own byte order (both ends run on the same machine). Strings are a 32-bit
// count of UTF-16 units and the units.
//
// Program to speech program:
//   Speak   id (u64), rate (i32), pitch (i32), voice (string), text (string)
//   Abort   id (u64): stop that text soon; its End still comes
//   Prepare voice (string): load a voice ahead of its first text
//   HasVoice  mode name (string): is it an installed voice? answered by VoiceFound
//   ListVoices  the installed voices' names, answered by VoiceList
//   Pause   paused (i32, 0 or 1): for an engine that plays its own sound (speech-dispatcher)
// Speech program to program:
//   Ready   sample rate (i32): the engine is loaded; texts are taken from now on
//   Failed  reason (string): the engine could not be loaded; the speech program ends
//   Audio   id (u64), count (u32), count mono 16-bit samples
//   Word    id (u64), text index (i64, UTF-16), sample (i64, from the text's first sample, or -1)
//   End     id (u64): every sample of the text was sent (or it was aborted)
//   TextFailed  id (u64), reason (string): the engine stopped before the text's end (a
//           speech-dispatcher that went away); its End follows
//   VoiceFound  found (i32, 0 or 1)
//   VoiceList   count (u32), count names (strings)
// Texts are spoken one after another in the order of their Speak frames; voice questions are
// answered in the order they were asked, while texts are spoken.
enum class Frame : quint8 {
    Speak = 1,
    Abort = 2,
    Prepare = 3,
    HasVoice = 4,
    ListVoices = 5,
    Pause = 6,
    Ready = 10,
    Failed = 11,
    Audio = 12,
    Word = 13,
    End = 14,
    VoiceFound = 15,
    VoiceList = 16,
    TextFailed = 17,
};

// The ranges espeak-ng accepts (espeakRATE_MINIMUM and espeakRATE_MAXIMUM in words per minute,
// and its pitch), for the program that speaks through the speech program without loading
// espeak-ng itself.
inline constexpr int kRateMin = 80;
inline constexpr int kRateMax = 450;
inline constexpr int kPitchMin = 0;
inline constexpr int kPitchMax = 100;

// The file descriptor on which the speech program finds its socket.
inline constexpr int kHelperFd = 3;

// Refused as damaged: no frame is larger (a text of 8 MiB characters is 16 MiB).
inline constexpr quint32 kMaxPayload = 64u << 20;

// Builds a payload.
class TFrameWriter {
public:
    void U32(quint32 v) { Raw(&v, sizeof v); }
    void I32(qint32 v) { Raw(&v, sizeof v); }
    void U64(quint64 v) { Raw(&v, sizeof v); }
    void I64(qint64 v) { Raw(&v, sizeof v); }
    void String(const QString &s);
    void Samples(const qint16 *samples, qsizetype count);
    const QByteArray &Bytes() const { return m_bytes; }

private:
    void Raw(const void *p, size_t n) {
        m_bytes.append(static_cast<const char *>(p), qsizetype(n));
    }
    QByteArray m_bytes;
};

// Reads a payload; any read past its end sets Ok() to false and gives zeros.
class TFrameReader {
public:
    explicit TFrameReader(const QByteArray &payload) : m_bytes(payload) {}
    quint32 U32() { return Get<quint32>(); }
    qint32 I32() { return Get<qint32>(); }
    quint64 U64() { return Get<quint64>(); }
    qint64 I64() { return Get<qint64>(); }
    QString String();
    // Points into the payload: count samples, or null when the payload is short.
    const qint16 *Samples(quint32 count);
    bool Ok() const { return m_ok; }

private:
    template <typename T> T Get() {
        T v{};
        if (!m_ok || m_bytes.size() - m_pos < qsizetype(sizeof(T))) {
            m_ok = false;
            return v;
        }
        std::memcpy(&v, m_bytes.constData() + m_pos, sizeof(T));
        m_pos += qsizetype(sizeof(T));
        return v;
    }
    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

// Sends one frame whole (retrying short writes and interruptions, never raising SIGPIPE).
// False when the socket is closed or broken.
bool SendFrame(int fd, Frame type, const QByteArray &payload);
// Receives one frame. False at the end of the stream, on an error, or for a damaged frame.
bool ReceiveFrame(int fd, Frame &type, QByteArray &payload);

} // namespace lectavo::speechwire
