/*
 * Checks the sentences built for speech from stored pronunciations and from on-screen messages. In
 * a stored pronunciation the outer angle brackets are a frame, "##" is a space, " /i" means that
 * case is ignored, and an inner "<" stresses the vowel before it. SpokenForm::pron turns those
 * marks into words and row puts the dictionary word in front. SpokenForm::plain rewrites the
 * punctuation of a message, and accentedPron puts a stress accent in the displayed form in place
 * of the mark.
 */
#include "Pronunciation.h"
#include "SpokenForm.h"

#include <QTest>

/// What a screen reader is given to say: meaning in words, no sign left
/// whose reading depends on its punctuation level.
class TestSpokenForm final : public QObject
{
    Q_OBJECT

private slots:
    void pron_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("spoken");
        // Syllables are counted by vowels: the inner "<" follows the first vowel of "банты", hence
        // the first syllable.
        QTest::newRow("one stress, case ignored") << "<ба<нты> /i" << "банты, ударение на первый слог, без учёта регистра";
        QTest::newRow("case kept") << "<замо<к>" << "замок, ударение на второй слог";
        QTest::newRow("two stresses") << "<ба<а<ба>" << "бааба, ударение на первый и второй слог";
        // With more than one word, syllables are counted within each word and the stressed word is
        // named. "город" has no mark, so it is not mentioned.
        QTest::newRow("two words") << "<за<##город>" << "за город, ударение на первый слог слова за";
        QTest::newRow("two words stressed") << "<за<##го<род>"
                                            << "за город, ударение на первый слог слова за и на первый слог слова город";
        QTest::newRow("no mark") << "<кот>" << "кот, без ударения";
        // The mark follows "н", so there is no syllable to name. The problem is said instead, and
        // the sign itself is left out of the spoken word.
        QTest::newRow("mark after a consonant") << "<бан<ты>" << "банты, знак ударения не после гласной";
        QTest::newRow("mark at the start") << "<<а>" << "а, знак ударения не после гласной";
        QTest::newRow("capital vowel") << "<А<нкара>" << "Анкара, ударение на первый слог";
        // Low ordinals are spelled out, as in the rows above; this far along, the number is given
        // in digits with its ending.
        QTest::newRow("far syllable") << "<аааааааааааааааааааааа<>"
                                      << "аааааааааааааааааааааа, ударение на 22-й слог";
        // With no letters to say, the description stands alone, without a leading comma.
        QTest::newRow("empty") << "<>" << "без ударения";
    }
    void pron()
    {
        QFETCH(QString, stored);
        QTEST(SpokenForm::pron(stored), "spoken");
    }

    void row()
    {
        QCOMPARE(SpokenForm::row(QStringLiteral("банты"), QStringLiteral("<ба<нты> /i")),
                 QStringLiteral("банты, банты, ударение на первый слог, без учёта регистра"));
    }

    void plain_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("quoted word") << "Удалено: «банты»" << "Удалено, банты";
        QTest::newRow("semicolon") << "Слово «ба» не найдено; выбрано ближайшее: «банты»"
                                   << "Слово ба не найдено, выбрано ближайшее, банты";
        QTest::newRow("ellipsis") << "Не удалось сохранить словарь..." << "Не удалось сохранить словарь";
        QTest::newRow("ellipsis sign") << "Чтение словаря…" << "Чтение словаря";
        // A colon counts as punctuation only at the end of a word; here a letter follows it
        // directly.
        QTest::newRow("colon inside a word stays") << "Слово «a:b» найдено" << "Слово a:b найдено";
        QTest::newRow("dash between words") << "Чтение. Esc — стоп, F6 — пауза." << "Чтение. Esc, стоп, F6, пауза.";
        // The comma already gives the pause, so the dash after it adds no second one.
        QTest::newRow("dash after a comma") << "В файле, который он заменит, — 3." << "В файле, который он заменит, 3.";
        QTest::newRow("dash at the end") << "Слово —" << "Слово";
        QTest::newRow("dash inside a word stays") << "1941–1945 годы" << "1941–1945 годы";
        QTest::newRow("plain") << "Загружено 204 записи." << "Загружено 204 записи.";
        // The closing bracket and the colon after it come together as one comma, not two.
        QTest::newRow("brackets") << "Переносится не всё (102): «атлас» — без правила"
                                  << "Переносится не всё, 102, атлас, без правила";
        // Line breaks become full stops, replacing the colon that ended the first line. The blank
        // line adds no extra stop, and the ellipsis that opens the last line is dropped.
        QTest::newRow("lines") << "Файл записан, но не всё переносится (2):\n«атлас»: без правила\n\n«берег»: без правила\n…и ещё 1."
                               << "Файл записан, но не всё переносится, 2. атлас, без правила. берег, без правила. и ещё 1.";
        QTest::newRow("a line that ends a sentence") << "Словарь сохранён.\nДвижок перезапущен!"
                                                     << "Словарь сохранён. Движок перезапущен!";
    }
    void plain()
    {
        QFETCH(QString, shown);
        QTEST(SpokenForm::plain(shown), "spoken");
    }

    void accented_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("accented");
        // U+0301 is a combining accent, so it goes after the vowel it is drawn over, just where
        // the "<" stood.
        QTest::newRow("after a vowel") << "ба<нты" << QStringLiteral("ба\u0301нты");
        QTest::newRow("two") << "ба<а<ба" << QStringLiteral("ба\u0301а\u0301ба");
        // A mark with no vowel before it stays visible, so that a misplaced stress can still be
        // seen and corrected.
        QTest::newRow("after a consonant stays") << "бан<ты" << "бан<ты";
        QTest::newRow("at the start stays") << "<а" << "<а";
    }
    void accented()
    {
        QFETCH(QString, display);
        QTEST(accentedPron(display), "accented");
    }
};

QTEST_GUILESS_MAIN(TestSpokenForm)
#include "tst_spokenform.moc"
