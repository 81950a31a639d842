// SPDX-License-Identifier: GPL-3.0-or-later
// The sound device output as programs make it: Qt Multimedia, and the sound server's client it
// brings, are loaded with the module lectavo-sound the first time the output opens (the first
// Play), not when the program starts.

#include "components/base/LoadedModule.h"
#include "components/speech/AudioOutput.h"
#include "components/speech/SoundModule.h"

#include "components/core/Logging.h"

#include <atomic>

namespace lectavo {

namespace {

class TDeviceOutputOnFirstUse final : public AudioOutput {
public:
    QString Name() const override { return QStringLiteral("default"); }

    bool Open(SampleSource *source, int sampleRate, QString *error) override {
        if (!m_device) {
            QString why;
            const auto make = reinterpret_cast<TMakeSoundOutput>(
                ResolveModuleFunction(QString::fromLatin1(kSoundModule), kMakeSoundOutput, &why));
            if (!make) {
                qCWarning(lcSpeech) << "no sound output:" << why;
                if (error)
                    *error = QStringLiteral("the sound output is not installed (%1)").arg(why);
                return false;
            }
            m_owned.reset(make());
            m_device = m_owned.get();
        }
        return m_device.load()->Open(source, sampleRate, error);
    }

    void Close() override {
        if (AudioOutput *device = m_device)
            device->Close();
    }
    void Wake() override {
        if (AudioOutput *device = m_device)
            device->Wake();
    }
    void SetPaused(bool paused) override {
        if (AudioOutput *device = m_device)
            device->SetPaused(paused);
    }
    void Reset() override {
        if (AudioOutput *device = m_device)
            device->Reset();
    }
    qint64 HeardSamples() const override {
        const AudioOutput *device = m_device;
        return device ? device->HeardSamples() : 0;
    }
    HeardClock Clock() const override {
        const AudioOutput *device = m_device;
        return device ? device->Clock() : HeardClock{};
    }
    double SamplesPerSecond() const override {
        const AudioOutput *device = m_device;
        return device ? device->SamplesPerSecond() : 22050;
    }

private:
    std::unique_ptr<AudioOutput> m_owned;
    std::atomic<AudioOutput *> m_device{nullptr}; // set once, by the first Open
};

} // namespace

std::unique_ptr<AudioOutput> MakeDeviceAudioOutputOnFirstUse() {
    return std::make_unique<TDeviceOutputOnFirstUse>();
}

} // namespace lectavo
