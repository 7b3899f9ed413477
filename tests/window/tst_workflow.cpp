#include "Controls.h"
#include "TestFiles.h"
#include "DictGen.h"
#include "DictionaryFile.h"
#include "EntryList.h"
#include "FakeSpeechEngine.h"
#include "Form1.h"
#include "ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QLabel>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Controls;

using TestFiles::readAll;
using TestFiles::writeAll;

namespace {

const QByteArray kTwoWords("// cp1251\r\n\xE4\xEE\xEC :\t<\xE4\xEE<\xEC>\r\n\xEA\xEE\xF2 :\t<\xEA\xEE<\xF2> /i\r\n");

} // namespace

class TestWorkflow final : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_appDir;
    QString m_dataDir;
    QString m_dic;
    FakeSpeechEngine m_engine;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<Form1> m_form;

    void choose(const QString &path)
    {
        m_dialogs.files.append(path);
        button(*m_form, "Command1")->click();
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        m_appDir = m_root->filePath(QStringLiteral("app"));
        m_dataDir = m_root->filePath(QStringLiteral("Vocalith Data"));
        QVERIFY(QDir().mkpath(m_appDir));
        QVERIFY(QDir().mkpath(m_dataDir));
        m_dic = m_dataDir + QStringLiteral("/exc_rus.txt");
        QVERIFY(writeAll(m_dic, kTwoWords));
        m_engine.calls.clear();
        m_dialogs = ScriptedDialogs();
        m_form = std::make_unique<Form1>(m_engine, m_dialogs, m_appDir);
        m_form->show();
    }
    void cleanup()
    {
        QVERIFY2(!m_dialogs.unexpectedQuestion, "a question was asked that the test did not expect");
        m_form.reset();
    }

    void loadWithoutPath()
    {
        button(*m_form, "Command2")->click();
        QTRY_VERIFY(m_form->isEnabled()); // the load reads in the background
        QCOMPARE(m_dialogs.messages(), QStringList{"Укажите путь к словарю Vocalith!"});
        QCOMPARE(m_dialogs.shown.first().title, QStringLiteral("Lexomat"));
        choose(m_dataDir + QStringLiteral("/missing.txt"));
        button(*m_form, "Command2")->click();
        QTRY_VERIFY(m_form->isEnabled()); // the load reads in the background
        QCOMPARE(m_dialogs.messages().size(), 2);
        QVERIFY(!button(*m_form, "Command6")->isEnabled());
        QVERIFY(!QFile::exists(m_appDir + QStringLiteral("/exc_rus.txt")));
    }

    void chooseRemembers()
    {
        choose(m_dic);
        const ScriptedDialogs::Shown &open = m_dialogs.shown.first();
        QCOMPARE(open.kind, QStringLiteral("open"));
        QCOMPARE(open.request.filter, QStringLiteral("Словарь Vocalith (exc_rus.txt);;Все файлы (*)"));
        QCOMPARE(open.request.fileName, QString());
        QCOMPARE(m_form->DicPath(), m_dic);
        QCOMPARE(textBox(*m_form, "Text1")->text(), m_dic);
        QCOMPARE(readAll(m_appDir + QStringLiteral("/lexomat.cfg")), QByteArray("\"") + m_dic.toUtf8() + "\"\r\n");
        // The dialog opens with the name last chosen; a cancel changes nothing.
        button(*m_form, "Command1")->click();
        QCOMPARE(m_dialogs.shown.last().request.fileName, m_dic);
        QCOMPARE(m_form->DicPath(), m_dic);
        // A restart remembers the path.
        Form1 again(m_engine, m_dialogs, m_appDir);
        QCOMPARE(again.DicPath(), m_dic);
    }

    void firstAndSecondLoad()
    {
        choose(m_dic);
        button(*m_form, "Command2")->click();
        QTRY_VERIFY(m_form->isEnabled()); // the load reads in the background
        const QString beside = m_dataDir + QStringLiteral("/exc_rus.bak");
        QCOMPARE(m_dialogs.messages(), QStringList{QStringLiteral("Создана резервная копия словаря.\n") + beside});
        QCOMPARE(readAll(beside), kTwoWords);
        QCOMPARE(readAll(m_appDir + QStringLiteral("/exc_rus.txt")), kTwoWords);
        QCOMPARE(readAll(m_appDir + QStringLiteral("/exc_rus.bak")), kTwoWords);
        QCOMPARE(m_form->entryList().Count(), 2);
        QCOMPARE(m_form->statusText(), QStringLiteral("Загружено 2 записи."));
        QVERIFY(button(*m_form, "Command6")->isEnabled());

        const QByteArray changed = kTwoWords + "\xEB\xE5\xF1 :\t<\xEB\xE5<\xF1>\r\n";
        QVERIFY(writeAll(m_dic, changed));
        button(*m_form, "Command2")->click();
        QTRY_VERIFY(m_form->isEnabled()); // the load reads in the background
        QCOMPARE(m_dialogs.messages().size(), 1); // no second backup message
        QCOMPARE(readAll(beside), kTwoWords);
        QCOMPARE(readAll(m_appDir + QStringLiteral("/exc_rus.txt")), changed);
        QCOMPARE(readAll(m_appDir + QStringLiteral("/exc_rus.bak")), changed);
        QCOMPARE(m_form->statusText(), QStringLiteral("Загружено 3 записи."));
    }

    // The save writes and copies off the window's thread: the click returns
    // with the window disabled and nothing written yet. Closed meanwhile, the
    // window waits for the writing under way and goes no further: the
    // working copy is whole and the dictionary as it was.
    void saveInTheBackground_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::newRow("to its end") << false;
        QTest::newRow("window closed at once") << true;
    }

    void saveInTheBackground()
    {
        QFETCH(bool, closed);
        DictGen::Options options;
        options.entries = 200000;
        const QByteArray dictionary = DictGen::generate(options);
        QVERIFY(writeAll(m_dic, dictionary));
        choose(m_dic);
        button(*m_form, "Command2")->click();
        QTRY_VERIFY(m_form->isEnabled()); // the load reads in the background
        const QString workingCopy = m_appDir + QStringLiteral("/exc_rus.txt");
        QCOMPARE(readAll(workingCopy), dictionary);
        m_form->selitem(1);
        textBox(*m_form, "Text2")->setText(QStringLiteral("изменено"));
        button(*m_form, "Command12")->click(); // stored: an edit not yet saved
        QVERIFY(m_form->isWindowModified());
        const QByteArray changed("\xE8\xE7\xEC\xE5\xED\xE5\xED\xEE :"); // "изменено :" in Windows-1251

        m_dialogs.files.append(m_dic);
        button(*m_form, "Command6")->click();
        QVERIFY(!m_form->isEnabled());
        QCOMPARE(readAll(workingCopy), dictionary);
        if (!closed) {
            QTRY_VERIFY_WITH_TIMEOUT(m_form->isEnabled(), 30000);
            QCOMPARE(m_dialogs.shown.last().text, QStringLiteral("Словарь успешно сохранен!"));
            QVERIFY(readAll(m_dic).contains(changed));
            return;
        }
        m_dialogs.answers.append(true); // the edit is lost
        QSignalSpy ended(m_form.get(), &Form1::programEnded);
        QVERIFY(m_form->close());
        QCOMPARE(ended.count(), 1);
        QVERIFY(m_dialogs.answers.isEmpty()); // the close asked
        const QByteArray written = readAll(workingCopy);
        QVERIFY(written.contains(changed));
        QVERIFY(written.endsWith("\r\n"));
        QCOMPARE(DictionaryFile::parse(written).size(), std::size_t(options.entries));
        QCOMPARE(readAll(m_dic), dictionary);
    }

    void saveBack()
    {
        choose(m_dic);
        QVERIFY(writeAll(m_dic, DictGen::generate({10, 3, 0, 0})));
        button(*m_form, "Command2")->click();
        QTRY_VERIFY(m_form->isEnabled()); // the load reads in the background
        m_form->entryList().SetSortKey(SortColumn::Pron);
        m_dialogs.files.append(m_dic);
        QStringList statuses;
        m_dialogs.onShow = [&](const ScriptedDialogs::Shown &) { statuses << m_form->statusText(); };
        m_engine.calls.clear();
        button(*m_form, "Command6")->click();
        QTRY_VERIFY(m_form->isEnabled()); // the save waits for the engine before its dialog

        QCOMPARE(m_engine.calls, (QStringList{"StopAudio", "ReleaseEngine"}));
        const ScriptedDialogs::Shown &save = m_dialogs.shown.at(m_dialogs.shown.size() - 2);
        QCOMPARE(save.kind, QStringLiteral("save"));
        QCOMPARE(save.request.fileName, m_dic);
        QCOMPARE(save.request.filter, QStringLiteral("Словарь Vocalith (exc_rus.txt) (*.txt);;Все файлы (*)"));
        QCOMPARE(m_dialogs.shown.last().text, QStringLiteral("Словарь успешно сохранен!"));
        QCOMPARE(m_dialogs.shown.last().title, QStringLiteral("Ok!"));
        QCOMPARE(statuses, (QStringList{"Записано 10 записей", "Записано 10 записей"}));
        QCOMPARE(m_form->statusText(), QStringLiteral("Загружено 10 записей."));
        QVERIFY(m_form->isEnabled());
        // Written sorted by word, with header and footer, and copied back.
        const QByteArray saved = readAll(m_dic);
        QVERIFY(saved.startsWith("// cp1251\r\n"));
        QVERIFY(saved.endsWith("// End of file\r\n"));
        QCOMPARE(saved, readAll(m_appDir + QStringLiteral("/exc_rus.txt")));
        // The list keeps the order the user chose; only the file is in word order.
        QCOMPARE(m_form->entryList().SortKey(), SortColumn::Pron);
        // The reload copied the saved dictionary over the program's backup.
        QCOMPARE(readAll(m_appDir + QStringLiteral("/exc_rus.bak")), saved);
    }

    void saveCancelled()
    {
        choose(m_dic);
        button(*m_form, "Command2")->click();
        QTRY_VERIFY(m_form->isEnabled()); // the load reads in the background
        m_form->entryList().Remove(1);
        // Saved from the keyboard, in the pronunciation box.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        textBox(*m_form, "Text3")->setFocus();
        QTest::keyClick(textBox(*m_form, "Text3"), Qt::Key_S, Qt::ControlModifier); // nothing queued: cancelled
        QVERIFY(!m_form->isEnabled());
        QTRY_VERIFY(m_form->isEnabled()); // the save waits for the engine before its dialog
        // The focus is back where the user was.
        QCOMPARE(QApplication::focusWidget(), textBox(*m_form, "Text3"));
        QCOMPARE(readAll(m_dic), kTwoWords);
        QVERIFY(readAll(m_appDir + QStringLiteral("/exc_rus.txt")).contains("// End of file"));
        QCOMPARE(m_form->statusText(), QStringLiteral("Записано 1 запись"));
        QVERIFY(m_form->isEnabled());
        QCOMPARE(m_form->entryList().Count(), 1);
    }

    // Saved under another name, that file is the dictionary from then on:
    // the path box, the remembered path and the reload all take it.
    void saveToNewNameMakesItTheDictionary()
    {
        choose(m_dic);
        button(*m_form, "Command2")->click();
        QTRY_VERIFY(m_form->isEnabled()); // the load reads in the background
        textBox(*m_form, "Text2")->setText(QStringLiteral("лес"));
        textBox(*m_form, "Text3")->setText(QStringLiteral("ле<с"));
        button(*m_form, "Command7")->click();
        QCOMPARE(m_form->entryList().Count(), 3);
        const QString other = m_dataDir + QStringLiteral("/other.txt");
        m_dialogs.files.append(other);
        button(*m_form, "Command6")->click();
        QTRY_VERIFY(m_form->isEnabled()); // the save waits for the engine before its dialog
        QVERIFY(readAll(other).contains("\xEB\xE5\xF1 :\t<\xEB\xE5<\xF1> /i\r\n"));
        QCOMPARE(readAll(m_dic), kTwoWords);
        QCOMPARE(m_form->DicPath(), other);
        QCOMPARE(textBox(*m_form, "Text1")->text(), other);
        QTRY_COMPARE(m_form->entryList().Count(), 3); // loaded again, from the file saved
        QVERIFY(m_form->isEnabled());
        QVERIFY(!m_form->isWindowModified());
        QCOMPARE(m_form->statusText(), QStringLiteral("Загружено 3 записи."));
        QCOMPARE(readAll(m_appDir + QStringLiteral("/exc_rus.bak")), readAll(other));
        // A new start remembers it.
        Form1 next(m_engine, m_dialogs, m_appDir);
        QCOMPARE(next.DicPath(), other);
        // The next dialog opens with the name last saved.
        button(*m_form, "Command1")->click();
        QCOMPARE(m_dialogs.shown.last().request.fileName, other);
    }

    void saveOntoWorkingCopy()
    {
        choose(m_dic);
        button(*m_form, "Command2")->click();
        QTRY_VERIFY(m_form->isEnabled()); // the load reads in the background
        m_form->entryList().Remove(1);
        const QString working = m_appDir + QStringLiteral("/exc_rus.txt");
        m_dialogs.files.append(working);
        button(*m_form, "Command6")->click();
        QTRY_VERIFY(m_form->isEnabled()); // the save waits for the engine before its dialog
        QCOMPARE(m_dialogs.shown.last().text, QStringLiteral("Словарь успешно сохранен!"));
        const QByteArray written = readAll(working);
        QVERIFY(written.startsWith("// cp1251\r\n"));
        QVERIFY(!written.contains("\xE4\xEE\xEC :\t")); // the removed row stays removed
        QVERIFY(written.contains("\xEA\xEE\xF2 :\t"));
        QVERIFY(written.endsWith("// End of file\r\n"));
        QCOMPARE(m_form->entryList().Count(), 1);
        QCOMPARE(readAll(m_dic), kTwoWords);
    }

    void saveCopyFails_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("folder missing") << "no such folder/exc_rus.txt";
        QTest::newRow("target is a folder") << "folder.txt";
    }
    void saveCopyFails()
    {
        QFETCH(QString, target);
        QVERIFY(QDir().mkpath(m_dataDir + QStringLiteral("/folder.txt")));
        choose(m_dic);
        button(*m_form, "Command2")->click();
        QTRY_VERIFY(m_form->isEnabled()); // the load reads in the background
        m_dialogs.files.append(m_dataDir + u'/' + target);
        button(*m_form, "Command6")->click();
        QTRY_VERIFY(m_form->isEnabled()); // the save waits for the engine before its dialog
        const ScriptedDialogs::Shown &box = m_dialogs.shown.last();
        // The documented lines, then the file and the system's reason on a line of their own.
        const QStringList lines = box.text.split(u'\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.mid(0, 2).join(u'\n'),
                 QStringLiteral("Не удалось сохранить словарь.\nКопия сохранена в рабочем каталоге программы."));
        QVERIFY2(lines[2].contains(QStringLiteral("«%1»").arg(m_dataDir + u'/' + target)) && lines[2].endsWith(u'.')
                     && lines[2].size() > target.size() + 12,
                 qPrintable(lines[2]));
        QCOMPARE(box.title, QStringLiteral("Ошибка записи файла."));
        QCOMPARE(box.icon, Dialogs::Icon::None);
        QCOMPARE(m_form->statusText(), QStringLiteral("Не удалось сохранить словарь..."));
        QVERIFY(m_form->isEnabled());
        QCOMPARE(readAll(m_dic), kTwoWords);
        QCOMPARE(QDir(m_dataDir).entryList(QDir::Files), (QStringList{"exc_rus.bak", "exc_rus.txt"}));
    }

    // Another program adds a line after the load: the save asks before it
    // replaces the file, naming it, and a no leaves the file as it is.
    void outsideChangeAsks()
    {
        choose(m_dic);
        button(*m_form, "Command2")->click();
        QTRY_VERIFY(m_form->isEnabled()); // the load reads in the background
        const QByteArray appended = kTwoWords + "\xEB\xE5\xF1 :\t<\xEB\xE5<\xF1>\r\n";
        QVERIFY(writeAll(m_dic, appended));

        m_dialogs.files.append(m_dic);
        m_dialogs.answers.append(false);
        button(*m_form, "Command6")->click();
        QTRY_VERIFY(m_form->isEnabled());
        const ScriptedDialogs::Shown &asked = m_dialogs.shown.last();
        QCOMPARE(asked.kind, QStringLiteral("question"));
        QVERIFY2(asked.text.contains(m_dic) && asked.text.contains(QStringLiteral("изменён другой программой")),
                 qPrintable(asked.text));
        QCOMPARE(readAll(m_dic), appended);

        m_dialogs.files.append(m_dic);
        m_dialogs.answers.append(true);
        button(*m_form, "Command6")->click();
        QTRY_COMPARE(m_dialogs.messages().last(), QStringLiteral("Словарь успешно сохранен!"));
        QCOMPARE(readAll(m_dic), readAll(m_appDir + QStringLiteral("/exc_rus.txt")));
        QCOMPARE(m_form->entryList().Count(), 2);
    }

    // A dictionary a Linux text editor wrote: named at load and read line by
    // line when the user says so; read as one line instead, it is not saved
    // over the file without a question naming both counts.
    void lineFeedDictionaryKept()
    {
        QByteArray lines = "// cp1251\n";
        for (int i = 0; i < 20; ++i)
            lines += "\xF1\xEB\xEE\xE2\xEE" + QByteArray::number(100 + i) + " :\t<\xF1\xEB\xEE<\xE2\xEE>\n";
        QVERIFY(writeAll(m_dic, lines));
        choose(m_dic);
        m_dialogs.answers = {false, true}; // not line by line; loaded all the same
        button(*m_form, "Command2")->click();
        QTRY_VERIFY(m_form->isEnabled());
        const QStringList questions = m_dialogs.questions();
        QCOMPARE(questions.size(), 2);
        QVERIFY2(questions[0].contains(m_dic) && questions[0].contains(QStringLiteral("знаком LF")), qPrintable(questions[0]));
        // Enter reads it line by line; only the question whether to load a
        // file of no entries keeps No for Enter.
        QList<bool> enterSaysYes;
        for (const ScriptedDialogs::Shown &s : m_dialogs.shown) {
            if (s.kind == QLatin1String("question"))
                enterSaysYes << s.yesByDefault;
        }
        QCOMPARE(enterSaysYes, (QList<bool>{true, false}));
        QCOMPARE(m_form->entryList().Count(), 0);

        m_dialogs.files.append(m_dic);
        m_dialogs.answers.append(false);
        button(*m_form, "Command6")->click();
        QTRY_COMPARE(m_dialogs.questions().size(), 3);
        QTRY_VERIFY(m_form->isEnabled());
        const QString emptying = m_dialogs.questions().last();
        QVERIFY2(emptying.contains(QStringLiteral("0 записей")) && emptying.contains(QStringLiteral("20 записей"))
                     && emptying.contains(m_dic),
                 qPrintable(emptying));
        QCOMPARE(readAll(m_dic), lines);

        m_dialogs.answers.append(true); // line by line now
        button(*m_form, "Command2")->click();
        QTRY_COMPARE(m_form->entryList().Count(), 20);
        QTRY_VERIFY(m_form->isEnabled());
        QCOMPARE(m_form->statusText(), QStringLiteral("Загружено 20 записей."));
        m_dialogs.files.append(m_dic);
        m_dialogs.answers.append(true); // the reload after the save finds CR LF: no question
        button(*m_form, "Command6")->click();
        QTRY_COMPARE(m_dialogs.messages().last(), QStringLiteral("Словарь успешно сохранен!"));
        QTRY_VERIFY(m_form->isEnabled());
        QCOMPARE(m_dialogs.answers.size(), 1);
        m_dialogs.answers.clear();
        const QByteArray saved = readAll(m_dic);
        QCOMPARE(saved.count("\r\n"), 23);
        QCOMPARE(saved.count('\n'), 23);
        // The file it replaced is kept in the program folder.
        const QDir backups(m_appDir + QStringLiteral("/backups"));
        const QStringList dated = backups.entryList(QDir::Files);
        QCOMPARE(dated.size(), 1);
        QCOMPARE(readAll(backups.filePath(dated.front())), lines);
    }

    // A file never loaded is asked about whatever backups stand beside it,
    // and its own backup is made, named after it.
    void neverLoadedAsks()
    {
        choose(m_dic);
        button(*m_form, "Command2")->click();
        QTRY_VERIFY(m_form->isEnabled());
        QVERIFY(QFile::exists(m_dataDir + QStringLiteral("/exc_rus.bak")));
        const QString old = m_dataDir + QStringLiteral("/exc_rus.old");
        QVERIFY(writeAll(old, kTwoWords));

        m_dialogs.files.append(old);
        m_dialogs.answers.append(false);
        button(*m_form, "Command6")->click();
        QTRY_COMPARE(m_dialogs.questions().size(), 1);
        QTRY_VERIFY(m_form->isEnabled());
        QVERIFY2(m_dialogs.questions().last().contains(QStringLiteral("не загружался"))
                     && m_dialogs.questions().last().contains(old + QStringLiteral(".bak")),
                 qPrintable(m_dialogs.questions().last()));
        QCOMPARE(readAll(old), kTwoWords);

        m_form->entryList().Remove(1);
        m_dialogs.files.append(old);
        m_dialogs.answers.append(true);
        button(*m_form, "Command6")->click();
        QTRY_COMPARE(m_dialogs.messages().last(), QStringLiteral("Словарь успешно сохранен!"));
        QTRY_VERIFY(m_form->isEnabled());
        QCOMPARE(readAll(old + QStringLiteral(".bak")), kTwoWords);
        QCOMPARE(readAll(m_dataDir + QStringLiteral("/exc_rus.bak")), kTwoWords);
        QVERIFY(readAll(old) != kTwoWords);
    }

    // Files that do not look like a dictionary are loaded only when the user
    // says so; a UTF-8 dictionary is offered to be read as UTF-8.
    void notADictionary_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("asked"); // a part of the question
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("words"); // of the list afterwards
        QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        QByteArray lines;
        for (int i = 0; i < 30; ++i)
            lines += "text without a colon " + QByteArray::number(i) + "\r\n";
        const QByteArray utf8 = QStringLiteral("// a text editor's file\r\nкот :\t<ко<т>\r\n").toUtf8();
        QTest::newRow("binary, kept out") << png << "нулевые байты" << false << QStringList{};
        QTest::newRow("no entries, kept out") << lines << "ни одной записи" << false << QStringList{};
        QTest::newRow("no entries, loaded") << lines << "ни одной записи" << true << QStringList{};
        QTest::newRow("UTF-8, read as UTF-8") << utf8 << "UTF-8" << true << QStringList{"кот"};
        // Its bytes as Windows-1251 letters: what the user declined.
        QTest::newRow("UTF-8, read as Windows-1251") << utf8 << "UTF-8" << false << QStringList{"РєРѕС‚"};
    }
    void notADictionary()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, asked);
        QFETCH(bool, answer);
        QFETCH(QStringList, words);
        const QString file = m_dataDir + QStringLiteral("/file.txt");
        QVERIFY(writeAll(file, bytes));
        choose(file);
        m_dialogs.answers.append(answer);
        button(*m_form, "Command2")->click();
        QTRY_VERIFY(m_form->isEnabled());
        const auto question = std::find_if(m_dialogs.shown.begin(), m_dialogs.shown.end(),
                                           [](const ScriptedDialogs::Shown &s) { return s.kind == QLatin1String("question"); });
        QVERIFY(question != m_dialogs.shown.end());
        QVERIFY2(question->text.contains(asked) && question->text.contains(file), qPrintable(question->text));
        QStringList loaded;
        for (int pos = 1; pos <= m_form->entryList().Count(); ++pos)
            loaded << m_form->entryList().Word(pos);
        QCOMPARE(loaded, words);
        const bool kept = !answer && !asked.contains(QLatin1String("UTF"));
        // Kept out means nothing was copied or backed up either.
        QCOMPARE(QFile::exists(m_appDir + QStringLiteral("/exc_rus.txt")), !kept);
        QCOMPARE(QFile::exists(m_dataDir + QStringLiteral("/file.bak")), !kept);
        QCOMPARE(button(*m_form, "Command6")->isEnabled(), !kept);
    }

    // A big dictionary is read while the window goes on handling events, and
    // closing the window then ends the program without waiting for the read.
    void bigLoadLeavesTheWindowLive()
    {
        const QString big = m_dataDir + QStringLiteral("/big.txt");
        {
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray block;
            for (int i = 0; i < 20000; ++i)
                block += "\xF1\xEB\xEE\xE2\xEE" + QByteArray::number(i) + " :\t<\xF1\xEB\xEE<\xE2\xEE>\r\n";
            for (int i = 0; i < 25; ++i)
                QVERIFY(f.write(block) == block.size());
        }
        choose(big);
        int ticks = 0;
        QStringList statuses;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            ++ticks;
            if (statuses.isEmpty() || statuses.last() != m_form->statusText())
                statuses << m_form->statusText();
        });
        ticker.start(10);
        QElapsedTimer clock;
        clock.start();
        button(*m_form, "Command2")->click();
        QVERIFY(!m_form->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(m_form->isEnabled(), 60000);
        const qint64 took = clock.elapsed();
        QVERIFY2(ticks > 0 || took < 20, qPrintable(QStringLiteral("no event handled in %1 ms of loading").arg(took)));
        QCOMPARE(m_form->entryList().Count(), 500000);
        // Past half a second the status line says what goes on.
        if (took > 700)
            QVERIFY2(std::any_of(statuses.begin(), statuses.end(),
                                 [](const QString &s) { return s.startsWith(QStringLiteral("Загрузка словаря")) || s.startsWith(QStringLiteral("Чтение словаря")); }),
                     qPrintable(statuses.join(u'|')));
        qInfo("500,000 rows loaded in %lld ms, the window handled %d timer events meanwhile", took, ticks);

        // Again, and closed while it reads: the program ends, nothing is shown.
        QSignalSpy ended(m_form.get(), &Form1::programEnded);
        const qsizetype shown = m_dialogs.shown.size();
        button(*m_form, "Command2")->click();
        QVERIFY(!m_form->isEnabled());
        QVERIFY(m_form->close());
        QCOMPARE(ended.count(), 1);
        QTest::qWait(100);
        QCOMPARE(m_dialogs.shown.size(), shown);
    }

    void workingCopyUnwritable()
    {
        choose(m_dic);
        button(*m_form, "Command2")->click();
        QTRY_VERIFY(m_form->isEnabled()); // the load reads in the background
        const QString working = m_appDir + QStringLiteral("/exc_rus.txt");
        QVERIFY(QFile::remove(working));
        QVERIFY(QDir().mkpath(working)); // a folder where the working copy belongs
        m_form->entryList().Remove(1);

        button(*m_form, "Command6")->click(); // save: the working copy cannot be written

        QTRY_VERIFY(m_form->isEnabled()); // the save waits for the engine before its dialog
        QVERIFY(m_dialogs.messages().last().contains(working));
        QVERIFY(m_form->isEnabled());
        QVERIFY(m_engine.calls.indexOf(QStringLiteral("ReleaseEngine")) < 0);
        QCOMPARE(readAll(m_dic), kTwoWords);

        m_dialogs.answers.append(true); // discard the removal
        button(*m_form, "Command2")->click(); // load: the working copy cannot be replaced
        QTRY_VERIFY(m_form->isEnabled()); // the load reads in the background
        QVERIFY(m_dialogs.messages().last().contains(working));
        QCOMPARE(m_form->entryList().Count(), 1); // the list as it was
        QVERIFY(m_form->isEnabled());
    }

    // A copy fails while the rows of a big dictionary parse: the user hears
    // of that alone, the list stays as it was, and nothing is made beside the
    // dictionary. Once the way is clear the load goes through as a first one.
    void loadCopyFails_data()
    {
        QTest::addColumn<QString>("obstacle"); // a folder where a copy belongs
        QTest::newRow("working copy in the way") << "exc_rus.txt";
        QTest::newRow("backup in the way") << "exc_rus.bak";
    }
    void loadCopyFails()
    {
        QFETCH(QString, obstacle);
        const QString blocked = m_appDir + u'/' + obstacle;
        QVERIFY(QDir().mkpath(blocked));
        QVERIFY(writeAll(m_dic, DictGen::generate({100000, 4, 10, 0})));
        choose(m_dic);
        button(*m_form, "Command2")->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_form->isEnabled(), 30000);
        // A copy that cannot be written is a write error, not a read error.
        QCOMPARE(m_dialogs.messages(),
                 QStringList{QStringLiteral("Не удалось загрузить словарь: не удалось записать его копию в папку "
                                            "программы.\n«%1» — папка, а не файл.")
                                 .arg(blocked)});
        QCOMPARE(m_dialogs.shown.last().title, QStringLiteral("Ошибка записи файла."));
        QCOMPARE(m_dialogs.shown.last().icon, Dialogs::Icon::Exclamation);
        QCOMPARE(m_form->entryList().Count(), 0);
        QVERIFY(!button(*m_form, "Command6")->isEnabled());
        QVERIFY(!QFile::exists(m_dataDir + QStringLiteral("/exc_rus.bak")));

        QVERIFY(QDir(blocked).removeRecursively());
        button(*m_form, "Command2")->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_form->isEnabled(), 30000);
        QCOMPARE(m_dialogs.messages().size(), 2);
        QCOMPARE(m_dialogs.messages().last(),
                 QStringLiteral("Создана резервная копия словаря.\n") + m_dataDir + QStringLiteral("/exc_rus.bak"));
        QCOMPARE(m_form->entryList().Count(), int(DictionaryFile::parse(readAll(m_dic)).size()));
        QCOMPARE(readAll(blocked), readAll(m_dic));
    }

    // Closed as the copies and the parse start: the program ends, nothing
    // more is shown, and no copy is left half-written or as a temporary file.
    void closedWhileCopying()
    {
        const QString file = m_dataDir + QStringLiteral("/utf8.txt");
        QByteArray bytes = "// a text editor's file\r\n";
        for (int i = 0; i < 300000; ++i)
            bytes += QStringLiteral("слово%1 :\t<сло<во>\r\n").arg(i).toUtf8();
        QVERIFY(writeAll(file, bytes));
        choose(file);
        m_dialogs.answers.append(true); // read as UTF-8
        QSignalSpy ended(m_form.get(), &Form1::programEnded);
        bool closed = false;
        // Right after the answer the second half of the load starts; the
        // close comes at the next turn of the event loop.
        m_dialogs.onShow = [&](const ScriptedDialogs::Shown &shown) {
            if (shown.kind == QLatin1String("question"))
                QTimer::singleShot(0, m_form.get(), [&] { closed = m_form->close(); });
        };
        button(*m_form, "Command2")->click();
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() == 1, 30000);
        QVERIFY(closed);
        const QStringList left = QDir(m_appDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString &name : left) {
            QVERIFY2(name == QLatin1String("lexomat.cfg") || name == QLatin1String("exc_rus.txt")
                         || name == QLatin1String("exc_rus.bak"),
                     qPrintable(left.join(u' ')));
            if (name != QLatin1String("lexomat.cfg"))
                QCOMPARE(readAll(m_appDir + u'/' + name), bytes);
        }
        const qsizetype shown = m_dialogs.shown.size();
        QTest::qWait(200);
        QCOMPARE(m_dialogs.shown.size(), shown);
        QCOMPARE(m_form->entryList().Count(), 0);
    }

    void unsavedEditsAsk()
    {
        choose(m_dic);
        button(*m_form, "Command2")->click();
        QTRY_VERIFY(m_form->isEnabled()); // the load reads in the background
        m_form->selitem(1);
        button(*m_form, "Command10")->click(); // deleted: an edit not saved
        QVERIFY(m_form->isWindowModified());
        m_dialogs.answers.append(false);
        button(*m_form, "Command2")->click();
        QTRY_VERIFY(m_form->isEnabled()); // the load reads in the background
        QCOMPARE(m_dialogs.shown.last().text, QStringLiteral("Несохранённые изменения будут потеряны. Продолжить?"));
        QCOMPARE(m_form->entryList().Count(), 1);
        QSignalSpy ended(m_form.get(), &Form1::programEnded);
        m_dialogs.answers.append(false);
        QVERIFY(!m_form->close());
        QCOMPARE(ended.count(), 0);
        m_dialogs.answers.append(true);
        QVERIFY(m_form->close());
        QCOMPARE(ended.count(), 1);
    }

    // A window that ends without its edits saved, as a logout ends it,
    // leaves them for the next one to offer: brought back onto the
    // dictionary, unsaved; declined, forgotten. A close that gives them up
    // leaves nothing to offer.
    void editsOfAnEndedRunOffered_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("logout"); // the session manager's request, then the close, not a signal
        QTest::newRow("brought back") << true << false;
        QTest::newRow("declined") << false << false;
        QTest::newRow("after a logout, brought back") << true << true;
    }
    void editsOfAnEndedRunOffered()
    {
        QFETCH(bool, answer);
        QFETCH(bool, logout);
        choose(m_dic);
        button(*m_form, "Command2")->click();
        QTRY_VERIFY(m_form->isEnabled());
        EntryList &list = m_form->entryList();
        list.Remove(1);                                  // дом goes
        m_form->AddList(QStringLiteral("лес"), QStringLiteral("<ле<с>"), -1);
        QCOMPARE(list.Word(1), QStringLiteral("кот"));
        list.SetPron(1, QStringLiteral("<ко<т>")); // was "<ко<т> /i"
        const std::vector<Entry> edited = list.rows().entries();
        if (logout) {
            m_form->commitData();
            QVERIFY(m_form->close()); // no question at a logout
        } else {
            m_form->endSession();
        }
        m_form.reset();
        QVERIFY(readAll(m_dic) == kTwoWords);

        m_dialogs = ScriptedDialogs();
        m_form = std::make_unique<Form1>(m_engine, m_dialogs, m_appDir);
        m_form->show();
        m_dialogs.answers.append(answer);
        m_form->offerRestore();
        QCOMPARE(m_dialogs.questions().size(), 1);
        QVERIFY2(m_dialogs.questions().front().contains(m_dic), qPrintable(m_dialogs.questions().front()));
        QVERIFY(m_dialogs.shown.front().yesByDefault); // Enter brings them back
        if (!answer) {
            QCOMPARE(m_form->entryList().Count(), 0);
            QVERIFY(!QFile::exists(m_appDir + QStringLiteral("/lexomat.journal")));
            return;
        }
        QTRY_VERIFY(m_form->isEnabled() && m_form->entryList().Count() == 2);
        QVERIFY(m_form->entryList().rows() == edited);
        QVERIFY(m_form->isWindowModified());
        QVERIFY2(m_form->statusText().startsWith(QStringLiteral("Восстановлены")), qPrintable(m_form->statusText()));
        // Given up at the close, nothing is offered again.
        m_dialogs.answers.append(true);
        QVERIFY(m_form->close());
        m_dialogs = ScriptedDialogs();
        m_form = std::make_unique<Form1>(m_engine, m_dialogs, m_appDir);
        m_form->offerRestore();
        QVERIFY(m_dialogs.shown.isEmpty());
    }

    // A pronunciation of millions of characters is shown cut, in the list and
    // in the boxes, which do not store it cut; a save writes it whole.
    void longLineKeptWhole()
    {
        const QByteArray longPron = "<" + QByteArray(3 << 20, '\xE0') + ">";
        QVERIFY(writeAll(m_dic, kTwoWords + "\xEB\xE5\xF1 :\t" + longPron + "\r\n"));
        choose(m_dic);
        button(*m_form, "Command2")->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_form->isEnabled() && m_form->entryList().Count() == 3, 60000);
        EntryList &list = m_form->entryList();
        const int pos = list.Word(3) == QStringLiteral("лес") ? 3 : 0;
        QVERIFY(pos > 0);
        const QString shown = list.data(list.index(pos - 1, 1)).toString();
        QCOMPARE(shown.size(), EntryList::kShownChars + 1);
        QVERIFY(shown.endsWith(u'…'));
        QCOMPARE(list.data(list.index(pos - 1, 1), Qt::EditRole).toString().size(), longPron.size());

        m_form->selitem(pos);
        QLineEdit *pron = textBox(*m_form, "Text3");
        QVERIFY(pron->isReadOnly());
        QCOMPARE(pron->text().size(), Form1::kBoxChars + 1);
        QVERIFY(m_form->statusText().contains(QStringLiteral("слишком длинная")));
        button(*m_form, "Command12")->click(); // store: refused
        QCOMPARE(list.Pron(pos).size(), longPron.size());
        QVERIFY(!m_form->isWindowModified());
        // Another row makes the boxes editable again.
        m_form->selitem(1);
        QVERIFY(!pron->isReadOnly());

        m_dialogs.files.append(m_dic);
        button(*m_form, "Command6")->click();
        QTRY_COMPARE(m_dialogs.messages().last(), QStringLiteral("Словарь успешно сохранен!"));
        QTRY_VERIFY(m_form->isEnabled());
        QVERIFY(readAll(m_dic).contains(longPron));
    }

    void unchangedListClosesWithoutQuestion()
    {
        choose(m_dic);
        button(*m_form, "Command2")->click();
        QTRY_VERIFY(m_form->isEnabled()); // the load reads in the background
        const qsizetype shown = m_dialogs.shown.size();
        QVERIFY(m_form->close());
        QCOMPARE(m_dialogs.shown.size(), shown);
    }
};

QTEST_MAIN(TestWorkflow)
#include "tst_workflow.moc"
