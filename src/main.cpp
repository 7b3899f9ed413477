#include "AppPaths.h"
#include "EspeakSpeechEngine.h"
#include "Form1.h"
#include "Memory.h"
#include "Program.h"
#include "ProgramFolderLock.h"
#include "QtDialogs.h"
#include "QtTranslation.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    Memory::returnBigBlocks();
    QApplication app(argc, argv);
    QApplication::setApplicationName(Program::name());
    QApplication::setApplicationVersion(Program::version());
    QApplication::setDesktopFileName(QStringLiteral("lexomat"));
    installQtRussianTranslation(app);

    QtDialogs dialogs;
    const QString appDir = AppPaths::AppDir();
    ProgramFolderLock lock(appDir);
    if (!lock.tryLock() && lock.error() == QLockFile::LockFailedError) {
        const qint64 holder = lock.holder();
        dialogs.message(nullptr,
                        QStringLiteral("Редактор словаря уже запущен%1 и работает с папкой «%2».\n"
                                       "Эта копия закрывается: две копии записали бы словари друг друга.")
                            .arg(holder > 0 ? QStringLiteral(" (процесс %1)").arg(holder) : QString(), appDir),
                        Program::name(), Dialogs::Icon::Exclamation);
        return 1;
    }

    // A first start finds the engine's data folder with a sample dictionary.
    EspeakSpeechEngine::seedDataFolder();
    EspeakSpeechEngine engine;
    Form1 window(engine, dialogs, appDir, EspeakSpeechEngine::defaultExceptionsPath());
    QObject::connect(&engine, &EspeakSpeechEngine::statusMessage, &window, &Form1::SetStatus);
    QObject::connect(&window, &Form1::programEnded, &app, [] { QCoreApplication::exit(0); });
    window.show();
    return app.exec();
}
