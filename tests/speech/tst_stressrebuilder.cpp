/*
 * Checks how StressRebuilder moves the stress in eSpeak NG's phonemes to the vowels marked in the
 * spelling, and when it declines. Rows give words in a short notation that wordsOf turns into
 * letters and vowel numbers; rebuild gets these with the phonemes, where | separates names and a
 * space separates words. The result is split again and its vowels and consonants are compared
 * apart, because only the vowels may change. Further tests cover cliticOf and isVowelPhoneme, on
 * which the helpers here also rely.
 */
#include "StressRebuilder.h"

#include <QTest>

using StressRebuilder::Outcome;

class TestStressRebuilder : public QObject
{
    Q_OBJECT

private slots:
    void rebuilt_data();
    void rebuilt();
    void notRebuilt_data();
    void notRebuilt();
    void markPastTheLastVowel();
    void tooManyPhonemes();
    void clitics_data();
    void clitics();
    void vowelPhonemes_data();
    void vowelPhonemes();
};

namespace {

// The stress signs stay on the names, so comparing this list checks both where the stress is and
// how each vowel is reduced: z|'A|m|V|k gives 'A V.
QStringList vowelsOf(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names) {
        if (StressRebuilder::isVowelPhoneme(n))
            out.append(n);
    }
    return out;
}

// Takes whatever is not a vowel, including ; and the schwa @-, so between this and vowelsOf no
// name goes unchecked.
QStringList consonantsOf(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names) {
        if (!StressRebuilder::isVowelPhoneme(n))
            out.append(n);
    }
    return out;
}

// The words of a phonetic word written out: spaces between words, "<" after
// a marked vowel, "~" before an unmarked word that keeps a secondary stress.
std::vector<StressRebuilder::Word> wordsOf(const QString &written)
{
    std::vector<StressRebuilder::Word> words;
    for (QString w : written.split(u' ')) {
        StressRebuilder::Word word;
        word.keepsSecondary = w.startsWith(u'~');
        // Vowels are numbered from 0 within each word, and < takes the number of the last one
        // seen: мо<локо< gives the marks 0 and 2. A < before the first vowel would give -1.
        int vowel = -1;
        for (const QChar c : w) {
            if (c == u'<')
                word.marked.push_back(vowel);
            else if (c != u'~') {
                word.letters += c;
                // Only lower-case Russian vowels count, so rows must be written in lower case. The
                // Latin a of ca<t is not counted, and its mark comes out as -1.
                vowel += QStringLiteral("аеёиоуыэюя").contains(c) ? 1 : 0;
            }
        }
        words.push_back(word);
    }
    return words;
}

} // namespace

// The phonemes are what eSpeak NG 1.51 gives for the words read together;
// the vowels expected are the Russian reading with the stresses as marked.
void TestStressRebuilder::rebuilt_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("phonemes");
    QTest::addColumn<QString>("vowels");

    // The vowels column lists vowel names only, with ' for primary and , for secondary stress.
    // Here the mark moves the stress from 'o to the first vowel, and the о that loses it reduces
    // to V.
    QTest::newRow("за́мок") << "за<мок" << "z|a|m|'o|k" << "'A V";
    QTest::newRow("му́ка") << "му<ка" << "m|u|k|'A" << "'u a#";
    QTest::newRow("мука́") << "мука<" << "m|'u|k|a#" << "u 'A";
    QTest::newRow("мо́локо") << "мо<локо" << "m|V|l|V|k|'o" << "'o V V";
    QTest::newRow("моло́ко") << "моло<ко" << "m|V|l|V|k|'o" << "V 'o V";
    QTest::newRow("пи́сать") << "пи<сать" << "p|;|i|s|'A|t;" << "'i V";
    QTest::newRow("атла́с") << "атла<с" << "'A|t|l|V|s" << "a 'A";
    QTest::newRow("бе́рег") << "бе<рег" << "b|;|i|r|;|'e|k" << "'e i";
    QTest::newRow("ёлка́") << "ёлка<" << "j|'8|l|k|a#" << "I 'A";
    QTest::newRow("впе́рёд") << "впе<рёд" << "f|p|;|i|r|;|'8|t" << "'e i";
    QTest::newRow("я́зык") << "я<зык" << "ja|z|'y|k" << "'ja y";
    // The reduced vowel depends on the consonant before it: after ж, and after ш in the next row,
    // it becomes y, where бе<рег above has i after a soft consonant.
    QTest::newRow("жёлтый́") << "жёлты<й" << "Z|'o|l|t|y|j" << "y 'y";
    QTest::newRow("шести́") << "шести<" << "S|'E|s|t;|I" << "y 'i";
    // @- is not counted as a vowel, which leaves i and 'e for the two vowel letters. Counting it
    // would make three and spoil the alignment.
    QTest::newRow("epenthetic schwa is no syllable") << "при<вет" << "p|@-|r|;|i|v|;|'e|t" << "'i i";
    QTest::newRow("unstressed word") << "на<" << "n|a" << "'A";
    QTest::newRow("secondary stress") << "са<молё<т" << "s|V|m|V|l;|'8|t" << ",A V '8";
    QTest::newRow("primary where eSpeak NG stressed, secondary before") << "мо<локо<" << "m|V|l|V|k|'o"
                                                                        << ",o V 'o";
    // A first pretonic [a] moved further from the stress becomes [V].
    QTest::newRow("наголо́") << "наголо<" << "n|a|g|'o|l|V" << "V V 'o";
    QTest::newRow("пятачо́к, я further off") << "пя<тачок" << "p|;|V|t|a|tS;|'o|k" << "'A V V";
    QTest::newRow("автобу́сы, а starting a word") << "автобу<сы" << "a|f|t|'o|b|u|s|y" << "a V 'u y";
    // Phonetic words of several words: one stress, the rest reduced around it.
    QTest::newRow("на́ гору") << "на< гору" << "n|@ g|'o|r|u" << "'A V u";
    // за already carries the marked stress, yet there is work to do: ногу has a stress of its own,
    // which must go for the phrase to keep just one.
    QTest::newRow("за́ ногу") << "за< ногу" << "z|'A n|'o|g|u" << "'A V u";
    QTest::newRow("не́ было") << "не< было" << "n|;|e b|'y|l|V" << "'e y V";
    QTest::newRow("по-ру́сски") << "по ру<сски" << "p|'o|r|'u|s|s|k|;|I" << "V 'u I";
    QTest::newRow("о бо́к") << "о бо<к" << "'o b|'o|k" << "V 'o";
    QTest::newRow("до свида́ния") << "до свида<ния" << "d|'o s|v|;|i|d|'A|n|;|i|ja" << "V i 'A i ja";
    QTest::newRow("Рио-де-Жане́йро") << "~рио де жане<йро" << "@-|r|;|'i|V|d;|'e|Z|a|n|;|'e|j|@-|r|V"
                                   << ",i V i a 'e V";
    // The last mark is the primary stress, the others secondary.
    QTest::newRow("Йошка̀р-Ола́") << "йошка<р ола<" << "j|'o|S|k|a|r|'o|l|a#" << "V ,A V 'A";
    // The phonemes have no space although two words are given. The word breaks need not agree
    // here, but the vowels do: five letters to five phonemes.
    QTest::newRow("сѐверо-за́пад") << "се<веро за<пад" << "s;|'e|v|;|i|r|V|z|'A|p|V|t" << ",e i V 'A V";
}

void TestStressRebuilder::rebuilt()
{
    QFETCH(QString, words);
    QFETCH(QString, phonemes);
    QFETCH(QString, vowels);

    const auto result = StressRebuilder::rebuild(wordsOf(words), phonemes);
    QCOMPARE(result.outcome, Outcome::Rebuilt);
    // One word of phoneme input: no space, so no pause between the words.
    QVERIFY(!result.phonemes.contains(u' '));
    const QStringList names = StressRebuilder::splitPhonemes(result.phonemes);
    // Stress signs sit on vowel names, so moving a stress must leave the consonants unchanged and
    // in the same order.
    QCOMPARE(consonantsOf(names), consonantsOf(StressRebuilder::splitPhonemes(phonemes)));
    QCOMPARE(vowelsOf(names).join(u' '), vowels);
}

void TestStressRebuilder::notRebuilt_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("phonemes");
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("stress where eSpeak NG puts it") << "замо<к" << "z|a|m|'o|k" << Outcome::AlreadyStressed;
    QTest::newRow("a stressed word alone") << "на<" << "n|'A" << Outcome::AlreadyStressed;
    // Only без has a stress here and it is the marked one. вести has none to remove, unlike ногу
    // in the rebuilt rows, so nothing needs rebuilding.
    QTest::newRow("two words stressed as marked") << "бе<з вести" << "b|;|'e|z v|;|i|s;|t;|I"
                                                  << Outcome::AlreadyStressed;
    // There are three vowel letters but only 'A and o among the phonemes. Without a one-to-one
    // match a mark could land on the wrong syllable.
    QTest::newRow("a vowel phoneme missing") << "ра<дио" << "r|'A|d;|o" << Outcome::AlignmentFailed;
    QTest::newRow("a vowel phoneme too many") << "ко<т" << "k|'o|t|a" << Outcome::AlignmentFailed;
    QTest::newRow("a word too many") << "ко<т" << "k|'o|t k|'o|t" << Outcome::AlignmentFailed;
    QTest::newRow("language switch") << "ко<т" << "(en)|k|'0|t|(ru)" << Outcome::AlignmentFailed;
    QTest::newRow("latin letters") << "ca<t" << "k|'a|t" << Outcome::AlignmentFailed;
    QTest::newRow("latin word beside") << "на< cat" << "n|@ k|'a|t" << Outcome::AlignmentFailed;
    QTest::newRow("no phonemes") << "ко<т" << "" << Outcome::AlignmentFailed;
    // eSpeak NG reads [[ and ]] as the limits of phoneme input, so a name containing them could
    // break that input apart. They are refused alone and also inside a longer name.
    QTest::newRow("brackets in the names") << "ко<т" << "k|o|]]|t" << Outcome::AlignmentFailed;
    QTest::newRow("brackets joined to a consonant") << "ко<т" << "k[[|o|t" << Outcome::AlignmentFailed;
}

void TestStressRebuilder::notRebuilt()
{
    QFETCH(QString, words);
    QFETCH(QString, phonemes);
    QFETCH(Outcome, outcome);

    const auto result = StressRebuilder::rebuild(wordsOf(words), phonemes);
    QCOMPARE(result.outcome, outcome);
    // AlreadyStressed leaves the phonemes empty just as a failure does, so a caller must look at
    // the outcome and not at the string.
    QVERIFY(result.phonemes.isEmpty());
}

void TestStressRebuilder::markPastTheLastVowel()
{
    // кот has one vowel, number 0, so mark 1 points past it. The word is built by hand because
    // wordsOf cannot yield such a mark. The phonemes do fit, which leaves the mark as the only
    // cause.
    const auto result = StressRebuilder::rebuild({{QStringLiteral("кот"), {1}, false}}, QStringLiteral("k|'o|t"));
    QCOMPARE(result.outcome, Outcome::AlignmentFailed);
}

void TestStressRebuilder::tooManyPhonemes()
{
    // 50 stressed syllables (150 names and marks) still go; one more does not.
    for (const int syllables : {50, 51}) {
        QString letters;
        QStringList phonemes;
        std::vector<int> marks;
        for (int i = 0; i < syllables; ++i) {
            letters += QStringLiteral("на");
            phonemes << QStringLiteral("n") << QStringLiteral("a");
            // Every vowel is marked and none is stressed in the input, so each syllable costs n, a
            // and a stress sign: 50 make 150, 51 make 153.
            marks.push_back(i);
        }
        const auto result = StressRebuilder::rebuild({{letters, marks, false}}, phonemes.join(u'|'));
        QCOMPARE(result.outcome, syllables == 50 ? Outcome::Rebuilt : Outcome::AlignmentFailed);
    }
}

void TestStressRebuilder::clitics_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<StressRebuilder::Clitic>("clitic");

    using StressRebuilder::Clitic;
    for (const char *w : {"без", "в", "во", "для", "до", "за", "из", "к", "ко", "меж", "на", "над", "не", "ни", "о",
                          "об", "от", "по", "под", "пред", "при", "про", "с", "со", "сквозь", "у"})
        QTest::newRow(w) << QString::fromUtf8(w) << Clitic::Proclitic;
    for (const char *w : {"безо", "изо", "надо", "обо", "ото", "передо", "перед", "подо", "предо"})
        QTest::newRow(w) << QString::fromUtf8(w) << Clitic::MarkedProclitic;
    for (const char *w : {"бы", "б", "ли", "ль", "же", "ж"})
        QTest::newRow(w) << QString::fromUtf8(w) << Clitic::Enclitic;
    for (const char *w : {"то", "ка", "нибудь", "либо", "кое"})
        QTest::newRow(w) << QString::fromUtf8(w) << Clitic::HyphenParticle;
    // Lookup is by exact spelling: the second word ends in a Latin a, над has a trailing space, Не
    // a capital, and перёд has ё where the marked proclitic has е. Callers must pass lower-case
    // words without spaces. The quotes in the row name make the space and the empty word visible.
    for (const char *w : {"дом", "нa", "над ", "", "Не", "было", "перёд"})
        QTest::addRow("not: '%s'", w) << QString::fromUtf8(w) << Clitic::None;
}

void TestStressRebuilder::clitics()
{
    QFETCH(QString, word);
    QFETCH(StressRebuilder::Clitic, clitic);
    QCOMPARE(StressRebuilder::cliticOf(word), clitic);
}

void TestStressRebuilder::vowelPhonemes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("vowel");

    for (const char *v : {"a", "'A", ",V", "a#", "o", "8", "e", "E#", "i", "I", "y", "u\"", "ju", "'ja", "@"})
        QTest::newRow(v) << QString::fromLatin1(v) << true;
    for (const char *c : {"@-", "I^", ";", "j", "t;", "tS;", "Z", "n#", "_:", "k"})
        QTest::newRow(c) << QString::fromLatin1(c) << false;
}

void TestStressRebuilder::vowelPhonemes()
{
    QFETCH(QString, name);
    QFETCH(bool, vowel);
    QCOMPARE(StressRebuilder::isVowelPhoneme(name), vowel);
}

QTEST_GUILESS_MAIN(TestStressRebuilder)
#include "tst_stressrebuilder.moc"
