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
    void vowelPhonemes_data();
    void vowelPhonemes();
};

namespace {

QStringList vowelsOf(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names) {
        if (StressRebuilder::isVowelPhoneme(n))
            out.append(n);
    }
    return out;
}

QStringList consonantsOf(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names) {
        if (!StressRebuilder::isVowelPhoneme(n))
            out.append(n);
    }
    return out;
}

std::vector<int> marks(const QList<int> &list)
{
    return {list.begin(), list.end()};
}

} // namespace

// The phonemes are what eSpeak NG 1.51 gives for the words; the vowels
// expected are the Russian reading with the stress moved.
void TestStressRebuilder::rebuilt_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QList<int>>("marked");
    QTest::addColumn<QString>("phonemes");
    QTest::addColumn<QString>("vowels");

    QTest::newRow("за́мок") << "замок" << QList<int>{0} << "z|a|m|'o|k" << "'A V";
    QTest::newRow("му́ка") << "мука" << QList<int>{0} << "m|u|k|'A" << "'u a#";
    QTest::newRow("мука́") << "мука" << QList<int>{1} << "m|'u|k|a#" << "u 'A";
    QTest::newRow("мо́локо") << "молоко" << QList<int>{0} << "m|V|l|V|k|'o" << "'o V V";
    QTest::newRow("моло́ко") << "молоко" << QList<int>{1} << "m|V|l|V|k|'o" << "V 'o V";
    QTest::newRow("пи́сать") << "писать" << QList<int>{0} << "p|;|i|s|'A|t;" << "'i V";
    QTest::newRow("атла́с") << "атлас" << QList<int>{1} << "'A|t|l|V|s" << "a 'A";
    QTest::newRow("бе́рег") << "берег" << QList<int>{0} << "b|;|i|r|;|'e|k" << "'e i";
    QTest::newRow("ёлка́") << "ёлка" << QList<int>{1} << "j|'8|l|k|a#" << "I 'A";
    QTest::newRow("впе́рёд") << "вперёд" << QList<int>{0} << "f|p|;|i|r|;|'8|t" << "'e i";
    QTest::newRow("я́зык") << "язык" << QList<int>{0} << "ja|z|'y|k" << "'ja y";
    QTest::newRow("жёлтый́") << "жёлтый" << QList<int>{1} << "Z|'o|l|t|y|j" << "y 'y";
    QTest::newRow("шести́") << "шести" << QList<int>{1} << "S|'E|s|t;|I" << "y 'i";
    QTest::newRow("epenthetic schwa is no syllable") << "привет" << QList<int>{0} << "p|@-|r|;|i|v|;|'e|t" << "'i i";
    QTest::newRow("unstressed word") << "на" << QList<int>{0} << "n|a" << "'A";
    QTest::newRow("secondary stress") << "самолёт" << QList<int>{0, 2} << "s|V|m|V|l;|'8|t" << ",A V '8";
    QTest::newRow("primary where eSpeak NG stressed, secondary before") << "молоко" << QList<int>{0, 2} << "m|V|l|V|k|'o" << ",o V 'o";
}

void TestStressRebuilder::rebuilt()
{
    QFETCH(QString, word);
    QFETCH(QList<int>, marked);
    QFETCH(QString, phonemes);
    QFETCH(QString, vowels);

    const auto result = StressRebuilder::rebuild(word, marks(marked), phonemes);
    QCOMPARE(result.outcome, Outcome::Rebuilt);
    const QStringList names = StressRebuilder::splitPhonemes(result.phonemes);
    QCOMPARE(StressRebuilder::primaryStressIndex(names), marked.back());
    QCOMPARE(consonantsOf(names), consonantsOf(StressRebuilder::splitPhonemes(phonemes)));
    QCOMPARE(vowelsOf(names).join(u' '), vowels);
}

void TestStressRebuilder::notRebuilt_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QList<int>>("marked");
    QTest::addColumn<QString>("phonemes");
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("stress where eSpeak NG puts it") << "замок" << QList<int>{1} << "z|a|m|'o|k" << Outcome::AlreadyStressed;
    QTest::newRow("a vowel phoneme missing") << "радио" << QList<int>{0} << "r|'A|d;|o" << Outcome::AlignmentFailed;
    QTest::newRow("a vowel phoneme too many") << "кот" << QList<int>{0} << "k|'o|t|a" << Outcome::AlignmentFailed;
    QTest::newRow("several words") << "кот" << QList<int>{0} << "k|'o|t k|'o|t" << Outcome::AlignmentFailed;
    QTest::newRow("language switch") << "кот" << QList<int>{0} << "(en)|k|'0|t|(ru)" << Outcome::AlignmentFailed;
    QTest::newRow("latin letters") << "cat" << QList<int>{0} << "k|'a|t" << Outcome::AlignmentFailed;
    QTest::newRow("mark past the last vowel") << "кот" << QList<int>{1} << "k|'o|t" << Outcome::AlignmentFailed;
    QTest::newRow("no phonemes") << "кот" << QList<int>{0} << "" << Outcome::AlignmentFailed;
    QTest::newRow("brackets in the names") << "кот" << QList<int>{0} << "k|o|]]|t" << Outcome::AlignmentFailed;
    QTest::newRow("brackets joined to a consonant") << "кот" << QList<int>{0} << "k[[|o|t" << Outcome::AlignmentFailed;
}

void TestStressRebuilder::notRebuilt()
{
    QFETCH(QString, word);
    QFETCH(QList<int>, marked);
    QFETCH(QString, phonemes);
    QFETCH(Outcome, outcome);

    const auto result = StressRebuilder::rebuild(word, marks(marked), phonemes);
    QCOMPARE(result.outcome, outcome);
    QVERIFY(result.phonemes.isEmpty());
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
