/*
 * Drives the real form with a fake speech engine and scripted dialogs, choosing one random action
 * per step and checking the form after it. One generator supplies the actions and the dialog
 * answers alike, so adding or removing a single draw changes everything that follows for a given
 * seed. The dialog handler runs in the middle of those actions: it queues the answer, keeps a copy
 * of the rows when a save asks for a file, and compares the file with that copy once success is
 * reported.
 */
#include "Controls.h"
#include "DictGen.h"
#include "DictionaryFile.h"
#include "DuplicateCheck.h"
#include "EntryList.h"
#include "FakeSpeechEngine.h"
#include "Form1.h"
#include "ScriptedDialogs.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Thousands of random clicks and keys on the real window: the list stays
// consistent, every saved file reads back to the rows it was saved from, and
// nothing crashes. LEXOMAT_SOAK_STEPS and LEXOMAT_SOAK_SEED override the
// defaults (20,000 steps, a fresh seed printed at the start).
using namespace Controls;

class TestSoak final : public QObject
{
    Q_OBJECT

private slots:
    // Test mode moves Qt's standard paths to separate test locations, away from the user's own
    // files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void randomOperations()
    {
        const int steps = qEnvironmentVariableIsSet("LEXOMAT_SOAK_STEPS") ? qEnvironmentVariableIntValue("LEXOMAT_SOAK_STEPS") : 20000;
        const quint32 seed = qEnvironmentVariableIsSet("LEXOMAT_SOAK_SEED") ? quint32(qEnvironmentVariableIntValue("LEXOMAT_SOAK_SEED"))
                                                                            : QRandomGenerator::global()->generate();
        qInfo("seed %u, %d steps (LEXOMAT_SOAK_SEED=%u repeats this run)", seed, steps, seed);
        QRandomGenerator rng(seed);

        QTemporaryDir root;
        const QString appDir = root.filePath(QStringLiteral("app"));
        const QString dataDir = root.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(appDir));
        QVERIFY(QDir().mkpath(dataDir));
        const QString dic = dataDir + QStringLiteral("/exc_rus.txt");
        const QString other = dataDir + QStringLiteral("/other.txt");
        {
            // The enclosing block closes the file, and so flushes it, before the form exists to
            // read it.
            QFile f(dic);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(DictGen::generate({300, seed, 10, 3}));
        }

        // The engine and the dialogs are declared before the form, so they are destroyed after it.
        FakeSpeechEngine engine;
        ScriptedDialogs dialogs;
        Form1 form(engine, dialogs, appDir);
        form.setDelays(2, 1);
        form.show();
        EntryList &list = form.entryList();
        // In Fatal mode a broken model rule ends the whole process at once instead of recording a
        // failed check.
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);

        // These outlive a single dialog: the save dialog fills them, and the later success message
        // reads them.
        std::vector<Entry> rowsAtSave;
        QString savedTo;
        int savesChecked = 0;
        // The comparison relies on a save dialog coming before each success message. A save that
        // showed none would be checked against the rows and path of an earlier one.
        dialogs.onShow = [&](const ScriptedDialogs::Shown &shown) {
            if (shown.kind == QLatin1String("question")) {
                // True for 1, 2 and 3, false for 0: three answers in four are true.
                dialogs.answers.append(rng.bounded(4) != 0);
            } else if (shown.kind == QLatin1String("open")) {
                // One draw in eight is 0 and gives no file.
                dialogs.files.append(rng.bounded(8) ? std::optional<QString>(dic) : std::nullopt);
            } else if (shown.kind == QLatin1String("save")) {
                // Picks 0 to 2 choose the dictionary itself, 3 and 4 the other file, and 5 no file
                // at all.
                const int pick = int(rng.bounded(6));
                savedTo = pick < 3 ? dic : pick < 5 ? other : QString();
                if (savedTo.isEmpty())
                    dialogs.files.append(std::nullopt);
                else
                    dialogs.files.append(savedTo);
                // The file holds the rows in word order; the list keeps its own.
                rowsAtSave.clear();
                for (const std::uint32_t i : EntryList::sortedOrder(list.rows(), SortColumn::Word, SortDirection::Ascending))
                    rowsAtSave.push_back(list.rows()[i]);
            } else if (shown.text == QStringLiteral("Словарь успешно сохранен!")) {
                const Result<EntryTable> back = DictionaryFile::read(savedTo);
                // A failed check in this handler returns only from the handler. The main loop
                // learns of it through currentTestFailed().
                QVERIFY(back);
                QVERIFY2(*back == rowsAtSave, qPrintable(QStringLiteral("saved file differs, seed %1").arg(seed)));
                ++savesChecked;
            }
        };

        const QStringList texts{"", "а", "ко", "слово", "Ёлка", "a b", "x:y", " пробел", "//к", "α", "сло<во", "дом "};
        // bounded(n) gives 0 to n - 1, so the index stays inside the list.
        const auto text = [&] { return texts[int(rng.bounded(qsizetype(texts.size())))]; };
        const QList<QToolButton *> buttons{button(form, "Command2"), button(form, "Command6"), button(form, "Command5"), button(form, "Command7"), button(form, "Command12"),
                                           button(form, "Command10"), button(form, "Command9"), button(form, "Command4"), button(form, "Command8"), button(form, "Command3"),
                                           button(form, "Command15"), button(form, "Command11"), button(form, "Command14"), button(form, "Check1")};
        // The open dialog is sometimes answered with no file, so one click may not be enough to
        // load the dictionary.
        while (form.DicPath().isEmpty())
            button(form, "Command1")->click();
        button(form, "Command2")->click();

        for (int step = 0; step < steps; ++step) {
            // The draw is 0 to 10. Cases 0 and 1 share the button click, giving it two chances in
            // eleven, and 10 falls to the default.
            switch (rng.bounded(11)) {
            case 0:
            case 1: {
                QToolButton *b = buttons[int(rng.bounded(qsizetype(buttons.size())))];
                // The timer is set before the click, so it can fire inside the click if that
                // processes events. Otherwise it fires in processEvents() after the switch.
                if (b == button(form, "Command5") && rng.bounded(2)) {
                    // A click while the check runs stops it.
                    QTimer::singleShot(0, &form, [&form] { button(form, "Command5")->click(); });
                }
                b->click();
                break;
            }
            case 2:
                textBox(form, "Text2")->setText(text());
                break;
            case 3:
                textBox(form, "Text3")->setText(text());
                // The + 1 lets the cursor also stand after the last character: a text of five
                // letters allows positions 0 to 5.
                textBox(form, "Text3")->setCursorPosition(int(rng.bounded(textBox(form, "Text3")->text().size() + 1)));
                if (rng.bounded(2))
                    QTest::keyClick(textBox(form, "Text3"), Qt::Key_Insert);
                break;
            case 4:
                textBox(form, "Text4")->setText(text());
                break;
            case 5:
                QTest::keyClick(textBox(form, "Text4"), rng.bounded(2) ? Qt::Key_Down : Qt::Key_Up);
                break;
            case 6:
                // An empty list has no row to aim at, so the step then does nothing in the list.
                if (list.Count() > 0) {
                    // A click, a Ctrl+click, a click below the rows or a drag.
                    QWidget *viewport = listView(form)->viewport();
                    const auto rowPoint = [&] {
                        const QModelIndex index = list.index(int(rng.bounded(list.Count())), 0);
                        // Scrolling has to come first: visualRect() is in viewport coordinates,
                        // and the centre of a row out of view would lie outside the viewport.
                        listView(form)->scrollTo(index);
                        return listView(form)->visualRect(index).center();
                    };
                    switch (rng.bounded(4)) {
                    case 0:
                        QTest::mouseClick(viewport, Qt::LeftButton, {}, rowPoint());
                        break;
                    case 1:
                        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, rowPoint());
                        break;
                    case 2:
                        // When the rows reach down to the bottom edge, this point hits a row
                        // instead of the empty space.
                        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(10, viewport->height() - 3));
                        break;
                    default: {
                        const QPoint from = rowPoint();
                        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
                        // The offset runs from -30 to 29 pixels. The release draws its own, so it
                        // may come at another height than the move.
                        QTest::mouseMove(viewport, from + QPoint(0, int(rng.bounded(60)) - 30));
                        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(0, int(rng.bounded(60)) - 30));
                        break;
                    }
                    }
                }
                break;
            case 7: {
                QHeaderView *header = listView(form)->horizontalHeader();
                // 20 pixels in from the left edge of column 0 or 1 keeps the click off the border,
                // where a press would begin a resize.
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(int(rng.bounded(2))) + 20, header->height() / 2));
                break;
            }
            case 8:
                checkBox(form, "Check2")->setChecked(rng.bounded(2));
                break;
            case 9:
                // Undo or redo from the list or from a text box.
                QTest::keyClick(rng.bounded(2) ? static_cast<QWidget *>(listView(form)) : textBox(form, "Text3"),
                                rng.bounded(2) ? Qt::Key_Z : Qt::Key_Y, Qt::ControlModifier);
                break;
            default:
                // Goes one past the end on purpose of range: with 3 rows the draw is 0 to 4, where
                // 0 is no row and 4 does not exist. The checks below then require a selection from
                // 0 to 3.
                form.selitem(int(rng.bounded(list.Count() + 2)));
                break;
            }
            // Delivers what the action left queued, such as the zero timer above, before the state
            // is checked.
            QCoreApplication::processEvents();
            // A save waits for the engine with the window disabled, then asks.
            QTRY_VERIFY2_WITH_TIMEOUT(form.isEnabled(), qPrintable(QStringLiteral("step %1: window left disabled, seed %2").arg(step).arg(seed)), 2000);
            // Positions count from 1, with 0 for no selection, so Count() itself is a valid value.
            const int selected = list.SelectedPos();
            QVERIFY2(selected >= 0 && selected <= list.Count(),
                     qPrintable(QStringLiteral("step %1: selection %2 of %3, seed %4").arg(step).arg(selected).arg(list.Count()).arg(seed)));
            // The highlighted row is the selected row; no highlight, no selection.
            const QModelIndexList highlighted = listView(form)->selectionModel()->selectedRows();
            // The view counts rows from 0: position 3 must be highlighted as row 2. The size is
            // tested before first(), which must not be called on an empty list.
            QVERIFY2(selected == 0 ? highlighted.isEmpty() : highlighted.size() == 1 && highlighted.first().row() == selected - 1,
                     qPrintable(QStringLiteral("step %1: %2 rows highlighted, row %3 selected, seed %4")
                                    .arg(step).arg(highlighted.size()).arg(selected).arg(seed)));
            // Stops at the first step with a failure recorded inside the dialog handler, so later
            // steps do not bury it.
            if (QTest::currentTestFailed())
                return;
        }
        qInfo("%d saves read back and compared", savesChecked);
        // Without this, a run in which no save was ever compared would pass. A very small step
        // count can therefore fail here.
        QVERIFY(savesChecked > 0);
    }
};

// The form's widgets live in this process, so the test needs a full QApplication.
QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
