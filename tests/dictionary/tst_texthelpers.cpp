/*
 * Pins the string helpers behind the dictionary's two forms of a pronunciation and the wording of
 * counts and characters. PackPron turns what the user sees into the stored form, and UnpackPron
 * goes back; both rest on plain replacement between spaces and "##". Each has an append variant
 * that must give the same text after whatever the target already holds. The remaining tests cover
 * the case flag, counts with their Russian nouns, and the way one character is shown in a message.
 */
#include "Pronunciation.h"
#include "TextHelpers.h"

#include <QTest>

class TestTextHelpers final : public QObject
{
    Q_OBJECT

private slots:
    void strReplace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("repl");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hashes to space") << "a##b##c" << "##" << " " << "a b c";
        // The search goes on after each match, so four hashes hold two pairs, not three
        // overlapping ones.
        QTest::newRow("no overlap") << "####" << "##" << "x" << "xx";
        // The leftmost pair is taken first, which leaves the odd hash after the space, not before
        // it.
        QTest::newRow("odd hashes") << "a###b" << "##" << " " << "a #b";
        QTest::newRow("space to hashes") << " a b " << " " << "##" << "##a##b##";
        QTest::newRow("tab removed") << "\t<x\t>" << "\t" << "" << "<x>";
        QTest::newRow("not found") << "abc" << "z" << "y" << "abc";
        QTest::newRow("case-sensitive") << "aAa" << "A" << "b" << "aba";
        QTest::newRow("empty text") << "" << "##" << " " << "";
        // An empty search string changes nothing; it would otherwise match at every position.
        QTest::newRow("empty find") << "abc" << "" << "x" << "abc";
    }
    void strReplace()
    {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(QString, repl);
        QFETCH(QString, expected);
        QCOMPARE(StrReplace(text, find, repl), expected);
    }

    void countSpacesAndNumStr()
    {
        QCOMPARE(CountSpaces(QString()), int16_t(0));
        // One space in front, two between "b" and "c" and one at the end make four; the tab is not
        // counted.
        QCOMPARE(CountSpaces(QStringLiteral(" a\tb  c ")), int16_t(4));
        // The count wraps to -25536, so a caller cannot rely on it above 32767 spaces.
        QCOMPARE(CountSpaces(QString(40000, u' ')), int16_t(40000 - 65536)); // 16-bit, as the helper is specified
        QCOMPARE(NumStr(15), QStringLiteral("15"));
        QCOMPARE(NumStr(-3), QStringLiteral("-3"));
        QCOMPARE(NumStr(0), QStringLiteral("0"));
        QCOMPARE(NumStr(1000000), QStringLiteral("1000000"));
    }

    void unpackPron_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("display");
        QTest::newRow("brackets only") << "<>" << "";
        QTest::newRow("open bracket") << "<" << "";
        QTest::newRow("suffix only") << " /i" << "";
        QTest::newRow("words and suffix") << "<a##b##c> /i" << "a b c";
        QTest::newRow("plain") << "abc" << "abc";
        QTest::newRow("three hashes") << "<a###b>" << "a #b";
        // The suffix goes first, then the outer brackets, then "##" becomes a space. The space
        // left at the end is the padding that PackPron adds for this word.
        QTest::newRow("worked example") << "<nju<jork##> /i" << "nju<jork ";
        // Since " /I" is not taken off, the text no longer ends in ">", and only the opening
        // bracket is removed.
        QTest::newRow("capital I is no suffix") << "<x> /I" << "x> /I";
        QTest::newRow("suffix without space") << "<x>/i" << "x>/i";
        QTest::newRow("stress kept") << "<сло<во>" << "сло<во";
        // One bracket is taken from each end, without repeating, so the inner pair stays.
        QTest::newRow("each step once") << "<<x>>" << "<x>";
    }
    void unpackPron()
    {
        QFETCH(QString, stored);
        QFETCH(QString, display);
        QCOMPARE(UnpackPron(stored), display);
        // The text already in the target must survive: the append variant adds to it and does not
        // overwrite.
        QString after = QStringLiteral("до:");
        appendUnpacked(stored, after);
        QCOMPARE(after, QStringLiteral("до:") + display);
    }

    void packPron_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QString>("stored");
        // "new york" has one space and "nju<jork" has none, so one "##" is added before the
        // closing bracket to make up the difference. The " /i" is there because case is not to be
        // matched.
        QTest::newRow("worked example") << "new york" << "nju<jork" << false << "<nju<jork##> /i";
        QTest::newRow("all empty") << "" << "" << true << "<>";
        // Two spaces in the word against none in the pronunciation give two pairs of hashes.
        QTest::newRow("padded twice") << "a b c" << "x" << true << "<x####>";
        // The pronunciation has more spaces than the word. The difference is negative, so nothing
        // is added and nothing is taken away.
        QTest::newRow("extra spaces stay") << "a" << "x y" << false << "<x##y> /i";
        QTest::newRow("russian") << "слово" << "сло<во" << true << "<сло<во>";
    }
    void packPron()
    {
        QFETCH(QString, word);
        QFETCH(QString, display);
        QFETCH(bool, caseSensitive);
        QFETCH(QString, stored);
        QCOMPARE(PackPron(word, display, caseSensitive), stored);
        QString after = QStringLiteral("до:");
        appendPacked(word, display, caseSensitive, after);
        QCOMPARE(after, QStringLiteral("до:") + stored);
    }

    // The two tests of the case flag differ: the row click looks at "/i" alone.
    void caseFlagTests_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("matchesCase");
        QTest::addColumn<QString>("display");
        QTest::newRow("suffix") << "<x> /i" << false << "x";
        QTest::newRow("no suffix") << "<x>" << true << "x";
        // Here the two disagree: the flag reads as "case ignored", yet UnpackPron wants the space
        // before "/i" and leaves the ending in the text.
        QTest::newRow("slash i without space") << "<x>/i" << false << "x>/i";
        QTest::newRow("capital I") << "<x> /I" << true << "x> /I";
        // Shorter than "/i" itself, so the check must cope with text that has no two last
        // characters.
        QTest::newRow("short") << "i" << true << "i";
    }
    void caseFlagTests()
    {
        QFETCH(QString, stored);
        QFETCH(bool, matchesCase);
        QFETCH(QString, display);
        QCOMPARE(storedPronMatchesCase(stored), matchesCase);
        QCOMPARE(UnpackPron(stored), display);
    }

    // Counts agree with their noun, and large ones are grouped by thousands.
    void countOf_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        // Thousands are parted by a no-break space, which keeps a number from being split across
        // lines.
        const QString nbsp(QChar(0xA0));
        QTest::newRow("0") << qint64(0) << "0 записей";
        QTest::newRow("1") << qint64(1) << "1 запись";
        QTest::newRow("2") << qint64(2) << "2 записи";
        QTest::newRow("4") << qint64(4) << "4 записи";
        QTest::newRow("5") << qint64(5) << "5 записей";
        // Numbers ending in 11 to 14 take the "записей" form although their last digit is 1 to 4,
        // so the last two digits decide. That is why 111 differs from 201 below.
        QTest::newRow("11") << qint64(11) << "11 записей";
        QTest::newRow("12") << qint64(12) << "12 записей";
        QTest::newRow("14") << qint64(14) << "14 записей";
        QTest::newRow("21") << qint64(21) << "21 запись";
        QTest::newRow("22") << qint64(22) << "22 записи";
        QTest::newRow("111") << qint64(111) << "111 записей";
        QTest::newRow("201") << qint64(201) << "201 запись";
        QTest::newRow("1001") << qint64(1001) << "1" + nbsp + "001 запись";
        QTest::newRow("1000000") << qint64(1000000) << "1" + nbsp + "000" + nbsp + "000 записей";
    }
    void countOf()
    {
        QFETCH(qint64, count);
        // The "::" is needed: inside the class the plain name would find this test slot, which
        // hides the free function. The same holds for characterAt below.
        QTEST(::countOf(count, QStringLiteral("запись"), QStringLiteral("записи"), QStringLiteral("записей")), "text");
    }

    // A character outside the code page is shown whole, with its code point.
    void characterAt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "aβc" << 1 << "«β» (U+03B2)";
        // Index 1 is the first half of a surrogate pair. Both halves are joined into U+1F600, and
        // the "y" after them is left out.
        QTest::newRow("surrogate pair") << QString::fromUtf8("x\xF0\x9F\x98\x80y") << 1 << QString::fromUtf8("«\xF0\x9F\x98\x80» (U+1F600)");
        // A half without its partner has no character to form, so its own code is shown. It is
        // built from a QChar because valid UTF-8 cannot hold it.
        QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) << 0 << QString(QChar(0xD83D)).prepend(u'«') + "» (U+D83D)";
    }
    void characterAt()
    {
        QFETCH(QString, text);
        QFETCH(int, index);
        QTEST(::characterAt(text, index), "shown");
    }
};

QTEST_GUILESS_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
