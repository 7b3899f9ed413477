// A text box as the screen reader sees it: the text, its runs of attributes
// and its boundaries agree with what the box shows, up to the last letter.
#include "ScreenReaderRoles.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>

// Checks what Qt's accessibility interface reports for a QLineEdit against what the widget itself
// returns. Each test builds its own box and asks QAccessible for its interface; the class has no
// fields, so no test depends on another. Reads go through the text interface and the name, value
// and state, writes through the editable text interface, and the box's own getters are the
// reference for both. The main test runs once per data row, while the other two take one box
// through changes of mode and expect the same interface pointer to keep up.
class TestLineEditAccessible : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so that what it installs is in place before a box is asked
    // for its interface; Qt caches the interface it makes for a widget.
    void initTestCase() { installScreenReaderRoles(); }

    void toldAsShown_data();
    void toldAsShown();
    void hiddenTextIsNotTold();
    void editsReachTheBox();
};

void TestLineEditAccessible::toldAsShown_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<QString>("firstWord");

    QTest::newRow("empty") << QString() << -1 << 0 << QString();
    QTest::newRow("one letter") << QStringLiteral("я") << -1 << 0 << QStringLiteral("я");
    QTest::newRow("Cyrillic") << QStringLiteral("реки") << -1 << 0 << QStringLiteral("реки");
    // Six UTF-16 units but five letters: the mark at offset 2 belongs to the "а" at 1, so a letter
    // may span two units.
    QTest::newRow("stress mark") << QStringLiteral("ба\u0301нты") << -1 << 0 << QStringLiteral("ба\u0301нты");
    QTest::newRow("two words") << QStringLiteral("у реки") << -1 << 0 << QStringLiteral("у");
    // The selection covers "воду", offsets 5 to 8, and so ends at 9, the length of the text.
    QTest::newRow("selection") << QStringLiteral("пьёт воду") << 5 << 4 << QStringLiteral("пьёт");
}

void TestLineEditAccessible::toldAsShown()
{
    QFETCH(QString, text);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(QString, firstWord);

    QLineEdit box;
    box.setAccessibleName(QStringLiteral("Произносится как"));
    box.setText(text);
    // A start of -1 marks a row without a selection.
    if (selectionStart >= 0)
        box.setSelection(selectionStart, selectionLength);
    box.show();
    // The box has to be on screen before the character rectangles and points below mean anything.
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    QAccessibleInterface *told = QAccessible::queryAccessibleInterface(&box);
    QVERIFY(told);
    QAccessibleTextInterface *textOf = told->textInterface();
    QVERIFY(textOf);
    QVERIFY(told->editableTextInterface());
    QCOMPARE(told->role(), QAccessible::EditableText);
    QCOMPARE(told->text(QAccessible::Name), QStringLiteral("Произносится как"));
    QCOMPARE(told->text(QAccessible::Value), text);
    QVERIFY(told->state().editable);
    QVERIFY(!told->state().readOnly);

    const int count = int(text.size());
    QCOMPARE(textOf->characterCount(), count);
    QCOMPARE(textOf->text(0, count), text);
    QCOMPARE(textOf->cursorPosition(), box.cursorPosition());

    // Every offset, the one past the end too, lies in one run of the whole text.
    for (int offset = 0; offset <= count; ++offset) {
        // Preset to -1, so that a call that leaves the bounds unwritten fails the comparison.
        int start = -1;
        int end = -1;
        textOf->attributes(offset, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, count);
    }

    // The letters, walked one by one, give the whole text, the last one too.
    QString walked;
    for (int offset = 0; offset < count;) {
        int start = -1;
        int end = -1;
        const QString letter = textOf->textAtOffset(offset, QAccessible::CharBoundary, &start, &end);
        QCOMPARE(start, offset);
        // The walk goes on from end, so a letter that does not advance would loop forever; the
        // failed check leaves the test first.
        QVERIFY2(end > offset, qPrintable(QStringLiteral("no letter at %1").arg(offset)));
        QCOMPARE(letter, text.mid(start, end - start));
        walked += letter;
        offset = end;
    }
    QCOMPARE(walked, text);

    // The line at any offset, and at the caret (-2), is the whole text.
    for (const int offset : {0, count / 2, count, -2}) {
        if (count == 0)
            break; // an empty box has no line to tell
        int start = -1;
        int end = -1;
        QCOMPARE(textOf->textAtOffset(offset, QAccessible::LineBoundary, &start, &end), text);
        QCOMPARE(start, 0);
        QCOMPARE(end, count);
    }
    if (count > 0) {
        int start = -1;
        int end = -1;
        // Trimmed because a word may be told with the space after it: "у " counts as "у". For the
        // same reason end is not compared.
        QCOMPARE(textOf->textAtOffset(0, QAccessible::WordBoundary, &start, &end).trimmed(), firstWord);
        QCOMPARE(start, 0);
        const QRect last = textOf->characterRect(count - 1);
        QVERIFY(last.isValid());
        // A round trip: the centre of the last character's rectangle must lead back to that
        // character.
        QCOMPARE(textOf->offsetAtPoint(last.center()), count - 1);
    }

    QCOMPARE(textOf->selectionCount(), box.hasSelectedText() ? 1 : 0);
    if (box.hasSelectedText()) {
        int start = -1;
        int end = -1;
        textOf->selection(0, &start, &end);
        QCOMPARE(start, selectionStart);
        QCOMPARE(end, selectionStart + selectionLength);
        QCOMPARE(textOf->text(start, end), box.selectedText());
    }
}

void TestLineEditAccessible::hiddenTextIsNotTold()
{
    QLineEdit box;
    box.setText(QStringLiteral("тайна"));
    box.setEchoMode(QLineEdit::Password);
    QAccessibleInterface *told = QAccessible::queryAccessibleInterface(&box);
    QVERIFY(told && told->textInterface());
    QCOMPARE(told->text(QAccessible::Value), QStringLiteral("*****"));
    QVERIFY(told->state().passwordEdit);
    QVERIFY(told->textInterface()->text(0, 5).isEmpty());
    // Preset to 0 here, so that the -1 expected below must have been written by the call.
    int start = 0;
    int end = 0;
    QVERIFY(told->textInterface()->textAtOffset(0, QAccessible::LineBoundary, &start, &end).isEmpty());
    QCOMPARE(start, -1);
    QCOMPARE(end, -1);

    box.setEchoMode(QLineEdit::NoEcho);
    box.setPlaceholderText(QStringLiteral("Пароль"));
    // Without echo even the length stays untold, unlike the five asterisks above.
    QVERIFY(told->text(QAccessible::Value).isEmpty());
    QCOMPARE(told->text(QAccessible::Description), QStringLiteral("Пароль"));
}

void TestLineEditAccessible::editsReachTheBox()
{
    QLineEdit box;
    box.setText(QStringLiteral("бант"));
    QAccessibleInterface *told = QAccessible::queryAccessibleInterface(&box);
    QAccessibleEditableTextInterface *editor = told->editableTextInterface();
    QVERIFY(editor);
    editor->insertText(4, QStringLiteral("ы"));
    QCOMPARE(box.text(), QStringLiteral("банты"));
    editor->replaceText(0, 1, QStringLiteral("Б"));
    QCOMPARE(box.text(), QStringLiteral("Банты"));
    // The end is exclusive: 3 to 5 takes "ты" out of "Банты".
    editor->deleteText(3, 5);
    QCOMPARE(box.text(), QStringLiteral("Бан"));
    told->textInterface()->setSelection(0, 1, 3);
    QCOMPARE(box.selectedText(), QStringLiteral("ан"));

    box.setReadOnly(true);
    QVERIFY(told->state().readOnly);
    // The editor was fetched while the box was still writable, so read-only has to be honoured at
    // each call, here and through setText.
    editor->insertText(0, QStringLiteral("x"));
    told->setText(QAccessible::Value, QStringLiteral("x"));
    QCOMPARE(box.text(), QStringLiteral("Бан"));
}

QTEST_MAIN(TestLineEditAccessible)
#include "tst_lineeditaccessible.moc"
