#include "AppPaths.h"
#include "EspeakSpeechEngine.h"
#include "Form1.h"
#include "Program.h"
#include "QtDialogs.h"
#include "QtTranslation.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(Program::name());
    QApplication::setApplicationVersion(Program::version());
    QApplication::setDesktopFileName(QStringLiteral("lexomat"));
    installQtRussianTranslation(app);

    EspeakSpeechEngine engine;
    QtDialogs dialogs;
    Form1 window(engine, dialogs, AppPaths::AppDir(), EspeakSpeechEngine::defaultExceptionsPath());
    QObject::connect(&engine, &EspeakSpeechEngine::statusMessage, &window, &Form1::SetStatus);
    QObject::connect(&window, &Form1::programEnded, &app, [] { QCoreApplication::exit(0); });
    window.show();
    return app.exec();
}
