// The whole way from the user's text to eSpeak NG's synthesis: the engine the
// window speaks through, with the real library, its PCM dropped.
//
// Input: the text, UTF-8. Checked for every input:
//   - eSpeak NG neither crashes nor reads memory it must not (the sanitizers);
//   - an utterance with a rebuilt phonetic word gives sound: no phoneme word
//     of ours leaves eSpeak NG silent.

#include "FuzzCheck.h"

#include "AudioOutput.h"
#include "EspeakSpeechEngine.h"

#include <cstddef>
#include <cstdint>
#include <future>

namespace {

class NoAudioOutput final : public AudioOutput
{
public:
    bool begin(int) override { return true; }
    void write(const qint16 *, qsizetype) override {}
    void finish() override {}
    void discard() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // One engine for the run, as in the program; no exceptions file.
    static EspeakSpeechEngine engine(QStringLiteral("/nonexistent/exc_rus.txt"), std::make_unique<NoAudioOutput>());
    static std::promise<UtteranceReport> *pending = nullptr;
    static const bool connected = QObject::connect(&engine, &EspeakSpeechEngine::utteranceFinished, &engine,
                                                   [](const UtteranceReport &r) { pending->set_value(r); },
                                                   Qt::DirectConnection);
    Q_UNUSED(connected);

    std::promise<UtteranceReport> done;
    pending = &done;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    engine.Speak(text);
    const UtteranceReport report = done.get_future().get();
    if (report.rebuiltWords > 0 && report.samples == 0)
        fuzzFail("a rebuilt phonetic word gives no sound", escaped(text));
    return 0;
}
