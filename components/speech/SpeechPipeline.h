// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/speech/AudioOutput.h"
#include "components/speech/Lexicon.h"
#include "components/speech/SpeechEngine.h"

#include <functional>
#include <memory>

namespace lectavo {

// One event of the component, as the pipeline hands it to the user-interface thread.
struct SpeechEvent {
    enum Kind { Word, Done };
    Kind Kind = Word;
    quint64 TextId = 0;
    quint64 Generation = 0;
    quint32 ByteOffset = 0; // Word: two bytes per UTF-16 unit from the text's first character
    qint64 Position = 0;    // stream sample at which the event falls due
    qint64 HeardNs = 0;     // SteadyNowNs() at which that sample was heard (estimated)
    qint64 PostedNs = 0;    // SteadyNowNs() at which the event was posted
    // Done: the engine stopped before the text's end (SpeechSink::EngineFailed), and why.
    bool EngineFailed = false;
    QString Failure;
};

// A text waiting to be spoken.
struct SpeechJob {
    quint64 Id = 0;
    quint64 Generation = 0;
    TSpokenText Text;
    SpeechSettings Settings;
};

// The middle layer of the component, between the engine and the audio output (see
// docs/SPEECH.md): the queue of texts, handed to the engine one at a time; the stream of samples
// the engine produces, read by the output (a bounded buffer: the engine waits when it is full);
// and the word and end marks, each at the stream position where it falls due, posted to the
// user-interface thread through `post` when the output reports that position heard.
//
// Enqueue, Flush and Close are called from the user-interface thread; the engine and the output
// call in from their own threads, which never wait for the user-interface thread.
class TSpeechPipeline final : public SampleSource {
public:
    using Poster = std::function<void(const SpeechEvent &)>;

    TSpeechPipeline(SpeechEngine &engine, AudioOutput &output, Poster post);
    ~TSpeechPipeline() override;

    // Queues a text; the engine starts it at once when it is free.
    void Enqueue(SpeechJob job);
    // Discards everything: the text in progress is aborted, queued texts are dropped, samples
    // not yet read by the output and marks not yet due are thrown away.
    void Flush();
    // Flush, and nothing more is accepted or posted. Called before the engine and the output
    // are closed.
    void Close();

    // The stream's buffer, in samples (about 1.5 s of sound).
    qsizetype Capacity() const;
    // Samples written to the stream since the pipeline was made.
    qint64 WrittenSamples() const;

    // SampleSource
    qsizetype Read(qint16 *samples, qsizetype max) override;
    void Heard(qint64 heard, qint64 clockNs) override;

private:
    struct Shared;
    class JobSink;
    std::shared_ptr<Shared> m_shared;
};

} // namespace lectavo
