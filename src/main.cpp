#include "AppPaths.h"
#include "Form1.h"
#include "QtDialogs.h"
#include "SpeechEngine.h"

#include <QApplication>

namespace {

class SilentEngine final : public SpeechEngine
{
public:
    void SelectVoice(const QString &) override {}
    void Speak(const QString &) override {}
    void StopAudio() override {}
    void ReleaseEngine() override {}
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lexomat"));
    QApplication::setApplicationVersion(QStringLiteral(LEXOMAT_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("lexomat"));

    SilentEngine engine;
    QtDialogs dialogs;
    Form1 window(engine, dialogs, AppPaths::AppDir());
    QObject::connect(&window, &Form1::programEnded, &app, [] { QCoreApplication::exit(0); });
    window.show();
    return app.exec();
}
