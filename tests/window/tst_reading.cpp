// The reading window through its keys, with a fake engine that tells words
// at known samples and a sound heard up to a sample the test sets.

#include "Controls.h"
#include "EntryList.h"
#include "FreshWindow.h"
#include "ReadingWindow.h"
#include "TestFiles.h"

#include "ReadingText.h"
#include "ReadingTextEdit.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

using namespace Controls;

class TestReading : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readsFromTheCaretSentenceBySentence_data();
    void readsFromTheCaretSentenceBySentence();
    void highlightFollowsTheSoundHeard();
    void escapeStopsAndF5GoesOnFromTheWordHeard();
    void pauseGoesOnFromTheWordHeard();
    void stopInTheMainWindowEndsTheReading();
    void previousAndNextSentence();
    void lateMarksOfAStoppedSentenceAreIgnored();
    void f4BringsAWordInTheDictionary();
    void f4PreparesANewEntry();
    void shiftF4HearsTheSentenceWithTheEdit();
    void opensTextFiles_data();
    void opensTextFiles();
    void pastedTextHasItsLongLinesBroken();
    void bigTextComesInWhole_data();
    void bigTextComesInWhole();
    void keysWhileTheTextComesInFindItWhole_data();
    void keysWhileTheTextComesInFindItWhole();
    void openedAgainOrClosedWhileTheTextComesIn();
    void aTextThatCannotBeMadeLeavesTheBoxAsItWas();
    void editsOverAccessibilityWhileTheTextComesIn_data();
    void editsOverAccessibilityWhileTheTextComesIn();
    void tabReachesEveryCommand();

private:
    ReadingWindow &reading() { return m_w->form->readingWindow(); }
    QPlainTextEdit *text() { return reading().findChild<QPlainTextEdit *>(QStringLiteral("ReadingText")); }
    /// Opens the window with @p content and the caret at @p caret, the focus in the text.
    void open(const QString &content, int caret = 0);
    ReadingTextEdit *box() { return reading().findChild<ReadingTextEdit *>(QStringLiteral("ReadingText")); }
    /// Ctrl+O on a UTF-8 file of @p content, its question answered yes;
    /// the text then still coming in.
    void openFile(const QString &content);
    void press(QKeySequence keys) { QTest::keySequence(QApplication::focusWidget(), keys); }
    QString heardWord()
    {
        const auto [begin, end] = reading().highlighted();
        return begin < 0 ? QString() : text()->toPlainText().mid(begin, end - begin);
    }
    /// Tells the words of @p sentence, sent last with that text, one every
    /// 1000 samples from @p from, and its end after them.
    void tellWords(const QString &sentence, qint64 from = 0);
    /// Tells the word [@p begin, @p end) of @p sentence, heard at @p sample.
    void word(const QString &sentence, qsizetype begin, qsizetype end, qint64 sample)
    {
        m_w->engine.mark(m_w->engine.utteranceOf(sentence), begin, end, sample);
    }
    void end(const QString &sentence, qint64 sample) { word(sentence, -1, -1, sample); }
    /// F5 from the caret, and the word [@p begin, @p end) of the first
    /// sentence heard; the calls so far forgotten.
    void readTo(qsizetype begin, qsizetype end)
    {
        press(Qt::Key_F5);
        word(m_w->engine.watched.front(), begin, end, 100);
        QTRY_COMPARE(heardWord(), m_w->engine.watched.front().mid(begin, end - begin));
        m_w->engine.take();
    }

    std::unique_ptr<FreshWindow> m_w;
};

namespace {

const QString kText = QStringLiteral("Мама мыла раму. Кот спит! Пёс лает.");

/// Lines of prose, some thousand, for a text the box takes in several pieces.
QString bigText(const QString &line = QStringLiteral("Кот спит на окне. Пёс лает во дворе."))
{
    QString text;
    for (int i = 0; text.size() < 200000; ++i)
        text += line + QString::number(i) + u'\n';
    return text;
}

} // namespace

void TestReading::init()
{
    m_w = std::make_unique<FreshWindow>();
}

void TestReading::cleanup()
{
    m_w.reset();
}

void TestReading::open(const QString &content, int caret)
{
    QApplication::setActiveWindow(m_w->form.get());
    textBox(*m_w->form, "Text2")->setFocus();
    QTest::keySequence(textBox(*m_w->form, "Text2"), QKeySequence(Qt::CTRL | Qt::Key_T));
    QVERIFY(reading().isVisible());
    text()->setPlainText(content);
    QTextCursor c = text()->textCursor();
    c.setPosition(caret);
    text()->setTextCursor(c);
    QApplication::setActiveWindow(&reading());
    text()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), text());
    m_w->engine.take();
}

void TestReading::openFile(const QString &content)
{
    const QString file = m_w->dir.filePath(QStringLiteral("big.txt"));
    QVERIFY(TestFiles::writeAll(file, content.toUtf8()));
    m_w->dialogs.files << file;
    m_w->dialogs.answers << true;
    press(QKeySequence(Qt::CTRL | Qt::Key_O));
    QVERIFY(box()->hasRest());
}

void TestReading::tellWords(const QString &sentence, qint64 from)
{
    qint64 sample = from;
    for (qsizetype i = 0; i < sentence.size();) {
        if (!sentence.at(i).isLetter()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < sentence.size() && sentence.at(end).isLetter())
            ++end;
        word(sentence, i, end, sample);
        sample += 1000;
        i = end;
    }
    end(sentence, sample);
}

void TestReading::readsFromTheCaretSentenceBySentence_data()
{
    QTest::addColumn<int>("caret");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("from the start") << 0 << QStringList{"Мама мыла раму.", "Кот спит!"};
    QTest::newRow("inside a word") << 7 << QStringList{"мыла раму.", "Кот спит!"};
    QTest::newRow("after a full stop") << 15 << QStringList{"Кот спит!", "Пёс лает."};
    QTest::newRow("in the last") << 30 << QStringList{"лает."};
}

void TestReading::readsFromTheCaretSentenceBySentence()
{
    QFETCH(int, caret);
    QFETCH(QStringList, sent);
    open(kText, caret);
    press(Qt::Key_F5);
    // One sentence ahead of the one heard, no more.
    QCOMPARE(m_w->engine.watched, sent);
    QCOMPARE(reading().state(), ReadingWindow::State::Reading);
    QVERIFY(text()->isReadOnly());
}

void TestReading::highlightFollowsTheSoundHeard()
{
    open(kText);
    m_w->engine.heard = 0;
    press(Qt::Key_F5);
    // The first reading tells its keys.
    QCOMPARE(reading().statusText(), QStringLiteral("Чтение. Esc — стоп, F6 — пауза, F4 — слово читается неверно."));
    tellWords(QStringLiteral("Мама мыла раму."), 500);
    // Told ahead of the sound: nothing is shown until it is heard.
    QTest::qWait(30);
    QCOMPARE(heardWord(), QString());
    m_w->engine.heard = 600;
    QTRY_COMPARE(heardWord(), QStringLiteral("Мама"));
    m_w->engine.heard = 1700;
    QTRY_COMPARE(heardWord(), QStringLiteral("мыла"));
    // The caret stays where it was: a screen reader reads no word on top of the voice.
    QCOMPARE(text()->textCursor().position(), 0);
    QCOMPARE(text()->extraSelections().size(), 1);

    // Once the first sentence is heard to its end, the third goes out, no sooner.
    m_w->engine.heard = 3400;
    QTRY_COMPARE(heardWord(), QStringLiteral("раму"));
    QCOMPARE(m_w->engine.watched.size(), 2);
    m_w->engine.heard = 3600;
    QTRY_COMPARE(m_w->engine.watched.size(), 3);
    word(QStringLiteral("Кот спит!"), 0, 3, 4000);
    m_w->engine.heard = 4100;
    QTRY_COMPARE(heardWord(), QStringLiteral("Кот"));

    // The last sentence heard to its end ends the reading.
    end(QStringLiteral("Кот спит!"), 6000);
    tellWords(QStringLiteral("Пёс лает."), 7000);
    m_w->engine.heard = 20000;
    QTRY_COMPARE(reading().state(), ReadingWindow::State::Idle);
    QCOMPARE(heardWord(), QStringLiteral("лает"));
    QCOMPARE(reading().statusText(), QStringLiteral("Чтение закончено."));
    QVERIFY(!text()->isReadOnly());
}

void TestReading::escapeStopsAndF5GoesOnFromTheWordHeard()
{
    open(kText);
    m_w->engine.heard = -1; // no sound device: a word counts as heard when told
    readTo(5, 9);
    press(Qt::Key_Escape);
    QCOMPARE(m_w->engine.take(), QStringList{"StopAudio"});
    QCOMPARE(reading().state(), ReadingWindow::State::Idle);
    // The caret stays: a screen reader would read the line it went to.
    QCOMPARE(text()->textCursor().position(), 0);
    QCOMPARE(reading().statusText(), QStringLiteral("Чтение остановлено."));
    // F5 goes on from there, saying only that it reads: a screen reader says it over the voice.
    press(Qt::Key_F5);
    QCOMPARE(m_w->engine.take(), (QStringList{"Watch:мыла раму.", "Watch:Кот спит!"}));
    QCOMPARE(reading().statusText(), QStringLiteral("Чтение."));
    // Closing the window stops it too, and the text stays for the next Ctrl+T.
    QVERIFY(reading().close());
    QCOMPARE(m_w->engine.take(), QStringList{"StopAudio"});
    QCOMPARE(reading().state(), ReadingWindow::State::Idle);
    QCOMPARE(text()->toPlainText(), kText);
}

void TestReading::pauseGoesOnFromTheWordHeard()
{
    open(kText);
    readTo(10, 14);
    press(Qt::Key_F6);
    QCOMPARE(m_w->engine.take(), QStringList{"StopAudio"});
    QCOMPARE(reading().state(), ReadingWindow::State::Paused);
    QCOMPARE(button(reading(), "ReadPause")->text(), QStringLiteral("Продолжить"));
    press(Qt::Key_F6);
    QCOMPARE(m_w->engine.take(), (QStringList{"Watch:раму.", "Watch:Кот спит!"}));
    QCOMPARE(reading().state(), ReadingWindow::State::Reading);
    QCOMPARE(reading().statusText(), QStringLiteral("Чтение продолжено."));
}

void TestReading::stopInTheMainWindowEndsTheReading()
{
    open(kText);
    readTo(5, 9);
    // Escape there, or a listen there that stops speech first.
    QApplication::setActiveWindow(m_w->form.get());
    textBox(*m_w->form, "Text2")->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), textBox(*m_w->form, "Text2"));
    press(Qt::Key_Escape);
    QTRY_COMPARE(reading().state(), ReadingWindow::State::Idle);
    QCOMPARE(reading().statusText(), QStringLiteral("Чтение остановлено."));
    QCOMPARE(text()->textCursor().position(), 0);
    QVERIFY(!text()->isReadOnly());
    // The caret moved since the stop: F5 reads from there, not from the word heard.
    m_w->engine.take();
    QApplication::setActiveWindow(&reading());
    text()->setFocus();
    QTextCursor c = text()->textCursor();
    c.setPosition(16);
    text()->setTextCursor(c);
    press(Qt::Key_F5);
    QCOMPARE(m_w->engine.take(), (QStringList{"Watch:Кот спит!", "Watch:Пёс лает."}));
}

void TestReading::previousAndNextSentence()
{
    open(kText);
    readTo(5, 9);
    press(QKeySequence(Qt::ALT | Qt::Key_Down));
    QCOMPARE(m_w->engine.take(), (QStringList{"StopAudio", "Watch:Кот спит!", "Watch:Пёс лает."}));
    QCOMPARE(reading().statusText(), QStringLiteral("Следующее предложение."));
    word(QStringLiteral("Кот спит!"), 4, 8, 100);
    QTRY_COMPARE(heardWord(), QStringLiteral("спит"));
    press(QKeySequence(Qt::ALT | Qt::Key_Up));
    QCOMPARE(m_w->engine.take(), (QStringList{"StopAudio", "Watch:Мама мыла раму.", "Watch:Кот спит!"}));
    QCOMPARE(reading().statusText(), QStringLiteral("Предыдущее предложение."));
    // Before the first sentence there is none: it is read again.
    press(QKeySequence(Qt::ALT | Qt::Key_Up));
    QCOMPARE(m_w->engine.take(), (QStringList{"StopAudio", "Watch:Мама мыла раму.", "Watch:Кот спит!"}));
}

void TestReading::lateMarksOfAStoppedSentenceAreIgnored()
{
    open(kText);
    press(Qt::Key_F5);
    const quint64 first = m_w->engine.lastUtterance - 1;
    press(Qt::Key_Escape);
    press(QKeySequence(Qt::ALT | Qt::Key_Down));
    // A mark of the first reading that was on its way when the stop came.
    m_w->engine.stopped = 0;
    m_w->engine.mark(first, 0, 4, 10);
    word(QStringLiteral("Кот спит!"), 0, 3, 20);
    QTRY_COMPARE(heardWord(), QStringLiteral("Кот"));
}

void TestReading::f4BringsAWordInTheDictionary()
{
    m_w->form->entryList().Replace({{"кот", "<ко<т> /i"}, {"мыла", "<мы<ла> /i"}, {"пёс", "<пёс>"}});
    open(kText);
    readTo(5, 9);
    press(Qt::Key_F4);
    QCOMPARE(m_w->engine.take().value(0), QStringLiteral("StopAudio"));
    Form1 &form = *m_w->form;
    QCOMPARE(form.entryList().Word(form.entryList().SelectedPos()), QStringLiteral("мыла"));
    QCOMPARE(textBox(form, "Text2")->text(), QStringLiteral("мыла"));
    QCOMPARE(textBox(form, "Text3")->text(), QStringLiteral("мы<ла"));
    QTRY_COMPARE(QApplication::focusWidget(), textBox(form, "Text3"));
    QVERIFY(form.statusText().contains(QStringLiteral("есть в словаре")));
    // The reading window no longer says it reads.
    QCOMPARE(reading().state(), ReadingWindow::State::Idle);
    QCOMPARE(reading().statusText(), QStringLiteral("Остановлено на слове «мыла»; F5 — читать дальше."));

    // Without a reading, F4 takes the word at the caret; "Кот" as "кот" in either case.
    QApplication::setActiveWindow(&reading());
    text()->setFocus();
    QTextCursor c = text()->textCursor();
    c.setPosition(17);
    text()->setTextCursor(c);
    press(Qt::Key_F4);
    QCOMPARE(textBox(form, "Text2")->text(), QStringLiteral("кот"));
}

void TestReading::f4PreparesANewEntry()
{
    m_w->form->entryList().Replace({{"кот", "<ко<т> /i"}});
    open(kText);
    readTo(10, 14);
    press(Qt::Key_F4);
    Form1 &form = *m_w->form;
    QCOMPARE(form.entryList().Count(), 1);
    QCOMPARE(form.entryList().SelectedPos(), 0);
    QCOMPARE(textBox(form, "Text2")->text(), QStringLiteral("раму"));
    QCOMPARE(textBox(form, "Text3")->text(), QStringLiteral("раму"));
    QTRY_COMPARE(QApplication::focusWidget(), textBox(form, "Text3"));
    QCOMPARE(textBox(form, "Text3")->cursorPosition(), 4);
    // Insert puts the stress mark, Enter adds the entry.
    textBox(form, "Text3")->setCursorPosition(2);
    press(Qt::Key_Insert);
    press(Qt::Key_Return);
    QCOMPARE(form.entryList().Count(), 2);
    QCOMPARE(form.entryList().Pron(form.entryList().SelectedPos()), QStringLiteral("<ра<му> /i"));
}

void TestReading::shiftF4HearsTheSentenceWithTheEdit()
{
    m_w->form->entryList().Replace({{"кот", "<ко<т> /i"}});
    open(kText);
    // Shift+F4 before any F4 has no sentence to read.
    press(QKeySequence(Qt::SHIFT | Qt::Key_F4));
    QVERIFY(m_w->engine.watched.isEmpty());

    press(Qt::Key_F5);
    word(QStringLiteral("Кот спит!"), 0, 3, 100);
    m_w->engine.take();
    // "Кот" of the second sentence, heard once the first has ended.
    end(QStringLiteral("Мама мыла раму."), 50);
    QTRY_COMPARE(heardWord(), QStringLiteral("Кот"));
    press(Qt::Key_F4);
    Form1 &form = *m_w->form;
    QTRY_COMPARE(QApplication::focusWidget(), textBox(form, "Text3"));
    textBox(form, "Text3")->setText(QStringLiteral("ко<тт"));
    press(Qt::Key_Return);
    // The engine reads the stored row at once, before any save.
    const std::vector<Entry> *rows = m_w->engine.overlay.rows(QStringLiteral("кот"));
    QVERIFY(rows);
    QCOMPARE(*rows, (std::vector<Entry>{{"кот", "<ко<тт> /i"}}));

    // From the main window: that sentence, alone.
    m_w->engine.take();
    press(QKeySequence(Qt::SHIFT | Qt::Key_F4));
    QCOMPARE(m_w->engine.take(), QStringList{"Watch:Кот спит!"});
    tellWords(QStringLiteral("Кот спит!"));
    QTRY_COMPARE(reading().state(), ReadingWindow::State::Idle);
    QCOMPARE(reading().statusText(), QStringLiteral("Предложение прочитано. F5 — читать дальше."));
    QCOMPARE(m_w->engine.watched.size(), 3);
}

void TestReading::opensTextFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("shown");
    QTest::newRow("windows-1251") << QByteArray("\xcc\xe0\xec\xe0.\r\n") << QList<bool>{} << "" << "Мама.\n";
    QTest::newRow("utf-8, yes") << QString("Мама.").toUtf8() << QList<bool>{true} << "UTF-8" << "Мама.";
    QTest::newRow("utf-8, no") << QString("ё").toUtf8() << QList<bool>{false} << "UTF-8" << "С‘";
    QTest::newRow("NUL bytes, no") << QByteArray("a\0b", 3) << QList<bool>{false} << "нулевые байты" << "было";
}

void TestReading::opensTextFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<bool>, answers);
    QFETCH(QString, asked);
    QFETCH(QString, shown);
    open(QStringLiteral("было"));
    const QString file = m_w->dir.filePath(QStringLiteral("text.txt"));
    QVERIFY(TestFiles::writeAll(file, bytes));
    m_w->dialogs.files << file;
    m_w->dialogs.answers = answers;
    press(QKeySequence(Qt::CTRL | Qt::Key_O));
    QTRY_VERIFY(!box()->hasRest());
    QCOMPARE(text()->toPlainText(), shown);
    const auto questions = std::count_if(m_w->dialogs.shown.begin(), m_w->dialogs.shown.end(),
                                         [&](const auto &s) { return s.kind == QLatin1String("question"); });
    QCOMPARE(questions, qsizetype(asked.isEmpty() ? 0 : 1));
    if (!asked.isEmpty())
        QVERIFY(m_w->dialogs.shown.back().text.contains(asked));
}

void TestReading::pastedTextHasItsLongLinesBroken()
{
    open(QString());
    const QString line = QString(QStringLiteral("Кот спит. ")).repeated(1000);
    QApplication::clipboard()->setText(line);
    press(QKeySequence::Paste);
    const QString pasted = text()->toPlainText();
    QCOMPARE(pasted.size(), line.size());
    for (const QString &l : pasted.split(u'\n'))
        QVERIFY(l.size() <= ReadingText::longLine);
    QCOMPARE(QString(pasted).replace(u'\n', u' '), line);
}

void TestReading::bigTextComesInWhole_data()
{
    QTest::addColumn<QString>("content");
    QTest::newRow("lines") << bigText();
    // No line break to end a piece at: one is cut inside the word, never inside a pair.
    QTest::newRow("one word of surrogate pairs") << QString(QStringLiteral("я\U0001D11E")).repeated(50000);
}

void TestReading::bigTextComesInWhole()
{
    QFETCH(QString, content);
    open(QStringLiteral("было"));
    openFile(content);
    QTRY_VERIFY(!box()->hasRest());
    QCOMPARE(text()->toPlainText(), content);
    // As a text set at once: the caret at its start, nothing to undo, the view at its top.
    QCOMPARE(text()->textCursor().position(), 0);
    QVERIFY(!text()->document()->isUndoAvailable());
    QCOMPARE(text()->verticalScrollBar()->value(), 0);
}

void TestReading::keysWhileTheTextComesInFindItWhole_data()
{
    QTest::addColumn<QList<QKeySequence>>("keys");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // %1 the text opened
    QTest::newRow("typed at the caret") << QList<QKeySequence>{} << "ab" << "ab%1";
    QTest::newRow("Ctrl+End") << QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_End)} << "ab" << "%1ab";
    QTest::newRow("Ctrl+A") << QList<QKeySequence>{QKeySequence::SelectAll} << "ab" << "ab";
    QTest::newRow("Ctrl+A, Delete, Ctrl+Z")
        << QList<QKeySequence>{QKeySequence::SelectAll, QKeySequence(Qt::Key_Delete), QKeySequence::Undo} << "" << "%1";
}

void TestReading::keysWhileTheTextComesInFindItWhole()
{
    QFETCH(QList<QKeySequence>, keys);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    open(QString());
    const QString content = bigText();
    openFile(content);
    for (const QKeySequence &k : keys)
        press(k);
    QTest::keyClicks(text(), typed);
    QTRY_VERIFY(!box()->hasRest());
    QCOMPARE(text()->toPlainText(), QString(shown).replace(QStringLiteral("%1"), content));
}

void TestReading::openedAgainOrClosedWhileTheTextComesIn()
{
    open(QString());
    const QString first = bigText();
    const QString second = bigText(QStringLiteral("Второй текст."));
    // Another text opened midway takes the place of the one coming, whole.
    openFile(first);
    openFile(second);
    QTRY_VERIFY(!box()->hasRest());
    QCOMPARE(text()->toPlainText(), second);
    // F5 midway reads the text as it is in the file.
    openFile(first);
    press(Qt::Key_F5);
    QCOMPARE(reading().state(), ReadingWindow::State::Reading);
    QCOMPARE(m_w->engine.take().value(0), QStringLiteral("Watch:Кот спит на окне."));
    QCOMPARE(text()->toPlainText(), first);
    press(Qt::Key_Escape);
    // A text set in the box some other way is not added to.
    openFile(second);
    text()->setPlainText(kText);
    QVERIFY(!box()->hasRest());
    QCOMPARE(text()->toPlainText(), kText);
    // Closed midway, the window keeps the whole text for the next Ctrl+T.
    openFile(first);
    reading().close();
    QTRY_VERIFY(!box()->hasRest());
    QCOMPARE(text()->toPlainText(), first);
    // Gone midway, the program goes on safely.
    open(kText);
    openFile(second);
    m_w.reset();
    QCoreApplication::processEvents();
}

void TestReading::aTextThatCannotBeMadeLeavesTheBoxAsItWas()
{
    open(kText);
    QSignalSpy failed(box(), &ReadingTextEdit::putFailed);
    const auto noMemory = []() -> QString { throw std::bad_alloc(); };
    // Found out when it is made, and when a key waits for it.
    box()->putText(noMemory);
    QTRY_COMPARE(failed.count(), 1);
    box()->putText(noMemory);
    QTest::keyClick(text(), Qt::Key_End);
    QCOMPARE(failed.count(), 2);
    QVERIFY(!failed.at(1).at(0).toString().isEmpty());
    QVERIFY(!box()->hasRest());
    QCOMPARE(text()->toPlainText(), kText);
    QCOMPARE(text()->textCursor().position(), kText.size());
    QVERIFY(m_w->dialogs.shown.back().text.startsWith(QStringLiteral("Не удалось открыть текст.")));
}

void TestReading::editsOverAccessibilityWhileTheTextComesIn_data()
{
    // An assistive tool changes the text through the box's accessible
    // interface, as an editor of its own: no key or click comes first.
    QTest::addColumn<bool>("partly"); // part of the text in, else while it is made
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("removed"); // -1: all the box holds
    QTest::addColumn<QString>("inserted");
    QTest::newRow("into the old text while the new is made") << false << 0 << 0 << "ab";
    QTest::newRow("typed in at the start") << true << 0 << 0 << "ab";
    QTest::newRow("a word taken out") << true << 0 << 4 << "";
    QTest::newRow("a word replaced") << true << 0 << 3 << "Пёс";
    QTest::newRow("all it holds replaced") << true << 0 << -1 << "новый текст";
    QTest::newRow("all it holds taken out") << true << 0 << -1 << "";
}

void TestReading::editsOverAccessibilityWhileTheTextComesIn()
{
    QFETCH(bool, partly);
    QFETCH(int, at);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    open(QStringLiteral("было"));
    QString content;
    for (int i = 0; content.size() < 1000000; ++i)
        content += QStringLiteral("Кот спит на окне. Пёс лает во дворе.") + QString::number(i) + u'\n';
    openFile(content);
    if (partly) {
        // One pass of the loop at a time: each puts in one piece at most.
        QDeadlineTimer deadline(60000);
        while (!(box()->hasRest() && text()->toPlainText().startsWith(content.first(100)))) {
            QVERIFY2(box()->hasRest() && !deadline.hasExpired(), "the text came in whole at once");
            QCoreApplication::processEvents();
        }
    }
    QAccessibleInterface *const accessible = QAccessible::queryAccessibleInterface(text());
    QVERIFY(accessible && accessible->editableTextInterface() && accessible->textInterface());
    QAccessibleEditableTextInterface &edit = *accessible->editableTextInterface();
    if (removed < 0)
        edit.replaceText(0, accessible->textInterface()->characterCount(), inserted);
    else if (removed == 0)
        edit.insertText(at, inserted);
    else if (inserted.isEmpty())
        edit.deleteText(at, at + removed);
    else
        edit.replaceText(at, at + removed, inserted);
    QTRY_VERIFY_WITH_TIMEOUT(!box()->hasRest(), 60000);
    // Made, the text takes the old one's place; an edit of what is in of it
    // keeps the rest, and only a text put in the place of all it holds replaces it.
    const QString shown = !partly ? content : removed < 0 ? inserted : QString(content).replace(at, removed, inserted);
    QCOMPARE(text()->toPlainText().size(), shown.size());
    QCOMPARE(text()->toPlainText(), shown);
}

void TestReading::tabReachesEveryCommand()
{
    open(kText);
    QStringList seen;
    for (int i = 0; i < 10; ++i) {
        seen << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(seen, (QStringList{"ReadingText", "ReadOpen", "ReadStart", "ReadPause", "ReadStop", "ReadPrevious",
                                "ReadNext", "ReadWrong", "ReadAgain", "ReadingText"}));
}

QTEST_MAIN(TestReading)
#include "tst_reading.moc"
