/*
 * Drives the dictionary window through its real buttons, boxes, list and keys, then checks the
 * rows, the status texts and the calls logged by the fake speech engine. init() runs before each
 * test and each of its data rows, giving it a new window with the same four entries and an empty
 * call log, and cleanup() destroys that window. List positions count from 1, with 0 for no
 * selection, while the view's rows count from 0, hence the pos - 1 in the view checks. Calls are
 * compared as whole logs, so tests clear or take the log just before the step they measure.
 */
#include "Controls.h"
#include "EntryList.h"
#include "Form1.h"
#include "FreshWindow.h"
#include "StatusLine.h"
#include "TestFiles.h"

#include <QAccessible>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace Controls;

// Holds one window at a time through m_w, so no test sees the rows or boxes another one left. In
// FreshWindow the form is the last member and is therefore destroyed first, before the engine and
// the dialogs it was built with.
class TestEditing final : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshWindow> m_w;

    // The list is reached through the form, so the reference must not be kept past cleanup().
    EntryList &list() { return m_w->form->entryList(); }

    // Takes a position from 1 to Count() and clicks the middle of that row's first cell.
    void clickRow(int pos)
    {
        QTableView *view = listView(*m_w->form);
        // Scrolling comes first because visualRect() answers in viewport coordinates: a row out of
        // sight would have its centre outside the viewport and the click would miss it.
        view->scrollTo(list().index(pos - 1, 0));
        const QRect rect = view->visualRect(list().index(pos - 1, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // QTest's key clicks know only ASCII; Cyrillic goes in as key text.
    static void type(QWidget *widget, const QString &text, int delay = -1)
    {
        // One press and release for each character, so the box changes letter by letter as in
        // typing; a delay of -1 leaves QTest's default in force.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), {}, delay);
    }

    // The words in list order, so comparing the result checks the order and the number of rows
    // along with the words.
    QStringList words()
    {
        QStringList out;
        for (int pos = 1; pos <= list().Count(); ++pos)
            out << list().Word(pos);
        return out;
    }

private slots:
    // Points QStandardPaths at its test locations, so whatever is stored through it stays apart
    // from the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_w = std::make_unique<FreshWindow>();
        // Tests that look at the focus need an active window; if this fails, QTest does not run
        // the test function itself.
        QVERIFY(QTest::qWaitForWindowActive(m_w->form.get()));
        // Two rows end in /i, which ignores case, and two do not, so both states of Check2 can be
        // tested; the ## in the last row shows as a space in the box.
        list().Replace({{"кот", "<ко<т>"}, {"котик", "<ко<тик> /i"}, {"кошка", "<ко<шка>"}, {"кто там", "<кто##та<м> /i"}});
        // Drops anything logged while the window was opening, so that a test can compare the log
        // from its first entry.
        m_w->engine.calls.clear();
    }
    void cleanup() { m_w.reset(); }

    void rowClickLoadsRow_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("matchCase");
        // A click speaks the pronunciation without outer brackets, just as the box shows it,
        // whereas selitem() speaks it inside < and >.
        QTest::addColumn<QString>("spokenPron");
        QTest::newRow("case-sensitive") << "кот" << "ко<т" << true << "ко<т";
        QTest::newRow("case-insensitive") << "котик" << "ко<тик" << false << "ко<тик";
        // The stored <кто##та<м> /i loses its brackets and its /i, and ## turns into a space: кто
        // та<м, with Check2 off.
        QTest::newRow("two words") << "кто там" << "кто та<м" << false << "кто та<м";
    }
    void rowClickLoadsRow()
    {
        QFETCH(QString, word);
        button(*m_w->form, "Check1")->setChecked(true);
        // Moves the box off its starting state, so the value checked below has to come from the
        // row.
        checkBox(*m_w->form, "Check2")->setChecked(!checkBox(*m_w->form, "Check2")->isChecked());
        // indexOf counts from 0, so котик at index 1 is position 2; a word that is not there would
        // give 0, which is no row.
        const int pos = int(words().indexOf(word)) + 1;
        clickRow(pos);
        QCOMPARE(list().SelectedPos(), pos);
        QCOMPARE(textBox(*m_w->form, "Text2")->text(), word);
        QTEST(textBox(*m_w->form, "Text3")->text(), "display");
        QTEST(checkBox(*m_w->form, "Check2")->isChecked(), "matchCase");
        QFETCH(QString, spokenPron);
        // A click stops the current sound first, then speaks the word in brackets and the
        // pronunciation after it.
        QCOMPARE(m_w->engine.calls, (QStringList{"StopAudio", "Speak:<" + word + ">", "Speak:" + spokenPron}));
    }

    // A row selected by position (the search, the arrows) fills the boxes as
    // a click does, the match-case box included: storing it unchanged, by the
    // button or by the search's route, leaves the row as it was.
    void selitemLoadsTheWholeRow_data()
    {
        QTest::addColumn<int>("pos");
        QTest::addColumn<bool>("matchCase");
        // Positions 1 and 2 are кот, stored without /i, and котик, stored with it.
        QTest::newRow("matches case") << 1 << true;
        QTest::newRow("ignores case") << 2 << false;
    }
    void selitemLoadsTheWholeRow()
    {
        QFETCH(int, pos);
        QFETCH(bool, matchCase);
        // 0 and 5 lie just outside the four rows; both calls must be ignored, leaving no selection
        // and an empty word box.
        m_w->form->selitem(0);
        m_w->form->selitem(list().Count() + 1);
        QCOMPARE(list().SelectedPos(), 0);
        QCOMPARE(textBox(*m_w->form, "Text2")->text(), QString());

        // Kept from before any store, as the reference that the row is compared with afterwards.
        const Entry before{list().Word(pos), list().Pron(pos)};
        // Set to the wrong value on purpose: if selitem() left the box alone, the store below
        // would add or drop the /i.
        checkBox(*m_w->form, "Check2")->setChecked(!matchCase);
        button(*m_w->form, "Check1")->setChecked(true);
        m_w->form->selitem(pos);
        QCOMPARE(listView(*m_w->form)->currentIndex().row(), pos - 1);
        QCOMPARE(textBox(*m_w->form, "Text2")->text(), before.word);
        QCOMPARE(checkBox(*m_w->form, "Check2")->isChecked(), matchCase);
        // Selecting by position logs no StopAudio, unlike a click, and puts both texts in
        // brackets.
        QCOMPARE(m_w->engine.calls, (QStringList{"Speak:<" + before.word + ">",
                                                 "Speak:<" + textBox(*m_w->form, "Text3")->text() + ">"}));
        // Stores the boxes into the selected row; since nothing was edited, word and pronunciation
        // must come back exactly as they were.
        button(*m_w->form, "Command12")->click();
        QCOMPARE(list().Word(list().SelectedPos()), before.word);
        QCOMPARE(list().Pron(list().SelectedPos()), before.pron);

        // The same by the search: the word typed, the row found, stored as it is.
        checkBox(*m_w->form, "Check2")->setChecked(!matchCase);
        // Clears the selection so that the search has to find the row and fill the boxes by
        // itself.
        list().Select(0);
        m_w->form->FindWord(before.word);
        button(*m_w->form, "Command12")->click();
        QCOMPARE(list().Pron(list().SelectedPos()), before.pron);
        m_w->engine.calls.clear();
        // With auto speech off, selecting a row still works but must log nothing.
        button(*m_w->form, "Check1")->setChecked(false);
        m_w->form->selitem(1);
        QVERIFY(m_w->engine.calls.isEmpty());
    }

    // Each change is confirmed in the status line, shown with the row's
    // signs and said in words, whatever has the focus.
    void confirmations_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("spoken");
        // In «кошка<» the mark follows the second vowel, which is why the spoken form names the
        // second syllable.
        QTest::newRow("store") << "store" << "Изменено: «кошка» — «кошка<»"
                               << "Изменено, кошка, кошка, ударение на второй слог";
        // The add runs with Check2 off, so both texts end with the words for ignoring case, which
        // the store's texts lack.
        QTest::newRow("add") << "add" << "Добавлено: «кошка» — «кошка<», без учёта регистра"
                             << "Добавлено, кошка, кошка, ударение на второй слог, без учёта регистра";
        // The status shows the stress as a combining accent over the vowel, not as the < that the
        // box holds.
        QTest::newRow("stress") << "stress" << QStringLiteral("Ударение: ко\u0301шка")
                                << "ударение на первый слог, кошка";
        QTest::newRow("auto speech on") << "auto speech" << "Авто озвучка: включена" << "Авто озвучка, включена";
        QTest::newRow("match case on") << "match case" << "Учитывать регистр: да" << "Учитывать регистр, да";
        QTest::newRow("restart") << "restart" << "Голосовой движок перезапущен: словарь будет прочитан заново."
                                 << "Голосовой движок перезапущен, словарь будет прочитан заново.";
    }
    void confirmations()
    {
        QFETCH(QString, action);
        QFETCH(QString, shown);
        m_w->form->selitem(3); // кошка, ко<шка
        auto *pron = textBox(*m_w->form, "Text3");
        if (action == QLatin1String("store") || action == QLatin1String("add")) {
            pron->setText(QStringLiteral("кошка<"));
            // Checked for the store and cleared for the add, matching the two different endings in
            // the data.
            checkBox(*m_w->form, "Check2")->setChecked(action == QLatin1String("store"));
            button(*m_w->form, action == QLatin1String("store") ? "Command12" : "Command7")->click();
        } else if (action == QLatin1String("stress")) {
            pron->setText(QStringLiteral("кошка"));
            // The caret stands after ко, so the mark follows the first vowel and the spoken text
            // names the first syllable.
            pron->setCursorPosition(2);
            button(*m_w->form, "Command4")->click();
        } else if (action == QLatin1String("auto speech")) {
            // click() toggles, so the expected "on" text relies on a new window starting with auto
            // speech off.
            button(*m_w->form, "Check1")->click();
        } else if (action == QLatin1String("match case")) {
            // Cleared first, because click() toggles: this way it is sure to end checked, whatever
            // the starting state.
            checkBox(*m_w->form, "Check2")->setChecked(false);
            checkBox(*m_w->form, "Check2")->click();
        } else {
            button(*m_w->form, "Command11")->click();
        }
        // Turns a backslash escape spelled out in the data into the real accent character; a text
        // already holding the accent passes through unchanged.
        QCOMPARE(m_w->form->statusText(), shown.replace(QLatin1String("\\u0301"), QString(QChar(0x0301))));
        QTEST(m_w->form->spokenStatus(), "spoken");
    }

    // Each status text is announced by a notification of its own in the
    // status bar, named by its words, sent once the handler is done: two texts
    // in a row are two announcements, each with its own text.
    void announcementsKeepTheirText()
    {
        // Gathers the accessible names of the visible announcements, which is what a screen reader
        // is given; hidden ones are skipped.
        const auto shownAnnouncements = [this] {
            QStringList names;
            for (auto *a : statusBar(*m_w->form)->findChildren<StatusAnnouncement *>()) {
                if (a->isVisible())
                    names << QAccessible::queryAccessibleInterface(a)->text(QAccessible::Name);
            }
            return names;
        };
        // The checks below are made against this list, so announcements already present in a new
        // window do not upset them.
        const QStringList before = shownAnnouncements();
        // No event loop runs between the two calls, so an announcement shared by both would end up
        // with the second text alone.
        m_w->form->SetStatus(QStringLiteral("Удалено: «кот»"));
        m_w->form->SetStatus(QStringLiteral("Загружено 3 записи."));
        QCOMPARE(shownAnnouncements(), before); // not before the handler is done
        // The spoken form drops the quotation marks and puts a comma where the colon was; a
        // sentence without them stays as it is.
        const QStringList both = before + QStringList{QStringLiteral("Удалено, кот"), QStringLiteral("Загружено 3 записи.")};
        // QTRY_COMPARE runs the event loop while it retries, which lets the postponed
        // announcements appear.
        QTRY_COMPARE(shownAnnouncements(), both);
        auto *last = statusBar(*m_w->form)->findChildren<StatusAnnouncement *>().constLast();
        QCOMPARE(QAccessible::queryAccessibleInterface(last)->role(), QAccessible::Notification);
        QVERIFY(!last->isEnabled()); // the window's enabled state does not tell a reader about it
    }

    // A reload keeps the place: the same row where it is still there, else
    // the row at its position, shown in the boxes.
    void reloadKeepsThePlace()
    {
        // The dictionary lies in the window's temporary folder and is removed with it. Each line
        // holds the word, a space, a colon, a tab and the pronunciation in brackets, and ends in
        // CR LF.
        const QString dic = m_w->dir.filePath(QStringLiteral("dic.txt"));
        // кот, котик, кошка
        QVERIFY(TestFiles::writeAll(dic, "\xEA\xEE\xF2 :\t<\xEA\xEE<\xF2>\r\n\xEA\xEE\xF2\xE8\xEA :\t<\xEA\xEE<\xF2\xE8\xEA>\r\n"
                                         "\xEA\xEE\xF8\xEA\xE0 :\t<\xEA\xEE<\xF8\xEA\xE0>\r\n"));
        // LoadDict() alone does not mean the rows are there; this helper waits until the window is
        // enabled again, and only then may the list be read.
        QVERIFY(loadDictionary(*m_w->form, dic));
        m_w->form->selitem(2);
        // Same file again, so the selected котик still exists and must stay selected at position
        // 2.
        QVERIFY(loadDictionary(*m_w->form, dic));
        QCOMPARE(list().SelectedPos(), 2);
        QCOMPARE(list().Word(2), QStringLiteral("котик"));
        // котик gone: the row now second is selected and shown.
        QVERIFY(TestFiles::writeAll(dic, "\xEA\xEE\xF2 :\t<\xEA\xEE<\xF2>\r\n\xEA\xEE\xF8\xEA\xE0 :\t<\xEA\xEE<\xF8\xEA\xE0>\r\n"));
        QVERIFY(loadDictionary(*m_w->form, dic));
        QCOMPARE(list().SelectedPos(), 2);
        QCOMPARE(textBox(*m_w->form, "Text2")->text(), QStringLiteral("кошка"));
    }

    void addEntry_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QString>("stored"); // empty: nothing added
        // The word has one space and the pronunciation none, so the stored text is padded with one
        // ## to match: x becomes <x##>.
        QTest::newRow("match case") << "a b" << "x" << true << "<x##>";
        QTest::newRow("ignore case") << "a b" << "x" << false << "<x##> /i";
        QTest::newRow("empty word") << "" << "x" << false << "";
        QTest::newRow("empty pron") << "a" << "" << false << "";
    }
    void addEntry()
    {
        QFETCH(QString, word);
        QFETCH(QString, display);
        QFETCH(bool, matchCase);
        QFETCH(QString, stored);
        textBox(*m_w->form, "Text2")->setText(word);
        textBox(*m_w->form, "Text3")->setText(display);
        checkBox(*m_w->form, "Check2")->setChecked(matchCase);
        button(*m_w->form, "Command7")->click();
        // A refused add must leave init()'s four rows alone, and there is no new row for the
        // checks below to look at.
        if (stored.isEmpty()) {
            QCOMPARE(list().Count(), 4);
            return;
        }
        QCOMPARE(list().Count(), 5);
        // The new row takes its sorted place and becomes the selection, so its position is read
        // from there rather than assumed to be the last.
        const int pos = list().SelectedPos();
        QCOMPARE(list().Word(pos), word);
        QCOMPARE(list().Pron(pos), stored);
        QCOMPARE(listView(*m_w->form)->currentIndex().row(), pos - 1);
    }

    // A word added after a store that moved a word out of its place still
    // takes its own sorted place, selected and scrolled to, in either order.
    void addAfterStoreTakesSortedPlace_data()
    {
        QTest::addColumn<bool>("descending");
        QTest::newRow("ascending") << false;
        QTest::newRow("descending") << true;
    }
    void addAfterStoreTakesSortedPlace()
    {
        QFETCH(bool, descending);
        QStringList many;
        // Three digits with leading zeros make the alphabetical order equal to the numeric one:
        // слово002 comes before слово010.
        for (int i = 0; i < 300; ++i)
            many << QStringLiteral("слово%1").arg(i, 3, 10, QLatin1Char('0'));
        std::vector<Entry> rows;
        for (const QString &w : many)
            rows.push_back({w, u'<' + w + u'>'});
        list().Replace(std::move(rows));
        // One click on this column turns the order to descending, so слово299 is then at position
        // 1.
        if (descending)
            list().ColumnClick(1);
        m_w->form->selitem(1);
        textBox(*m_w->form, "Text2")->setText(QStringLiteral("яблоко"));
        button(*m_w->form, "Command12")->click(); // stays where it was: out of order
        QCOMPARE(list().Word(1), QStringLiteral("яблоко"));
        // A trailing letter places this word between слово150 and слово151, in the middle of the
        // list and far from row 1.
        textBox(*m_w->form, "Text2")->setText(QStringLiteral("слово150а"));
        textBox(*m_w->form, "Text3")->setText(QStringLiteral("сло<во"));
        button(*m_w->form, "Command7")->click();
        const int pos = list().SelectedPos();
        QCOMPARE(list().Word(pos), QStringLiteral("слово150а"));
        QVERIFY(list().inSortOrder());
        // я sorts after с, so after the add яблоко is last when ascending, moved from 1 to 301,
        // and first when descending, where it already stood.
        QCOMPARE(list().Word(descending ? 1 : list().Count()), QStringLiteral("яблоко"));
        // слово150 is the direct neighbour: one position before the new word when ascending, one
        // after it when descending.
        QCOMPARE(list().Word(pos + (descending ? 1 : -1)), QStringLiteral("слово150"));
        QTableView *view = listView(*m_w->form);
        QCOMPARE(view->currentIndex().row(), pos - 1);
        // Retried while events run, as the view may scroll later; the row's rectangle meets the
        // viewport only once the row is really in sight.
        QTRY_VERIFY(view->viewport()->rect().intersects(view->visualRect(list().index(pos - 1, 0))));
    }

    void refusedEntries_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("display");
        // Colon, tab and line break are what separates the word, the pronunciation and the rows in
        // the file, so a word may not contain them.
        QTest::newRow("colon") << "a:b" << "x";
        QTest::newRow("tab") << "a\tb" << "x";
        QTest::newRow("line break") << "a\nb" << "x";
        QTest::newRow("comment") << "//ab" << "x";
        QTest::newRow("leading space") << " ab" << "x";
        QTest::newRow("trailing space") << "ab " << "x";
        QTest::newRow("word not in cp1251") << "αβ" << "x";
        // € exists in cp1251 and ✓ does not: a single character outside the code page is enough to
        // refuse the whole text.
        QTest::newRow("pron not in cp1251") << "ab" << "x€y✓";
        QTest::newRow("pron with tab") << "ab" << "x\ty";
    }
    void refusedEntries()
    {
        QFETCH(QString, word);
        QFETCH(QString, display);
        textBox(*m_w->form, "Text2")->setText(word);
        textBox(*m_w->form, "Text3")->setText(display);
        // The add must refuse the entry with exactly one exclamation message and leave the four
        // rows as they are.
        button(*m_w->form, "Command7")->click();
        QCOMPARE(list().Count(), 4);
        QCOMPARE(m_w->dialogs.shown.size(), 1);
        QCOMPARE(m_w->dialogs.shown.last().icon, Dialogs::Icon::Exclamation);
        // Store needs a selected row to write to, and selecting it overwrites the boxes, so the
        // refused texts are put in again afterwards.
        m_w->form->selitem(1);
        textBox(*m_w->form, "Text2")->setText(word);
        textBox(*m_w->form, "Text3")->setText(display);
        button(*m_w->form, "Command12")->click();
        QCOMPARE(list().Word(1), QStringLiteral("кот"));
        QCOMPARE(list().Pron(1), QStringLiteral("<ко<т>"));
        // The store refuses the same texts with one message of its own, which brings the total
        // from one to two.
        QCOMPARE(m_w->dialogs.shown.size(), 2);
    }

    void storeEdits()
    {
        m_w->form->selitem(3);
        button(*m_w->form, "Check1")->setChecked(true);
        textBox(*m_w->form, "Text2")->setText(QStringLiteral("кошки мышки"));
        textBox(*m_w->form, "Text3")->setText(QStringLiteral("ко<шки"));
        checkBox(*m_w->form, "Check2")->setChecked(true);
        // Leaves only what the store itself speaks in the log.
        m_w->engine.calls.clear();
        button(*m_w->form, "Command12")->click();
        const int pos = list().SelectedPos();
        // A store rewrites the row where it is and does not sort it anew, so the position stays 3.
        QCOMPARE(pos, 3);
        QCOMPARE(list().Word(pos), QStringLiteral("кошки мышки"));
        // Two words against one in the pronunciation: the missing one is padded with ##, which the
        // box then shows as a trailing space and the engine is given as well.
        QCOMPARE(list().Pron(pos), QStringLiteral("<ко<шки##>"));
        QCOMPARE(textBox(*m_w->form, "Text3")->text(), QStringLiteral("ко<шки ")); // with the padding PackPron added
        QCOMPARE(m_w->engine.calls, (QStringList{"Speak:<кошки мышки>", "Speak:<ко<шки >"}));
        // Empty boxes store an empty pronunciation.
        textBox(*m_w->form, "Text2")->clear();
        textBox(*m_w->form, "Text3")->clear();
        checkBox(*m_w->form, "Check2")->setChecked(false);
        button(*m_w->form, "Command12")->click();
        // The brackets are written even around nothing, and the cleared Check2 adds /i. The add
        // button differs here: it adds no row when a box is empty.
        QCOMPARE(list().Pron(3), QStringLiteral("<> /i"));
    }

    void nothingSelectedChangesNothing()
    {
        QCOMPARE(list().SelectedPos(), 0);
        textBox(*m_w->form, "Text2")->setText(QStringLiteral("x"));
        textBox(*m_w->form, "Text3")->setText(QStringLiteral("y"));
        // Store and delete act on the selected row; with position 0 neither may fall back on the
        // first row, even though the boxes hold text.
        button(*m_w->form, "Command12")->click();
        button(*m_w->form, "Command10")->click();
        // The arrows step from the selected row, so with no selection they must not pick one.
        QTest::keyClick(textBox(*m_w->form, "Text4"), Qt::Key_Down);
        QTest::keyClick(textBox(*m_w->form, "Text4"), Qt::Key_Up);
        QCOMPARE(words(), (QStringList{"кот", "котик", "кошка", "кто там"}));
        QCOMPARE(list().SelectedPos(), 0);
        QVERIFY(m_w->engine.calls.isEmpty());
    }

    // Delete says what it deleted and keeps the place: the neighbour is the
    // current row, shown in the boxes, so a store cannot write the deleted
    // row's texts over a row the boxes do not show.
    void deleteEntry()
    {
        // Removing position 2 of 4 moves кошка up into its place, so the selected number stays 2
        // while the word changes.
        m_w->form->selitem(2);
        button(*m_w->form, "Command10")->click();
        QCOMPARE(words(), (QStringList{"кот", "кошка", "кто там"}));
        QCOMPARE(list().SelectedPos(), 2);
        QCOMPARE(textBox(*m_w->form, "Text2")->text(), QStringLiteral("кошка"));
        QCOMPARE(m_w->form->statusText(), QStringLiteral("Удалено: «котик»"));
        // The spoken status also names the row now selected; only its beginning is compared, as
        // more about that row may follow.
        QVERIFY2(m_w->form->spokenStatus().startsWith(QStringLiteral("Удалено, котик, выбрано кошка, кошка")),
                 qPrintable(m_w->form->spokenStatus()));
        // At the end the row before it comes up.
        m_w->form->selitem(3);
        // Position 3 was the last of three rows, so no row moves up into it and the selection
        // steps back to 2.
        button(*m_w->form, "Command10")->click();
        QCOMPARE(list().SelectedPos(), 2);
        QCOMPARE(textBox(*m_w->form, "Text2")->text(), QStringLiteral("кошка"));
        // Deleting from an empty list must be harmless and leave the count at 0.
        list().Clear();
        button(*m_w->form, "Command10")->click();
        QCOMPARE(list().Count(), 0);
    }

    void copyWord()
    {
        textBox(*m_w->form, "Text2")->setText(QStringLiteral("слово"));
        // The word is copied as it is, with no brackets and no stress mark added.
        button(*m_w->form, "Command9")->click();
        QCOMPARE(textBox(*m_w->form, "Text3")->text(), QStringLiteral("слово"));
    }

    void stressMark_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("selectionLength");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caretAfter");
        // The mark belongs to the letter before the caret; at position 0 there is none, so text
        // and caret stay as they are.
        QTest::newRow("start does nothing") << "слово" << 0 << 0 << false << "слово" << 0;
        // With the caret at 3, < goes in after сло and the caret moves past it to 4, ready for
        // typing on.
        QTest::newRow("middle") << "слово" << 3 << 0 << false << "сло<во" << 4;
        QTest::newRow("end") << "слово" << 5 << 0 << false << "слово<" << 6;
        // Letters 1 to 3 are selected: the mark goes in at the start of the selection, the
        // selected letters are kept, and the caret ends at 2.
        QTest::newRow("selection start") << "слово" << 1 << 2 << false << "с<лово" << 2;
        QTest::newRow("insert key") << "слово" << 3 << 0 << true << "сло<во" << 4;
        QTest::newRow("insert key at start") << "слово" << 0 << 0 << true << "слово" << 0;
    }
    void stressMark()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(int, selectionLength);
        QFETCH(bool, byKey);
        textBox(*m_w->form, "Text3")->setText(text);
        textBox(*m_w->form, "Text3")->setFocus();
        // setSelection() leaves the caret at the end of the selection, here 1 + 2 = 3, so a
        // handler using the caret position would give сло<во instead of с<лово.
        if (selectionLength > 0)
            textBox(*m_w->form, "Text3")->setSelection(caret, selectionLength);
        else
            textBox(*m_w->form, "Text3")->setCursorPosition(caret);
        // The Insert key and the button must do the same, so both are held to the same expected
        // columns.
        if (byKey)
            QTest::keyClick(textBox(*m_w->form, "Text3"), Qt::Key_Insert);
        else
            button(*m_w->form, "Command4")->click();
        QTEST(textBox(*m_w->form, "Text3")->text(), "expected");
        QTEST(textBox(*m_w->form, "Text3")->cursorPosition(), "caretAfter");
    }

    void searchWaitsForTyping()
    {
        // Auto speech makes each search that selects a row audible in the log, which is how the
        // searches are counted.
        button(*m_w->form, "Check1")->setChecked(true);
        textBox(*m_w->form, "Text4")->setFocus();
        QElapsedTimer clock;
        clock.start();
        // Keys arrive through the event loop, as typing does, and so run
        // inside the waiting searches of the keys before them.
        int at = 0;
        for (QChar c : QStringLiteral("кот")) {
            // The keys are due at 0, 150 and 300 ms, close enough together to count as one stretch
            // of typing.
            QTimer::singleShot(at, textBox(*m_w->form, "Text4"), [this, c] { type(textBox(*m_w->form, "Text4"), QString(c)); });
            at += 150;
        }
        // One search, for the whole text, after the typing stopped.
        QTRY_COMPARE_WITH_TIMEOUT(list().SelectedPos(), 1, 3000);
        // The last key is due at 300 ms, so a search before 700 ms would have waited less than
        // about 400 ms after it.
        QVERIFY(clock.elapsed() >= 700);
        // A single word and pronunciation pair stands for a single search; searching after к or ко
        // as well would have logged more.
        QCOMPARE(m_w->engine.calls, (QStringList{"Speak:<кот>", "Speak:<ко<т>"}));
    }

    void findWord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("status");
        // No word is exactly коти, but котик begins with it, so that row is selected and reported
        // as the nearest.
        QTest::newRow("longer prefix") << "коти" << 2 << "Точного совпадения нет, ближайшее: «котик» — «ко<тик», без учёта регистра";
        // No word begins with кор, so the search falls back to the shared beginning ко, and кот is
        // the first row that has it.
        QTest::newRow("first of two letters") << "кор" << 1 << "Точного совпадения нет, ближайшее: «кот» — «ко<т»";
        QTest::newRow("case ignored") << "КОТ" << 1 << "Найдено: «кот» — «ко<т»";
        QTest::newRow("found") << "котик" << 2 << "Найдено: «котик» — «ко<тик», без учёта регистра";
        // Not even the first letter matches, so the selection stays on row 4, where the test put
        // it.
        QTest::newRow("nothing matches") << "я" << 4 << "Слово «я» не найдено.";
        // An empty search neither moves the selection nor says anything.
        QTest::newRow("empty text") << "" << 4 << "";
    }
    void findWord()
    {
        QFETCH(QString, text);
        // None of the words searched for leads to row 4, so 4 in the data means that the selection
        // was not moved.
        m_w->form->selitem(4);
        m_w->form->SetStatus(QString());
        m_w->form->FindWord(text);
        QTEST(list().SelectedPos(), "selected");
        QTEST(m_w->form->statusText(), "status");
    }

    // What a search says holds only until the next one: a word found says
    // so in place of an earlier "not found", and an empty search takes it back.
    void laterSearchStatus_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("status");
        QTest::newRow("nearest, then found") << "кор" << "котик" << "Найдено: «котик» — «ко<тик», без учёта регистра";
        QTest::newRow("nothing, then found") << "я" << "кошка" << "Найдено: «кошка» — «ко<шка»";
        // кошк!, like кор, has no exact match, but its shared beginning кошк leads to кошка, and
        // the new text must replace the one about кот.
        QTest::newRow("nearest, then another nearest") << "кор" << "кошк!" << "Точного совпадения нет, ближайшее: «кошка» — «ко<шка»";
        QTest::newRow("nothing, then an empty search") << "я" << "" << "";
        QTest::newRow("found, then nothing") << "кот" << "я" << "Слово «я» не найдено.";
    }
    void laterSearchStatus()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        // Nothing happens between the two searches, so the final status shows what the second did
        // to the text of the first.
        m_w->form->FindWord(first);
        m_w->form->FindWord(second);
        QTEST(m_w->form->statusText(), "status");
        // A status of another action stands through an empty search.
        m_w->form->SetStatus(QStringLiteral("Записано 4 записи"));
        m_w->form->FindWord(QString());
        QCOMPARE(m_w->form->statusText(), QStringLiteral("Записано 4 записи"));
    }

    // ё is a letter of its own in the search box: the word typed is found
    // as typed, the other spelling only where it alone is there.
    void yoSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("status");
        QTest::newRow("всё") << "всё" << "всё" << "Найдено: «всё» — «всё»";
        QTest::newRow("все") << "все" << "все" << "Найдено: «все» — «все»";
        QTest::newRow("ёлка") << "ёлка" << "ёлка" << "Найдено: «ёлка» — «ёлка»";
        // Case is ignored but ё is still kept apart from е: with both елка and ёлка in the list,
        // ЕЛКА must find the first.
        QTest::newRow("ЕЛКА") << "ЕЛКА" << "елка" << "Найдено: «елка» — «елка»";
        // The other spelling is offered as the nearest match and not reported as found.
        QTest::newRow("ёж, only еж there") << "ёж" << "еж" << "Точного совпадения нет, ближайшее: «еж» — «еж»";
    }
    void yoSearch()
    {
        QFETCH(QString, text);
        // In both pairs the spelling with е stands first, so a search that took е and ё for the
        // same letter would stop there when looking for всё or ёлка.
        list().Replace({{"все", "все"}, {"всё", "всё"}, {"еж", "еж"}, {"елка", "елка"}, {"ёлка", "ёлка"}});
        m_w->form->SetStatus(QString());
        m_w->form->FindWord(text);
        QTEST(list().Word(list().SelectedPos()), "selected");
        QTEST(textBox(*m_w->form, "Text2")->text(), "selected");
        QTEST(m_w->form->statusText(), "status");
    }

    void arrowsAndEnter()
    {
        m_w->form->selitem(3);
        textBox(*m_w->form, "Text4")->setFocus();
        m_w->engine.calls.clear();
        QTest::keyClick(textBox(*m_w->form, "Text4"), Qt::Key_Down);
        QCOMPARE(list().SelectedPos(), 4);
        // Moving by arrow also writes the new row's word into the search box.
        QCOMPARE(textBox(*m_w->form, "Text4")->text(), QStringLiteral("кто там"));
        QTest::keyClick(textBox(*m_w->form, "Text4"), Qt::Key_Down); // the last row: nothing
        QCOMPARE(list().SelectedPos(), 4);
        m_w->form->selitem(1);
        QTest::keyClick(textBox(*m_w->form, "Text4"), Qt::Key_Up, Qt::ShiftModifier); // the first row: nothing
        QCOMPARE(list().SelectedPos(), 1);
        // Shift or Ctrl held down does not change what the arrows do: this one still moves from 1
        // to 2.
        QTest::keyClick(textBox(*m_w->form, "Text4"), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(list().SelectedPos(), 2);
        // Auto speech was not turned on here, so none of the moves may speak.
        QVERIFY(m_w->engine.calls.isEmpty());
        textBox(*m_w->form, "Text4")->setText(QStringLiteral("Текст как есть"));
        QTest::keyClick(textBox(*m_w->form, "Text4"), Qt::Key_Return);
        // Enter speaks the typed text as it stands, with its capitals and without added brackets.
        QCOMPARE(m_w->engine.calls, QStringList{"Speak:Текст как есть"});
    }

    void listeningButtons()
    {
        // First round with empty boxes: the buttons still call the engine, and only the word
        // button adds brackets, giving <>.
        button(*m_w->form, "Command8")->click();
        button(*m_w->form, "Command3")->click();
        button(*m_w->form, "Command15")->click();
        button(*m_w->form, "Command11")->click();
        // take() empties the log as it returns it, so the second comparison lists only the calls
        // made after this line.
        QCOMPARE(m_w->engine.take(), (QStringList{"Speak:<>", "Speak:", "StopAudio", "Speak:", "StopAudio", "ReleaseEngine"}));
        textBox(*m_w->form, "Text2")->setText(QStringLiteral("замок"));
        textBox(*m_w->form, "Text3")->setText(QStringLiteral("за<мок  "));
        textBox(*m_w->form, "Text4")->setText(QStringLiteral("Старый замок"));
        button(*m_w->form, "Command8")->click();
        // Each listening button moves the focus to the box it reads from, so the text can be
        // corrected straight away.
        QCOMPARE(QApplication::focusWidget(), textBox(*m_w->form, "Text2"));
        button(*m_w->form, "Command3")->click();
        QCOMPARE(QApplication::focusWidget(), textBox(*m_w->form, "Text3"));
        button(*m_w->form, "Command15")->click();
        QCOMPARE(QApplication::focusWidget(), textBox(*m_w->form, "Text4"));
        // The pronunciation keeps its two trailing spaces, and only the button for the search text
        // stops the sound before speaking.
        QCOMPARE(m_w->engine.take(), (QStringList{"Speak:<замок>", "Speak:за<мок  ", "StopAudio", "Speak:Старый замок"}));
    }

    void newEntryFromSearch()
    {
        textBox(*m_w->form, "Text4")->setText(QStringLiteral("ёлка"));
        // Copies the search text into both the word and the pronunciation and moves the focus to
        // the latter, where the stress mark is still to be set.
        button(*m_w->form, "Command14")->click();
        QCOMPARE(textBox(*m_w->form, "Text2")->text(), QStringLiteral("ёлка"));
        QCOMPARE(textBox(*m_w->form, "Text3")->text(), QStringLiteral("ёлка"));
        QCOMPARE(QApplication::focusWidget(), textBox(*m_w->form, "Text3"));
    }
};

// These tests need real widgets, so the main function must create a QApplication, which the
// GUI-less variant of this macro does not.
QTEST_MAIN(TestEditing)
#include "tst_editing.moc"
