// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/speech/SpeechProtocol.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace lectavo::speechwire {

void TFrameWriter::String(const QString &s) {
    U32(quint32(s.size()));
    // Writes the count in UTF-16 units, not bytes, then the units: "héllo" gives count 5 followed
    // by 10 bytes.
    Raw(s.utf16(), size_t(s.size()) * sizeof(char16_t));
}

void TFrameWriter::Samples(const qint16 *samples, qsizetype count) {
    U32(quint32(count));
    Raw(samples, size_t(count) * sizeof(qint16));
}

QString TFrameReader::String() {
    const quint32 n = U32();
    // Dividing the remaining bytes by two compares units rather than bytes, so a huge count from a
    // damaged frame cannot overflow; with 7 bytes left, n = 4 fails because 7 / 2 = 3.
    if (!m_ok || (m_bytes.size() - m_pos) / 2 < qsizetype(n)) {
        m_ok = false;
        return {};
    }
    // Left uninitialized because the memcpy below overwrites all n units.
    QString s(qsizetype(n), Qt::Uninitialized);
    std::memcpy(s.data(), m_bytes.constData() + m_pos, size_t(n) * 2);
    m_pos += qsizetype(n) * 2;
    return s;
}

const qint16 *TFrameReader::Samples(quint32 count) {
    if (!m_ok || (m_bytes.size() - m_pos) / 2 < qsizetype(count)) {
        m_ok = false;
        return nullptr;
    }
    // The payload's data is suitably aligned for 16-bit reads at even offsets; memcpy-free
    // access is fine on the platforms this builds for, but callers copy anyway.
    const auto *p =
        reinterpret_cast<const qint16 *>(static_cast<const void *>(m_bytes.constData() + m_pos));
    // The returned pointer stays valid only while the payload this reader refers to is alive and
    // unchanged.
    m_pos += qsizetype(count) * 2;
    return p;
}

namespace {

bool SendAll(int fd, const char *p, size_t n) {
    while (n > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; a short write
        // only advances p and loops.
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

bool ReceiveAll(int fd, char *p, size_t n) {
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR)
            continue;
        // A zero return means the peer closed before n bytes came, so a partial frame counts as a
        // failure.
        if (r <= 0)
            return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

} // namespace

bool SendFrame(int fd, Frame type, const QByteArray &payload) {
    if (fd < 0 || quint64(payload.size()) > kMaxPayload)
        return false;
    // Header and payload in one write where they fit, so a small frame is one system call.
    QByteArray frame;
    // Five is the 4-byte length plus the type byte.
    frame.reserve(payload.size() + 5);
    const quint32 length = quint32(payload.size());
    frame.append(reinterpret_cast<const char *>(&length), sizeof length);
    frame.append(char(type));
    frame.append(payload);
    return SendAll(fd, frame.constData(), size_t(frame.size()));
}

bool ReceiveFrame(int fd, Frame &type, QByteArray &payload) {
    if (fd < 0)
        return false;
    char header[5];
    if (!ReceiveAll(fd, header, sizeof header))
        return false;
    quint32 length = 0;
    std::memcpy(&length, header, sizeof length);
    // Checked before the resize, so a damaged length never allocates more than kMaxPayload.
    if (length > kMaxPayload)
        return false;
    type = Frame(quint8(header[4]));
    payload.resize(qsizetype(length));
    return ReceiveAll(fd, payload.data(), length);
}

} // namespace lectavo::speechwire
