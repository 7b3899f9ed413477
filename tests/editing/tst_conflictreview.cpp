/*
 * Checks the search for words with more than one pronunciation, the sentences that name such a
 * word, and the review that settles them group by group. The search runs on small tables written
 * by hand and on generated ones of up to 120000 rows, where plain maps give the expected groups.
 * Groups are compared as text such as "замок: 0 1", so a failure shows the word and its rows. The
 * decisions test replays short scripts on three fixed words, comparing the change each step makes
 * and then the state left at the end.
 */
#include "ConflictGroups.h"
#include "ConflictReview.h"

#include "Collation.h"
#include "EntryList.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <numeric>
#include <random>

// Finding the words with more than one pronunciation, naming them, and the
// review's decisions.

namespace {

/// Rows written "word/pron".
EntryTable tableOf(const QStringList &rows)
{
    EntryTable table;
    for (const QString &row : rows) {
        // Splits at the first slash, since a pronunciation may hold one itself: "замок/<за<мок>
        // /i" gives the word "замок" and the pronunciation "<за<мок> /i". A word in these tests
        // can't contain a slash.
        const qsizetype slash = row.indexOf(u'/');
        table.append(row.left(slash), row.mid(slash + 1));
    }
    return table;
}

/// Groups written "word: index index ...".
QStringList describeGroups(const std::vector<ConflictGroups::Group> &groups)
{
    QStringList out;
    for (const auto &g : groups) {
        QString text = g.word + u':';
        for (const std::size_t i : g.rows)
            text += u' ' + QString::number(i);
        out << text;
    }
    return out;
}

/// The groups found plainly: a map from each word to its rows and its
/// pronunciations, the words in the order of their first rows.
std::vector<ConflictGroups::Group> plainGroups(const EntryTable &rows)
{
    // Maps a word to its index in both groups and prons, which grow together. QHash compares the
    // exact text, so "Кот" and "кот", or "еж" and "ёж", are separate words.
    QHash<QString, std::size_t> at;
    std::vector<ConflictGroups::Group> groups;
    std::vector<QSet<QString>> prons;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QString word = rows.word(i).toString();
        auto it = at.constFind(word);
        if (it == at.cend()) {
            it = at.insert(word, groups.size());
            groups.push_back({word, {}});
            prons.emplace_back();
        }
        groups[*it].rows.push_back(i);
        prons[*it].insert(rows.pron(i).toString());
    }
    std::vector<ConflictGroups::Group> conflicts;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // Repeats leave one entry in the set, so "а/<а>" twice is no conflict. Three rows with two
        // different pronunciations are one, and that group keeps all three row numbers.
        if (prons[g].size() > 1)
            conflicts.push_back(std::move(groups[g]));
    }
    return conflicts;
}

/// How the rows of a random dictionary stand when the review looks at them.
enum class Arrangement { Words, WordsDescending, Prons, EditedAfterSort, SortedHalves, Shuffled };

} // namespace

// Lets a QTest data column hold an Arrangement. The macro specialises a Qt template, which can't
// be done inside the unnamed namespace, so that is closed above and opened again below.
Q_DECLARE_METATYPE(Arrangement)

namespace {

// An id is the word's number and then the row's, so 22 is the second row of the second word. That
// word has three rows but two pronunciations, since 21 and 23 are equal.
ConflictReview threeWords()
{
    return ConflictReview({{"замок", {{11, "<за<мок> /i"}, {12, "<замо<к> /i"}}},
                           {"кот", {{21, "<ко<т>"}, {22, "<ко<т> /i"}, {23, "<ко<т>"}}},
                           {"мука", {{31, "<му<ка>"}, {32, "<мука<>"}}}});
}

} // namespace

class TestConflictReview final : public QObject
{
    Q_OBJECT

private slots:
    void find_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("groups");

        QTest::newRow("none") << QStringList{"а/<а>", "б/<б>"} << QStringList{};
        QTest::newRow("empty") << QStringList{} << QStringList{};
        QTest::newRow("exact repeats are no conflict") << QStringList{"а/<а>", "а/<а>"} << QStringList{};
        QTest::newRow("homograph pair") << QStringList{"замок/<за<мок> /i", "замок/<замо<к> /i"}
                                        << QStringList{"замок: 0 1"};
        QTest::newRow("case rule alone differs") << QStringList{"кот/<ко<т>", "кот/<ко<т> /i"}
                                                 << QStringList{"кот: 0 1"};
        // Rows 0 and 4 are equal, yet both are listed: once a word has two pronunciations, its
        // group takes in every row of the word.
        QTest::newRow("repeat inside a group, rows apart")
            << QStringList{"кот/<ко<т>", "б/<б>", "кот/<кот>", "в/<в>", "кот/<ко<т>"} << QStringList{"кот: 0 2 4"};
        QTest::newRow("letter case and ё count") << QStringList{"Кот/<ко<т>", "кот/<кот>", "ёж/<ё<ж>", "еж/<е<ж>"}
                                                 << QStringList{};
        QTest::newRow("in the order of their first rows")
            << QStringList{"я/<я>", "а/<а>", "я/<я<>", "а/<а<>"} << QStringList{"я: 0 2", "а: 1 3"};
    }

    void find()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, groups);
        const auto found = ConflictGroups::find(tableOf(rows));
        QVERIFY(found);
        QCOMPARE(describeGroups(*found), groups);
    }

    /// Enough rows to be split over the cores, with words that collide in
    /// their first characters: the same groups as a plain map finds.
    void findInManyRows()
    {
        QStringList rows;
        QMap<QString, QSet<QString>> prons;
        QMap<QString, QList<int>> at;
        for (int i = 0; i < 120000; ++i) {
            // The words numbered 0 to 19999 get three rows, the others two: слово7 stands in rows
            // 7, 50007 and 100007, слово49999 in rows 49999 and 99999. Only these two take their
            // pronunciation from the row number, so only they conflict.
            const QString word = QStringLiteral("слово%1").arg(i % 50000);
            const QString pron = i % 50000 == 7 || i % 50000 == 49999 ? QStringLiteral("<%1>").arg(i)
                                                                      : QStringLiteral("<x>");
            rows << word + u'/' + pron;
            prons[word].insert(pron);
            at[word] << i;
        }
        QStringList expected;
        for (auto it = at.cbegin(); it != at.cend(); ++it) {
            if (prons[it.key()].size() > 1) {
                QString text = it.key() + u':';
                for (const int i : it.value())
                    text += u' ' + QString::number(i);
                expected << text;
            }
        }
        expected.sort(); // слово49999 after слово7 in the rows, but before it by text
        // Relies on there being exactly two groups; with a third conflicting word, one swap would
        // not be sure to turn text order into the order of first rows.
        std::swap(expected[0], expected[1]);
        const auto found = ConflictGroups::find(tableOf(rows));
        QVERIFY(found);
        QCOMPARE(describeGroups(*found), expected);
    }

    /// Random dictionaries, with words that differ in letter case and ё, empty
    /// words and pronunciations, in the orders a list may have: the same
    /// groups as a plain map finds.
    void findAsAMapDoes_data()
    {
        QTest::addColumn<Arrangement>("arrangement");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("wordLength");
        QTest::addColumn<quint32>("seed");

        // Short words make few long runs of rows, longer ones many short runs.
        const struct
        {
            const char *name;
            Arrangement arrangement;
        } arrangements[] = {
            {"word order", Arrangement::Words},
            {"word order descending", Arrangement::WordsDescending},
            {"pronunciation order", Arrangement::Prons},
            {"word order, then edited", Arrangement::EditedAfterSort},
            {"two halves each in word order", Arrangement::SortedHalves},
            {"no order", Arrangement::Shuffled},
        };
        quint32 seed = 31;
        for (const auto &a : arrangements) {
            // Six letters make 43 words of up to two letters, 259 of up to three and 55987 of up
            // to six, counting the empty word. Spread over 120000 rows, that gives hundreds of
            // rows to a word on average with three letters, and about two with six.
            QTest::addRow("%s, small", a.name) << a.arrangement << 300 << 2 << seed++;
            QTest::addRow("%s, long runs", a.name) << a.arrangement << 120000 << 3 << seed++;
            QTest::addRow("%s, short runs", a.name) << a.arrangement << 120000 << 6 << seed++;
        }
    }

    void findAsAMapDoes()
    {
        QFETCH(Arrangement, arrangement);
        QFETCH(int, count);
        QFETCH(int, wordLength);
        QFETCH(quint32, seed);

        QRandomGenerator random(seed);
        const QString letters = QStringLiteral("абАеёЕ");
        const QStringList prons{"", "<а>", "<а> /i", "а", "<б>"};
        const auto randomWord = [&] {
            QString word;
            for (int n = random.bounded(wordLength + 1); n > 0; --n)
                word += letters[random.bounded(letters.size())];
            return word;
        };
        // Most words have one pronunciation, as in a real dictionary.
        const auto pronOf = [&](const QString &word) {
            // The usual pronunciation follows from the word's length, so equal words agree: three
            // letters give prons[3], "а", and five wrap round to prons[0], the empty one. About
            // one row in twenty draws from the whole list instead, which is where conflicts come
            // from.
            return random.bounded(20) == 0 ? prons[random.bounded(prons.size())] : prons[word.size() % prons.size()];
        };
        EntryTable rows;
        for (int i = 0; i < count; ++i) {
            const QString word = randomWord();
            rows.append(word, pronOf(word));
        }

        const auto sortBy = [](EntryTable &table, SortColumn column, SortDirection direction) {
            table.permute(EntryList::sortedOrder(table, column, direction));
        };
        switch (arrangement) {
        case Arrangement::Words:
            sortBy(rows, SortColumn::Word, SortDirection::Ascending);
            break;
        case Arrangement::WordsDescending:
            sortBy(rows, SortColumn::Word, SortDirection::Descending);
            break;
        case Arrangement::Prons:
            sortBy(rows, SortColumn::Pron, SortDirection::Ascending);
            break;
        case Arrangement::EditedAfterSort:
            // A row whose text changes stays where it stood.
            sortBy(rows, SortColumn::Word, SortDirection::Ascending);
            // Three edits for 300 rows, where the division gives 0, and 120 for 120000. A new word
            // lands wherever the old one stood, so equal words may end up apart.
            for (int n = std::max(count / 1000, 3); n > 0; --n) {
                const QString word = randomWord();
                rows.set(std::size_t(random.bounded(count)), word, pronOf(word));
            }
            break;
        case Arrangement::SortedHalves: {
            // Each half is in order; only the step between them is not, in
            // the middle, where two parts of the rows meet when split in two.
            std::vector<std::uint32_t> order = EntryList::sortedOrder(rows, SortColumn::Word,
                                                                      SortDirection::Ascending);
            // Brings the second half to the front: of 300 sorted rows, 150 to 299 come first and
            // then 0 to 149, so the order drops between places 149 and 150.
            std::rotate(order.begin(), order.begin() + count / 2, order.end());
            rows.permute(order);
            break;
        }
        case Arrangement::Shuffled:
            break;
        }

        const auto found = ConflictGroups::find(rows);
        QVERIFY(found);
        const std::vector<ConflictGroups::Group> expected = plainGroups(rows);
        // With no conflict in the table, two empty results would match and the case would check
        // nothing.
        QVERIFY(!expected.empty());
        QCOMPARE(describeGroups(*found), describeGroups(expected));

        // The same through a list's word index, where rows with equal words
        // stand in any order.
        std::vector<std::uint32_t> wordOrder(rows.size());
        std::iota(wordOrder.begin(), wordOrder.end(), 0u);
        // Shuffled first, because the stable sort then keeps the shuffled order among equal words,
        // and a word's rows can reach find out of ascending order. The groups must still come out
        // as they do from the table itself.
        std::shuffle(wordOrder.begin(), wordOrder.end(), std::mt19937(seed));
        std::stable_sort(wordOrder.begin(), wordOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
            return Collation::compare(rows.word(a), rows.word(b)) < 0;
        });
        const auto indexed = ConflictGroups::find(rows, {}, &wordOrder);
        QVERIFY(indexed);
        QCOMPARE(describeGroups(*indexed), describeGroups(expected));
    }

    void findCancelled()
    {
        int asked = 0;
        // The table does hold a conflict, but a callback returning false ends the search with no
        // result, which is different from an empty list of groups. After that refusal it must not
        // be asked again.
        const auto found = ConflictGroups::find(tableOf({"а/<а>", "а/<б>"}), [&](qint64, qint64) {
            ++asked;
            return false;
        });
        QVERIFY(!found);
        QCOMPARE(asked, 1);
    }

    void describe_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("line");

        // The outer brackets and the /i sign are left out of the shown text. Both rows have /i
        // here, so the case rule tells nothing apart and isn't mentioned.
        QTest::newRow("stress") << "замок" << "<за<мок> /i" << "<замо<к> /i"
                                << "Слово «замок»: «за<мок» и «замо<к».";
        // Stripped, the two texts are alike, so the rule is spelled out: without /i letter case
        // counts, with it case is ignored.
        QTest::newRow("case rule") << "кот" << "<ко<т>" << "<ко<т> /i"
                                   << "Слово «кот»: «ко<т» (с учётом регистра) и «ко<т» (без учёта регистра).";
        QTest::newRow("both differ") << "кот" << "<кот>" << "<ко<т> /i"
                                     << "Слово «кот»: «кот» (с учётом регистра) и «ко<т» (без учёта регистра).";
        // Stripped, both would read «кот» under the same rule, so the stored forms are shown as
        // they are.
        QTest::newRow("only the stored signs") << "кот" << "<кот>" << "кот" << "Слово «кот»: «<кот>» и «кот».";
        QTest::newRow("spaces") << "нью йорк" << "<нью##йорк>" << "<нью##йо<рк>"
                                << "Слово «нью йорк»: «нью йорк» и «нью йо<рк».";
    }

    void describe()
    {
        QFETCH(QString, word);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, line);
        QCOMPARE(ConflictGroups::describe(word, a, b), line);
    }

    // Rows and groups in the steps count from 0, while the changes name row ids. A decision moves
    // the review to the next open group, going round to the start if need be; when none is open,
    // current is the group count, 3 here.
    void decisions_data()
    {
        // Steps: "one R" keeps row R, "all" keeps all, "edit R PRON", "go G", "undo".
        QTest::addColumn<QStringList>("steps");
        // Each step's change: "-id -id", "id=pron" or ""; for an undo, whether
        // it takes back rows ("undo rows"), only a decision ("undo"), or nothing.
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<int>("current");         // after the steps
        QTest::addColumn<int>("decided");
        QTest::addColumn<QStringList>("groupTexts");

        const QStringList open{"«замок»: 2 произношения", "«кот»: 2 произношения", "«мука»: 2 произношения"};
        QTest::newRow("nothing yet") << QStringList{} << QStringList{} << 0 << 0 << open;
        QTest::newRow("keep one deletes the others")
            << QStringList{"one 1"} << QStringList{"-11"} << 1 << 1
            << QStringList{"«замок»: оставлено «замо<к» (без учёта регистра)", open[1], open[2]};
        // Keeps id 21 and deletes both others, even 23, whose pronunciation equals the kept one,
        // so the word is left with a single row.
        QTest::newRow("keep one of three, repeats too")
            << QStringList{"go 1", "one 0"} << QStringList{"", "-22 -23"} << 2 << 1
            << QStringList{open[0], "«кот»: оставлено «ко<т» (с учётом регистра)", open[2]};
        QTest::newRow("keep all changes nothing")
            << QStringList{"all", "all", "all"} << QStringList{"", "", ""} << 3 << 3
            << QStringList{"«замок»: 2 произношения, оставлены все", "«кот»: 2 произношения, оставлены все",
                           "«мука»: 2 произношения, оставлены все"};
        QTest::newRow("edit, then keep it")
            << QStringList{"edit 0 <за<мок>", "one 0"} << QStringList{"11=<за<мок>", "-12"} << 1 << 1
            << QStringList{"«замок»: оставлено «за<мок» (с учётом регистра)", open[1], open[2]};
        QTest::newRow("edit to the same changes nothing")
            << QStringList{"edit 1 <замо<к> /i"} << QStringList{""} << 0 << 0 << open;
        QTest::newRow("next open wraps round")
            << QStringList{"go 2", "all", "all"} << QStringList{"", "", ""} << 1 << 2
            << QStringList{"«замок»: 2 произношения, оставлены все", open[1],
                           "«мука»: 2 произношения, оставлены все"};
        QTest::newRow("undo a keep one")
            << QStringList{"one 1", "undo"} << QStringList{"-11", "undo rows"} << 0 << 0 << open;
        QTest::newRow("undo a keep all, then a keep one")
            << QStringList{"one 0", "all", "undo", "undo"} << QStringList{"-12", "", "undo", "undo rows"} << 0 << 0
            << open;
        // An edit is an undo step of its own, so two undos are needed: the first takes back the
        // deletion of row 12, the second the new text of row 11.
        QTest::newRow("undo an edit, the decision after it first")
            << QStringList{"edit 0 <за<мок>", "one 0", "undo", "undo"}
            << QStringList{"11=<за<мок>", "-12", "undo rows", "undo rows"} << 0 << 0 << open;
        QTest::newRow("nothing to undo") << QStringList{"undo"} << QStringList{"nothing"} << 0 << 0 << open;
        // Moving to a group is not an undo step: the undo passes over "go 0", takes back the
        // decision on group 2 and returns there.
        QTest::newRow("undo brings its group up")
            << QStringList{"go 2", "all", "go 0", "undo"} << QStringList{"", "", "", "undo"} << 2 << 0 << open;
        // A second decision on a group replaces the first, and the group still counts once in
        // decided.
        QTest::newRow("decided again")
            << QStringList{"all", "go 0", "one 0"} << QStringList{"", "", "-12"} << 1 << 1
            << QStringList{"«замок»: оставлено «за<мок» (без учёта регистра)", open[1], open[2]};
    }

    void decisions()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, changes);
        QFETCH(int, current);
        QFETCH(int, decided);
        QFETCH(QStringList, groupTexts);

        ConflictReview review = threeWords();
        QStringList got;
        for (const QString &step : steps) {
            // A pronunciation may contain spaces, so an edit joins the parts from the third on
            // again: "edit 1 <замо<к> /i" gives back "<замо<к> /i".
            const QStringList parts = step.split(u' ');
            // A "go" step leaves this as it is, which gives the empty text the data expects for
            // it.
            ConflictReview::Change change;
            if (parts[0] == QLatin1String("one"))
                change = review.keepOne(parts[1].toInt());
            else if (parts[0] == QLatin1String("all"))
                change = review.keepAll();
            else if (parts[0] == QLatin1String("edit"))
                change = review.edit(parts[1].toInt(), parts.mid(2).join(u' '));
            else if (parts[0] == QLatin1String("undo")) {
                // An undo answers with no value when there is nothing to take back, true when rows
                // are restored, and false when only a decision is lifted.
                const std::optional<bool> undone = review.undo();
                got << (!undone ? QStringLiteral("nothing") : *undone ? QStringLiteral("undo rows") : QStringLiteral("undo"));
                continue;
            } else
                review.setCurrent(parts[1].toInt());
            QStringList text;
            for (const std::uint64_t id : change.removed)
                text << u'-' + QString::number(id);
            // An id of 0 stands for no edit, so no row in threeWords may have it.
            if (change.edited)
                text << QString::number(change.edited) + u'=' + change.pron;
            QCOMPARE(change.isEmpty(), text.isEmpty());
            got << text.join(u' ');
        }
        QCOMPARE(got, changes);
        QCOMPARE(review.current(), current);
        QCOMPARE(review.decidedCount(), decided);
        QStringList texts;
        for (int g = 0; g < review.groupCount(); ++g)
            texts << review.groupText(g);
        QCOMPARE(texts, groupTexts);
    }

    void rowTexts()
    {
        // Both rows of the first word have /i, where describe would leave the case rule out;
        // rowText names it even so.
        const ConflictReview review = threeWords();
        QCOMPARE(review.rowText(0, 0), QStringLiteral("«за<мок» (без учёта регистра)"));
        QCOMPARE(review.rowText(1, 0), QStringLiteral("«ко<т» (с учётом регистра)"));
    }
};

QTEST_GUILESS_MAIN(TestConflictReview)
#include "tst_conflictreview.moc"
