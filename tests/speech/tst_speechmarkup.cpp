/*
 * Checks how stress and bracket markup is split into plain text and flags. Each row's input goes
 * through a SpeechMarkup function, and render writes the result as one string, with { } around
 * bracketed stretches and ' after a stressed vowel, so text and flags are compared together. parse
 * obeys brackets, while parseLiteral treats the whole input as bracketed.
 */
#include "MarkedTextRender.h"
#include "SpeechMarkup.h"

#include <QTest>

class TestSpeechMarkup : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void parseLiteral_data();
    void parseLiteral();
};

void TestSpeechMarkup::parse_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "кот и пёс" << "кот и пёс";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("brackets") << "<кот>" << "{кот}";
    QTest::newRow("empty brackets") << "<>" << "";
    QTest::newRow("brackets inside text") << "мама <папа> мама" << "мама {папа} мама";
    // The character before < decides its meaning: о is a vowel, so this is a stress, while in
    // к<от> below it follows a consonant and opens a bracket.
    QTest::newRow("stress outside brackets") << "ко<т" << "ко'т";
    QTest::newRow("stress inside brackets") << "<сло<во>" << "{сло'во}";
    QTest::newRow("stress on the last letter") << "<мука<>" << "{мука'}";
    QTest::newRow("upper-case vowel") << "Ё<лка" << "Ё'лка";
    QTest::newRow("latin vowel") << "<a<b>" << "{a'b}";
    QTest::newRow("two stresses") << "<само<лё<т>" << "{само'лё'т}";
    QTest::newRow("unclosed bracket runs to the end") << "кот <пёс и мышь" << "кот {пёс и мышь}";
    QTest::newRow("after a consonant opens brackets") << "к<от>" << "к{от}";
    QTest::newRow("after a consonant inside brackets is dropped") << "<к<от>" << "{кот}";
    QTest::newRow("stray closing bracket is text") << "кот>" << "кот>";
    QTest::newRow("mark then bracket") << "а<<б>" << "а'{б}";
    QTest::newRow("bracket after a vowel's mark closes nothing") << "<а><" << "{а}";
    // The second < comes straight after >, not after the vowel, so it is no stress; the two
    // adjacent stretches render as one.
    QTest::newRow("vowel before a closing bracket is not marked") << "<ма><па>" << "{мапа}";
    QTest::newRow("phoneme brackets stay text") << "[[k'ot]]" << "[[k'ot]]";
}

void TestSpeechMarkup::parse()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const MarkedText marked = SpeechMarkup::parse(input);
    // flags runs parallel to text, one entry for each QChar. The cast is needed because QCOMPARE
    // wants the same type on both sides.
    QCOMPARE(qsizetype(marked.flags.size()), marked.text.size());
    QCOMPARE(render(marked), expected);
}

void TestSpeechMarkup::parseLiteral_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("body") << "за<мок" << "{за'мок}";
    QTest::newRow("brackets are dropped") << "<за<мок>" << "{за'мок}";
    // b is a consonant, so the < after it marks nothing and is dropped, as > is.
    QTest::newRow("nothing toggles") << "a>b<c" << "{abc}";
    QTest::newRow("spaces") << "та<к как" << "{та'к как}";
}

void TestSpeechMarkup::parseLiteral()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(render(SpeechMarkup::parseLiteral(input)), expected);
}

QTEST_GUILESS_MAIN(TestSpeechMarkup)
#include "tst_speechmarkup.moc"
