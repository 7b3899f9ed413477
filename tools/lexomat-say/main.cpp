// lexomat-say EXCEPTIONS_FILE
//
// Speaks each line of standard input through the editor's speech engine and
// prints, one line for each, the phonemes eSpeak NG spoke and the number of
// samples, separated by a tab. The exceptions dictionary is read from
// EXCEPTIONS_FILE (a missing file means none).

#include "CountingAudioOutput.h"
#include "EspeakSpeechEngine.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <future>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "usage: lexomat-say EXCEPTIONS_FILE < lines\n";
        return 2;
    }

    EspeakSpeechEngine engine(args.at(1), std::make_unique<CountingAudioOutput>());
    engine.setPhonemeTrace(true);
    engine.SelectVoice(QString::fromLatin1(EspeakSpeechEngine::voiceName));

    std::promise<UtteranceReport> *pending = nullptr;
    // Direct: the report comes on the eSpeak thread while main waits on the future.
    QObject::connect(&engine, &EspeakSpeechEngine::utteranceFinished, &engine,
                     [&pending](const UtteranceReport &report) { pending->set_value(report); },
                     Qt::DirectConnection);
    QObject::connect(&engine, &EspeakSpeechEngine::statusMessage, &engine,
                     [&err](const QString &text) { err << text << '\n'; err.flush(); }, Qt::DirectConnection);

    QTextStream in(stdin);
    QTextStream out(stdout);
    QString line;
    while (in.readLineInto(&line)) {
        std::promise<UtteranceReport> promise;
        pending = &promise;
        engine.Speak(line);
        const UtteranceReport report = promise.get_future().get();
        out << report.phonemes << '\t' << report.samples << '\n';
        out.flush();
    }
    return 0;
}
