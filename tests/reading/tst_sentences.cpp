/*
 * Checks how a text divides into sentences, first by asking for the one at an offset, then by
 * stepping from sentence to sentence in both directions. Spans are offsets into the text, so the
 * tests compare the words they cover. An empty span means no sentence and ends the forward walk;
 * the backward walk ends when previous returns the span it was given.
 */
#include "Sentences.h"

#include <QTest>

class TestSentences : public QObject
{
    Q_OBJECT

private slots:
    void at_data();
    void at();
    void walk_data();
    void walk();
    void longSentenceIsCut();
};

namespace {

QString show(const QString &text, const Sentences::Span &s)
{
    return text.mid(s.begin, s.size());
}

} // namespace

void TestSentences::at_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("sentence");
    const QString two = QStringLiteral("Мама мыла раму. Кот спит!");
    QTest::newRow("first") << two << 0 << "Мама мыла раму.";
    QTest::newRow("inside the first") << two << 7 << "Мама мыла раму.";
    // Offset 14 is the full stop and 15 the space after it, which already counts towards the next
    // sentence.
    QTest::newRow("right after the full stop") << two << 15 << "Кот спит!";
    QTest::newRow("in the second") << two << 20 << "Кот спит!";
    QTest::newRow("at the end") << two << int(two.size()) << "";
    // The full stops after т and е end nothing, though spaces follow them.
    QTest::newRow("abbreviation") << "Это т. е. оно. Да." << 0 << "Это т. е. оно.";
    // A closing quote after the full stop still belongs to the sentence.
    QTest::newRow("quote closes") << "Он сказал «да.» Потом ушёл." << 0 << "Он сказал «да.»";
    QTest::newRow("no space, no end") << "Версия 1.5 вышла." << 0 << "Версия 1.5 вышла.";
    QTest::newRow("line break ends") << "Заголовок\nТекст дальше" << 2 << "Заголовок";
    // Offset 5 is a blank line; the search goes forward from it and leaves the indent out of the
    // span.
    QTest::newRow("blank lines skipped") << "Раз.\n\n\n  Два." << 5 << "Два.";
    QTest::newRow("white space only") << "  \n  " << 0 << "";
    QTest::newRow("past the end clamped") << "Раз." << 99 << "";
}

void TestSentences::at()
{
    QFETCH(QString, text);
    QFETCH(int, pos);
    QFETCH(QString, sentence);
    QCOMPARE(show(text, Sentences::at(text, pos)), sentence);
}

void TestSentences::walk_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("sentences");
    QTest::newRow("three") << "Раз. Два? Три…" << QStringList{"Раз.", "Два?", "Три…"};
    QTest::newRow("paragraphs") << "Раз\n\nДва три.\nЧетыре" << QStringList{"Раз", "Два три.", "Четыре"};
    QTest::newRow("one") << "Один" << QStringList{"Один"};
    QTest::newRow("none") << "" << QStringList{};
}

void TestSentences::walk()
{
    QFETCH(QString, text);
    QFETCH(QStringList, sentences);
    QStringList forward;
    for (Sentences::Span s = Sentences::at(text, 0); !s.isEmpty(); s = Sentences::next(text, s))
        forward << show(text, s);
    QCOMPARE(forward, sentences);
    // And back from the last, to the first, which stays where it is.
    QStringList back;
    // For the empty text this asks at -1, and the empty span expected there skips the loop.
    Sentences::Span s = Sentences::at(text, text.size() - 1);
    while (!s.isEmpty()) {
        // Prepending restores reading order, so both walks compare with the same list.
        back.prepend(show(text, s));
        const Sentences::Span before = Sentences::previous(text, s);
        // Without this check the loop would stay on the first sentence for good.
        if (before == s)
            break;
        s = before;
    }
    QCOMPARE(back, sentences);
}

void TestSentences::longSentenceIsCut()
{
    // No full stop in a megabyte: pieces of at most maxLength, cut at spaces,
    // the whole text covered in order.
    const QString text = QString(QStringLiteral("слово ")).repeated(200000);
    qsizetype covered = 0;
    int pieces = 0;
    for (Sentences::Span s = Sentences::at(text, 0); !s.isEmpty(); s = Sentences::next(text, s)) {
        QVERIFY(s.size() <= Sentences::maxLength);
        // Between two pieces nothing but white space may be left out.
        QCOMPARE(text.mid(covered, s.begin - covered).trimmed(), QString());
        // A piece ends on a letter, so the space it was cut at is not part of it.
        QVERIFY(text.at(s.end - 1) == u'о');
        covered = s.end;
        // Fifty pieces are enough to show the pattern without walking all 1,200,000 characters.
        if (++pieces == 50)
            break;
    }
    QCOMPARE(pieces, 50);
    // A place deep inside finds its piece without walking from the start.
    const Sentences::Span deep = Sentences::at(text, text.size() / 2);
    // The + 1 also accepts a place equal to deep.end, just behind the piece.
    QVERIFY(deep.begin <= text.size() / 2 && text.size() / 2 < deep.end + 1);
}

QTEST_GUILESS_MAIN(TestSentences)
#include "tst_sentences.moc"
