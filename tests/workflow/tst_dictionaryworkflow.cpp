#include "Cp1251.h"
#include "DictGen.h"
#include "DictionaryWorkflow.h"
#include "dictionary/ChildProcess.h"
#include "FakeSpeechEngine.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using TestFiles::readAll;
using TestFiles::writeAll;

namespace {

const QByteArray kDictionary = "// cp1251\r\n\xEA\xEE\xF2 :\t<\xEA\xEE<\xF2>\r\n\xE4\xEE\xEC :\t<\xE4\xEE<\xEC>\r\n";

/// A load of the chosen dictionary as the window runs it: the read, then the
/// copies beside the parse, remembered.
DictionaryWorkflow::LoadOutcome load(DictionaryWorkflow &workflow)
{
    DictionaryWorkflow::LoadOutcome outcome = workflow.loadRead(DictionaryWorkflow::readDictionary(workflow.DicPath()));
    workflow.remember(outcome);
    return outcome;
}

} // namespace

// Choose, load and save without a window: every step's outcome and every file.
class TestDictionaryWorkflow final : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_appDir;
    QString m_dic;
    FakeSpeechEngine m_engine;

    QString app(const char *name) const { return m_appDir + u'/' + QLatin1String(name); }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        m_appDir = m_root->filePath(QStringLiteral("app"));
        QVERIFY(QDir().mkpath(m_appDir));
        QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("data"))));
        m_dic = m_root->filePath(QStringLiteral("data/exc_rus.txt"));
        QVERIFY(writeAll(m_dic, kDictionary));
        m_engine.calls.clear();
    }

    void chooseIsRemembered()
    {
        const QString path = m_root->filePath(QStringLiteral("data/мой словарь.txt"));
        DictionaryWorkflow first(m_appDir, m_engine);
        QVERIFY(first.choose(path));
        DictionaryWorkflow next(m_appDir, m_engine);
        QVERIFY(next.LoadS());
        QCOMPARE(next.DicPath(), path);

        // A settings file that cannot be written is told, with the file.
        DictionaryWorkflow broken(m_root->filePath(QStringLiteral("no such folder")), m_engine);
        const Result<void> chosen = broken.choose(path);
        QVERIFY(!chosen);
        QCOMPARE(chosen.problem().file, broken.settingsFile());
        QVERIFY(chosen.problem().text().contains(broken.settingsFile()));
        QCOMPARE(broken.DicPath(), path);
    }

    // A settings file that is there but is no file to read (a FIFO, a
    // folder) is told, without waiting for a writer; the path stays empty.
    void unreadableSettings_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("fifo") << true;
        QTest::newRow("folder") << false;
    }
    void unreadableSettings()
    {
        QFETCH(bool, fifo);
        DictionaryWorkflow workflow(m_appDir, m_engine);
        const QByteArray settings = QFile::encodeName(workflow.settingsFile());
        QVERIFY(fifo ? mkfifo(settings.constData(), 0600) == 0 : QDir().mkpath(workflow.settingsFile()));
        const Result<void> remembered = workflow.LoadS(m_dic);
        QVERIFY(!remembered);
        QCOMPARE(remembered.problem().file, workflow.settingsFile());
        QVERIFY(remembered.problem().text().contains(workflow.settingsFile()));
        // The engine's dictionary is still offered, as at a first start.
        QCOMPARE(workflow.DicPath(), m_dic);
    }

    void besideBackup_data()
    {
        QTest::addColumn<QString>("dicPath");
        QTest::addColumn<QString>("backup");
        QTest::newRow("exc_rus.txt") << "/d/exc_rus.txt" << "/d/exc_rus.bak";
        QTest::newRow("upper case") << "/d/EXC_RUS.TXT" << "/d/EXC_RUS.bak";
        // Named after the file, never after a neighbour or the folder.
        QTest::newRow("other ending") << "/d/exc_rus.old" << "/d/exc_rus.old.bak";
        QTest::newRow("no ending") << "/d/t/ru" << "/d/t/ru.bak";
        QTest::newRow("only the ending") << "/d/.txt" << "/d/.txt.bak";
        QTest::newRow("shorter") << "ab" << "ab.bak";
    }
    void besideBackup()
    {
        QFETCH(QString, dicPath);
        QTEST(DictionaryWorkflow::besideBackup(dicPath), "backup");
    }

    void loadMakesCopiesAndBackups()
    {
        DictionaryWorkflow workflow(m_appDir, m_engine);
        QCOMPARE(load(workflow).result, DictionaryWorkflow::LoadOutcome::Result::NoDictionary);
        QVERIFY(workflow.choose(m_root->filePath(QStringLiteral("data/missing.txt"))));
        QCOMPARE(load(workflow).result, DictionaryWorkflow::LoadOutcome::Result::NoDictionary);
        QVERIFY(!QFile::exists(workflow.workingCopy()));

        QVERIFY(workflow.choose(m_dic));
        auto first = load(workflow);
        QCOMPARE(first.result, DictionaryWorkflow::LoadOutcome::Result::Loaded);
        QCOMPARE(first.rows.size(), std::size_t(2));
        QCOMPARE(first.rows[0].word, QStringLiteral("кот"));
        QCOMPARE(first.besideBackup.valueOr(QStringLiteral("<failed>")), m_root->filePath(QStringLiteral("data/exc_rus.bak")));
        QCOMPARE(readAll(*first.besideBackup), kDictionary);
        QCOMPARE(readAll(app("exc_rus.txt")), kDictionary);
        QCOMPARE(readAll(app("exc_rus.bak")), kDictionary);

        // The second load refreshes the program's copies; the one beside stays.
        const QByteArray changed = kDictionary + "\xEB\xE5\xF1 :\t<\xEB\xE5<\xF1>\r\n";
        QVERIFY(writeAll(m_dic, changed));
        const auto second = load(workflow);
        QCOMPARE(second.rows.size(), std::size_t(3));
        QCOMPARE(second.besideBackup.valueOr(QStringLiteral("<failed>")), QString());
        QCOMPARE(readAll(m_root->filePath(QStringLiteral("data/exc_rus.bak"))), kDictionary);
        QCOMPARE(readAll(app("exc_rus.bak")), changed);
        QVERIFY(m_engine.calls.isEmpty());
    }

    // The list and the working copy come from one read: a dictionary that
    // changes after the read is neither copied nor parsed, and the rows are
    // handed over as the arranging step left them.
    void loadCopiesWhatItParses()
    {
        DictionaryWorkflow workflow(m_appDir, m_engine);
        const QByteArray bytes = DictGen::generate({20000, 3, 10, 0});
        QVERIFY(writeAll(m_dic, bytes));
        const auto read = DictionaryWorkflow::readDictionary(m_dic);
        QCOMPARE(read.result, DictionaryWorkflow::ReadOutcome::Result::Read);
        QVERIFY(writeAll(m_dic, kDictionary));

        std::size_t arranged = 0;
        const auto outcome = workflow.loadRead(read, DictionaryFile::Encoding::Cp1251, {},
                                               [&](EntryTable &rows) {
                                                   arranged = rows.size();
                                                   std::vector<std::uint32_t> backwards(rows.size());
                                                   for (std::size_t i = 0; i < rows.size(); ++i)
                                                       backwards[i] = std::uint32_t(rows.size() - 1 - i);
                                                   rows.permute(backwards);
                                               });
        QCOMPARE(outcome.result, DictionaryWorkflow::LoadOutcome::Result::Loaded);
        std::vector<Entry> parsed = DictionaryFile::parse(bytes).entries();
        QCOMPARE(arranged, parsed.size());
        std::reverse(parsed.begin(), parsed.end());
        QVERIFY(outcome.rows == parsed);
        QCOMPARE(readAll(workflow.workingCopy()), bytes);
        QCOMPARE(readAll(workflow.backup()), bytes);
        // The one beside is a copy of the file itself, as it is now.
        QCOMPARE(readAll(m_root->filePath(QStringLiteral("data/exc_rus.bak"))), kDictionary);
    }

    // Line ends as text editors write them: named by the read, and read one
    // line each when the user says so; the program's copies keep the bytes.
    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("ends");    // DictionaryFile::LineEnds
        QTest::addColumn<int>("asIs");    // entries read as the reader reads
        QTest::addColumn<int>("skipped"); // lines without an entry, read as is
        QTest::addColumn<int>("every");   // entries read with every line end
        QTest::addColumn<int>("skippedByEvery");
        using E = DictionaryFile::LineEnds;
        const QByteArray lines[] = {"// words", "\xEA\xEE\xF2 :\t<\xEA\xEE<\xF2>", "// the next one",
                                    "\xE0\xE2\xE3 :\t<\xE0\xE2\xE3<\xF3>", "\xE4\xEE\xEC :\t<\xE4\xEE<\xEC>",
                                    "\xE0\xEF\xEE\xF1\xF2\xF0\xEE\xF4 :\t<\xE0\xEF\xEE\xF1\xF2\xF0\xEE<\xF4>"};
        const auto joined = [&](const std::vector<QByteArray> &ends) {
            QByteArray out;
            for (std::size_t i = 0; i < std::size(lines); ++i)
                out += lines[i] + ends[i % ends.size()];
            return out;
        };
        QTest::newRow("CR LF") << joined({"\r\n"}) << int(E::Windows) << 4 << 0 << 4 << 0;
        QTest::newRow("CR") << joined({"\r"}) << int(E::Windows) << 4 << 0 << 4 << 0;
        // One comment line swallows every entry after it.
        QTest::newRow("LF") << joined({"\n"}) << int(E::LineFeed) << 0 << 0 << 4 << 0;
        // CR LF, LF, CR in turn: the LF-ended comment takes the entry after it
        // in, and the LF-ended entry the comment line after it.
        QTest::newRow("mixed") << joined({"\r\n", "\n", "\r"}) << int(E::Mixed) << 3 << 0 << 4 << 0;
        QTest::newRow("no line end") << QByteArray("\xEA\xEE\xF2 :\t<\xEA\xEE<\xF2>") << int(E::Windows) << 1 << 0 << 1 << 0;
        // "a:b" is too short, but with its LF long enough to read.
        QTest::newRow("lines of no entry") << QByteArray("\xEA\xEE\xF2 :\t<\xEA\xEE<\xF2>\r\nno colon\r\n  \r\na:b\n")
                                           << int(E::Mixed) << 2 << 1 << 1 << 2;
    }
    void lineEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, every);
        QVERIFY(writeAll(m_dic, bytes));
        DictionaryWorkflow workflow(m_appDir, m_engine);
        auto read = DictionaryWorkflow::readDictionary(m_dic);
        QTEST(int(read.lineEnds), "ends");
        const auto asIs = workflow.loadRead(read);
        QTEST(int(asIs.rows.size()), "asIs");
        QTEST(int(asIs.skipped), "skipped");

        read.everyLineEnd = true;
        const auto outcome = workflow.loadRead(read);
        QCOMPARE(outcome.result, DictionaryWorkflow::LoadOutcome::Result::Loaded);
        QCOMPARE(int(outcome.rows.size()), every);
        QTEST(int(outcome.skipped), "skippedByEvery");
        for (std::size_t i = 0; i < outcome.rows.size(); ++i)
            QVERIFY2(!outcome.rows.pron(i).contains(u'\n') && !outcome.rows.pron(i).contains(u'\t'),
                     qPrintable(outcome.rows.pron(i).toString()));
        QCOMPARE(read.contentByEveryLineEnd, DictionaryFile::Content::Dictionary);
        QCOMPARE(readAll(workflow.workingCopy()), bytes);
        QCOMPARE(readAll(workflow.backup()), bytes);
        // A save writes CR LF after every line, and the file counts as many.
        QVERIFY(workflow.writeWorkingCopy(outcome.rows));
        const QByteArray saved = readAll(workflow.workingCopy());
        QCOMPARE(saved.count('\n'), saved.count("\r\n"));
        QCOMPARE(saved.count('\r'), saved.count("\r\n"));
        QCOMPARE(DictionaryWorkflow::entriesIn(m_dic), every);
        QCOMPARE(DictionaryWorkflow::entriesIn(workflow.workingCopy()), every);
    }

    // A file with many LF-ended lines looks empty only as the reader reads it.
    void lineFeedFileNotEmpty()
    {
        QByteArray bytes = "// cp1251\n";
        for (int i = 0; i < 20; ++i)
            bytes += "\xF1\xEB\xEE\xE2\xEE" + QByteArray::number(i) + " :\t<\xF1\xEB\xEE<\xE2\xEE>\n";
        QVERIFY(writeAll(m_dic, bytes));
        const auto read = DictionaryWorkflow::readDictionary(m_dic);
        QCOMPARE(read.content, DictionaryFile::Content::NoEntries);
        QCOMPARE(read.lineEnds, DictionaryFile::LineEnds::LineFeed);
        QCOMPARE(read.contentByEveryLineEnd, DictionaryFile::Content::Dictionary);
        QCOMPARE(DictionaryWorkflow::entriesIn(m_dic), 20);
        QCOMPARE(DictionaryWorkflow::entriesIn(m_root->filePath(QStringLiteral("data/none.txt"))), -1);
    }

    // Every file a save replaces is kept as a dated copy in the program
    // folder, within the bound; a save that replaces nothing keeps nothing.
    void datedCopies()
    {
        DictionaryWorkflow workflow(m_appDir, m_engine);
        QVERIFY(workflow.choose(m_dic));
        load(workflow);
        const QDir backups(workflow.backupsFolder());
        const auto copies = [&] { return backups.entryList(QDir::Files, QDir::Name); };
        QVERIFY(workflow.writeWorkingCopy({{"новое", "<но<вое>"}}));
        QCOMPARE(workflow.copyTo(m_root->filePath(QStringLiteral("data/new.txt"))).result,
                 DictionaryWorkflow::CopyOutcome::Result::Copied);
        QVERIFY(copies().isEmpty());

        QVERIFY(workflow.writeWorkingCopy({{"новое", "<но<вое>"}}));
        QCOMPARE(workflow.copyTo(m_dic).result, DictionaryWorkflow::CopyOutcome::Result::Copied);
        QCOMPARE(copies().size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^exc_rus\.\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.txt$)"))
                     .match(copies().front()).hasMatch(),
                 qPrintable(copies().front()));
        QCOMPARE(readAll(backups.filePath(copies().front())), kDictionary);

        // Old copies: more than the bound, some past its days; files of
        // other names stay.
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < 40; ++i) {
            const QString name = QStringLiteral("exc_rus.2020-01-01_00-00-%1.txt").arg(i, 2, 10, QChar(u'0'));
            QFile file(backups.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("old") == 3 && file.flush());
            QVERIFY(file.setFileTime(now.addDays(i < 5 ? -40 : -i / 10).addSecs(-i), QFileDevice::FileModificationTime));
        }
        QVERIFY(writeAll(backups.filePath(QStringLiteral("notes.txt")), "mine"));
        for (int save = 0; save < 2; ++save) {
            QVERIFY(workflow.writeWorkingCopy({{"слово" + QString::number(save), "<сло<во>"}}));
            QCOMPARE(workflow.copyTo(m_dic).result, DictionaryWorkflow::CopyOutcome::Result::Copied);
        }
        QStringList dated = copies();
        QVERIFY(dated.removeOne(QStringLiteral("notes.txt")));
        QCOMPARE(dated.size(), DictionaryWorkflow::kKeptBackups);
        const QFileInfoList left = backups.entryInfoList({QStringLiteral("exc_rus.*")}, QDir::Files, QDir::Time);
        QVERIFY(left.back().lastModified() > now.addDays(-DictionaryWorkflow::kBackupDays));
        // What each save replaced is among them: the first file, then what
        // the saves before wrote.
        QByteArrayList held;
        for (const QFileInfo &copy : left)
            held << readAll(copy.filePath());
        QVERIFY(held.contains(kDictionary));
        const auto holding = [&](const char *word) {
            return std::any_of(held.begin(), held.end(),
                               [&](const QByteArray &b) {
                                   QByteArray encoded;
                                   Cp1251::encodeAppend(QString::fromUtf8(word), encoded);
                                   return b.contains(encoded);
                               });
        };
        QVERIFY(holding("новое"));
        QVERIFY(holding("слово0"));
    }

    // A load stopped through its progress before a copy writes nothing more,
    // and the rows parsed meanwhile are dropped.
    void loadStopped_data()
    {
        QTest::addColumn<int>("allowed"); // progress calls answered yes before the stop
        QTest::addColumn<QStringList>("files"); // in the program folder afterwards
        QTest::newRow("before the working copy") << 0 << QStringList{};
        QTest::newRow("before the backup") << 1 << QStringList{"exc_rus.txt"};
    }
    void loadStopped()
    {
        QFETCH(int, allowed);
        QFETCH(QStringList, files);
        const QByteArray bytes = DictGen::generate({100000, 5, 10, 0});
        QVERIFY(writeAll(m_dic, bytes));
        DictionaryWorkflow workflow(m_appDir, m_engine);
        std::atomic<int> calls{0};
        const auto outcome = workflow.loadRead(DictionaryWorkflow::readDictionary(m_dic), DictionaryFile::Encoding::Cp1251,
                                               [&](qint64, qint64) { return calls++ < allowed; });
        QCOMPARE(outcome.result, DictionaryWorkflow::LoadOutcome::Result::Cancelled);
        QCOMPARE(calls.load(), allowed + 1);
        QVERIFY(outcome.rows.empty());
        QCOMPARE(QDir(m_appDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), files);
        if (!files.isEmpty())
            QCOMPARE(readAll(workflow.workingCopy()), bytes);
        QVERIFY(!QFile::exists(m_root->filePath(QStringLiteral("data/exc_rus.bak"))));
    }

    // A copy fails while the rows parse: nothing is loaded, the first copy
    // that failed is named, and what was not reached is not written. The
    // dictionary is big enough that the parse is still running meanwhile.
    void loadCopyFails_data()
    {
        QTest::addColumn<QString>("obstacle"); // a folder made where a file belongs, or the program folder a file
        QTest::addColumn<QString>("failed");   // the file named
        QTest::addColumn<QString>("reason");   // a part of the reason
        QTest::addColumn<QStringList>("files"); // in the program folder afterwards
        QTest::newRow("program folder is a file") << "app-file" << "app-file/exc_rus.txt" << "не папка" << QStringList{};
        QTest::newRow("working copy in the way") << "app/exc_rus.txt" << "app/exc_rus.txt" << "папка, а не файл"
                                                 << QStringList{"exc_rus.txt", "lexomat.cfg"};
        QTest::newRow("backup in the way") << "app/exc_rus.bak" << "app/exc_rus.bak" << "папка, а не файл"
                                           << QStringList{"exc_rus.bak", "exc_rus.txt", "lexomat.cfg"};
    }
    void loadCopyFails()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, failed);
        QFETCH(QString, reason);
        QFETCH(QStringList, files);
        const bool appIsFile = obstacle == QLatin1String("app-file");
        if (appIsFile)
            QVERIFY(writeAll(m_root->filePath(obstacle), "x"));
        else
            QVERIFY(QDir().mkpath(m_root->filePath(obstacle)));
        const QByteArray bytes = DictGen::generate({200000, 1, 10, 0});
        QVERIFY(writeAll(m_dic, bytes));
        DictionaryWorkflow workflow(appIsFile ? m_root->filePath(obstacle) : m_appDir, m_engine);
        // The path is taken even where it cannot be remembered.
        QCOMPARE(bool(workflow.choose(m_dic)), !appIsFile);

        const auto outcome = load(workflow);
        QCOMPARE(outcome.result, DictionaryWorkflow::LoadOutcome::Result::CopyFailed);
        QCOMPARE(outcome.problem.file, m_root->filePath(failed));
        QVERIFY2(outcome.problem.reason.contains(reason), qPrintable(outcome.problem.reason));
        QVERIFY(outcome.rows.empty());
        QCOMPARE(outcome.besideBackup.valueOr(QStringLiteral("<failed>")), QString());
        // Nothing half-written is left, and nothing beside the dictionary made.
        if (!appIsFile) {
            QCOMPARE(QDir(m_appDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), files);
            // The working copy, written before the backup failed, stays.
            if (QFileInfo(workflow.backup()).isDir())
                QCOMPARE(readAll(workflow.workingCopy()), bytes);
        }
        QVERIFY(!QFile::exists(m_root->filePath(QStringLiteral("data/exc_rus.bak"))));
    }

    // As a user who may not write a folder: a read-only program folder stops
    // the load at the working copy, which keeps what it held and gains no
    // temporary file beside it; a read-only dictionary folder costs only the
    // backup beside the dictionary, and the rows are loaded. Played by a
    // child that becomes the unprivileged user 65534 (nobody).
    void unwritableFolders_data()
    {
        QTest::addColumn<bool>("programFolder"); // the folder that is read-only: the program's, or the dictionary's
        QTest::newRow("program folder") << true;
        QTest::newRow("dictionary's folder") << false;
    }
    void unwritableFolders()
    {
        if (geteuid() != 0)
            QSKIP("needs root to hand a folder to another user and to become that user");
        QFETCH(bool, programFolder);
        const QByteArray bytes = DictGen::generate({200000, 2, 10, 0});
        QVERIFY(writeAll(m_dic, bytes));
        QVERIFY(writeAll(app("exc_rus.txt"), kDictionary)); // an earlier load's
        const auto path = [](const QString &p) { return QFile::encodeName(p); };
        // Everyone may pass and read; only nobody's own folder can be written.
        for (const QString &p : {m_root->path(), m_appDir, m_root->filePath(QStringLiteral("data"))})
            QCOMPARE(::chmod(path(p).constData(), 0755), 0);
        QCOMPARE(::chmod(path(m_dic).constData(), 0644), 0);
        if (!programFolder) {
            for (const QString &p : {m_appDir, app("exc_rus.txt")})
                QCOMPARE(::chown(path(p).constData(), 65534, 65534), 0);
        }

        const ChildProcess::Outcome child = ChildProcess::run([&] {
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                return QStringLiteral("could not become nobody");
            DictionaryWorkflow workflow(m_appDir, m_engine);
            // The path is taken even where it cannot be remembered.
            static_cast<void>(workflow.choose(m_dic));
            const auto outcome = load(workflow);
            const auto problem = [](const FileProblem &p) {
                return p.file.isEmpty() ? QString() : p.file + u'|' + p.reason;
            };
            return QStringLiteral("%1\n%2\n%3\n%4")
                .arg(int(outcome.result))
                .arg(problem(outcome.problem))
                .arg(outcome.rows.size())
                .arg(outcome.besideBackup ? QString() : problem(outcome.besideBackup.problem()));
        });
        QVERIFY(child.finished);
        const QStringList lines = child.output.split(u'\n');
        QCOMPARE(lines.size(), 4);
        using R = DictionaryWorkflow::LoadOutcome::Result;
        const QString beside = m_root->filePath(QStringLiteral("data/exc_rus.bak"));
        if (programFolder) {
            QCOMPARE(lines[0].toInt(), int(R::CopyFailed));
            QVERIFY2(lines[1].startsWith(app("exc_rus.txt") + u'|') && lines[1].contains(QStringLiteral("нет прав")),
                     qPrintable(lines[1]));
            QCOMPARE(lines[2], QStringLiteral("0"));
            QCOMPARE(readAll(app("exc_rus.txt")), kDictionary);
            QCOMPARE(QDir(m_appDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList{"exc_rus.txt"});
        } else {
            QCOMPARE(lines[0].toInt(), int(R::Loaded));
            QCOMPARE(lines[2].toULongLong(), quint64(DictionaryFile::parse(bytes).size()));
            QVERIFY2(lines[3].startsWith(beside + u'|') && lines[3].contains(QStringLiteral("нет прав")),
                     qPrintable(lines[3]));
            QCOMPARE(readAll(app("exc_rus.txt")), bytes);
            QCOMPARE(readAll(app("exc_rus.bak")), bytes);
        }
        QVERIFY(!QFile::exists(beside));
    }

    // A reload writes only the copies that do not hold the bytes it read: an
    // unchanged dictionary leaves both files as they are; after a save the
    // working copy holds them already, and only the backup is written anew.
    void reloadWritesOnlyWhatDiffers()
    {
        const auto inode = [](const QString &path) {
            struct stat st{};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        using R = DictionaryWorkflow::LoadOutcome::Result;
        DictionaryWorkflow workflow(m_appDir, m_engine);
        QVERIFY(workflow.choose(m_dic));
        QCOMPARE(load(workflow).result, R::Loaded);
        const ino_t working = inode(workflow.workingCopy());
        const ino_t backup = inode(workflow.backup());
        QVERIFY(working != 0 && backup != 0);
        QCOMPARE(load(workflow).result, R::Loaded);
        QCOMPARE(inode(workflow.workingCopy()), working);
        QCOMPARE(inode(workflow.backup()), backup);

        QVERIFY(workflow.writeWorkingCopy({{"новое", "<но<вое>"}}));
        QCOMPARE(workflow.copyTo(m_dic).result, DictionaryWorkflow::CopyOutcome::Result::Copied);
        const ino_t saved = inode(workflow.workingCopy());
        QCOMPARE(load(workflow).result, R::Loaded);
        QCOMPARE(inode(workflow.workingCopy()), saved);
        QVERIFY(inode(workflow.backup()) != backup);
        QCOMPARE(readAll(workflow.backup()), readAll(m_dic));
        QCOMPARE(readAll(workflow.workingCopy()), readAll(m_dic));
    }

    // The save writes the rows in word order, leaves the engine to the
    // window's restart, and puts at the target the very bytes it wrote,
    // whatever became of the working copy meanwhile (another running copy may
    // load into the same folder).
    void saveCopiesWhatItWrote()
    {
        DictionaryWorkflow workflow(m_appDir, m_engine);
        QVERIFY(workflow.choose(m_dic));
        const std::vector<Entry> rows{{"я", "<я>"}, {"ад", "<а<д>"}};
        qsizetype reported = -1;
        QVERIFY(workflow.writeWorkingCopy(rows, [&](qsizetype n) { reported = n; }));
        QCOMPARE(reported, qsizetype(2));
        QVERIFY(m_engine.calls.isEmpty()); // the engine is the window's to restart
        workflow.restartEngine();
        QCOMPARE(m_engine.calls, (QStringList{"StopAudio", "ReleaseEngine"}));
        const QByteArray written = readAll(workflow.workingCopy());
        QVERIFY(written.indexOf("\xE0\xE4 :") < written.indexOf("\xFF :"));

        QVERIFY(writeAll(workflow.workingCopy(), "// another program's dictionary\r\n"));
        const auto outcome = workflow.copyTo(m_dic);
        QCOMPARE(outcome.result, DictionaryWorkflow::CopyOutcome::Result::Copied);
        QVERIFY(outcome.reload);
        QCOMPARE(readAll(m_dic), written);
    }

    void saveTargets_data()
    {
        QTest::addColumn<QString>("target"); // in the program folder, or "missing/…" under the root
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("reload");
        using R = DictionaryWorkflow::CopyOutcome::Result;
        QTest::newRow("the working copy") << "app/exc_rus.txt" << int(R::Copied) << false;
        QTest::newRow("the program's backup") << "app/exc_rus.bak" << int(R::Refused) << false;
        QTest::newRow("the settings file") << "app/lexomat.cfg" << int(R::Refused) << false;
        QTest::newRow("the backup by another name") << "app/../app/exc_rus.bak" << int(R::Refused) << false;
        QTest::newRow("a missing folder") << "missing/exc_rus.txt" << int(R::Failed) << false;
        QTest::newRow("a folder") << "app" << int(R::Failed) << false;
    }
    void saveTargets()
    {
        QFETCH(QString, target);
        QFETCH(int, result);
        DictionaryWorkflow workflow(m_appDir, m_engine);
        QVERIFY(workflow.choose(m_dic));
        load(workflow);
        const QByteArray backup = readAll(workflow.backup());
        const QByteArray settings = readAll(workflow.settingsFile());
        QVERIFY(workflow.writeWorkingCopy({{"новое", "<но<вое>"}}));

        const QString path = m_root->filePath(target);
        const auto outcome = workflow.copyTo(path);
        QCOMPARE(int(outcome.result), result);
        QTEST(outcome.reload, "reload");
        if (outcome.result != DictionaryWorkflow::CopyOutcome::Result::Copied) {
            QCOMPARE(outcome.problem.file, path);
            QVERIFY(outcome.problem.text().contains(path));
        }
        // The program's own files keep what they held; the dictionary too.
        QCOMPARE(readAll(workflow.backup()), backup);
        QCOMPARE(readAll(workflow.settingsFile()), settings);
        QCOMPARE(readAll(m_dic), kDictionary);
    }

    // Another program changed the dictionary after the load, or the target
    // was never loaded and has no backup: the save must ask first, and an
    // answer of yes backs the file up before it is replaced.
    void outsideChanges()
    {
        using R = DictionaryWorkflow::Replacing;
        DictionaryWorkflow workflow(m_appDir, m_engine);
        QVERIFY(workflow.choose(m_dic));
        load(workflow);
        QVERIFY(workflow.writeWorkingCopy({{"новое", "<но<вое>"}}));
        QCOMPARE(workflow.replacing(m_dic), R::Fine);
        QCOMPARE(workflow.replacing(m_root->filePath(QStringLiteral("data/new.txt"))), R::Fine);
        QCOMPARE(workflow.replacing(workflow.workingCopy()), R::Fine);

        // Rewritten with the same bytes (a touch): no change.
        QTest::qWait(20);
        QVERIFY(writeAll(m_dic, kDictionary));
        QCOMPARE(workflow.replacing(m_dic), R::Fine);
        // Another program appends a line.
        const QByteArray appended = kDictionary + "\xEB\xE5\xF1 :\t<\xEB\xE5<\xF1>\r\n";
        QVERIFY(writeAll(m_dic, appended));
        QCOMPARE(workflow.replacing(m_dic), R::ChangedSinceLoad);

        // A file chosen but never loaded, and without a backup.
        const QString other = m_root->filePath(QStringLiteral("data/other.txt"));
        QVERIFY(writeAll(other, "// someone's words\r\n"));
        QCOMPARE(workflow.replacing(other), R::NeverLoaded);
        QCOMPARE(workflow.copyTo(other, true).result, DictionaryWorkflow::CopyOutcome::Result::Copied);
        QCOMPARE(readAll(m_root->filePath(QStringLiteral("data/other.bak"))), QByteArray("// someone's words\r\n"));
        QCOMPARE(readAll(other), readAll(workflow.workingCopy()));
        // Still never loaded, whatever backups exist: asked again.
        QCOMPARE(workflow.replacing(other), R::NeverLoaded);
        // A neighbour's backup (other.bak for other.txt) makes no file loaded.
        const QString old = m_root->filePath(QStringLiteral("data/other.old"));
        QVERIFY(writeAll(old, "// old words\r\n"));
        QCOMPARE(workflow.replacing(old), R::NeverLoaded);
        // The backup that exists is not overwritten.
        QVERIFY(writeAll(other, "// changed again\r\n"));
        QVERIFY(workflow.writeWorkingCopy({{"новое", "<но<вое>"}}));
        QCOMPARE(workflow.copyTo(other, true).result, DictionaryWorkflow::CopyOutcome::Result::Copied);
        QCOMPARE(readAll(m_root->filePath(QStringLiteral("data/other.bak"))), QByteArray("// someone's words\r\n"));
    }

    /// A load and then a save over the dictionary loaded: run by itself, and
    /// under strace by backupsSyncedBeforeReplace.
    void loadThenSave()
    {
        DictionaryWorkflow workflow(m_appDir, m_engine);
        QVERIFY(workflow.choose(m_dic));
        QCOMPARE(load(workflow).result, DictionaryWorkflow::LoadOutcome::Result::Loaded);
        QVERIFY(workflow.writeWorkingCopy({{"новое", "<но<вое>"}}));
        QCOMPARE(workflow.copyTo(m_dic, true).result, DictionaryWorkflow::CopyOutcome::Result::Copied);
    }

    // The load's copies are only renamed into place; the save puts the two
    // backups of the dictionary on disk before it renames over the dictionary.
    // Seen in the system calls of loadThenSave in a child.
    void backupsSyncedBeforeReplace()
    {
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QSKIP("strace is not installed");
        const QString log = m_root->filePath(QStringLiteral("calls.log"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        child.setProcessEnvironment(env);
        child.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), log, QStringLiteral("-e"),
                             QStringLiteral("trace=openat,fsync,fdatasync,rename,renameat,renameat2"),
                             QCoreApplication::applicationFilePath(), QStringLiteral("loadThenSave")});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray calls = readAll(log);
        if (child.exitCode() != 0 && calls.isEmpty())
            QSKIP(qPrintable(QStringLiteral("strace cannot trace here: ") + QString::fromLocal8Bit(child.readAllStandardError())));
        QCOMPARE(child.exitCode(), 0);

        // 'PID openat(AT_FDCWD, "PATH", FLAGS) = FD', 'PID fsync(FD) = 0', 'PID rename("A", "B") = 0'
        const QRegularExpression opened(QStringLiteral("^(\\d+) +openat\\(AT_FDCWD, \"([^\"]*)\", [^)]*\\) += (\\d+)"));
        const QRegularExpression synced(QStringLiteral("^(\\d+) +f(?:data)?sync\\((\\d+)\\) += 0"));
        const QRegularExpression renamed(QStringLiteral("rename(?:at2?)?\\((?:AT_FDCWD, )?\"([^\"]*)\", (?:AT_FDCWD, )?\"([^\"]*)\""));
        QHash<QString, QString> pathOfFd; // by "pid fd"
        QStringList steps;
        for (const QByteArray &line : calls.split('\n')) {
            const QString text = QString::fromUtf8(line);
            if (const auto m = opened.match(text); m.hasMatch())
                pathOfFd[m.captured(1) + u' ' + m.captured(3)] = m.captured(2);
            else if (const auto m = synced.match(text); m.hasMatch())
                steps << QStringLiteral("sync ") + pathOfFd.value(m.captured(1) + u' ' + m.captured(2));
            else if (const auto m = renamed.match(text); m.hasMatch())
                steps << QStringLiteral("rename to ") + m.captured(2);
        }
        const auto name = [](const QString &step) { return step.section(u'/', -2); };
        QStringList seen;
        for (const QString &step : steps)
            seen << step.section(u' ', 0, -2) + u' ' + name(step);
        const QString all = seen.join(u'\n');
        // The load: the copies renamed into place, none of them synced.
        const qsizetype bak = seen.indexOf(QStringLiteral("rename to app/exc_rus.bak"));
        const qsizetype beside = seen.indexOf(QStringLiteral("rename to data/exc_rus.bak"));
        QVERIFY2(bak >= 0 && beside > bak, qPrintable(all));
        const QRegularExpression copySynced(QStringLiteral("sync (app|data)/exc_rus\\.(txt|bak)\\..*"));
        QVERIFY2(seen.mid(0, beside + 1).indexOf(copySynced) < 0, qPrintable(all));
        // The save: both backups synced, then the dictionary replaced.
        const qsizetype replaced = seen.indexOf(QStringLiteral("rename to data/exc_rus.txt"), beside);
        QVERIFY2(replaced > beside, qPrintable(all));
        const QStringList before = seen.mid(beside, replaced - beside);
        QVERIFY2(before.contains(QStringLiteral("sync app/exc_rus.bak")), qPrintable(all));
        QVERIFY2(before.contains(QStringLiteral("sync data/exc_rus.bak")), qPrintable(all));
    }

    void unwritableRowsChangeNothing()
    {
        DictionaryWorkflow workflow(m_appDir, m_engine);
        QVERIFY(workflow.choose(m_dic));
        load(workflow);
        const Result<void> written = workflow.writeWorkingCopy({{QStringLiteral("日本"), QStringLiteral("<x>")}});
        QVERIFY(!written);
        QCOMPARE(written.problem().file, workflow.workingCopy());
        QVERIFY(written.problem().reason.contains(QStringLiteral("U+65E5")));
        QCOMPARE(readAll(workflow.workingCopy()), kDictionary);
        QVERIFY(m_engine.calls.isEmpty());
        // Nothing written, nothing to put anywhere.
        QCOMPARE(workflow.copyTo(m_dic).result, DictionaryWorkflow::CopyOutcome::Result::Failed);
        QCOMPARE(readAll(m_dic), kDictionary);
    }
};

QTEST_GUILESS_MAIN(TestDictionaryWorkflow)
#include "tst_dictionaryworkflow.moc"
