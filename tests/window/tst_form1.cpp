/*
 * Checks the main window by handling it as a user would, with clicks, key presses and typed text,
 * and then reading back its widgets, entry list, status line and accessibility data. Before a test
 * runs, a new window is built on a folder of its own, along with a speech engine and dialogs that
 * record what the window asked of them. Most tests set up a state, clear those records, act once
 * and compare what was recorded. Where a result arrives through the event loop, such as a sort or
 * a change of the active window, the test waits for it instead of reading at once. The tests for
 * Qt's own dialogs open real ones and close them from a timer, because such a dialog blocks its
 * caller.
 */
#include "Controls.h"
#include "TestFiles.h"
#include "QtDialogs.h"
#include "QtTranslation.h"
#include "EntryList.h"
#include "Form1.h"
#include "FreshWindow.h"
#include "ReadingWindow.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QAccessible>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>
#include <QDir>
#include <QFileInfo>
#include <QTextEdit>
#include <QShortcut>
#include <QDialog>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace Controls;

// Qt Test runs the private slots as tests, feeds a slot from the one with the same name plus
// "_data", and calls init and cleanup around each data row. A row therefore starts with a new
// window and cannot lean on what an earlier row left. The helpers stand outside the slots section
// so that they are not run as tests.
class TestForm1 final : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshWindow> m_w;

    // Clicks a column header as a mouse would. The event goes to the viewport, which is the widget
    // that receives mouse input in a scroll area. The point lies 20 pixels inside the section,
    // away from the border where a press would start resizing: with the first column 190 wide,
    // section 1 is clicked at x = 210.
    void clickHeader(int section)
    {
        QHeaderView *header = listView(*m_w->form)->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 20, header->height() / 2));
    }
    // Gives one column's texts from top to bottom as the view's model has them at this moment, so
    // the result follows the current sort order. An empty model gives an empty list.
    QStringList column(int c) const
    {
        const QAbstractItemModel *model = listView(*m_w->form)->model();
        QStringList out;
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->index(row, c).data().toString();
        return out;
    }

private slots:
    // Runs once, ahead of the first init, so no window is built before the standard paths point to
    // Qt's test locations instead of the user's own folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        // The new window replaces the pointer's old value. Everything a test needs hangs on this
        // one object, so releasing it in cleanup ends the whole set-up.
        m_w = std::make_unique<FreshWindow>();
        // Clicks, focus and geometry mean little until the window is on screen. When this check
        // fails, Qt Test does not go on to the test itself.
        QVERIFY(QTest::qWaitForWindowExposed(m_w->form.get()));
    }
    // Called after a failed test as well, so a window left in a bad state does not reach the next
    // one.
    void cleanup() { m_w.reset(); }

    void startUp()
    {
        // The whole list is compared, not searched: choosing the voice is the one request allowed
        // at start, and a word spoken on opening would fail here.
        QCOMPARE(m_w->engine.calls, QStringList{"SelectVoice:Vocalith Russian"});
        // windowTitle() returns the raw text, with Qt's "[*]" placeholder still in it. Without
        // that placeholder the window would have no place to show the modified mark, whatever
        // isWindowModified() says.
        QCOMPARE(m_w->form->windowTitle(), QStringLiteral("Редактор словаря ударений[*]"));
        QVERIFY(!m_w->form->isWindowModified());
        QCOMPARE(m_w->form->size(), QSize(519, 322));
        // Equal limits are what make the size fixed, and the missing maximize button below goes
        // with it. The geometry table further down relies on this, as its positions are absolute.
        QCOMPARE(m_w->form->minimumSize(), m_w->form->maximumSize());
        QVERIFY(m_w->form->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(m_w->form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!m_w->form->windowIcon().isNull());
        QCOMPARE(m_w->form->AppDir(), m_w->dir.path());
        QCOMPARE(m_w->form->DicPath(), QString());
        // The tab order test starts from the same button, so a change of the opening focus has to
        // be made in both places.
        QCOMPARE(QApplication::focusWidget(), button(*m_w->form, "Command5"));
        QCOMPARE(m_w->form->entryList().Count(), 0);
    }

    // The title marks unsaved changes the desktop's way, and loses the mark
    // once undoing comes back to what was loaded.
    void titleMarksUnsavedChanges()
    {
        // The word and its pronunciation are added with Command7, which takes the list from 0 rows
        // to 1. Ctrl+Z brings it back to 0 and clears the mark, and Ctrl+Y puts both back.
        textBox(*m_w->form, "Text2")->setText(QStringLiteral("кот"));
        textBox(*m_w->form, "Text3")->setText(QStringLiteral("ко<т"));
        button(*m_w->form, "Command7")->click();
        QVERIFY(m_w->form->isWindowModified());
        // The key goes to the list, not to a text box: a line edit has an undo of its own for
        // Ctrl+Z and would take the key for its typed text.
        QTest::keyClick(listView(*m_w->form), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_w->form->entryList().Count(), 0);
        QVERIFY(!m_w->form->isWindowModified());
        QTest::keyClick(listView(*m_w->form), Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(m_w->form->isWindowModified());
    }

    // F1 opens one help window that names every key the window answers to
    // and every captioned button; Escape closes it and the focus comes back.
    void helpWindow()
    {
        // The reading window's keys and buttons are the help's too.
        const QWidget &reading = m_w->form->readingWindow();
        // Focus is given only within the active window, so the focus checks that follow would be
        // unreliable without this wait.
        QVERIFY(QTest::qWaitForWindowActive(m_w->form.get()));
        textBox(*m_w->form, "Text4")->setFocus();
        QTest::keyClick(textBox(*m_w->form, "Text4"), Qt::Key_F1);
        // The help window is looked up as a child of the main window. The same lookup at the end
        // of the test counts how many there are, which shows that a second F1 brings the first
        // window back and does not build another.
        auto *help = m_w->form->findChild<QDialog *>(QStringLiteral("HelpWindow"));
        QVERIFY(help);
        QTRY_VERIFY(help->isActiveWindow());
        auto *text = help->findChild<QTextEdit *>(QStringLiteral("HelpText"));
        QCOMPARE(QApplication::focusWidget(), text);
        const QString shown = text->toPlainText();
        QVERIFY(shown.contains(QStringLiteral("Клавиши")));
        // Every key of the window, whether a command's or not.
        for (const QAction *action : m_w->form->findChildren<QAction *>()) {
            // An action can have several keys or none; each key it has must appear in the help, in
            // the spelling of the platform. A new command with a key therefore fails here until
            // the help text names it.
            for (const QKeySequence &key : action->shortcuts())
                QVERIFY2(shown.contains(key.toString(QKeySequence::NativeText)), qPrintable(action->objectName()));
        }
        // Keys may also be bound by a shortcut object without an action, which the loop above
        // would miss.
        for (const QShortcut *shortcut : m_w->form->findChildren<QShortcut *>()) {
            const QString keys = shortcut->key().toString(QKeySequence::NativeText);
            QVERIFY2(shown.contains(keys), qPrintable(keys));
        }
        // These are searched for as plain words, so the help must name them even if no action or
        // shortcut object holds them.
        for (const char *key : {"Insert", "Enter", "Delete", "Tab"})
            QVERIFY2(shown.contains(QLatin1String(key)), key);
        // The search also reaches buttons of child windows, such as the help's own. The window
        // test keeps those of the main and the reading window, and buttons that show just a
        // picture are left out, having no caption to look for.
        for (const QAbstractButton *b : m_w->form->findChildren<QAbstractButton *>()) {
            if ((b->window() == m_w->form.get() || b->window() == &reading) && !b->text().isEmpty())
                QVERIFY2(shown.contains(b->text()), qPrintable(b->text()));
        }
        // The caret walks the text: a screen reader reads it by lines.
        QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByKeyboard);
        // Read as a document with its text, not as a label: a screen reader
        // follows the caret only in a text.
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(text);
        QCOMPARE(read->text(QAccessible::Name), QStringLiteral("Справка"));
        QCOMPARE(read->role(), QAccessible::EditableText);
        QVERIFY(read->state().readOnly);
        // A length is required besides the interface, so that a text object which exposes no
        // content does not pass.
        QVERIFY(read->textInterface() && read->textInterface()->characterCount() > 1000);

        // Tab goes on to the button that closes it, and comes back.
        QTest::keyClick(text, Qt::Key_Tab);
        auto *close = qobject_cast<QPushButton *>(QApplication::focusWidget());
        // The cast gives null if Tab landed on something other than a push button, and the message
        // then names the class that took the focus.
        QVERIFY2(close && close->window() == help, QApplication::focusWidget()->metaObject()->className());
        QTest::keyClick(close, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), text);

        QTest::keyClick(text, Qt::Key_Escape);
        QTRY_VERIFY(!help->isVisible());
        // The main window becomes active again through the window system, after the help has gone,
        // so the focus is polled for.
        QTRY_COMPARE(QApplication::focusWidget(), textBox(*m_w->form, "Text4"));
        QTest::keyClick(textBox(*m_w->form, "Text4"), Qt::Key_F1);
        QTRY_VERIFY(help->isVisible());
        QCOMPARE(m_w->form->findChildren<QDialog *>(QStringLiteral("HelpWindow")).size(), 1);
    }

    void rememberedPathShown()
    {
        QFile cfg(m_w->dir.filePath(QStringLiteral("lexomat.cfg")));
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        // The path is stored in quotes, ended by CR LF, in a single-byte Cyrillic encoding: the
        // twelve escaped bytes must come back as the twelve letters of the folder name in the
        // comparison below. Writing it as UTF-8 would test a different file.
        cfg.write("\"/home/\xEF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xF2\xE5\xEB\xFC/exc_rus.txt\"\r\n");
        cfg.close();
        // A second window is needed because the one from init was built before this settings file
        // existed. It uses the same folder, engine and dialogs.
        Form1 form(m_w->engine, m_w->dialogs, m_w->dir.path());
        QCOMPARE(form.DicPath(), QStringLiteral("/home/пользователь/exc_rus.txt"));
        QCOMPARE(textBox(form, "Text1")->text(), form.DicPath());
    }

    // The empty list at a start says what to press: a load when the
    // remembered dictionary is there, a choice otherwise.
    void startHint_data()
    {
        // The two flags are separate because a remembered path alone is not enough: in the middle
        // row the settings name a file that is not there, and the hint must ask for a choice, not
        // offer a load that cannot work.
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("status");
        const QString load = QStringLiteral("Нажмите «Загрузить» (Ctrl+L), чтобы открыть словарь. Справка: F1.");
        const QString choose = QStringLiteral("Выберите файл словаря кнопкой с папкой (Ctrl+O). Справка: F1.");
        QTest::newRow("remembered, there") << true << true << load;
        QTest::newRow("remembered, gone") << true << false << choose;
        QTest::newRow("nothing remembered") << false << false << choose;
    }
    void startHint()
    {
        QFETCH(bool, remembered);
        QFETCH(bool, exists);
        const QString dic = m_w->dir.filePath(QStringLiteral("data/exc_rus.txt"));
        // The folder is made in each row, so that the "gone" row differs from the first one by the
        // missing file alone.
        QVERIFY(QDir().mkpath(QFileInfo(dic).path()));
        if (exists)
            QVERIFY(TestFiles::writeAll(dic, "// cp1251\r\n"));
        if (remembered)
            QVERIFY(TestFiles::writeAll(m_w->dir.filePath(QStringLiteral("lexomat.cfg")), '"' + dic.toLocal8Bit() + "\"\r\n"));
        // Built after both files are in place, since the hint is settled when the window starts.
        Form1 form(m_w->engine, m_w->dialogs, m_w->dir.path());
        QTEST(form.statusText(), "status");
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<bool>("hasIcon");
        QTest::addColumn<bool>("enabled");
        // Twips divided by 15.
        const auto r = [](int l, int t, int w, int h) { return QRect(l / 15, t / 15, w / 15, h / 15); };
        // Positions are relative to the parent named in the row. Command5 belongs to the form and
        // stands at 6360 / 15 = 424; Command2 stands at 416 inside Frame1, which itself begins at
        // 8, so the two buttons line up at 424.
        QTest::newRow("Frame1") << "Frame1" << "Form1" << r(120, 0, 7575, 4515) << "" << "" << false << true;
        // The "*" tells the test below to leave this tool tip uncompared. An empty string would
        // instead demand that there be none.
        QTest::newRow("Command5") << "Command5" << "Form1" << r(6360, 1680, 1215, 615) << "Проверить" << "*" << true << true;
        QTest::newRow("Text1") << "Text1" << "Frame1" << r(120, 240, 5415, 285) << "" << "" << false << true;
        QTest::newRow("Command1") << "Command1" << "Frame1" << r(5640, 240, 495, 375) << "" << "" << true << true;
        QTest::newRow("Command2") << "Command2" << "Frame1" << r(6240, 240, 1215, 615) << "Загрузить" << "Загрузить словарь из каталога Vocalith" << true << true;
        QTest::newRow("Picture1") << "Picture1" << "Frame1" << r(120, 600, 255, 255) << "" << "" << false << true;
        QTest::newRow("Text4") << "Text4" << "Frame1" << r(480, 600, 2655, 285) << "" << "Поиск слова в словаре и проба на слух" << false << true;
        QTest::newRow("Command15") << "Command15" << "Frame1" << r(3240, 600, 615, 255) << "" << "Проба (загруженный словарь)" << true << true;
        QTest::newRow("Command14") << "Command14" << "Frame1" << r(3960, 600, 375, 255) << "" << "Добавить слово" << true << true;
        QTest::newRow("Command18") << "Command18" << "Frame1" << r(840, 4200, 1695, 255) << "Чтение текста"
                                   << "Читать текст через словарь и исправлять слова на слух" << false << true;
        // The one row with a control disabled from the start: there is nothing to save until a
        // dictionary is loaded.
        QTest::newRow("Command6") << "Command6" << "Frame1" << r(6240, 960, 1215, 615) << "Сохранить" << "Сохранить словарь в каталог Vocalith" << true << false;
        QTest::newRow("ListView1") << "ListView1" << "Frame1" << r(120, 960, 6015, 2655) << "" << "" << false << true;
        QTest::newRow("Command11") << "Command11" << "Frame1" << r(6240, 2400, 1215, 615) << "Обновить" << "Перезагрузить голосовой движок" << true << true;
        QTest::newRow("Check1") << "Check1" << "Frame1" << r(6240, 3120, 1215, 495) << "Авто озвучка" << "Автоматически произносить слово и произношение при выборе" << true << true;
        QTest::newRow("Text2") << "Text2" << "Frame1" << r(120, 3720, 2655, 375) << "" << "Слово..." << false << true;
        QTest::newRow("Command9") << "Command9" << "Frame1" << r(2880, 3720, 615, 375) << "--->" << "" << false << true;
        QTest::newRow("Text3") << "Text3" << "Frame1" << r(3600, 3720, 2535, 375) << "" << "Произносится как ... (нажмите Insert для вставки ударения)" << false << true;
        QTest::newRow("Command7") << "Command7" << "Frame1" << r(6240, 3720, 375, 375) << "" << "Добавить новое слово в словарь" << true << true;
        QTest::newRow("Command12") << "Command12" << "Frame1" << r(6600, 3720, 375, 375) << "" << "Сохранить изменения в выделенном слове" << true << true;
        QTest::newRow("Command10") << "Command10" << "Frame1" << r(7080, 3720, 375, 375) << "" << "Удалить выделленное слово из словаря" << true << true;
        QTest::newRow("Command8") << "Command8" << "Frame1" << r(120, 4200, 615, 255) << "" << "Проба (без словарей)" << true << true;
        QTest::newRow("Command3") << "Command3" << "Frame1" << r(3600, 4200, 615, 255) << "" << "Проба (введенное произношение)" << true << true;
        QTest::newRow("Command4") << "Command4" << "Frame1" << r(4320, 4200, 495, 240) << "<" << "Вставить ударение" << false << true;
        QTest::newRow("Check2") << "Check2" << "Frame1" << r(4920, 4200, 1935, 255) << "Учитывать регистр" << "Различать заглавные и строчный буквы в этом слове" << false << true;
    }
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, toolTip);
        // Controls are found by object name, so renaming one breaks this table and the other tests
        // that ask for it by name. The check that follows stops the row before a null pointer is
        // used.
        auto *w = m_w->form->findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        QTEST(w->parentWidget()->objectName(), "parent");
        QTEST(w->geometry(), "geometry");
        QTEST(w->isEnabled(), "enabled");
        if (toolTip != QLatin1String("*"))
            QCOMPARE(w->toolTip(), toolTip);
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            QCOMPARE(b->text(), caption);
            // An icon object exists on any button, so it is asked for a picture: an icon without
            // one gives a null pixmap.
            QTEST(!b->icon().pixmap(16, 16).isNull(), "hasIcon");
            // A screen reader names every button: by its caption, or a name of its own.
            QVERIFY(!b->accessibleName().isEmpty() || !b->text().isEmpty());
            // Applies to tool buttons that put their caption under the picture. Six pixels are
            // kept free at the sides: a button 81 wide has room for a caption of 75 at most. The
            // width is measured with the button's own font, so a longer caption or a larger font
            // shows up here.
            if (auto *tb = qobject_cast<QToolButton *>(b); tb && tb->toolButtonStyle() == Qt::ToolButtonTextUnderIcon) {
                // The caption fits under its picture.
                QVERIFY2(QFontMetrics(tb->font()).horizontalAdvance(caption) <= tb->width() - 6, qPrintable(caption));
                // Picture and one line of text must share the height, which is 41 for a button of
                // 615 units in the table.
                QVERIFY(tb->iconSize().height() + QFontMetrics(tb->font()).height() <= tb->height());
            }
            // Buttons must be reachable by keyboard; a click leaving the focus where it was is
            // checked in a test of its own.
            QVERIFY(b->focusPolicy() & Qt::TabFocus);
        } else if (auto *t = qobject_cast<QLineEdit *>(w)) {
            // Text1 shows the dictionary's path and is not for typing, while the other line edits
            // start empty and editable.
            QCOMPARE(t->text(), name == QLatin1String("Text1") ? m_w->form->DicPath() : QString());
            QCOMPARE(t->isReadOnly(), name == QLatin1String("Text1"));
        }
    }

    void initialState()
    {
        // Check1 and Check2 are different kinds of widget: the first is a button that stays
        // pressed, the second a check box, which is why they are fetched by different helpers.
        QVERIFY(button(*m_w->form, "Check1")->isCheckable());
        QVERIFY(!button(*m_w->form, "Check1")->isChecked());
        QVERIFY(!checkBox(*m_w->form, "Check2")->isChecked());
        QVERIFY(button(*m_w->form, "Command4")->font().bold());
        QVERIFY(!m_w->form->findChild<QLabel *>(QStringLiteral("Picture1"))->pixmap().isNull());
        auto *view = listView(*m_w->form);
        QCOMPARE(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Слово"));
        QCOMPARE(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Произношение"));
        QCOMPARE(view->columnWidth(0), 190);
        QCOMPARE(view->columnWidth(1), 190);
        QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        // QRect::bottom() is the last row inside the rectangle, so a bar that touches the lower
        // edge of a window 322 high ends at 321.
        QCOMPARE(statusBar(*m_w->form)->geometry().bottom(), m_w->form->height() - 1);
        // No default button for Enter or Escape.
        for (auto *b : m_w->form->findChildren<QPushButton *>())
            QVERIFY(!b->isDefault() && !b->autoDefault());
    }

    // Tab walks the documented order, with the list empty or full; with rows
    // it leaves the list at once, moving no row and speaking nothing.
    void tabOrder_data()
    {
        // Both cases expect the same order. With rows, the list could keep Tab for moving between
        // its cells, which is what the second case guards against.
        QTest::addColumn<bool>("rows");
        QTest::newRow("empty list") << false;
        QTest::newRow("loaded list") << true;
    }
    void tabOrder()
    {
        QFETCH(bool, rows);
        if (rows) {
            // Three rows with the middle one selected leave room to move either way, and auto
            // speech is on, so a Tab that changed the row would show in the selection and could be
            // heard in the engine's calls.
            m_w->form->entryList().Replace({{"а", "<а>"}, {"б", "<б>"}, {"в", "<в>"}});
            m_w->form->selitem(2);
            button(*m_w->form, "Check1")->setChecked(true);
        }
        m_w->engine.calls.clear();
        // The way of a correction from the search box on, then the other
        // buttons; the window opens on the check's button.
        const QStringList expected{"Command5", "Command11", "Check1", "Text1", "Command1", "Text4", "ListView1",
                                   "Text2", "Text3", "Command4", "Command3", "Check2", "Command12", "Command7",
                                   "Command10", "Command8", "Command9", "Command15", "Command14", "Command16",
                                   "Command17", "Command18", "Command2",
                                   "Command5"};
        // Command6 is disabled at start and is passed over.
        button(*m_w->form, "Command5")->setFocus();
        // The key is sent to whichever widget has the focus at that moment. A wrong stop is
        // recorded under its name and shows in the comparison. The last expected name is the first
        // again, which proves that the order closes into a ring: 23 stops, 23 presses.
        QStringList seen{QApplication::focusWidget()->objectName()};
        for (qsizetype i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(seen, expected);
        // Positions in the list count from 1, and 0 means that no row is selected.
        QCOMPARE(m_w->form->entryList().SelectedPos(), rows ? 2 : 0);
        QVERIFY(m_w->engine.calls.isEmpty());
    }

    // A click on a button leaves the focus in the text box it acts on: the
    // stress button puts the mark at the start of the selection there.
    void buttonClickKeepsTheFocus()
    {
        QLineEdit *text3 = textBox(*m_w->form, "Text3");
        text3->setText(QStringLiteral("молоко"));
        text3->setFocus();
        // The mark goes in at index 1 and the selection is not overwritten: all six letters are
        // still there afterwards.
        text3->setSelection(1, 3); // "оло", the caret at its end
        QTest::mouseClick(button(*m_w->form, "Command4"), Qt::LeftButton);
        QCOMPARE(text3->text(), QStringLiteral("м<олоко"));
        QCOMPARE(QApplication::focusWidget(), text3);
        // Selected backwards: the caret stands at the start, the mark too.
        text3->setText(QStringLiteral("молоко"));
        // A negative length selects from 5 back to 2. The caret then stands at 2, so the mark
        // follows the second letter.
        text3->setSelection(5, -3);
        QTest::mouseClick(button(*m_w->form, "Command4"), Qt::LeftButton);
        QCOMPARE(text3->text(), QStringLiteral("мо<локо"));
        // Just the focus is compared in this loop; what these buttons do to the text or the engine
        // is left to other tests.
        for (const char *name : {"Command9", "Command7", "Check1", "Command11"}) {
            QTest::mouseClick(button(*m_w->form, name), Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), text3);
        }
        QTest::mouseClick(checkBox(*m_w->form, "Check2"), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), text3);
    }

    // The window's keys, each doing what its button does.
    void shortcuts_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("focus"); // where the focus is when the keys are pressed
        QTest::addColumn<QString>("effect");
        // The last column must match an entry of the list that the test builds after the key
        // press: a dialog's kind, "message" with its text, an engine call, or a state such as
        // "rows 3". The wording here and there has to be changed together.
        QTest::newRow("Ctrl+O chooses") << "Ctrl+O" << "Text2" << "open";
        QTest::newRow("Ctrl+L loads") << "Ctrl+L" << "Text2" << "message Укажите путь к словарю Vocalith!";
        QTest::newRow("Ctrl+S saves") << "Ctrl+S" << "Text3" << "save";
        QTest::newRow("F7 checks") << "F7" << "ListView1" << "message Обнаружено и удалено 0 повторных элементов.";
        QTest::newRow("F5 speaks the pronunciation") << "F5" << "Text2" << "Speak:ко<т";
        QTest::newRow("Shift+F5 speaks the word") << "Shift+F5" << "Text3" << "Speak:<кот>";
        QTest::newRow("Ctrl+F5 speaks the search text") << "Ctrl+F5" << "Text2" << "Speak:поиск";
        QTest::newRow("Escape stops speech") << "Esc" << "Text3" << "StopAudio";
        QTest::newRow("F9 restarts the engine") << "F9" << "Text3" << "ReleaseEngine";
        QTest::newRow("F8 turns auto speech on") << "F8" << "Text3" << "auto speech";
        QTest::newRow("Ctrl+I turns match case on") << "Ctrl+I" << "Text3" << "match case";
        QTest::newRow("Ctrl+N adds") << "Ctrl+N" << "Text3" << "rows 3";
        // Return is sent to the pronunciation box after its text was changed to a new one, so the
        // stored entry can be told from the loaded one.
        QTest::newRow("Enter in the pronunciation stores") << "Return" << "Text3" << "stored";
        QTest::newRow("Delete in the list deletes") << "Delete" << "ListView1" << "rows 1";
        QTest::newRow("Ctrl+F goes to the search") << "Ctrl+F" << "Text3" << "focus Text4";
        QTest::newRow("Ctrl+T opens the reading window") << "Ctrl+T" << "Text3" << "reading window";
    }
    void shortcuts()
    {
        QFETCH(QString, keys);
        QFETCH(QString, focus);
        QFETCH(QString, effect);
        Form1 &form = *m_w->form;
        const QString dic = m_w->dir.filePath(QStringLiteral("dic.txt"));
        // Two entries are loaded, so that adding gives 3 rows and deleting gives 1. An untouched
        // list would report 2, which no row of the table expects.
        QVERIFY(TestFiles::writeAll(dic, "\xEA\xEE\xF2 :\t<\xEA\xEE<\xF2>\r\n\xEF\xB8\xF1 :\t<\xEF\xB8\xF1>\r\n"));
        QVERIFY(loadDictionary(form, dic)); // loaded: the save is possible
        form.selitem(1);
        textBox(form, "Text3")->setText(QStringLiteral("ко<т"));
        // Setting this text would start the search that follows typing, and its selecting and
        // speaking could mix with the effect of the key. Blocked signals let the text in
        // unnoticed.
        textBox(form, "Text4")->blockSignals(true);
        textBox(form, "Text4")->setText(QStringLiteral("поиск"));
        textBox(form, "Text4")->blockSignals(false);
        checkBox(form, "Check2")->setChecked(false);
        if (effect == QLatin1String("stored"))
            textBox(form, "Text3")->setText(QStringLiteral("ко<тик"));
        form.findChild<QWidget *>(focus)->setFocus();
        // Loading and selecting leave calls and dialogs behind; without the two clears they could
        // pass for effects of the key.
        m_w->engine.calls.clear();
        m_w->dialogs.shown.clear();

        const QKeySequence sequence(keys);
        QTest::keySequence(QApplication::focusWidget(), sequence);
        if (effect == QLatin1String("save")) // after the engine's restart
            QTRY_VERIFY(!m_w->dialogs.shown.isEmpty());

        // Collects what can be seen after the key press, and the test asks just that the expected
        // effect be among it. The states for the row count and the focus are added in each case,
        // so a row must expect a value that differs from the starting one. On failure the whole
        // list is printed.
        QStringList what;
        for (const auto &shown : m_w->dialogs.shown)
            what << (shown.kind == QLatin1String("message") ? QStringLiteral("message ") + shown.text : shown.kind);
        what << m_w->engine.calls;
        if (button(form, "Check1")->isChecked())
            what << QStringLiteral("auto speech");
        if (checkBox(form, "Check2")->isChecked())
            what << QStringLiteral("match case");
        what << QStringLiteral("rows %1").arg(form.entryList().Count());
        if (form.entryList().Pron(1) == QStringLiteral("<ко<тик> /i"))
            what << QStringLiteral("stored");
        // The reading window may not have been created, hence the null check; having been created
        // is not enough, it must be visible.
        if (auto *reading = form.findChild<QWidget *>(QStringLiteral("ReadingWindow")); reading && reading->isVisible())
            what << QStringLiteral("reading window");
        what << QStringLiteral("focus ") + (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
        QVERIFY2(what.contains(effect), qPrintable(what.join(QStringLiteral(" | "))));
    }

    // What a screen reader is told of each control: a Russian name without
    // the signs a reader would spell, and a description that adds to it (what
    // the control does, its keys) instead of saying the name again.
    void accessibleNames()
    {
        const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
        // Captions such as "--->" and "<" contain these signs, so buttons that show them need an
        // accessible name of their own.
        const QRegularExpression signs(QStringLiteral("[.<>()«»\"…:;]"));
        for (QWidget *w : m_w->form->findChildren<QWidget *>()) {
            // Keeps to named controls that Tab can reach. Qt's inner parts, such as viewports,
            // have neither a name nor a role in the keyboard's way.
            if (w->objectName().isEmpty() || !(w->focusPolicy() & Qt::TabFocus))
                continue;
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
            QVERIFY(a);
            const QString name = a->text(QAccessible::Name);
            QVERIFY2(name.contains(cyrillic) && !name.contains(signs), qPrintable(w->objectName() + u':' + name));
            const QString description = a->text(QAccessible::Description);
            // An empty description passes both checks: one is not required, but if present it must
            // not begin with the name the reader has just spoken.
            QVERIFY2(!description.startsWith(name, Qt::CaseInsensitive), qPrintable(w->objectName() + u':' + description));
            QVERIFY2(!description.contains(u':'), qPrintable(w->objectName() + u':' + description));
        }
        // The window is a frame to a screen reader, whose status bar it finds.
        QCOMPARE(QAccessible::queryAccessibleInterface(m_w->form.get())->role(), QAccessible::Window);
        QCOMPARE(QAccessible::queryAccessibleInterface(statusBar(*m_w->form))->role(), QAccessible::StatusBar);
        // The status line is named by its text in words.
        m_w->form->SetStatus(QStringLiteral("Удалено: «кот»"));
        QAccessibleInterface *status =
            QAccessible::queryAccessibleInterface(m_w->form->findChild<QLabel *>(QStringLiteral("StatusText")));
        // In the spoken form the colon has become a comma and the quotation marks are gone, in
        // line with the signs refused above.
        QCOMPARE(status->text(QAccessible::Name), QStringLiteral("Удалено, кот"));
    }

    // The keys a control's description names do what it says: press the
    // button, or take the focus there.
    void describedKeys_data()
    {
        // For a button the row checks that its command runs, for any other control that the focus
        // arrives there.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("search box") << "Text4" << QKeySequence(Qt::ALT | Qt::Key_1);
        QTest::newRow("search box, find") << "Text4" << QKeySequence(Qt::CTRL | Qt::Key_F);
        QTest::newRow("list") << "ListView1" << QKeySequence(Qt::ALT | Qt::Key_2);
        QTest::newRow("pronunciation box") << "Text3" << QKeySequence(Qt::ALT | Qt::Key_3);
        QTest::newRow("stress") << "Command4" << QKeySequence(Qt::Key_F2);
        QTest::newRow("check") << "Command5" << QKeySequence(Qt::Key_F7);
        QTest::newRow("restart") << "Command11" << QKeySequence(Qt::Key_F9);
        QTest::newRow("auto speech") << "Check1" << QKeySequence(Qt::Key_F8);
        QTest::newRow("match case") << "Check2" << QKeySequence(Qt::CTRL | Qt::Key_I);
    }
    void describedKeys()
    {
        QFETCH(QString, control);
        QFETCH(QKeySequence, key);
        auto *w = m_w->form->findChild<QWidget *>(control);
        QVERIFY(w->accessibleDescription().contains(key.toString(QKeySequence::NativeText)));
        // Text2 is in none of the rows, so a focus found on the control afterwards was moved there
        // by the key.
        textBox(*m_w->form, "Text2")->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(m_w->form.get()));
        // A button's key does the button's command, once.
        auto *button = qobject_cast<QAbstractButton *>(w);
        // value(0) gives null for a button without actions, where indexing an empty list would
        // fail. The check after it then stops the row.
        QAction *command = button ? button->actions().value(0) : nullptr;
        QVERIFY(!button || command);
        // The spy needs a live object and an existing signal in either case. For controls that are
        // not buttons it watches destroyed() as a filler, and its count is not looked at.
        QSignalSpy done(command ? static_cast<QObject *>(command) : w,
                        command ? SIGNAL(triggered(bool)) : SIGNAL(destroyed()));
        QTest::keySequence(QApplication::focusWidget(), key);
        if (button)
            QCOMPARE(done.count(), 1);
        else
            QCOMPARE(QApplication::focusWidget(), w);
    }

    // Qt's own texts are Russian: the text boxes' menu and the standard buttons.
    void qtSpeaksRussian()
    {
        // Comes first because Qt looks its texts up while it builds a menu or dialog; what is
        // built before the translation is installed would keep the other language.
        QVERIFY(installQtRussianTranslation(*QCoreApplication::instance()));
        // The caller owns a menu made this way, so it is held by a smart pointer.
        std::unique_ptr<QMenu> menu(textBox(*m_w->form, "Text2")->createStandardContextMenu());
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << a->text().remove(u'&');
        QVERIFY2(texts.join(u' ').contains(QStringLiteral("Вставить")), qPrintable(texts.join(u' ')));
        // The program's message box, and Qt's file dialog, as the user meets them.
        QStringList buttons;
        // Queued before the message box opens, as that call does not return until the box is
        // closed. The timer fires inside the box's own event loop, reads the button texts and
        // closes it. The captured list is still alive, since the function is waiting in that call.
        QTimer::singleShot(0, this, [&] {
            for (auto *b : QApplication::activeModalWidget()->findChildren<QAbstractButton *>())
                buttons << b->text().remove(u'&');
            QApplication::activeModalWidget()->close();
        });
        QtDialogs dialogs;
        dialogs.message(m_w->form.get(), QStringLiteral("Текст"), QStringLiteral("Lexomat"), Dialogs::Icon::None);
        QCOMPARE(buttons, QStringList{QStringLiteral("ОК")});
        QFileDialog files(m_w->form.get());
        // This dialog is inspected without being shown. Qt's own version consists of widgets that
        // can be searched, which a native one would not offer.
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setAcceptMode(QFileDialog::AcceptSave);
        QStringList labels;
        for (auto *b : files.findChildren<QPushButton *>())
            labels << b->text().remove(u'&');
        // Buttons and labels go into one list, and both expected words are looked for in it, with
        // the mnemonic signs removed.
        for (auto *l : files.findChildren<QLabel *>())
            labels << l->text().remove(u'&');
        QVERIFY2(labels.contains(QStringLiteral("Сохранить")) && labels.contains(QStringLiteral("Отмена")),
                 qPrintable(labels.join(u'|')));
    }

    // The file dialogs as the program opens them: the dictionary's filter
    // first, every file on offer too, and each column of the details wide
    // enough for what it shows.
    void fileDialogs_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QStringList>("filters");
        QTest::newRow("open") << false << QStringList{"Словарь Vocalith (exc_rus.txt)", "Все файлы (*)"};
        QTest::newRow("save") << true << QStringList{"Словарь Vocalith (exc_rus.txt) (*.txt)", "Все файлы (*)"};
    }
    void fileDialogs()
    {
        QFETCH(bool, save);
        QFETCH(QStringList, filters);
        QTemporaryDir dir;
        QVERIFY(TestFiles::writeAll(dir.filePath(QStringLiteral("exc_rus.txt")), "// cp1251\r\n"));
        QVERIFY(TestFiles::writeAll(dir.filePath(QStringLiteral("exc_rus.bak")), "// cp1251\r\n"));
        // The other two files have short names; this one puts a long name into the folder the
        // dialog lists.
        QVERIFY(TestFiles::writeAll(dir.filePath(QStringLiteral("словарь с очень длинным именем файла.txt")), "x"));
        QStringList shown;
        bool wideEnough = false;
        // Must be set before the dialog is opened: openFileName and saveFileName block, and this
        // function is what looks at the dialog and ends it.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = dialog->nameFilters();
            // "treeView" is the object name of the details list inside Qt's own file dialog, so
            // the lookup gives null for a native dialog.
            auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
            // The folder is read on a thread: wait for its rows, then the widths.
            QTRY_VERIFY(details && details->model()->rowCount(details->rootIndex()) >= 1);
            wideEnough = dialog->width() >= 700;
            const QAbstractItemModel *model = details->model();
            const QFontMetrics metrics(details->font());
            // Starts at 1, leaving out the name column. For the others each text must be narrower
            // than its column; one cell that is too wide sets the flag to false, and the && keeps
            // it so.
            for (int column = 1; column < details->header()->count(); ++column) {
                for (int row = 0; row < model->rowCount(details->rootIndex()); ++row) {
                    const QString text = model->index(row, column, details->rootIndex()).data().toString();
                    wideEnough = wideEnough && metrics.horizontalAdvance(text) < details->header()->sectionSize(column);
                }
            }
            dialog->reject();
        });
        QtDialogs dialogs;
        // The double semicolon separates filters, so each string must come back from the dialog as
        // the two entries of the data row, in the same order.
        const Dialogs::FileRequest request{save ? QStringLiteral("Словарь Vocalith (exc_rus.txt) (*.txt);;Все файлы (*)")
                                                : QStringLiteral("Словарь Vocalith (exc_rus.txt);;Все файлы (*)"),
                                           dir.path(), dir.filePath(QStringLiteral("exc_rus.txt"))};
        const auto chosen = save ? dialogs.saveFileName(m_w->form.get(), request)
                                 : dialogs.openFileName(m_w->form.get(), request);
        // Rejecting the dialog must give no file name, not the one proposed in the request.
        QVERIFY(!chosen);
        QCOMPARE(shown, filters);
        QVERIFY(wideEnough);
    }

    // A key does nothing while its button cannot be pressed: the save before
    // a load, and the keys of the group box while a check has it disabled,
    // where the check's own key still works.
    void keysOfButtonsOutOfUse_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("acts");
        QTest::newRow("Ctrl+S before a load") << false << "Ctrl+S" << false;
        // The loaded flag is set for these rows so that the save is refused on account of the
        // check and not for want of a dictionary.
        for (const char *keys : {"Ctrl+S", "Ctrl+N", "F5", "Shift+F5", "F2", "Ctrl+I", "F8", "F9", "Alt+1"})
            QTest::newRow(qPrintable(QLatin1String(keys) + QStringLiteral(" in a check"))) << true << keys << false;
        QTest::newRow("F7 in a check") << true << "F7" << true;
    }
    void keysOfButtonsOutOfUse()
    {
        QFETCH(bool, loaded);
        QFETCH(QString, keys);
        QFETCH(bool, acts);
        Form1 &form = *m_w->form;
        if (loaded) {
            const QString dic = m_w->dir.filePath(QStringLiteral("dic.txt"));
            QVERIFY(TestFiles::writeAll(dic, "\xEA\xEE\xF2 :\t<\xEA\xEE<\xF2>\r\n"));
            QVERIFY(loadDictionary(form, dic));
            form.selitem(1);
            // Puts the window into the state it has during a check: disabling the group box
            // disables the controls inside it, while Command5 lies outside.
            groupBox(form, "Frame1")->setEnabled(false);
        }
        // The focus is put on a button that stays enabled, so it has no reason to move by itself;
        // a move counts as an effect below.
        button(form, "Command5")->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        m_w->engine.calls.clear();
        m_w->dialogs.shown.clear();
        const QString status = form.statusText();

        QTest::keySequence(QApplication::focusWidget(), QKeySequence(keys));
        // A key counts as having acted if it left a trace in one of these places. For Alt+1 that
        // would be the focus, for F8 the pressed button, for Ctrl+N the row count, which starts at
        // 1 after the load and at 0 without it.
        const bool acted = !m_w->engine.calls.isEmpty() || !m_w->dialogs.shown.isEmpty() || !form.isEnabled()
            || form.statusText() != status || form.entryList().Count() != (loaded ? 1 : 0)
            || button(form, "Check1")->isChecked() || QApplication::focusWidget() != button(form, "Command5");
        QCOMPARE(acted, acts);
    }

    void frameDisabledLeavesCheckButton()
    {
        groupBox(*m_w->form, "Frame1")->setEnabled(false);
        QVERIFY(!textBox(*m_w->form, "Text4")->isEnabled());
        QVERIFY(!listView(*m_w->form)->isEnabled());
        // Command5 is a child of the form, not of the group box, and that is what keeps it usable.
        QVERIFY(button(*m_w->form, "Command5")->isEnabled());
        // Command5 lies on top of the group box where they overlap.
        const QPoint centre = button(*m_w->form, "Command5")->geometry().center();
        // childAt() gives the topmost widget at a point. The centre, (464, 132), also lies within
        // the group box, so the answer depends on the stacking order: were the box raised above
        // the button, clicks would not reach it.
        QCOMPARE(m_w->form->childAt(centre), button(*m_w->form, "Command5"));
    }

    // The rows are put in order off the window's thread: the header shows the
    // order they stand in until they stand in the new one.
    void headerClickSorts()
    {
        EntryList &list = m_w->form->entryList();
        // Watches the model during the whole test and reports as a failure any change whose
        // signals do not fit the rows, which is where sorting in the background could go wrong.
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Given out of order; the comparison below expects them by word, which is the order the
        // list starts in.
        list.Replace({{"б", "<1>"}, {"в", "<3>"}, {"а", "<2>"}});
        QHeaderView *header = listView(*m_w->form)->horizontalHeader();
        QCOMPARE(column(0), (QStringList{"а", "б", "в"}));
        clickHeader(0);
        // Read before the event loop runs again, so the new order cannot have come in yet and the
        // arrow must still point the old way.
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QTRY_COMPARE(column(0), (QStringList{"в", "б", "а"}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        // The first click on the other column asks for descending order and the second for
        // ascending. The pronunciations are numbered differently from the words, so sorting by the
        // wrong column would give 3, 1, 2 and be noticed.
        clickHeader(1);
        QTRY_COMPARE(column(1), (QStringList{"<3>", "<2>", "<1>"}));
        QCOMPARE(header->sortIndicatorSection(), 1);
        clickHeader(1);
        QTRY_COMPARE(column(1), (QStringList{"<1>", "<2>", "<3>"}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    }

    // What the user does while the rows are sorted acts on the rows shown,
    // and the order comes for the rows as they are then: a row added, a row
    // removed, a second click before the first one's order is in.
    void headerSortAfterChangesMeanwhile_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<Qt::SortOrder>("indicator");
        QTest::addColumn<QString>("selected");
        QTest::newRow("nothing") << "" << QStringList{"в", "б", "а"} << Qt::DescendingOrder << "б";
        // The new row must take its place in the order asked for before it existed: the latest
        // word comes first in a descending list.
        QTest::newRow("row added") << "add" << QStringList{"г", "в", "б", "а"} << Qt::DescendingOrder << "б";
        // The row after the deleted one is selected in its place.
        QTest::newRow("row deleted") << "delete" << QStringList{"в", "а"} << Qt::DescendingOrder << "в";
        // Two clicks cancel out, so the rows end as they began, and the result of the first click
        // must not come in late and turn them round.
        QTest::newRow("clicked again") << "click" << QStringList{"а", "б", "в"} << Qt::AscendingOrder << "б";
    }

    void headerSortAfterChangesMeanwhile()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, words);
        QFETCH(Qt::SortOrder, indicator);
        QFETCH(QString, selected);
        EntryList &list = m_w->form->entryList();
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.Replace({{"б", "<1>"}, {"в", "<3>"}, {"а", "<2>"}});
        // Selects "б", the middle row of the sorted list. Its position differs from one case to
        // the next, so the test follows the word and not the number.
        list.Select(2);
        clickHeader(0);
        // The order worked out comes through the event loop, after these.
        if (meanwhile == "add")
            m_w->form->AddList(QStringLiteral("г"), QStringLiteral("<4>"), 0);
        else if (meanwhile == "delete")
            QTest::keyClick(listView(*m_w->form), Qt::Key_Delete);
        else if (meanwhile == "click")
            clickHeader(0);
        QTRY_COMPARE(column(0), words);
        QCOMPARE(listView(*m_w->form)->horizontalHeader()->sortIndicatorOrder(), indicator);
        // The selected row stays selected where the order took it.
        QVERIFY(list.SelectedPos() > 0);
        QCOMPARE(list.Word(list.SelectedPos()), selected);
    }

    // The window closed while the search waits: the search never comes.
    void closeDuringSearchWaitEndsQuietly()
    {
        QSignalSpy ended(m_w->form.get(), &Form1::programEnded);
        m_w->form->entryList().Replace({{"кот", "<кот>"}});
        // With auto speech on, a search that still found the word would be heard in the engine's
        // calls as well as seen in the selection.
        button(*m_w->form, "Check1")->setChecked(true);
        m_w->engine.calls.clear();
        // Starts the wait of the search; the window is closed straight after, while it is still
        // pending.
        textBox(*m_w->form, "Text4")->setText(QStringLiteral("ко"));
        m_w->form->close();
        // Counted before any waiting: the end must have been announced once by the time close()
        // returns.
        QCOMPARE(ended.count(), 1);
        // Gives a search that was not cancelled the time to come, so that its effects would be
        // found below.
        QTest::qWait(900);
        QCOMPARE(m_w->form->entryList().SelectedPos(), 0);
        // The full list in its order: speech is stopped first, then the engine is released, and
        // nothing is asked of it after that.
        QCOMPARE(m_w->engine.calls, (QStringList{"StopAudio", "ReleaseEngine"}));
        QVERIFY(m_w->dialogs.shown.isEmpty());
        // A search started now finds the program ended: nothing selected, nothing spoken.
        textBox(*m_w->form, "Text4")->setText(QStringLiteral("кот"));
        QTest::qWait(900);
        QCOMPARE(m_w->form->entryList().SelectedPos(), 0);
        QCOMPARE(m_w->engine.calls, (QStringList{"StopAudio", "ReleaseEngine"}));
    }

    // The second text is much shorter than the first, so a status line that appended or left a
    // remainder would show.
    void statusLine()
    {
        m_w->form->SetStatus(QStringLiteral("Загружено 3 записей."));
        QCOMPARE(m_w->form->statusText(), QStringLiteral("Загружено 3 записей."));
        m_w->form->SetStatus(QStringLiteral("x"));
        QCOMPARE(m_w->form->statusText(), QStringLiteral("x"));
    }
};

// Supplies main() with an application object for the widgets and runs the slots above. The moc
// file after it is needed because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
