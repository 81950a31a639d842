// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary text through the program's own way into espeak-ng, as a reading goes: the text read
// as a document file (or typed), cut into sentences by the sentence navigator, the language's
// excluded characters left out, the user lexicon applied, and each sentence spoken by espeak-ng
// (in this process, where the sanitizers see it) with a fuzzed voice, speed and pitch. Every
// text must end with exactly one Finished, and every word position must point inside the text
// handed to the engine and map back inside the sentence.
#include "components/core/PlusMemoText.h"
#include "components/core/TextCodec.h"
#include "components/speech/EspeakEngine.h"
#include "components/speech/Lexicon.h"
#include "fuzz/FuzzUtil.h"
#include "reading/pmUSentences.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>

using namespace lectavo;
using lectavo::fuzz::FuzzedText;

namespace {

// Voices of several scripts, so that digits and letters of other scripts meet their own
// language's rules as well as English ones.
const char *const kVoices[] = {"Default", "en-us", "de", "fr", "pa", "hi", "ru", "zh", "ar"};
constexpr int kVoiceCount = static_cast<int>(sizeof(kVoices) / sizeof(kVoices[0]));

class CheckingSink final : public SpeechSink {
public:
    explicit CheckingSink(qsizetype textSize) : m_size(textSize) {}

    bool Audio(const qint16 *, qsizetype count) override {
        FUZZ_CHECK(count > 0);
        std::lock_guard lock(m_mutex);
        FUZZ_CHECK(!m_finished);
        m_samples += count;
        return true;
    }
    qsizetype Space() const override { return 1 << 20; }
    void Word(qsizetype textIndex, qint64) override {
        FUZZ_CHECK(textIndex >= 0 && textIndex < m_size);
        std::lock_guard lock(m_mutex);
        FUZZ_CHECK(!m_finished);
        FUZZ_CHECK(textIndex > m_lastWord);
        m_lastWord = textIndex;
        m_words.push_back(textIndex);
    }
    void Finished() override {
        std::lock_guard lock(m_mutex);
        FUZZ_CHECK(!m_finished);
        m_finished = true;
        m_done.notify_all();
    }
    // Waits for the end and returns the word positions reported.
    std::vector<qsizetype> Wait() {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_finished; });
        return m_words;
    }

private:
    const qsizetype m_size;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    qint64 m_samples = 0;
    qsizetype m_lastWord = -1;
    std::vector<qsizetype> m_words;
};

// Speaks one text; every word maps back through the lexicon and the excluded characters to a
// place inside the sentence's own stretch of the document.
void Speak(TEspeakEngine &engine, const TSpokenText &spoken, const SpeechSettings &settings,
           const TpmuSentences &sentences, int sourceLength) {
    auto sink = std::make_shared<CheckingSink>(spoken.spoken.size());
    engine.Start(spoken.spoken, settings, sink);
    for (const qsizetype word : sink->Wait()) {
        const qsizetype original = spoken.ToOriginal(word);
        FUZZ_CHECK(original >= -1 && original <= spoken.original.size());
        if (original < 0)
            continue;
        const int source = sentences.SpokenToSource(int(original));
        FUZZ_CHECK(source >= 0 && source <= sourceLength);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    lectavo::fuzz::QuietLogging();
    static TEspeakEngine engine;
    static const bool open = [] {
        QString error;
        const bool ok = engine.Open(&error);
        if (!ok)
            std::fprintf(stderr, "espeak-ng: %s\n", qPrintable(error));
        return ok;
    }();
    FUZZ_CHECK(open);

    FuzzedDataProvider in(data, size);
    SpeechSettings settings;
    settings.voice = QString::fromLatin1(kVoices[in.ConsumeIntegralInRange(0, kVoiceCount - 1)]);
    settings.rate = in.ConsumeIntegralInRange(-10, 600);
    settings.pitch = in.ConsumeIntegralInRange(-10, 120);
    const QString excluded = FuzzedText(in, 4);
    const TLexicon lexicon = TLexicon::Parse(FuzzedText(in, 60));
    // The text: as a document file's bytes (UTF-8, or 8-bit read as Windows-1252), or as typed.
    QString text;
    if (in.ConsumeBool()) {
        const std::string bytes = in.ConsumeRandomLengthString(400);
        text = DecodeText(QByteArray(bytes.data(), qsizetype(bytes.size())));
    } else {
        text = FuzzedText(in, 300);
    }

    // LECTAVO_FUZZ_TRACE=1 prints what a failing input speaks.
    static const bool trace = qEnvironmentVariableIsSet("LECTAVO_FUZZ_TRACE");
    if (trace) {
        QString codes;
        for (const QChar c : text)
            codes += QStringLiteral("%1 ").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        std::fprintf(stderr, "voice %s rate %d pitch %d excluded [%s]\ntext %s\n",
                     qPrintable(settings.voice), settings.rate, settings.pitch,
                     qPrintable(excluded), qPrintable(codes));
    }

    TPlusMemoText memo;
    memo.SetText(text);
    TpmuSentences sentences(memo);
    sentences.FExcluded = excluded;
    const bool selection = in.ConsumeBool();
    if (selection) {
        // Play selection: the range as one piece.
        const int count = memo.CharCount();
        const int a = in.ConsumeIntegralInRange(0, count);
        const int b = in.ConsumeIntegralInRange(0, count);
        QString spoken;
        sentences.StripExcluded(memo.GetTextPart(std::min(a, b), std::max(a, b)), spoken);
        Speak(engine, lexicon.Apply(spoken), settings, sentences, std::abs(b - a));
        return 0;
    }
    // Play: sentence by sentence, at most a few.
    sentences.SetPosition(0);
    for (int i = 0; i < 8; ++i) {
        const QString sentence = sentences.GetText();
        const TSpokenText spoken = lexicon.Apply(sentence);
        FUZZ_CHECK(spoken.original == sentence);
        Speak(engine, spoken, settings, sentences, sentences.GetEnd() - sentences.GetStart());
        if (!sentences.Next())
            break;
    }
    return 0;
}
