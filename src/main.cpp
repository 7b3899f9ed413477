#include "AppPaths.h"
#include "EndSignals.h"
#include "EspeakSpeechEngine.h"
#include "Form1.h"
#include "Memory.h"
#include "Program.h"
#include "ProgramFolderLock.h"
#include "QtDialogs.h"
#include "QtTranslation.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

int main(int argc, char *argv[])
{
    Memory::returnBigBlocks();
    QApplication app(argc, argv);
    QApplication::setApplicationName(Program::name());
    QApplication::setApplicationVersion(Program::version());
    QApplication::setDesktopFileName(QStringLiteral("lexomat"));
    installQtRussianTranslation(app);

    // A logout, a closed terminal or a kill end the program through its
    // close path, the unsaved edits kept in the journal; caught from here on,
    // and handled once the window runs.
    EndSignals endSignals;
    const auto beforeWindow =
        QObject::connect(&endSignals, &EndSignals::received, &app, [] { QCoreApplication::exit(1); });
    QtDialogs dialogs;
    QString noFolder;
    const QString appDir = AppPaths::AppDir(&noFolder);
    if (appDir.isEmpty()) {
        dialogs.message(nullptr, QStringLiteral("Редактор словаря не может начать работу: %1.").arg(noFolder),
                        Program::name(), Dialogs::Icon::Exclamation);
        return 1;
    }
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

    // Left by a copy killed while it wrote; this copy holds the folder now.
    lock.removeLeftovers();

    // A first start finds the engine's data folder with a sample dictionary.
    EspeakSpeechEngine::seedDataFolder();
    EspeakSpeechEngine engine;
    Form1 window(engine, dialogs, appDir, EspeakSpeechEngine::defaultExceptionsPath());
    QObject::connect(&engine, &EspeakSpeechEngine::statusMessage, &window, &Form1::SetStatus);
    QObject::connect(&window, &Form1::programEnded, &app, [] { QCoreApplication::exit(0); });
    QObject::disconnect(beforeWindow);
    QObject::connect(&endSignals, &EndSignals::received, &window, &Form1::endSession);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager &) {
        window.commitData();
    });
    window.show();
    QTimer::singleShot(0, &window, &Form1::offerRestore);
    return app.exec();
}
