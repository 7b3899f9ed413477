#include "Controls.h"
#include "DuplicateCheck.h"
#include "EntryList.h"
#include "Form1.h"
#include "FreshWindow.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

// The duplicate check as the window runs it: its button, its group box, its
// status line and its message boxes.
using namespace Controls;

namespace {

/// Counts the times a widget turns enabled or disabled: each time a screen
/// reader is told of every control inside it.
class EnabledChanges final : public QObject
{
public:
    explicit EnabledChanges(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::EnabledChange;
        return false;
    }
};

} // namespace

class TestWindowCheck final : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshWindow> m_w;

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_w = std::make_unique<FreshWindow>();
    }
    void cleanup() { m_w.reset(); }

    void repeatsRemoved()
    {
        m_w->form->entryList().Replace({{"а", "<x>"}, {"а", "<x>"}, {"б", "<y>"}, {"б", "<y>"}, {"б", "<y>"}});
        QCOMPARE(button(*m_w->form, "Command5")->text(), QStringLiteral("Проверить"));
        // A check that never lets events run leaves the group box alone.
        m_w->form->duplicateCheck().setEventInterval(std::chrono::hours(1));
        const EnabledChanges changes(groupBox(*m_w->form, "Frame1"));
        QTest::mouseClick(button(*m_w->form, "Command5"), Qt::LeftButton);
        QCOMPARE(m_w->dialogs.messages(), QStringList{"Обнаружено и удалено 3 повторных элемента."});
        QCOMPARE(m_w->dialogs.shown.last().title, QStringLiteral("Готово!"));
        QCOMPARE(m_w->dialogs.shown.last().icon, Dialogs::Icon::Information);
        QCOMPARE(m_w->form->entryList().Count(), 2);
        QCOMPARE(button(*m_w->form, "Command5")->text(), QStringLiteral("Проверка"));
        QVERIFY(groupBox(*m_w->form, "Frame1")->isEnabled());
        QCOMPARE(changes.count, 0);
    }

    void conflictPausesAndContinues()
    {
        m_w->form->entryList().Replace({{"а", "<x>"}, {"а", "<y>"}, {"в", "<z>"}, {"в", "<z>"}});
        m_w->form->duplicateCheck().setEventInterval(std::chrono::hours(1));
        const EnabledChanges changes(groupBox(*m_w->form, "Frame1"));
        button(*m_w->form, "Command5")->click();
        QCOMPARE(m_w->dialogs.messages(),
                 QStringList{"Обнаружены разные произношения одного слова!\nСлово «а»: «x» и «y»."});
        QCOMPARE(m_w->dialogs.shown.last().title, QStringLiteral("Lexomat"));
        QCOMPARE(m_w->dialogs.shown.last().icon, Dialogs::Icon::Exclamation);
        QCOMPARE(button(*m_w->form, "Command5")->text(), QStringLiteral("Далее"));
        QCOMPARE(m_w->form->entryList().SelectedPos(), 2);
        QVERIFY(groupBox(*m_w->form, "Frame1")->isEnabled());
        QCOMPARE(changes.count, 0);
        // The user settles the conflict, then goes on.
        button(*m_w->form, "Command10")->click();
        button(*m_w->form, "Command5")->click();
        QCOMPARE(m_w->dialogs.messages().last(), QStringLiteral("Обнаружено и удалено 1 повторный элемент."));
        QCOMPARE(m_w->form->entryList().Count(), 2);
    }

    // The repeats a pause took out come back with Ctrl+Z: going on, the check
    // meets them as rows of the list and takes them out again.
    void pauseUndone()
    {
        EntryList &list = m_w->form->entryList();
        list.Replace({{"а", "<x>"}, {"а", "<x>"}, {"а", "<y>"}, {"б", "<z>"}, {"б", "<z>"}});
        button(*m_w->form, "Command5")->click();
        QCOMPARE(button(*m_w->form, "Command5")->text(), QStringLiteral("Далее"));
        QCOMPARE(list.Count(), 4);
        listView(*m_w->form)->setFocus();
        QTest::keyClick(listView(*m_w->form), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(list.Count(), 5);
        button(*m_w->form, "Command5")->click();
        QCOMPARE(m_w->dialogs.messages().last(), QStringLiteral("Обнаружено и удалено 3 повторных элемента.\n"
                                                                "Оставлено слов с разными произношениями: 1."));
        QCOMPARE(list.Count(), 3);
        QCOMPARE(list.Word(3) + list.Pron(3), QStringLiteral("б<z>"));
    }

    // Left as it is, the pair is gone past: the next click reaches the end
    // and removes the repeats after it.
    void conflictLeftAsItIs()
    {
        m_w->form->entryList().Replace({{"замок", "<за<мок> /i"},
                                        {"замок", "<замо<к> /i"},
                                        {"кот", "<ко<т>"},
                                        {"кот", "<ко<т> /i"},
                                        {"я", "<я>"},
                                        {"я", "<я>"}});
        button(*m_w->form, "Command5")->click();
        QCOMPARE(m_w->dialogs.messages().last(), QStringLiteral("Обнаружены разные произношения одного слова!\n"
                                                                "Слово «замок»: «за<мок» и «замо<к»."));
        button(*m_w->form, "Command5")->click();
        QCOMPARE(m_w->dialogs.messages().last(),
                 QStringLiteral("Обнаружены разные произношения одного слова!\n"
                                "Слово «кот»: «ко<т» (с учётом регистра) и «ко<т» (без учёта регистра)."));
        button(*m_w->form, "Command5")->click();
        QCOMPARE(m_w->dialogs.messages().size(), 3);
        QCOMPARE(m_w->dialogs.messages().last(), QStringLiteral("Обнаружено и удалено 1 повторный элемент.\n"
                                                                "Оставлено слов с разными произношениями: 2."));
        QCOMPARE(button(*m_w->form, "Command5")->text(), QStringLiteral("Проверка"));
        QCOMPARE(m_w->form->entryList().Count(), 5);
    }

    // A click while the check runs stops it; the group box is disabled while
    // the check lets events run and the check's own button stays live over it.
    void stopWhileRunning()
    {
        std::vector<Entry> rows;
        for (int i = 0; i < 200000; ++i)
            rows.push_back({QString::number(i / 2), QStringLiteral("<x>")});
        m_w->form->entryList().Replace(std::move(rows));
        m_w->form->duplicateCheck().setEventInterval(std::chrono::milliseconds(0));
        bool sawDisabled = false;
        QTimer::singleShot(0, this, [&] {
            sawDisabled = !groupBox(*m_w->form, "Frame1")->isEnabled() && button(*m_w->form, "Command5")->isEnabled();
            QCOMPARE(button(*m_w->form, "Command5")->text(), QStringLiteral("Стоп"));
            QTest::mouseClick(button(*m_w->form, "Command5"), Qt::LeftButton);
        });
        button(*m_w->form, "Command5")->click();
        QVERIFY(sawDisabled);
        QCOMPARE(button(*m_w->form, "Command5")->text(), QStringLiteral("Проверка"));
        QVERIFY(groupBox(*m_w->form, "Frame1")->isEnabled());
        QCOMPARE(m_w->dialogs.messages().size(), 1);
        QVERIFY(m_w->dialogs.messages().first().startsWith(QStringLiteral("Обнаружено и удалено ")));
        QVERIFY(m_w->form->entryList().Count() > 100000); // stopped well before the end
    }

    void closeWhileRunningEndsQuietly()
    {
        std::vector<Entry> rows;
        for (int i = 0; i < 200000; ++i)
            rows.push_back({QString::number(i / 2), QStringLiteral("<x>")});
        m_w->form->entryList().Replace(std::move(rows));
        m_w->form->duplicateCheck().setEventInterval(std::chrono::milliseconds(0));
        QSignalSpy ended(m_w->form.get(), &Form1::programEnded);
        QTimer::singleShot(0, m_w->form.get(), [&] { m_w->form->close(); });
        button(*m_w->form, "Command5")->click();
        QCOMPARE(ended.count(), 1);
        QVERIFY(m_w->dialogs.shown.isEmpty());
    }
};

QTEST_MAIN(TestWindowCheck)
#include "tst_windowcheck.moc"
