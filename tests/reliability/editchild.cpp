// The window as the program runs it, with a fake engine and scripted
// dialogs, for the tests that kill it while it edits.
//
//   editchild edit APPDIR DICTIONARY   loads the dictionary, then adds a row
//                                      "словоN" every 20 ms, printing N once
//                                      it is in the list; ends as the program
//                                      does at SIGTERM, SIGHUP and SIGINT
//   editchild restore APPDIR           answers yes to the offer to bring
//                                      edits back, prints the words of the
//                                      list, one a line, or "none"

#include "Controls.h"
#include "EndSignals.h"
#include "EntryList.h"
#include "FakeSpeechEngine.h"
#include "Form1.h"
#include "ScriptedDialogs.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <cstdio>

namespace {

// Runs events until @p done, for at most 30 s.
bool waitFor(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    FakeSpeechEngine engine;
    ScriptedDialogs dialogs;
    Form1 window(engine, dialogs, args[2]);
    window.setDelays(0, 0);
    EndSignals endSignals;
    QObject::connect(&endSignals, &EndSignals::received, &window, &Form1::endSession);
    QObject::connect(&window, &Form1::programEnded, &app, [] { QCoreApplication::exit(0); });
    window.show();

    if (args[1] == QLatin1String("restore")) {
        dialogs.answers.append(true);
        window.offerRestore();
        if (dialogs.shown.isEmpty()) {
            std::puts("none");
            return 0;
        }
        if (!waitFor([&] { return window.isEnabled() && window.statusText().startsWith(QStringLiteral("Восстановлены")); }))
            return 3;
        for (int pos = 1; pos <= window.entryList().Count(); ++pos)
            std::puts(window.entryList().Word(pos).toUtf8().constData());
        return 0;
    }

    dialogs.files.append(args[3]);
    Controls::button(window, "Command1")->click();
    Controls::button(window, "Command2")->click();
    if (!waitFor([&] { return window.isEnabled() && window.entryList().Count() > 0; }))
        return 3;
    int n = 0;
    QTimer edits;
    QObject::connect(&edits, &QTimer::timeout, &window, [&] {
        window.AddList(QStringLiteral("слово%1").arg(++n), QStringLiteral("<сло<во>"), -1);
        std::printf("%d\n", n);
        std::fflush(stdout);
    });
    edits.start(20);
    return app.exec();
}
