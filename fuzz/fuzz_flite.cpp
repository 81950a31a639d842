// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary text through flite (in this process, where the sanitizers see it): the text flite is
// given must be plain ASCII with a table from each byte back into the text, in order; and the
// text spoken with a fuzzed voice, speed and pitch must end with exactly one Finished, its words
// inside the text and moving forward, its sound in whole pieces.
#include "components/speech/FliteEngine.h"
#include "fuzz/FuzzUtil.h"

#include <condition_variable>
#include <mutex>

using namespace lectavo;
using lectavo::fuzz::FuzzedText;

namespace {

const char *const kVoices[] = {"slt", "kal", "awb"};
constexpr int kVoiceCount = static_cast<int>(sizeof(kVoices) / sizeof(kVoices[0]));

class CheckingSink final : public SpeechSink {
public:
    explicit CheckingSink(qsizetype textSize) : m_size(textSize) {}

    bool Audio(const qint16 *, qsizetype count) override {
        FUZZ_CHECK(count > 0);
        std::lock_guard lock(m_mutex);
        FUZZ_CHECK(!m_finished);
        return true;
    }
    qsizetype Space() const override { return 1 << 20; }
    void Word(qsizetype textIndex, qint64 sample) override {
        FUZZ_CHECK(textIndex >= 0 && textIndex < m_size);
        FUZZ_CHECK(sample >= 0);
        std::lock_guard lock(m_mutex);
        FUZZ_CHECK(!m_finished);
        FUZZ_CHECK(textIndex > m_lastWord);
        m_lastWord = textIndex;
    }
    void Finished() override {
        std::lock_guard lock(m_mutex);
        FUZZ_CHECK(!m_finished);
        m_finished = true;
        m_done.notify_all();
    }
    void Wait() {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_finished; });
    }

private:
    const qsizetype m_size;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    qsizetype m_lastWord = -1;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    lectavo::fuzz::QuietLogging();
    static TFliteEngine engine;
    static const bool open = [] {
        QString error;
        return engine.Open(&error) && engine.UseSampleRate(22050);
    }();
    FUZZ_CHECK(open);

    FuzzedDataProvider in(data, size);
    SpeechSettings settings;
    settings.Voice = QString::fromLatin1(kVoices[in.ConsumeIntegralInRange(0, kVoiceCount - 1)]);
    settings.Rate = in.ConsumeIntegralInRange(-10, 600);
    settings.Pitch = in.ConsumeIntegralInRange(-10, 120);
    const QString text = FuzzedText(in, 300);

    std::vector<qsizetype> map;
    const std::string ascii = TFliteEngine::FliteText(text, &map);
    FUZZ_CHECK(map.size() == ascii.size() + 1);
    FUZZ_CHECK(map.back() == text.size());
    for (size_t i = 0; i < ascii.size(); ++i) {
        FUZZ_CHECK(ascii[i] > 0 &&
                   (ascii[i] >= 0x20 || ascii[i] == '\t' || ascii[i] == '\n' || ascii[i] == '\r'));
        FUZZ_CHECK(map[i] >= 0 && map[i] < text.size());
        FUZZ_CHECK(map[i] <= map[i + 1]);
    }
    size_t covered = 0;
    for (const auto &[begin, end] : TFliteEngine::TextPieces(ascii)) {
        FUZZ_CHECK(begin == covered && end >= begin);
        covered = end;
    }
    FUZZ_CHECK(covered == ascii.size());

    if (engine.HasVoice(settings.Voice)) {
        auto sink = std::make_shared<CheckingSink>(text.size());
        engine.Start(text, settings, sink);
        sink->Wait();
    }
    return 0;
}
