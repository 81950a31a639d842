// SPDX-License-Identifier: GPL-3.0-or-later
// lectavo-speech: the speech program. It runs espeak-ng, flite and speech-dispatcher's client
// (MakeSpeechEngines: a voice named "flite:NAME" is flite's, "speechd:MODULE/VOICE" the
// service's) for the program that started it, which
// talks to it over a socket on file descriptor 3 (see SpeechProtocol.h), so that a fault inside
// espeak-ng ends this process only: the program sees the socket close, reports the text as
// failed and starts a new speech program.
//
// LECTAVO_SPEECH_HELPER_ABORT_ON (tests only): a text containing this string makes the process
// abort after its first sound, as a fault inside the engine would.

#include "components/speech/EspeakEngine.h"
#include "components/speech/SpeechEngines.h"
#include "components/speech/SpeechProtocol.h"

#include <QByteArray>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace lectavo;
using namespace lectavo::speechwire;

namespace {

std::mutex g_sendMutex;

bool Send(Frame type, const QByteArray &payload) {
    std::lock_guard lock(g_sendMutex);
    return SendFrame(kHelperFd, type, payload);
}

// One text's speech, sent to the program as it is made. espeak-ng hands over a few
// milliseconds of sound a call; they are gathered into frames of up to kBatch samples (sent
// before each word event and at the end, so the order of sound and words stays as it was), as
// a frame each would cost the program a wake-up each: a third of an export's processor time.
class WireSink final : public SpeechSink {
public:
    static constexpr size_t kBatch = 8192;

    WireSink(quint64 id, bool abortAfterSound) : m_id(id), m_abortAfterSound(abortAfterSound) {}

    bool Audio(const qint16 *samples, qsizetype count) override {
        m_pending.insert(m_pending.end(), samples, samples + count);
        if (m_pending.size() >= kBatch || m_abortAfterSound)
            Flush();
        if (m_abortAfterSound)
            std::abort();
        return true;
    }
    qsizetype Space() const override { return 1 << 20; }
    void Word(qsizetype textIndex, qint64 sample) override {
        Flush();
        TFrameWriter w;
        w.U64(m_id);
        w.I64(textIndex);
        w.I64(sample);
        Send(Frame::Word, w.Bytes());
    }
    void Finished() override {
        Flush();
        TFrameWriter w;
        w.U64(m_id);
        Send(Frame::End, w.Bytes());
    }
    void EngineFailed(const QString &reason) override {
        TFrameWriter w;
        w.U64(m_id);
        w.String(reason);
        Send(Frame::TextFailed, w.Bytes());
    }

private:
    void Flush() {
        if (m_pending.empty())
            return;
        TFrameWriter w;
        w.U64(m_id);
        w.Samples(m_pending.data(), qsizetype(m_pending.size()));
        m_pending.clear();
        if (!Send(Frame::Audio, w.Bytes()))
            std::_Exit(0); // the program is gone
    }

    quint64 m_id;
    bool m_abortAfterSound;
    std::vector<qint16> m_pending;
};

} // namespace

int main() {
    if (::fcntl(kHelperFd, F_GETFD) < 0) {
        std::fputs("lectavo-speech is started by Lectavo, not by hand.\n", stderr);
        return 2;
    }
    // Whatever a library prints goes to the error output, never into the socket.
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    std::signal(SIGPIPE, SIG_IGN);
    const QString abortOn = QString::fromLocal8Bit(qgetenv("LECTAVO_SPEECH_HELPER_ABORT_ON"));

    // espeak-ng starts loading on its thread at once; flite (and a flite voice) when first used.
    const std::unique_ptr<SpeechEngine> engines = MakeSpeechEngines();
    SpeechEngine &engine = *engines;
    QString error;
    if (!engine.Open(&error)) {
        TFrameWriter w;
        w.String(error);
        Send(Frame::Failed, w.Bytes());
        return 1;
    }
    {
        TFrameWriter w;
        w.I32(engine.SampleRate());
        if (!Send(Frame::Ready, w.Bytes()))
            return 0;
    }

    quint64 current = 0; // the last text started
    Frame type{};
    QByteArray payload;
    // The end of the stream is the program closing the socket (or ending): nothing is left to do.
    while (ReceiveFrame(kHelperFd, type, payload)) {
        TFrameReader r(payload);
        switch (type) {
        case Frame::Speak: {
            const quint64 id = r.U64();
            SpeechSettings settings;
            settings.Rate = r.I32();
            settings.Pitch = r.I32();
            settings.Voice = r.String();
            const QString text = r.String();
            if (!r.Ok())
                std::_Exit(3);
            current = id;
            const bool abortAfterSound = !abortOn.isEmpty() && text.contains(abortOn);
            engine.Start(text, settings, std::make_shared<WireSink>(id, abortAfterSound));
            break;
        }
        case Frame::Abort:
            if (r.U64() == current)
                engine.Abort();
            break;
        case Frame::Pause:
            engine.SetPaused(r.I32() != 0);
            break;
        case Frame::Prepare: {
            const QString voice = r.String();
            if (r.Ok())
                engine.PrepareVoice(voice);
            break;
        }
        case Frame::HasVoice: {
            const QString voice = r.String();
            if (!r.Ok())
                std::_Exit(3);
            // Answered beside the loop, which goes on taking stops while espeak-ng reads its
            // voice files; the program asks one question at a time.
            std::thread([&engine, voice] {
                TFrameWriter w;
                w.I32(engine.HasVoice(voice) ? 1 : 0);
                Send(Frame::VoiceFound, w.Bytes());
            }).detach();
            break;
        }
        case Frame::ListVoices:
            std::thread([&engine] {
                const QStringList names = engine.VoiceNames();
                TFrameWriter w;
                w.U32(quint32(names.size()));
                for (const QString &name : names)
                    w.String(name);
                Send(Frame::VoiceList, w.Bytes());
            }).detach();
            break;
        default:
            std::_Exit(3); // not a request: the stream is damaged
        }
    }
    // espeak-ng's thread may be in the middle of a text; nothing needs tidying.
    std::_Exit(0);
}
