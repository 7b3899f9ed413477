#include "Controls.h"
#include "TestFiles.h"
#include "EntryList.h"
#include "FakeSpeechEngine.h"
#include "Form1.h"
#include "ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

using namespace Controls;

using TestFiles::readAll;
using TestFiles::writeAll;

namespace {

// A file-size limit for this process while it lives: a full disk, as far as
// the writes of the program can tell.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    Q_DISABLE_COPY_MOVE(FileSizeLimit)

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

// Every file step of choose, load and save meets a failure: each gives a clear
// message, leaves every file whole and the window usable.
class TestFaults final : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_appDir;
    QString m_dataDir;
    QString m_dic;
    QByteArray m_dicBytes;
    FakeSpeechEngine m_engine;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<Form1> m_form;

    QString app(const char *name) const { return m_appDir + u'/' + QLatin1String(name); }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        m_appDir = m_root->filePath(QStringLiteral("app"));
        m_dataDir = m_root->filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(m_appDir));
        QVERIFY(QDir().mkpath(m_dataDir));
        m_dic = m_dataDir + QStringLiteral("/exc_rus.txt");
        m_dicBytes = "// cp1251\r\n";
        for (int i = 0; i < 3000; ++i)
            m_dicBytes += "word" + QByteArray::number(i) + " :\t<wo<rd> /i\r\n";
        QVERIFY(writeAll(m_dic, m_dicBytes));
        m_dialogs = ScriptedDialogs();
        m_form = std::make_unique<Form1>(m_engine, m_dialogs, m_appDir);
        m_form->show();
        m_dialogs.files.append(m_dic);
        button(*m_form, "Command1")->click();
        button(*m_form, "Command2")->click(); // loaded: working copy, backups, settings in place
        QTRY_VERIFY(m_form->isEnabled()); // the load reads in the background
        QCOMPARE(m_form->entryList().Count(), 3000);
        m_dialogs.shown.clear();
    }
    void cleanup()
    {
        // The window is usable again and nothing of the user's is damaged.
        QVERIFY(m_form->isEnabled());
        QCOMPARE(readAll(m_dic), m_dicBytes);
        QCOMPARE(readAll(m_dataDir + QStringLiteral("/exc_rus.bak")), m_dicBytes);
        m_form.reset();
        QFile::setPermissions(m_appDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void faults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("named"); // what the message must name
        QTest::newRow("load: dictionary missing") << "dic missing" << "load" << "Укажите путь к словарю Vocalith!";
        QTest::newRow("load: dictionary is a folder") << "dic folder" << "load" << "Укажите путь к словарю Vocalith!";
        QTest::newRow("load: dictionary unreadable") << "dic unreadable" << "load" << "exc_rus.txt";
        QTest::newRow("load: working copy is a folder") << "working folder" << "load" << "app/exc_rus.txt";
        QTest::newRow("load: program folder read-only") << "app readonly" << "load" << "app/exc_rus.txt";
        QTest::newRow("load: disk full") << "disk full" << "load" << "app/exc_rus.txt";
        QTest::newRow("save: working copy is a folder") << "working folder" << "save" << "app/exc_rus.txt";
        QTest::newRow("save: program folder read-only") << "app readonly" << "save" << "app/exc_rus.txt";
        QTest::newRow("save: disk full") << "disk full" << "save" << "app/exc_rus.txt";
        QTest::newRow("save: target folder missing") << "target missing" << "save" << "Не удалось сохранить словарь.";
        QTest::newRow("choose: settings is a folder") << "settings folder" << "choose" << "lexomat.cfg";
        QTest::newRow("choose: disk full") << "disk full" << "choose" << "lexomat.cfg";
    }
    void faults()
    {
        QFETCH(QString, fault);
        QFETCH(QString, command);
        QFETCH(QString, named);
        // The program's copies of another dictionary, so that the load has
        // them to write: copies that hold its bytes already are left alone.
        if (command == QLatin1String("load") && (fault == QLatin1String("app readonly") || fault == QLatin1String("disk full"))) {
            for (const char *copy : {"exc_rus.txt", "exc_rus.bak"})
                QVERIFY(writeAll(app(copy), "// cp1251\r\nword :\t<wo<rd>\r\n"));
        }
        const QByteArray workingBefore = readAll(app("exc_rus.txt"));
        const QByteArray settingsBefore = readAll(app("lexomat.cfg"));
        std::unique_ptr<FileSizeLimit> limit;

        if (fault == QLatin1String("dic missing")) {
            QVERIFY(QFile::rename(m_dic, m_dic + QStringLiteral(".away")));
        } else if (fault == QLatin1String("dic folder")) {
            QVERIFY(QFile::rename(m_dic, m_dic + QStringLiteral(".away")));
            QVERIFY(QDir().mkpath(m_dic));
        } else if (fault == QLatin1String("dic unreadable")) {
            QFile::setPermissions(m_dic, QFileDevice::Permissions());
            if (QFile(m_dic).open(QIODevice::ReadOnly))
                QSKIP("running with rights that ignore file permissions");
        } else if (fault == QLatin1String("working folder")) {
            QVERIFY(QFile::remove(app("exc_rus.txt")));
            QVERIFY(QDir().mkpath(app("exc_rus.txt")));
        } else if (fault == QLatin1String("app readonly")) {
            QFile::setPermissions(m_appDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            if (access(QFile::encodeName(m_appDir).constData(), W_OK) == 0)
                QSKIP("running with rights that ignore folder permissions");
        } else if (fault == QLatin1String("disk full")) {
            limit = std::make_unique<FileSizeLimit>(command == QLatin1String("choose") ? 4 : 1000);
        } else if (fault == QLatin1String("target missing")) {
            m_dialogs.files.append(m_dataDir + QStringLiteral("/gone/exc_rus.txt"));
        } else if (fault == QLatin1String("settings folder")) {
            QVERIFY(QFile::remove(app("lexomat.cfg")));
            QVERIFY(QDir().mkpath(app("lexomat.cfg")));
        }

        m_form->selitem(1);
        button(*m_form, "Command10")->click(); // an edit, so the load asks first
        m_dialogs.answers.append(true);
        if (command == QLatin1String("load")) {
            button(*m_form, "Command2")->click();
            QTRY_VERIFY(m_form->isEnabled()); // the load reads in the background
        } else if (command == QLatin1String("save")) {
            m_dialogs.files.append(m_dic);
            button(*m_form, "Command6")->click();
            QTRY_VERIFY(m_form->isEnabled()); // the save waits for the engine before its dialog
        } else {
            m_dialogs.files.append(m_dic);
            button(*m_form, "Command1")->click();
        }
        limit.reset();
        if (fault.startsWith(QLatin1String("dic ")))
            QFile::setPermissions(m_dic, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (fault == QLatin1String("dic missing") || fault == QLatin1String("dic folder")) {
            QDir(m_dic).removeRecursively();
            QVERIFY(QFile::rename(m_dic + QStringLiteral(".away"), m_dic));
        }

        const QStringList messages = m_dialogs.messages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(named), qPrintable(messages.first()));
        // The reason's last line names the file: the system's own words where
        // they name it, the file first where they name its folder.
        if (fault == QLatin1String("dic unreadable"))
            QVERIFY2(messages.first().endsWith(QStringLiteral("\nНет прав на доступ к «%1».").arg(m_dic)),
                     qPrintable(messages.first()));
        if (fault == QLatin1String("target missing"))
            QVERIFY2(messages.first().endsWith(
                         QStringLiteral("\n«%1/gone/exc_rus.txt»: «%1/gone» не существует.").arg(m_dataDir)),
                     qPrintable(messages.first()));
        // The list stays as it was: the failed command changed nothing in it.
        QCOMPARE(m_form->entryList().Count(), 2999);
        // Files are whole: old content or, where the step succeeded, new.
        if (!fault.startsWith(QLatin1String("working")) && command != QLatin1String("save"))
            QCOMPARE(readAll(app("exc_rus.txt")), workingBefore);
        if (command == QLatin1String("choose") && fault == QLatin1String("disk full"))
            QCOMPARE(readAll(app("lexomat.cfg")), settingsBefore);
        if (command == QLatin1String("save") && fault == QLatin1String("disk full"))
            QCOMPARE(readAll(app("exc_rus.txt")), workingBefore);
        QCOMPARE(QDir(m_dataDir).entryList(QDir::Files), (QStringList{"exc_rus.bak", "exc_rus.txt"}));
    }
};

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
