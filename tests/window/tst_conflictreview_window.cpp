#include "ConflictReviewDialog.h"
#include "EntryList.h"
#include "Form1.h"
#include "FreshWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardPaths>
#include <QTest>

#include <memory>

// The review of words with more than one pronunciation, driven from the
// keyboard as a user without a mouse drives it: what is heard, what the
// status lines say, what the list holds afterwards and what undo brings back.

namespace {

QStringList rowsOf(const EntryList &list)
{
    QStringList out;
    for (int pos = 1; pos <= list.Count(); ++pos)
        out << list.Word(pos) + u'/' + list.Pron(pos);
    return out;
}

/// A key pressed where the focus is.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, key, modifiers);
}

} // namespace

class TestConflictReviewWindow final : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshWindow> m_w;

    ConflictReviewDialog *openReview()
    {
        press(Qt::Key_F7, Qt::ShiftModifier);
        if (!QTest::qWaitFor([&] { return m_w->form->conflictReview() != nullptr; }, 5000))
            return nullptr;
        return qobject_cast<ConflictReviewDialog *>(m_w->form->conflictReview());
    }

    QString focusName() const
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        m_w = std::make_unique<FreshWindow>();
        QApplication::setActiveWindow(m_w->form.get());
    }
    void cleanup() { m_w.reset(); }

    void reviewByKeys()
    {
        EntryList &list = m_w->form->entryList();
        list.Replace({{"замок", "<за<мок> /i"},
                      {"замок", "<замо<к> /i"},
                      {"кот", "<ко<т>"},
                      {"кот", "<ко<т> /i"},
                      {"мука", "<мука>"},
                      {"мука", "<му<ка>"},
                      {"я", "<я>"}});
        ConflictReviewDialog *review = openReview();
        QVERIFY(review);
        const auto status = [&] { return review->statusText(); };
        QVERIFY2(status().startsWith(QStringLiteral("3 слова с разными произношениями. «замок»: слово 1 из 3")),
                 qPrintable(status()));
        QCOMPARE(m_w->form->statusText(), status());
        QCOMPARE(focusName(), QStringLiteral("ConflictProns"));
        auto *prons = review->findChild<QListWidget *>(QStringLiteral("ConflictProns"));
        QCOMPARE(prons->accessibleName(), QStringLiteral("Произношения слова «замок»"));
        QCOMPARE(prons->item(0)->text(), QStringLiteral("1. «за<мок» (без учёта регистра) — читает движок"));
        m_w->engine.take();

        // Each pronunciation by its number, then all in turn.
        press(Qt::Key_2);
        QCOMPARE(m_w->engine.take(), (QStringList{"StopAudio", "Speak:<замо<к>"}));
        QCOMPARE(status(), QStringLiteral("Звучит 2: «замо<к» (без учёта регистра)."));
        press(Qt::Key_1);
        QCOMPARE(m_w->engine.take(), (QStringList{"StopAudio", "Speak:<за<мок>"}));
        press(Qt::Key_0);
        QCOMPARE(m_w->engine.take(), (QStringList{"StopAudio", "Speak:<за<мок>", "Speak:<замо<к>"}));
        press(Qt::Key_9); // no ninth: nothing
        QVERIFY(m_w->engine.take().isEmpty());

        // Keep the second: the first is deleted, and the next word comes up.
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QCOMPARE(status(), QStringLiteral("«замок»: оставлено «замо<к» (без учёта регистра), удалено 1 строка. "
                                          "Следующее: «кот»: слово 2 из 3, 2 строки."));
        QCOMPARE(m_w->form->statusText(), status());
        QCOMPARE(rowsOf(list).first(), QStringLiteral("замок/<замо<к> /i"));
        QCOMPARE(prons->accessibleName(), QStringLiteral("Произношения слова «кот»"));
        QCOMPARE(focusName(), QStringLiteral("ConflictProns"));

        // Ctrl+Z in the review takes the choice back, in the list too; the
        // word comes up again, and the choice is made once more.
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(status(), QStringLiteral("Отменено: выбор произношения «замок». «замок»: слово 1 из 3, 2 строки."));
        QCOMPARE(rowsOf(list).first(), QStringLiteral("замок/<за<мок> /i"));
        QCOMPARE(list.Count(), 7);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QCOMPARE(list.Count(), 6);

        // Keep both spellings of the case rule.
        press(Qt::Key_Return, Qt::ControlModifier);
        QVERIFY2(status().startsWith(QStringLiteral("«кот»: оставлены все произношения. Следующее: «мука»")),
                 qPrintable(status()));
        QCOMPARE(list.Count(), 6);

        // An unmarked pronunciation is heard as written, not through the
        // dictionary, which would read the word's first row.
        m_w->engine.take();
        press(Qt::Key_1);
        QCOMPARE(m_w->engine.take(), (QStringList{"StopAudio", "Speak:<мука>"}));

        // Edit the first, hear the edit, store it, then keep it.
        press(Qt::Key_F2);
        QCOMPARE(focusName(), QStringLiteral("ConflictEdit"));
        auto *edit = review->findChild<QLineEdit *>(QStringLiteral("ConflictEdit"));
        QCOMPARE(edit->text(), QStringLiteral("мука"));
        press(Qt::Key_Left);
        press(Qt::Key_Left);
        press(Qt::Key_Insert);
        QCOMPARE(edit->text(), QStringLiteral("му<ка"));
        m_w->engine.take();
        press(Qt::Key_F5);
        QCOMPARE(m_w->engine.take(), (QStringList{"StopAudio", "Speak:<му<ка>"}));
        press(Qt::Key_Return);
        QCOMPARE(status(), QStringLiteral("Произношение 1 изменено: «му<ка» (с учётом регистра)."));
        QCOMPARE(focusName(), QStringLiteral("ConflictProns"));
        QVERIFY(rowsOf(list).contains(QStringLiteral("мука/<му<ка>")));
        press(Qt::Key_Return);
        QCOMPARE(status(), QStringLiteral("«мука»: оставлено «му<ка» (с учётом регистра), удалено 1 строка. "
                                          "Все слова рассмотрены; Escape закрывает окно."));
        QCOMPARE(rowsOf(list), (QStringList{"замок/<замо<к> /i", "кот/<ко<т>", "кот/<ко<т> /i", "мука/<му<ка>",
                                            "я/<я>"}));

        // Escape closes; the window's undo takes the decisions back one by one.
        press(Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return m_w->form->conflictReview() == nullptr; }, 5000));
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_w->form->statusText(), QStringLiteral("Отменено: выбор произношения «мука»"));
        QCOMPARE(list.Count(), 6);
        press(Qt::Key_Z, Qt::ControlModifier);
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_w->form->statusText(), QStringLiteral("Отменено: выбор произношения «замок»"));
        QCOMPARE(rowsOf(list), (QStringList{"замок/<за<мок> /i", "замок/<замо<к> /i", "кот/<ко<т>", "кот/<ко<т> /i",
                                            "мука/<мука>", "мука/<му<ка>", "я/<я>"}));
    }

    void nothingToReview()
    {
        m_w->form->entryList().Replace({{"кот", "<ко<т>"}, {"кот", "<ко<т>"}, {"Кот", "<Ко<т>"}});
        press(Qt::Key_F7, Qt::ShiftModifier);
        QVERIFY(QTest::qWaitFor([&] { return !m_w->dialogs.messages().isEmpty(); }, 5000));
        QCOMPARE(m_w->dialogs.messages(), QStringList{"Слов с разными произношениями нет."});
        QVERIFY(!m_w->form->conflictReview());
        QVERIFY(m_w->form->isEnabled());
    }

    // Keys pressed while the words are looked for change no row: the window
    // is disabled until the review opens.
    void keysWhileLooking()
    {
        std::vector<Entry> rows;
        for (int i = 0; i < 300000; ++i)
            rows.push_back({QStringLiteral("слово%1").arg(i / 2), i % 4 == 1 ? QStringLiteral("<y>") : QStringLiteral("<x>")});
        EntryList &list = m_w->form->entryList();
        list.Replace(std::move(rows));
        m_w->form->AddList(QStringLiteral("новое"), QStringLiteral("<н>"), -1); // something to undo
        const int count = list.Count();
        press(Qt::Key_F7, Qt::ShiftModifier);
        for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_F7}) {
            QTest::keyClick(m_w->form.get(), key);
            QTest::keyClick(m_w->form.get(), Qt::Key_Z, Qt::ControlModifier);
        }
        QVERIFY(QTest::qWaitFor([&] { return m_w->form->conflictReview() != nullptr; }, 20000));
        QCOMPARE(list.Count(), count);
        QCOMPARE(m_w->dialogs.messages(), QStringList{});
        auto *review = qobject_cast<ConflictReviewDialog *>(m_w->form->conflictReview());
        QCOMPARE(review->review().groupCount(), 75000);
    }

    // Page Down and Page Up walk the words; the words list picks one too.
    void walkTheWords()
    {
        m_w->form->entryList().Replace({{"а", "<а>"}, {"а", "<а<>"}, {"б", "<б>"}, {"б", "<б<>"}});
        ConflictReviewDialog *review = openReview();
        QVERIFY(review);
        press(Qt::Key_PageDown);
        QCOMPARE(review->review().current(), 1);
        QCOMPARE(review->statusText(), QStringLiteral("«б»: слово 2 из 2, 2 строки."));
        press(Qt::Key_PageDown); // at the last: stays
        QCOMPARE(review->review().current(), 1);
        press(Qt::Key_PageUp);
        QCOMPARE(review->review().current(), 0);
        // Tab goes round every control and back to the pronunciations.
        QStringList seen;
        for (int i = 0; i < 8; ++i) {
            press(Qt::Key_Tab);
            seen << focusName();
        }
        QCOMPARE(seen, (QStringList{"ConflictEdit", "ConflictHearAll", "ConflictKeepOne", "ConflictKeepAll",
                                    "ConflictEditOne", "ConflictClose", "ConflictWords", "ConflictProns"}));
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focusName(), QStringLiteral("ConflictWords"));
        press(Qt::Key_Down);
        QCOMPARE(review->review().current(), 1);
        QCOMPARE(focusName(), QStringLiteral("ConflictWords"));
        press(Qt::Key_Return);
        QCOMPARE(focusName(), QStringLiteral("ConflictProns"));
        QCOMPARE(review->findChild<QListWidget *>(QStringLiteral("ConflictProns"))->accessibleName(),
                 QStringLiteral("Произношения слова «б»"));
    }
};

QTEST_MAIN(TestConflictReviewWindow)
#include "tst_conflictreview_window.moc"
