#include "AppPaths.h"
#include "EndSignals.h"
#include "EspeakSpeechEngine.h"
#include "Form1.h"
#include "Memory.h"
#include "Program.h"
#include "ProgramFolderLock.h"
#include "QtDialogs.h"
#include "QtTranslation.h"
#include "RunningCopy.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

const char kUsage[] =
    "Использование: lexomat [-h | --help | --version]\n"
    "Редактор словаря исключений произношения exc_rus.txt для русского синтезатора\n"
    "речи Vocalith. Без параметров открывает окно редактора; если редактор уже\n"
    "запущен, выводит на передний план его окно.\n"
    "\n"
    "  -h, --help   показать эту справку\n"
    "  --version    показать версию\n"
    "\n"
    "Запомненный путь к словарю, рабочая копия и резервная копия хранятся\n"
    "в ~/.local/share/Lexomat. Подробнее: man lexomat; в окне — клавиша F1.\n";

/// The answer to --help or --version, printed without a window (and without
/// a display); the exit status, or nothing when the window is to open.
std::optional<int> commandLineAnswer(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("lexomat %s\n", qPrintable(Program::version()));
            return 0;
        }
    }
    return std::nullopt;
}

/// Whether the window has somewhere to open: a display, or a platform named
/// by -platform or QT_QPA_PLATFORM. Without one Qt would only say in English
/// that it found no platform plugin.
bool hasPlace(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (const char *value = std::getenv(name); value && *value)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const std::optional<int> answered = commandLineAnswer(argc, argv))
        return *answered;
    if (!hasPlace(argc, argv)) {
        std::fputs("lexomat: нет графического дисплея (не заданы DISPLAY и WAYLAND_DISPLAY), "
                   "окну редактора негде открыться.\nСправка: lexomat --help\n",
                   stderr);
        return 1;
    }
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
    const Result<QString> folder = AppPaths::AppDir();
    if (!folder) {
        dialogs.message(nullptr,
                        QStringLiteral("Редактор словаря не может начать работу: %1.").arg(folder.problem().reason),
                        Program::name(), Dialogs::Icon::Exclamation);
        return 1;
    }
    const QString &appDir = *folder;
    ProgramFolderLock lock(appDir);
    if (!lock.tryLock() && lock.error() == QLockFile::LockFailedError) {
        // Starting the program again brings the running copy's window up.
        if (RunningCopy::askToShow(appDir))
            return 0;
        const qint64 holder = lock.holder();
        dialogs.message(nullptr,
                        QStringLiteral("Редактор словаря уже запущен%1 и работает с папкой «%2», "
                                       "но его окно не удалось вывести на передний план.\n"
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
    RunningCopy running(appDir);
    QObject::connect(&running, &RunningCopy::showRequested, &window, [&window] {
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window.show();
        window.raise();
        window.activateWindow();
    });
    window.show();
    QTimer::singleShot(0, &window, &Form1::offerRestore);
    return app.exec();
}
