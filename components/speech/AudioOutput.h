// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <memory>

namespace lectavo {

// The steady clock all speech timings use, in nanoseconds.
inline qint64 SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What an audio output plays: the component's stream of samples (mono, 16-bit). Both calls are
// made on the output's own thread and never wait for the user-interface thread.
class SampleSource {
public:
    virtual ~SampleSource() = default;
    // Takes up to max samples from the stream; returns how many (0 when none are waiting).
    virtual qsizetype Read(qint16 *samples, qsizetype max) = 0;
    // The heard position moved: `heard` samples of the stream (counted since Open, across
    // resets) have been heard, as of time `clockNs` (SteadyNowNs()).
    virtual void Heard(qint64 heard, qint64 clockNs) = 0;
};

// The heard position at one moment, for timing measurements.
struct HeardClock {
    qint64 ClockNs = 0;   // SteadyNowNs() of the moment
    qint64 Heard = 0;     // samples heard by then
    bool Running = false; // the position is advancing at SamplesPerSecond() (sound is playing)
};

// Where the speech is heard. Chosen in one place, MakeAudioOutput(), from LECTAVO_AUDIO.
//
// The stream position counts samples taken from the source since Open; the heard position is
// the part of it that has been played (for the sound device: QAudioSink::processedUSecs(), never
// the bytes read, which run a few hundred milliseconds ahead). Samples discarded by Reset count
// as heard, so the position never goes back.
//
// Open, Close, SetPaused and Reset are called from the user-interface thread; Wake from any
// thread (the engine's, with the component's lock held); HeardSamples, Clock and
// SamplesPerSecond from any thread. None of them blocks for long: pause, resume and reset take
// effect on the output's own thread within a few milliseconds.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // A short name for logs: "default", "null:50", "wav:/tmp/a.wav".
    virtual QString Name() const = 0;

    // Starts playing from `source` at `sampleRate`. False (with a reason in *error) when the
    // output cannot be opened, for example when there is no sound server.
    virtual bool Open(SampleSource *source, int sampleRate, QString *error) = 0;
    // Stops at once and lets go of the source. Open may be called again later.
    virtual void Close() = 0;

    // The source has new samples.
    virtual void Wake() = 0;
    // Pauses (silence within about 10 ms, the position held) or resumes from the same sample.
    virtual void SetPaused(bool paused) = 0;
    // Silences at once and discards whatever the output holds, and ends a pause. After Reset
    // returns, the output reads nothing more from the source until its own buffer is empty, so
    // samples added to the source after Reset are all heard.
    virtual void Reset() = 0;

    // Thread-safe.
    virtual qint64 HeardSamples() const = 0;
    virtual HeardClock Clock() const = 0;
    // How fast the heard position advances while playing (sample rate times the speed-up).
    virtual double SamplesPerSecond() const = 0;
};

// Notices a sound stream that holds sound but does not play it. After running empty (at the
// end of every text, or after a stall longer than its buffer) PulseAudio waits until the
// stream's pre-buffer is full again before it plays; on a busy machine that was seen to hold a
// new text for hundreds of milliseconds, or for good (the text never reported done). The output
// asks every period; when the heard position has not moved for kStallNs while sound is waiting
// in the sink, it restarts playback (cork and uncork), and again after each further kStallNs.
class TStalledPlaybackWatch {
public:
    static constexpr qint64 kStallNs = 40'000'000;
    // heard: the heard position; written: samples handed to the sink. True when playback should
    // be restarted now.
    bool Check(qint64 heard, qint64 written, bool paused, qint64 nowNs);

private:
    qint64 m_heard = -1; // the position being watched (-1: nothing is waiting)
    qint64 m_sinceNs = 0;
};

// The output named by `spec`, the value of LECTAVO_AUDIO:
//   "" or "default"  the desktop's sound device through Qt Multimedia (QAudioSink)
//   "null"           a silent clock that takes the sound at real-time pace
//   "null:N"         the same at N times real time (N > 0, may be fractional)
//   "wav:PATH"       writes everything spoken into one WAV file at PATH, as fast as it comes
// An unknown value is logged and gives the sound device.
std::unique_ptr<AudioOutput> MakeAudioOutput(const QString &spec);
// MakeAudioOutput(value of the environment variable LECTAVO_AUDIO).
std::unique_ptr<AudioOutput> MakeAudioOutputFromEnvironment();

// The implementations, for tests and benchmarks that want one regardless of the environment.
std::unique_ptr<AudioOutput> MakeDeviceAudioOutput();
// The sound device output whose module (lectavo-sound, with Qt Multimedia) is loaded when it
// first opens; what MakeAudioOutput gives for the sound device. MakeDeviceAudioOutput itself is
// in the library lectavo_sound_device, which programs link only to use the device directly.
std::unique_ptr<AudioOutput> MakeDeviceAudioOutputOnFirstUse();
std::unique_ptr<AudioOutput> MakeNullAudioOutput(double speedUp = 1.0);
std::unique_ptr<AudioOutput> MakeWavAudioOutput(const QString &path);

// How the sound device output is supplied.
//
// The output thread tops the sink up every period; the sink's buffer must carry the sound
// through the longest time the output thread or the sound server may go unscheduled on a busy
// machine (a few hundred milliseconds at a load of two busy processes per core), or silence is
// inserted. A large buffer costs nothing at pause and stop: they cork and flush the sink, which
// drops what it holds at once.

// How often the output reads the heard position and tops the sink up while playing, in ms.
int DeviceAudioPeriodMs();
// The longest stall of the supply the sink's buffer rides out, in ms.
int DeviceAudioStallMs();
// The sink's buffer asked for at `sampleRate` (mono, 16-bit): whole samples, enough for a stall
// of DeviceAudioStallMs() plus one period.
qsizetype DeviceAudioBufferBytes(int sampleRate);

} // namespace lectavo
