#include "Controls.h"
#include "EntryList.h"
#include "Form1.h"
#include "FreshWindow.h"
#include "TestFiles.h"

#include <QApplication>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace Controls;

// Undo and redo of the list's changes as the user reaches them: the keys in
// the list and in the text boxes, the status line, the question on close.
class TestUndo final : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshWindow> m_w;

    Form1 &form() { return *m_w->form; }
    EntryList &list() { return m_w->form->entryList(); }

    QStringList words()
    {
        QStringList out;
        for (int pos = 1; pos <= list().Count(); ++pos)
            out << list().Word(pos) + u'/' + list().Pron(pos);
        return out;
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_w = std::make_unique<FreshWindow>();
        QVERIFY(QTest::qWaitForWindowActive(m_w->form.get()));
        const QString dic = m_w->dir.filePath(QStringLiteral("dic.txt"));
        QVERIFY(TestFiles::writeAll(dic, "\xEC\xEE\xE4\xE5\xEB\xFC :\t<\xEC\xEE\xE4\xE5<\xEB\xFC>\r\n"
                                         "\xEA\xEE\xF2 :\t<\xEA\xEE<\xF2>\r\n"));
        QVERIFY(loadDictionary(form(), dic)); // модель, кот
        // The first load of a dictionary says that it made the backup beside it.
        QCOMPARE(m_w->dialogs.messages(),
                 QStringList{QStringLiteral("Создана резервная копия словаря.\n") + m_w->dir.filePath(QStringLiteral("dic.bak"))});
        m_w->dialogs.shown.clear();
    }
    void cleanup() { m_w.reset(); }

    // The search does not find «молоко» and says which word it selected;
    // storing over it is undone from the list with Ctrl+Z, and redone.
    void storeOverTheNearestWordUndone()
    {
        const QStringList loaded = words();
        form().FindWord(QStringLiteral("молоко"));
        QCOMPARE(form().statusText(), QStringLiteral("Точного совпадения нет, ближайшее: «модель» — «моде<ль»"));
        textBox(form(), "Text2")->setText(QStringLiteral("молоко"));
        textBox(form(), "Text3")->setText(QStringLiteral("молоко<"));
        button(form(), "Command12")->click();
        QVERIFY(words() != loaded);

        listView(form())->setFocus();
        QTest::keyClick(listView(form()), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(words(), loaded);
        QVERIFY2(form().statusText().startsWith(QStringLiteral("Отменено: ")), qPrintable(form().statusText()));
        QVERIFY(form().statusText().contains(QStringLiteral("модель")));
        // The row and the boxes are back.
        QCOMPARE(list().Word(list().SelectedPos()), QStringLiteral("модель"));
        QCOMPARE(textBox(form(), "Text2")->text(), QStringLiteral("модель"));

        QTest::keyClick(listView(form()), Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(words().contains(QStringLiteral("молоко/<молоко<>")));
        QVERIFY2(form().statusText().startsWith(QStringLiteral("Повторено: ")), qPrintable(form().statusText()));
        QTest::keyClick(listView(form()), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); // nothing left to redo
        QTest::keyClick(listView(form()), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(words(), loaded);
    }

    // In a text box the keys undo its typing first; once the box has nothing
    // left to undo they reach the list.
    void textBoxUndoesItsTypingFirst()
    {
        const QStringList loaded = words();
        form().selitem(1);
        listView(form())->setFocus();
        QTest::keyClick(listView(form()), Qt::Key_Delete);
        QCOMPARE(list().Count(), 1);

        QLineEdit *text3 = textBox(form(), "Text3");
        text3->setFocus();
        text3->setText(QStringLiteral("ко"));
        QTest::keyClicks(text3, QStringLiteral("xy"));
        QCOMPARE(text3->text(), QStringLiteral("коxy"));
        QTest::keyClick(text3, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(text3->text(), QStringLiteral("ко"));
        QCOMPARE(list().Count(), 1);
        QTest::keyClick(text3, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(words(), loaded);
        QCOMPARE(QApplication::focusWidget(), text3);
    }

    // Undoing back to what was loaded leaves nothing to ask about on close.
    void closeAfterUndoToClean()
    {
        button(form(), "Command10")->click(); // nothing selected: no change
        form().selitem(2);
        button(form(), "Command10")->click();
        listView(form())->setFocus();
        QTest::keyClick(listView(form()), Qt::Key_Z, Qt::ControlModifier);
        QSignalSpy ended(m_w->form.get(), &Form1::programEnded);
        QVERIFY(form().close());
        QCOMPARE(ended.count(), 1);
        QVERIFY(!m_w->dialogs.unexpectedQuestion);
        QVERIFY(m_w->dialogs.shown.isEmpty());
    }

    // The duplicate check's removals are one step, named by their count.
    void checkBatchIsOneStep()
    {
        const QString dic = m_w->dir.filePath(QStringLiteral("rep.txt"));
        QVERIFY(TestFiles::writeAll(dic, "a :\t<a>\r\na :\t<a>\r\na :\t<a>\r\nb :\t<b>\r\n"));
        QVERIFY(loadDictionary(form(), dic));
        QTest::mouseClick(button(form(), "Command5"), Qt::LeftButton);
        QCOMPARE(list().Count(), 2);
        listView(form())->setFocus();
        QTest::keyClick(listView(form()), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(list().Count(), 4);
        QVERIFY2(form().statusText().contains(QStringLiteral("2 повторов")), qPrintable(form().statusText()));
    }
};

QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
