#include "EspeakTextBuilder.h"
#include "MarkedTextRender.h"
#include "SpeechMarkup.h"

#include <QRegularExpression>
#include <QTest>

class TestEspeakTextBuilder : public QObject
{
    Q_OBJECT

private slots:
    void userTextNeverOpensPhonemeInput_data();
    void userTextNeverOpensPhonemeInput();
    void stressedWords_data();
    void stressedWords();
    void sentences_data();
    void sentences();
};

namespace {

// Stands in for eSpeak NG: knows a few words, stressed where 1.51 puts them.
QString fakePhonemes(const QString &word)
{
    // An apostrophe stands before the stressed vowel. Here it is the second one, so "за<мок" asks
    // for a move and "замо<к" does not.
    if (word == u"замок")
        return QStringLiteral("z|a|m|'o|k");
    if (word == u"мука")
        return QStringLiteral("m|'u|k|a#");
    if (word == u"на гору")
        return QStringLiteral("n|@ g|'o|r|u");
    if (word == u"йошкар-ола")
        return QStringLiteral("j|'o|S|k|a|r|'o|l|a#");
    if (word == u"радио")
        return QStringLiteral("r|'A|d;|o"); // a vowel short
    // A language switch in the answer stands for a word that cannot be rebuilt, which build() has
    // to count as a fallback.
    return QStringLiteral("(en)|x|(ru)");
}

// Every "[[" of the input must open phoneme input built here: ASCII phoneme
// names up to the next "]]".
void verifyPhonemeInputIsOurs(const QString &input, int rebuilt)
{
    // The spaces at both ends of the raw string belong to the pattern. The character class leaves
    // out "[", "]" and the space, so a block with a nested bracket or a gap is not taken as ours.
    static const QRegularExpression ours(QStringLiteral(R"( \[\[[!-Z\\^-~]+\]\] )"));
    QString rest = input;
    rest.remove(ours);
    // On failure this returns from the helper only; the calling test goes on.
    QVERIFY2(!rest.contains(QLatin1String("[[")), qPrintable(input));
    QCOMPARE(int(input.count(QLatin1String("[["))), rebuilt);
}

} // namespace

void TestEspeakTextBuilder::userTextNeverOpensPhonemeInput_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("phoneme brackets") << "[[z'amak]]";
    QTest::newRow("three brackets") << "[[[k'ot]]]";
    QTest::newRow("bracket before a stressed word") << "[за<мок";
    QTest::newRow("two brackets before a stressed word") << "[[за<мок]]";
    QTest::newRow("bracket after a stressed word") << "за<мок[[x]]";
    QTest::newRow("bracket in a literal") << "<[[k'ot]]>";
    // The empty "<>" vanishes in parsing, so the two brackets come together only afterwards.
    QTest::newRow("bracket split by markup") << "[<>[k'ot]]";
    QTest::newRow("ssml") << "<speak><phoneme ph=\"k'ot\">кот</phoneme></speak>";
}

void TestEspeakTextBuilder::userTextNeverOpensPhonemeInput()
{
    QFETCH(QString, text);
    const auto built = EspeakTextBuilder::build(SpeechMarkup::parse(text), fakePhonemes);
    verifyPhonemeInputIsOurs(built.input, built.rebuiltWords);
    // SSML stays off, and the markup removed every "<" and ">" it gave meaning to.
    QVERIFY(!built.input.contains(u'<') || text.contains(u'>'));
}

void TestEspeakTextBuilder::stressedWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rebuilt");
    QTest::addColumn<int>("fallbacks");
    QTest::addColumn<QString>("plainPart");

    QTest::newRow("no marks") << "замок и мука" << 0 << 0 << "замок и мука";
    QTest::newRow("moved stress") << "за<мок и мука" << 1 << 0 << "и мука";
    QTest::newRow("capital letters") << "ЗА<МОК." << 1 << 0 << ".";
    QTest::newRow("stress already there") << "замо<к" << 0 << 0 << "замок";
    // Three vowel letters meet two vowel phonemes, so the word stays as plain text, without its
    // mark.
    QTest::newRow("alignment fails") << "ради<о" << 0 << 1 << "радио";
    QTest::newRow("unknown to eSpeak NG") << "ко<т" << 0 << 1 << "кот";
    QTest::newRow("two words") << "мука<, за<мок!" << 2 << 0 << ", !";
    // Looked up as "на гору" and counted once, though the block covers two words.
    QTest::newRow("a phrase as one phonetic word") << "Иду на< гору." << 1 << 0 << "Иду .";
    // "на" alone is unknown to the stand-in: had the comma not parted the
    // words, "на гору" would have been rebuilt.
    QTest::newRow("a comma keeps words apart") << "на<, гору" << 0 << 1 << "на, гору";
    QTest::newRow("no pause at a hyphen") << "Йошка<р-Ола<" << 1 << 0 << "";
    // The literal is split after \x01 because the hex escape would otherwise take in the 0 that
    // follows.
    QTest::newRow("control characters") << "кот\x01" "0S\x7fпёс\tза<мок" << 1 << 0 << "кот 0S пёс";
    QTest::newRow("unassigned code points and a lone surrogate")
        << QString(QStringLiteral("кот\u0383пёс") + QChar(0xd800) + QStringLiteral("\U000E0080мышь 😀")) << 0 << 0
        << "кот пёс мышь 😀";
    // Armenian, Georgian and Devanagari letters are dropped, while Greek and Latin ones stay.
    QTest::newRow("scripts eSpeak NG switches language for") << "Խա კაცი ज кот Ωμέγα cat" << 0 << 0 << "кот Ωμέγα cat";
}

void TestEspeakTextBuilder::stressedWords()
{
    QFETCH(QString, text);
    QFETCH(int, rebuilt);
    QFETCH(int, fallbacks);
    QFETCH(QString, plainPart);

    const auto built = EspeakTextBuilder::build(SpeechMarkup::parse(text), fakePhonemes);
    QCOMPARE(built.rebuiltWords, rebuilt);
    QCOMPARE(built.fallbackWords, fallbacks);
    verifyPhonemeInputIsOurs(built.input, rebuilt);
    // Takes out each block with the spaces around it. simplified() then evens out the gaps, so
    // plainPart does not check exact spacing.
    static const QRegularExpression phonemeInput(QStringLiteral(R"( \[\[[^\]]*\]\] )"));
    QString plain = built.input;
    plain.remove(phonemeInput);
    QCOMPARE(plain.simplified(), plainPart);
}

void TestEspeakTextBuilder::sentences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pieces");

    QTest::newRow("one sentence") << "Кот спит" << "Кот спит";
    // No pieces and one empty piece both join to an empty string, so either passes.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("two sentences") << "Кот спит. Пёс лает." << "Кот спит. |Пёс лает.";
    QTest::newRow("all the ends") << "Да! Нет? Так… 5 раз." << "Да! |Нет? |Так… |5 раз.";
    QTest::newRow("several marks and spaces") << "Что?!  Да." << "Что?!  |Да.";
    QTest::newRow("small letter after: no end") << "т. е. так" << "т. е. так";
    QTest::newRow("no space after: no end") << "3.14 и т.Д" << "3.14 и т.Д";
    QTest::newRow("end of text") << "Кот.  " << "Кот.  ";
    QTest::newRow("marks kept with their letters") << "Ма<ма. <Па<па>." << "Ма'ма. |{Па'па}.";
}

void TestEspeakTextBuilder::sentences()
{
    QFETCH(QString, text);
    QFETCH(QString, pieces);
    QStringList rendered;
    for (const MarkedText &piece : EspeakTextBuilder::sentences(SpeechMarkup::parse(text))) {
        // Text and flags have to be cut at the same places, leaving one flag for each UTF-16 unit.
        QCOMPARE(piece.flags.size(), std::size_t(piece.text.size()));
        rendered.append(render(piece));
    }
    QCOMPARE(rendered.join(u'|'), pieces);
}

QTEST_GUILESS_MAIN(TestEspeakTextBuilder)
#include "tst_espeaktextbuilder.moc"
