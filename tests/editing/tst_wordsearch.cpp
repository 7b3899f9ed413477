#include "EntryList.h"
#include "WordSearch.h"

#include <QRandomGenerator>
#include <QTest>

#include <functional>

namespace {

// The search's letter comparison written out on its own: lower case, ё as е.
QString foldForTest(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        const QChar lower = c.toLower();
        out += lower == u'ё' ? QChar(u'е') : lower;
    }
    return out;
}

// The search as its passes are written: pass n looks for the first row from
// the top whose first n characters equal the text's, starting again at row 1
// after every hit; the pass one past the text's length tests only row 1.
// Returns the row found and, in @p length, the last n that found one.
int passes(const EntryList &list, const QString &s, const std::function<QString(const QString &)> &letters,
           qsizetype *length)
{
    *length = 0;
    if (list.Count() == 0)
        return 0;
    int found = 0;
    qsizetype n = 1;
    bool again = true;
    while (again) {
        again = false;
        const int cnt = list.Count();
        for (int j = 1; j <= cnt; ++j) {
            if (letters(s.left(n)) == letters(list.Word(j).left(n))) {
                found = j;
                *length = std::min(n, s.size());
                again = true;
                if (n > s.size())
                    again = false;
                else
                    ++n;
                break;
            }
            if (n > s.size())
                break;
        }
    }
    return found;
}

// The passes with ё and е as typed win where they reach as far as the
// passes with the fold; otherwise the fold's row.
int plainFindWord(const EntryList &list, const QString &s)
{
    qsizetype folded = 0;
    qsizetype exact = 0;
    const int byFold = passes(list, s, foldForTest, &folded);
    const int byCase = passes(list, s, [](const QString &t) { return t.toLower(); }, &exact);
    return byCase > 0 && exact >= folded ? byCase : byFold;
}

// Fills @p list with @p words shown in exactly that order: in word order the
// words must already stand sorted; in pronunciation order the pronunciations
// are numbered so that the rows keep the order given.
void fill(EntryList &list, const QStringList &words, int sortKey, int sortOrder)
{
    list.SetSortKey(SortColumn(sortKey));
    list.SetSortOrder(SortDirection(sortOrder));
    std::vector<Entry> rows;
    for (int i = 0; i < words.size(); ++i) {
        const int rank = sortOrder == 0 ? i : int(words.size()) - i;
        rows.push_back({words[i], QStringLiteral("p%1").arg(rank, 4, 10, QLatin1Char('0'))});
    }
    list.Replace(std::move(rows));
}

QStringList wordsOf(const EntryList &list)
{
    QStringList out;
    for (int pos = 1; pos <= list.Count(); ++pos)
        out << list.Word(pos);
    return out;
}

QString describe(const EntryList &list, const QString &text)
{
    return QStringLiteral("text \"%1\", sort %2/%3, in order %4, words [%5]")
        .arg(text)
        .arg(int(list.SortKey()))
        .arg(int(list.SortOrder()))
        .arg(list.inSortOrder())
        .arg(wordsOf(list).join(QStringLiteral("|")));
}

} // namespace

class TestWordSearch final : public QObject
{
    Q_OBJECT

private slots:
    void findWord_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<int>("sortKey");
        QTest::addColumn<int>("sortOrder");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");

        const QStringList cats{"кот", "котик", "кошка"};
        QTest::newRow("longest beginning wins") << cats << 0 << 0 << "коти" << 2;
        QTest::newRow("first row of the shorter beginning") << cats << 0 << 0 << "кор" << 1;
        QTest::newRow("whole word") << cats << 0 << 0 << "кошка" << 3;
        QTest::newRow("case ignored") << cats << 0 << 0 << "КОТ" << 1;
        QTest::newRow("mixed case") << cats << 0 << 0 << "кОШ" << 3;
        QTest::newRow("not even the first letter") << cats << 0 << 0 << "хвост" << 0;
        QTest::newRow("first letter only") << cats << 0 << 0 << "карта" << 1;
        QTest::newRow("text longer than any word") << QStringList{"кот", "котик"} << 0 << 0 << "котище" << 2;
        QTest::newRow("word then more") << QStringList{"кот", "котик"} << 0 << 0 << "кот!" << 1;
        QTest::newRow("ё typed finds е") << QStringList{"еж", "ежевика"} << 0 << 0 << "ёжевика" << 2;
        QTest::newRow("е typed finds ё") << QStringList{"ёж", "кот"} << 0 << 0 << "еж" << 1;
        QTest::newRow("е typed prefers е") << QStringList{"ёж", "ежевика"} << 0 << 0 << "еж" << 2;
        QTest::newRow("ё typed finds ё over е") << QStringList{"все", "всё"} << 0 << 0 << "всё" << 2;
        QTest::newRow("е typed finds е over ё") << QStringList{"все", "всё"} << 0 << 0 << "все" << 1;
        QTest::newRow("ё at the start") << QStringList{"елка", "ёлка"} << 0 << 0 << "ёлка" << 2;
        QTest::newRow("capital Ё") << QStringList{"елка", "ёлка"} << 0 << 0 << "ЁЛКА" << 2;
        QTest::newRow("ё beginning of a longer word") << QStringList{"все", "всё-таки"} << 0 << 0 << "всё" << 2;
        QTest::newRow("ё then letters no row has") << QStringList{"все", "всё"} << 0 << 0 << "всёх" << 2;
        QTest::newRow("fold reaches further than ё") << QStringList{"ёлка", "елочка"} << 0 << 0 << "ёло" << 2;
        QTest::newRow("ё descending") << QStringList{"всё", "все"} << 0 << 1 << "всё" << 1;
        QTest::newRow("е descending") << QStringList{"всё", "все"} << 0 << 1 << "все" << 2;
        QTest::newRow("capital sorted first") << QStringList{"Кот", "кот"} << 0 << 0 << "кот" << 1;
        QTest::newRow("duplicates give the first") << QStringList{"кот", "кот", "котик"} << 0 << 0 << "кот" << 1;
        QTest::newRow("words with a space") << QStringList{"кот", "кот в сапогах"} << 0 << 0 << "кот в" << 2;
        QTest::newRow("empty text, row 1 has a word") << cats << 0 << 0 << "" << 0;
        QTest::newRow("empty text, row 1 empty") << QStringList{"", "кот"} << 0 << 0 << "" << 1;
        QTest::newRow("empty word does not match a letter") << QStringList{"", "а"} << 0 << 0 << "б" << 0;
        QTest::newRow("empty list") << QStringList{} << 0 << 0 << "кот" << 0;
        QTest::newRow("empty list, empty text") << QStringList{} << 0 << 0 << "" << 0;

        const QStringList down{"кошка", "котик", "кот"};
        QTest::newRow("descending: longer word first") << down << 0 << 1 << "кот" << 2;
        QTest::newRow("descending: two letters") << down << 0 << 1 << "ко" << 1;
        QTest::newRow("descending: beyond the word") << down << 0 << 1 << "кот!" << 2;
        QTest::newRow("descending: whole last word") << QStringList{"котик", "кот"} << 0 << 1 << "кот" << 1;
        QTest::newRow("descending: nothing") << down << 0 << 1 << "а" << 0;

        const QStringList byPron{"котик", "кошка", "кот", "ель", "Кот"};
        QTest::newRow("any order: first from the top") << byPron << 1 << 0 << "кот" << 1;
        QTest::newRow("any order: longer match below") << byPron << 1 << 0 << "коше" << 2;
        QTest::newRow("any order: last letter") << byPron << 1 << 0 << "ёлка" << 4;
        QTest::newRow("any order: ё below е") << QStringList{"елка", "кот", "ёлка"} << 1 << 0 << "ёлка" << 3;
        QTest::newRow("any order: case variant below") << byPron << 1 << 1 << "КОТ" << 1;
        QTest::newRow("any order: empty text, row 1 empty") << QStringList{"", "кот", ""} << 1 << 0 << "" << 1;
        QTest::newRow("any order: empty text, row 1 not empty") << QStringList{"кот", ""} << 1 << 0 << "" << 0;
    }
    void findWord()
    {
        QFETCH(QStringList, words);
        QFETCH(int, sortKey);
        QFETCH(int, sortOrder);
        QFETCH(QString, text);
        QFETCH(int, expected);

        EntryList list;
        fill(list, words, sortKey, sortOrder);
        QCOMPARE(wordsOf(list), words); // the table lists the rows as shown
        QCOMPARE(WordSearch::FindWord(list, text), expected);
        QCOMPARE(WordSearch::findByWalk(list.rows(), text), expected);
        QCOMPARE(plainFindWord(list, text), expected);
    }

    // An edited word leaves the list out of order until the next sort: the
    // search must not rely on an order that no longer holds.
    void editedWordOutOfOrder()
    {
        EntryList list;
        fill(list, {"кот", "котик", "кошка"}, 0, 0);
        list.SetWord(3, QStringLiteral("акула"));
        QVERIFY(!list.inSortOrder());
        QCOMPARE(WordSearch::FindWord(list, u"ак"), 3);
        QCOMPARE(WordSearch::FindWord(list, u"кош"), 1);
        list.SetSortKey(SortColumn::Word); // sorts again: акула moves to the top
        QVERIFY(list.inSortOrder());
        QCOMPARE(WordSearch::FindWord(list, u"ак"), 1);
        QCOMPARE(WordSearch::FindWord(list, u"коти"), 3);
    }

    // Rows added, removed and edited keep the search right: an add in order
    // takes its sorted place, a remove shifts the rows below it.
    void afterAddAndRemove()
    {
        EntryList list;
        fill(list, {"кот", "кошка"}, 0, 0);
        list.AddList(QStringLiteral("котик"), QStringLiteral("ко<тик"), -1);
        QVERIFY(list.inSortOrder());
        QCOMPARE(WordSearch::FindWord(list, u"коти"), 2);
        list.Remove(1);
        QCOMPARE(WordSearch::FindWord(list, u"кот"), 1);
        QCOMPARE(WordSearch::FindWord(list, u"кош"), 2);
        list.Clear();
        QCOMPARE(WordSearch::FindWord(list, u"кот"), 0);
    }

    // Thousands of small lists over a few letters, so that beginnings collide,
    // in every sort state and after edits that break the order: the search
    // gives the row that the passes written out above give.
    void differential()
    {
        QRandomGenerator rng(20240605);
        const QString letters = QStringLiteral("аАбеЕёЁ");
        const auto randomText = [&](int maxLength) {
            QString t;
            const int length = int(rng.bounded(maxLength + 1));
            for (int i = 0; i < length; ++i)
                t += letters[int(rng.bounded(int(letters.size())))];
            return t;
        };

        int inWordOrder = 0;
        int indexed = 0;
        for (int round = 0; round < 5000; ++round) {
            EntryList list;
            list.SetSortKey(SortColumn(rng.bounded(2)));
            list.SetSortOrder(SortDirection(rng.bounded(2)));
            std::vector<Entry> rows;
            const int count = int(rng.bounded(13));
            for (int i = 0; i < count; ++i) {
                if (!rows.empty() && rng.bounded(5) == 0)
                    rows.push_back(rows[rng.bounded(std::uint32_t(rows.size()))]); // a repeat
                else
                    rows.push_back({randomText(4), randomText(3)});
            }
            list.Replace(std::move(rows));

            // A few edits and sorts in a row, searched after each: the word
            // index must follow the rows through all of them.
            const int steps = 1 + int(rng.bounded(4));
            for (int step = 0; step < steps; ++step) {
                switch (rng.bounded(6)) {
                case 0:
                    if (list.Count() > 0)
                        list.SetWord(int(rng.bounded(list.Count())) + 1, randomText(4));
                    break;
                case 1:
                    list.AddList(randomText(4), randomText(3), rng.bounded(2) ? -1 : 0);
                    break;
                case 2:
                    if (list.Count() > 0)
                        list.Remove(int(rng.bounded(list.Count())) + 1);
                    break;
                case 3:
                    list.ColumnClick(1 + int(rng.bounded(2)));
                    break;
                case 4:
                    if (list.Count() > 0)
                        list.SetPron(int(rng.bounded(list.Count())) + 1, randomText(3));
                    break;
                default:
                    break;
                }

                const bool fast = list.SortKey() == SortColumn::Word && list.inSortOrder();
                for (int q = 0; q < 12; ++q) {
                    QString text = randomText(5);
                    if (q % 3 == 0 && list.Count() > 0) {
                        // A beginning of a word in the list, in other letter case.
                        const QString word = list.Word(int(rng.bounded(list.Count())) + 1);
                        text = word.left(int(rng.bounded(int(word.size()) + 1))).toUpper() + randomText(2);
                    }
                    const int want = plainFindWord(list, text);
                    const int got = WordSearch::FindWord(list, text);
                    if (got != want)
                        QFAIL(qPrintable(QStringLiteral("FindWord gave %1, the passes %2; %3")
                                             .arg(got).arg(want).arg(describe(list, text))));
                    const int walk = WordSearch::findByWalk(list.rows(), text);
                    if (walk != want)
                        QFAIL(qPrintable(QStringLiteral("findByWalk gave %1, the passes %2; %3")
                                             .arg(walk).arg(want).arg(describe(list, text))));
                    ++(fast ? inWordOrder : indexed);
                }
            }
        }
        // Both ways of searching must have had their share of the cases.
        QVERIFY2(inWordOrder > 10000, qPrintable(QString::number(inWordOrder)));
        QVERIFY2(indexed > 10000, qPrintable(QString::number(indexed)));
    }
};

QTEST_GUILESS_MAIN(TestWordSearch)
#include "tst_wordsearch.moc"
