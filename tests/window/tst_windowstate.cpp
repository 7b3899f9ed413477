#include "Controls.h"
#include "EntryList.h"
#include "Form1.h"
#include "FreshWindow.h"
#include "TestFiles.h"

#include <QDialog>
#include <QHeaderView>
#include <QMouseEvent>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace Controls;

namespace {

/// Keeps every thread of the shared pool busy until open(): a job started
/// meanwhile, a header's sort, waits as one of millions of rows keeps the
/// window waiting.
class HeldPool
{
public:
    HeldPool()
    {
        for (int i = 0; i < m_threads; ++i) {
            QThreadPool::globalInstance()->start([started = m_started, gate = m_gate] {
                started->release();
                gate->acquire();
            });
        }
        m_held = m_started->tryAcquire(m_threads, 10000);
    }
    ~HeldPool() { open(); }
    Q_DISABLE_COPY_MOVE(HeldPool)

    bool held() const { return m_held; }
    void open()
    {
        if (!m_open)
            m_gate->release(m_threads);
        m_open = true;
    }

private:
    const int m_threads = QThreadPool::globalInstance()->maxThreadCount();
    // Shared with the threads held, which may outlive a test that failed.
    std::shared_ptr<QSemaphore> m_started = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    bool m_held = false;
    bool m_open = false;
};

} // namespace

// What the window shows is what it acts on: one selection whatever the mouse
// or the keys do, edit boxes that show the selected row whole, and handlers
// that never run inside one another.
class TestWindowState final : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshWindow> m_w;

    Form1 &form() { return *m_w->form; }
    EntryList &list() { return m_w->form->entryList(); }
    QTableView *view() { return listView(form()); }

    QPoint rowCenter(int pos)
    {
        view()->scrollTo(list().index(pos - 1, 0));
        return view()->visualRect(list().index(pos - 1, 0)).center();
    }

    /// Whether exactly the selected row is highlighted, or none when none is.
    bool highlightIsSelection()
    {
        const QModelIndexList rows = view()->selectionModel()->selectedRows();
        const int pos = list().SelectedPos();
        return pos == 0 ? rows.isEmpty() : rows.size() == 1 && rows.first().row() == pos - 1;
    }

    QStringList words()
    {
        QStringList out;
        for (int pos = 1; pos <= list().Count(); ++pos)
            out << list().Word(pos);
        return out;
    }

    void clickHeader(int section)
    {
        QHeaderView *header = view()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 20, header->height() / 2));
    }

    /// Posts a click on @p button, as a user's click waits in the queue while a handler runs.
    static void postClick(QWidget *button)
    {
        const QPointF at = QRectF(button->rect()).center();
        const QPointF global = button->mapToGlobal(at);
        QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                            Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                            Qt::NoButton, Qt::NoModifier));
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_w = std::make_unique<FreshWindow>();
        QVERIFY(QTest::qWaitForWindowActive(m_w->form.get()));
        list().Replace({{"а", "<а>"}, {"б", "<б> /i"}, {"в", "<в>"}, {"г", "<г> /i"}});
        m_w->engine.calls.clear();
    }
    void cleanup() { m_w.reset(); }

    // A click that waits in the queue while the search box's arrow key
    // selects and speaks a row runs after the key, never inside it.
    void clickQueuedDuringArrow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("button");
        for (const auto &[key, name] : {std::pair{int(Qt::Key_Down), "down"}, std::pair{int(Qt::Key_Up), "up"}}) {
            QTest::addRow("%s, delete", name) << key << "Command10";
            QTest::addRow("%s, check", name) << key << "Command5";
            QTest::addRow("%s, load", name) << key << "Command2";
        }
    }
    void clickQueuedDuringArrow()
    {
        QFETCH(int, key);
        QFETCH(QString, button);
        // A dictionary with one word, for the load.
        const QString dic = m_w->dir.filePath(QStringLiteral("dic.txt"));
        QVERIFY(TestFiles::writeAll(dic, "// cp1251\r\nя :\t<я>\r\n"));
        m_w->dialogs.files.append(dic);
        Controls::button(form(), "Command1")->click();
        Controls::button(form(), "Check1")->setChecked(true);
        form().selitem(2);
        m_w->engine.calls.clear();

        postClick(Controls::button(form(), qPrintable(button)));
        QTest::keyClick(textBox(form(), "Text4"), Qt::Key(key));
        const QString reached = key == Qt::Key_Down ? QStringLiteral("в") : QStringLiteral("а");
        // The key's work is whole before the click runs.
        QCOMPARE(textBox(form(), "Text4")->text(), reached);
        QCOMPARE(m_w->engine.calls, (QStringList{"Speak:<" + reached + ">", "Speak:<" + reached + ">"}));
        QCoreApplication::processEvents();
        QVERIFY(list().SelectedPos() >= 0 && list().SelectedPos() <= list().Count());
        QVERIFY(highlightIsSelection());
    }

    // Ctrl+click on the selected row and a click below the rows take the
    // highlight away, and with it the selection: delete and store then have
    // no row to act on.
    void unhighlightedMeansUnselected_data()
    {
        QTest::addColumn<bool>("blankSpace");
        QTest::addColumn<QString>("button");
        QTest::newRow("ctrl+click, delete") << false << "Command10";
        QTest::newRow("ctrl+click, store") << false << "Command12";
        QTest::newRow("blank space, delete") << true << "Command10";
        QTest::newRow("blank space, store") << true << "Command12";
    }
    void unhighlightedMeansUnselected()
    {
        QFETCH(bool, blankSpace);
        QFETCH(QString, button);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowCenter(3));
        QCOMPARE(list().SelectedPos(), 3);
        if (blankSpace)
            QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, QPoint(20, view()->viewport()->height() - 5));
        else
            QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCenter(3));
        QVERIFY(highlightIsSelection());
        QCOMPARE(list().SelectedPos(), 0);

        const std::vector<Entry> before = list().rows().entries();
        textBox(form(), "Text2")->setText(QStringLiteral("новое"));
        Controls::button(form(), qPrintable(button))->click();
        QVERIFY(list().rows() == before);
    }

    // Keys and Ctrl+click move the selection in step with the highlight.
    void keysAndCtrlClickMoveTheSelection()
    {
        view()->setFocus();
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCenter(2));
        QCOMPARE(list().SelectedPos(), 2);
        QCOMPARE(textBox(form(), "Text2")->text(), QStringLiteral("б"));
        QTest::keyClick(view(), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(list().SelectedPos(), 3);
        QCOMPARE(textBox(form(), "Text2")->text(), QStringLiteral("в"));
        QVERIFY(checkBox(form(), "Check2")->isChecked());
        QTest::keyClick(view(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(list().SelectedPos(), 4);
        QVERIFY(!checkBox(form(), "Check2")->isChecked());
        QVERIFY(highlightIsSelection());
    }

    // The keys that move in the list, pressed while a header click's order is
    // worked out, wait for it and then move through the new order from the
    // row that was selected. Whatever else comes meanwhile lets them act
    // first, on the order shown, so that every key acts in the order pressed;
    // typing in a box is never held, and Escape keeps the order shown.
    void movesWaitForTheSort_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("selected");
        const QStringList byPron{"в", "а", "г", "б"};
        QTest::newRow("up") << QStringList{"up"} << byPron << "г";
        QTest::newRow("up, up") << QStringList{"up", "up"} << byPron << "а";
        QTest::newRow("ctrl+home") << QStringList{"top"} << byPron << "в";
        QTest::newRow("header again") << QStringList{"header", "down"} << QStringList{"б", "г", "а", "в"} << "г";
        // The up acts on the rows shown, then Delete on the row it reached.
        QTest::newRow("up, delete") << QStringList{"up", "delete"} << QStringList{"в", "г", "б"} << "б";
        QTest::newRow("up, escape") << QStringList{"up", "escape"} << QStringList{"а", "б", "в", "г"} << "а";
        QTest::newRow("up, typing") << QStringList{"up", "type"} << byPron << "а";
    }
    void movesWaitForTheSort()
    {
        QFETCH(QStringList, actions);
        QFETCH(QStringList, order);
        QFETCH(QString, selected);
        list().Replace({{"а", "<2>"}, {"б", "<4>"}, {"в", "<1>"}, {"г", "<3>"}});
        form().selitem(2);
        view()->setFocus();
        QVERIFY(view()->hasFocus());
        HeldPool pool;
        QVERIFY(pool.held());
        clickHeader(1);
        for (const QString &action : actions) {
            if (action == "up" || action == "down" || action == "top") {
                if (action == "top")
                    QTest::keyClick(view(), Qt::Key_Home, Qt::ControlModifier);
                else
                    QTest::keyClick(view(), action == "up" ? Qt::Key_Up : Qt::Key_Down);
                // Held: the row shown selected stays.
                QCOMPARE(list().Word(list().SelectedPos()), QStringLiteral("б"));
            } else if (action == "delete") {
                QTest::keyClick(view(), Qt::Key_Delete);
            } else if (action == "escape") {
                QTest::keyClick(view(), Qt::Key_Escape);
            } else if (action == "header") {
                clickHeader(1);
            } else if (action == "type") {
                QLineEdit *box = textBox(form(), "Text2");
                box->setFocus();
                QTest::keyClicks(box, QStringLiteral("ok"));
                QCOMPARE(box->text(), list().Word(list().SelectedPos()) + QStringLiteral("ok"));
            }
        }
        // Still in word order: nothing sorted yet.
        const QStringList shown = words();
        QVERIFY2(std::is_sorted(shown.begin(), shown.end()), qPrintable(shown.join(u' ')));
        pool.open();
        QTRY_COMPARE(words(), order);
        // Nothing is left to come: the sort's job and whatever it started are done.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(words(), order);
        QCOMPARE(list().Word(list().SelectedPos()), selected);
        QVERIFY(highlightIsSelection());
        QCOMPARE(view()->horizontalHeader()->sortIndicatorSection(), actions.contains("escape") ? 0 : 1);
        // Nothing held any more: a key acts at once.
        view()->setFocus();
        const int before = list().SelectedPos();
        QTest::keyClick(view(), before > 1 ? Qt::Key_Up : Qt::Key_Down);
        QCOMPARE(list().SelectedPos(), before > 1 ? before - 1 : before + 1);
    }

    // The selected row stays selected where the header's order takes it, in sight.
    void theSelectedRowStaysInSight()
    {
        std::vector<Entry> rows;
        for (int i = 0; i < 500; ++i)
            rows.push_back({QStringLiteral("слово%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("<с>")});
        list().Replace(rows);
        form().selitem(3);
        view()->scrollToTop();
        clickHeader(0);
        QTRY_COMPARE(list().SelectedPos(), 498);
        QCOMPARE(list().Word(498), QStringLiteral("слово002"));
        QVERIFY(view()->viewport()->rect().contains(view()->visualRect(list().index(497, 0))));
    }

    // A press on one row dragged to another and released there selects that
    // row; the next click on it loads it again, as any click does.
    void dragThenClick()
    {
        Controls::button(form(), "Check1")->setChecked(true);
        QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, rowCenter(1));
        QTest::mouseMove(view()->viewport(), rowCenter(3));
        QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, rowCenter(3));
        QCOMPARE(list().SelectedPos(), 3);
        QVERIFY(highlightIsSelection());
        QCOMPARE(textBox(form(), "Text2")->text(), QStringLiteral("в"));

        textBox(form(), "Text2")->setText(QStringLiteral("правка"));
        m_w->engine.calls.clear();
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowCenter(3));
        QCOMPARE(textBox(form(), "Text2")->text(), QStringLiteral("в"));
        QCOMPARE(m_w->engine.calls, (QStringList{"StopAudio", "Speak:<в>", "Speak:в"}));
    }

    // At a conflict the check selects the second row: the boxes show it, so
    // that storing settles that row, not the one selected before.
    void conflictStopFillsTheBoxes()
    {
        list().Replace({{"кот", "<ко<т>"}, {"кот", "<ко<т> /i"}, {"пёс", "<пё<с>"}});
        form().selitem(3);
        QTest::mouseClick(Controls::button(form(), "Command5"), Qt::LeftButton);
        QCOMPARE(list().SelectedPos(), 2);
        QCOMPARE(textBox(form(), "Text2")->text(), QStringLiteral("кот"));
        QCOMPARE(textBox(form(), "Text3")->text(), QStringLiteral("ко<т"));
        QVERIFY(!checkBox(form(), "Check2")->isChecked());
        Controls::button(form(), "Command12")->click();
        QCOMPARE(list().rows(), (std::vector<Entry>{{"кот", "<ко<т>"}, {"кот", "<ко<т> /i"}, {"пёс", "<пё<с>"}}));
    }

    // The search that comes due while a message box is open waits for it to
    // close: it would change the boxes under the message.
    void searchWaitsForAnOpenBox()
    {
        textBox(form(), "Text4")->setText(QStringLiteral("в"));
        QDialog box(&form());
        int selectedWhileOpen = -1;
        QTimer::singleShot(1000, &box, [&] {
            selectedWhileOpen = list().SelectedPos();
            box.accept();
        });
        box.exec();
        QCOMPARE(selectedWhileOpen, 0);
        QTRY_COMPARE(list().SelectedPos(), 3);
    }

    // A word or a pronunciation longer than a text box's usual limit is shown
    // and stored whole.
    void longTextsStayWhole()
    {
        const QString word = QString(40000, u'ж');
        const QString pron = u'<' + QString(40000, u'ж') + QStringLiteral("> /i");
        list().Replace({{word, pron}});
        form().selitem(1);
        QCOMPARE(textBox(form(), "Text2")->text().size(), word.size());
        Controls::button(form(), "Command12")->click();
        QCOMPARE(list().Word(1), word);
        QCOMPARE(list().Pron(1), pron);
    }
};

QTEST_MAIN(TestWindowState)
#include "tst_windowstate.moc"
