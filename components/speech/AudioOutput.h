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
// asks every period and restarts playback (cork and uncork) when the stream is stuck.
//
// A stream plays while sound leaves the sink (the sink takes what was written: its free space
// grows by more than what is written meanwhile) or the heard position moves. The heard position
// alone does not tell: it is the sound server's clock as last reported and interpolated since, and
// it was seen to stand still for 180 ms while the sink played on. A playing sink takes sound again
// before what it holds has played out, so a stream is stuck when, with sound waiting, nothing has
// left the sink and the heard position has not moved for as long as the sink's whole buffer plays
// plus kGraceNs (one period of the sound server and its scheduling); it is restarted then, and
// again after each further such time. Never while paused or when everything written was heard
// and the sink is empty (sound the sink still holds waits, even when the heard position has run
// on to it).
class TStalledPlaybackWatch {
public:
    static constexpr qint64 kGraceNs = 40'000'000;

    // sampleRate: samples per second; bufferSamples: what the sink holds when full.
    TStalledPlaybackWatch(int sampleRate, qint64 bufferSamples);

    // How long a stream may stand still with sound waiting before it is restarted.
    qint64 LimitNs() const { return m_limitNs; }

    // heard: the heard position; written: samples handed to the sink; free: the sink's free
    // space in samples (only its changes count: after running empty the sink reports more free
    // space than its buffer holds); nowNs: SteadyNowNs(). True when playback should be
    // restarted now.
    bool Check(qint64 heard, qint64 written, qint64 free, bool paused, qint64 nowNs);

private:
    qint64 m_bufferSamples;
    qint64 m_limitNs;
    qint64 m_heard = -1;   // the position being watched (-1: nothing is waiting)
    qint64 m_drained = -1; // written plus free: grows by what leaves the sink
    qint64 m_sinceNs = 0;
};

// The heard position of the sound device when the sound server's clock loses time. That clock
// (QAudioSink::processedUSecs()) is the server's last timing report, interpolated. After the
// server was not scheduled for a while it was seen to stand still for about as long, 150 to
// 180 ms, while the sink played on, and then to go on from where it stood, as far behind the
// sound as before. So once it has stood still for kStandingNs while sound kept leaving the
// sink, the position goes on with the wall clock from where it stood, by no more than the sound
// that left the sink meanwhile; when the server's clock moves again, the position keeps the
// lead it gained over it, until the clock catches up (moves faster than time passes).
class THeardClockBridge {
public:
    static constexpr qint64 kStandingNs = 40'000'000;

    explicit THeardClockBridge(int sampleRate) : m_rate(sampleRate) {}

    // Forgets the clock's history and the lead: nothing is assumed to have played before the
    // next call (after a reset, a pause or a silence).
    void Restart() { m_reported = -1; }

    // reported: the position by the server's clock; drained: samples written plus the sink's
    // free space (it grows by what leaves the sink); nowNs: SteadyNowNs(). The heard position
    // to use, never less than `reported`.
    qint64 Heard(qint64 reported, qint64 drained, qint64 nowNs);

private:
    int m_rate;
    qint64 m_reported = -1; // the server's clock when it last moved (-1: not known yet)
    qint64 m_sinceNs = 0;   // when it last moved
    qint64 m_drained = 0;   // written plus free then
    qint64 m_lead = 0;      // samples the position is ahead of the server's clock
    qint64 m_given = 0;     // the position last given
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
