// lexomat-say EXCEPTIONS_FILE
//
// Speaks each line of standard input through the editor's speech engine and
// prints, one line for each, the phonemes eSpeak NG spoke and the number of
// samples, separated by a tab. The exceptions dictionary is read from
// EXCEPTIONS_FILE; a missing file means none, and standard error says so.

#include "CountingAudioOutput.h"
#include "EspeakSpeechEngine.h"
#include "Program.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <future>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    const QString usage = QStringLiteral("Использование: lexomat-say ФАЙЛ_ИСКЛЮЧЕНИЙ < строки\n");
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        QTextStream(stdout) << usage
                            << "Произносит каждую строку стандартного ввода голосом редактора со словарём\n"
                               "исключений ФАЙЛ_ИСКЛЮЧЕНИЙ и печатает для каждой строки фонемы, которые\n"
                               "произнёс eSpeak NG, и число отсчётов звука через табуляцию.\n"
                               "\n"
                               "  -h, --help   показать эту справку\n"
                               "  --version    показать версию\n"
                               "\n"
                               "Подробнее: man lexomat-say.\n";
        return 0;
    }
    if (args.contains(QStringLiteral("--version"))) {
        QTextStream(stdout) << "lexomat-say " << Program::version() << '\n';
        return 0;
    }
    if (args.size() != 2 || args.at(1).startsWith(u'-')) {
        err << usage << "Справка: lexomat-say --help\n";
        return 2;
    }
    if (!QFileInfo(args.at(1)).isFile())
        err << QStringLiteral("lexomat-say: файла исключений «%1» нет; строки произносятся без исключений.\n")
                   .arg(args.at(1));
    err.flush();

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
