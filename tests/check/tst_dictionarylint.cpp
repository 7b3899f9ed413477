#include "CheckFixtures.h"
#include "DictGen.h"
#include "DictionaryFile.h"
#include "DictionaryLint.h"
#include "DictionaryTidy.h"

#include <QRandomGenerator>
#include <QTest>

#include <set>

using DictionaryFile::Encoding;
using DictionaryLint::Kind;

Q_DECLARE_METATYPE(DictionaryFile::Encoding)
Q_DECLARE_METATYPE(DictionaryTidy::Refusal)

namespace {

QStringList findings(const DictionaryLint::Result &result)
{
    QStringList lines;
    for (const DictionaryLint::Problem &p : result.problems)
        lines << QString::number(p.line) + QStringLiteral(": ")
                     + DictionaryLint::message(p, DictionaryLint::Language::Russian);
    return lines;
}

QByteArray tidied(const QByteArray &bytes, Encoding encoding = Encoding::Cp1251)
{
    return DictionaryTidy::tidy(bytes, DictionaryLint::check(bytes, encoding), encoding).bytes;
}

void addFixtureRows()
{
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    for (const CheckFixtures::Fixture &f : CheckFixtures::all())
        QTest::newRow(f.name) << f.encoding << f.bytes << f.expected;
}

} // namespace

class TestDictionaryLint final : public QObject
{
    Q_OBJECT

private slots:
    void fixtures_data() { addFixtureRows(); }
    void fixtures()
    {
        QFETCH(Encoding, encoding);
        QFETCH(QByteArray, bytes);
        QTEST(findings(DictionaryLint::check(bytes, encoding)), "expected");
    }

    // Big files are checked in parts side by side: every row repeating its
    // word is found, wherever the parts are cut, and refers to the word's
    // first row.
    void repeatsInABigFile()
    {
        // Words of 2 to 8 rows each, so that no cut falls between words by luck.
        QStringList lines;
        QStringList expected;
        for (int i = 0; lines.size() < 150000; ++i) {
            const qsizetype first = 3 + lines.size(); // after the header's two lines
            for (int j = 0; j < 2 + i % 7; ++j) {
                // In every third word one row reads otherwise.
                const bool other = i % 3 == 0 && j == 1;
                if (j > 0)
                    expected << QStringLiteral("%1: %2 %3")
                                    .arg(3 + lines.size())
                                    .arg(other ? u"другое произношение того же слова, что в строке" : u"повтор строки")
                                    .arg(first);
                lines << QStringLiteral("слово%1 :\t%2").arg(i).arg(other ? u"<слово<>" : u"<сло<во>");
            }
        }
        const QStringList found = findings(DictionaryLint::check(CheckFixtures::saved(lines), Encoding::Cp1251));
        QCOMPARE(found.size(), expected.size());
        QCOMPARE(found, expected);
    }

    // The entries the check looks at are the reader's, line for line, in
    // either encoding.
    void entriesAreTheReaders_data()
    {
        QTest::addColumn<Encoding>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        for (const CheckFixtures::Fixture &f : CheckFixtures::all()) {
            QTest::newRow(qPrintable(QStringLiteral("%1, cp1251").arg(f.name))) << Encoding::Cp1251 << f.bytes;
            QTest::newRow(qPrintable(QStringLiteral("%1, utf-8").arg(f.name))) << Encoding::Utf8 << f.bytes;
        }
        QTest::newRow("generated") << Encoding::Cp1251 << DictGen::generate({2000, 5, 10, 5});
        QRandomGenerator rng(11);
        for (int i = 0; i < 40; ++i) {
            // Random bytes, thick with the ones the reader looks at, UTF-8
            // lead and continuation bytes and the byte order mark among them.
            QByteArray bytes = i % 4 == 1 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
            for (int j = 0; j < 400; ++j) {
                static const char special[] = {'\r', '\n', ':', '/', ' ', '\t', '\0', 'a', '\xD0', '\xB0', '\xF0'};
                bytes += rng.bounded(2) ? special[rng.bounded(int(sizeof special))] : char(rng.bounded(256));
            }
            QTest::newRow(qPrintable(QStringLiteral("random %1").arg(i)))
                << (i % 2 ? Encoding::Utf8 : Encoding::Cp1251) << bytes;
        }
    }
    void entriesAreTheReaders()
    {
        QFETCH(Encoding, encoding);
        QFETCH(QByteArray, bytes);
        QCOMPARE(DictionaryLint::check(bytes, encoding).entries, DictionaryFile::parse(bytes, encoding));
    }

    // Numbers as an editor shows them: CR LF, a lone CR and a lone LF each
    // end a line; the reader's lines are cut at CR only.
    void lineNumbers_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<qsizetype>>("numbers");
        QTest::newRow("empty") << QByteArray() << QList<qsizetype>{};
        QTest::newRow("one line, no end") << QByteArray("ab:c") << QList<qsizetype>{1};
        QTest::newRow("final CR LF opens no line") << QByteArray("a\r\nb\r\n") << QList<qsizetype>{1, 2};
        QTest::newRow("lone CR") << QByteArray("a\rb\rc") << QList<qsizetype>{1, 2, 3};
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QList<qsizetype>{1, 2, 3};
        QTest::newRow("LF inside a line") << QByteArray("a\nb\n\nc\r\nd") << QList<qsizetype>{1, 5};
    }
    void lineNumbers()
    {
        QFETCH(QByteArray, bytes);
        QList<qsizetype> numbers;
        for (const DictionaryLines::Line &line : DictionaryLines::split(bytes, Encoding::Cp1251))
            numbers << line.number;
        QTEST(numbers, "numbers");
    }

    void tidy_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");
        using CheckFixtures::cp1251;
        // The list's order: case and ё/е folded first, exact characters after.
        QTest::newRow("sorted as the list sorts")
            << CheckFixtures::saved({QStringLiteral("ель :\t<е<ль>"), QStringLiteral("Ёж :\t<ё<ж>"),
                                     QStringLiteral("еж :\t<ё<ж>"), QStringLiteral("Дом :\t<до<м>")})
            << CheckFixtures::saved({QStringLiteral("Дом :\t<до<м>"), QStringLiteral("Ёж :\t<ё<ж>"),
                                     QStringLiteral("еж :\t<ё<ж>"), QStringLiteral("ель :\t<е<ль>")});
        QTest::newRow("repeats go, the first stays, conflicts stay")
            << CheckFixtures::saved({QStringLiteral("кот :\t<ко<т>"), QStringLiteral("дом :\t<до<м>"),
                                     QStringLiteral("кот :\t<ко<т>"), QStringLiteral("кот :\t<кот>")})
            << CheckFixtures::saved({QStringLiteral("дом :\t<до<м>"), QStringLiteral("кот :\t<ко<т>"),
                                     QStringLiteral("кот :\t<кот>")});
        // What the reader skips between entries goes; before the first and
        // after the last it is the file's header and footer, kept byte for byte.
        QTest::newRow("own header and footer kept, skipped lines between go")
            << cp1251(QStringLiteral("// мой словарь\r\nзаметка\r\nкот:<ко<т>\r\n// середина\r\n\r\n"
                                     "  дом  :\t\t<до<м>\r\n// конец\rхвост"))
            << cp1251(QStringLiteral("// мой словарь\r\nзаметка\r\nдом :\t<до<м>\r\nкот :\t<ко<т>\r\n"
                                     "// конец\rхвост"));
        QTest::newRow("the last line gets its end")
            << QByteArray("b :\t<b>\r\na :\t<a>") << QByteArray("a :\t<a>\r\nb :\t<b>\r\n");
        QTest::newRow("no entries: left as it is") << cp1251(QStringLiteral("// только\r\nкомментарии"))
                                                   << cp1251(QStringLiteral("// только\r\nкомментарии"));
        // Written plainly these would change at the next read.
        QTest::newRow("a word beginning with // keeps a space before it")
            << QByteArray("b :\t<y>\r\n  //a :\t<x>\r\n") << QByteArray(" //a :\t<x>\r\nb :\t<y>\r\n");
        QTest::newRow("an entry with neither word nor pronunciation goes")
            << QByteArray("a :\t<y>\r\n    :\r\nb :\t<z>\r\n") << QByteArray("a :\t<y>\r\nb :\t<z>\r\n");
    }
    void tidy()
    {
        QFETCH(QByteArray, bytes);
        QTEST(tidied(bytes), "expected");
    }

    void tidyCounts()
    {
        const QByteArray bytes("a :\t<y>\r\n// x\r\n    :\r\na :\t<y>\r\nfoo\r\nb :\t<z>\r\n");
        const auto outcome = DictionaryTidy::tidy(bytes, DictionaryLint::check(bytes, Encoding::Cp1251),
                                                  Encoding::Cp1251);
        QCOMPARE(outcome.removedRepeats, 1);
        QCOMPARE(outcome.removedLines, 3);
    }

    // Every fixture that can be tidied: tidying again changes nothing, no
    // repeat is left, and everything else that was found is still found.
    void tidyIsIdempotent_data()
    {
        QTest::addColumn<Encoding>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        for (const CheckFixtures::Fixture &f : CheckFixtures::all()) {
            const auto outcome = DictionaryTidy::tidy(f.bytes, DictionaryLint::check(f.bytes, f.encoding), f.encoding);
            if (outcome.refusal == DictionaryTidy::Refusal::None)
                QTest::newRow(f.name) << f.encoding << f.bytes;
        }
    }
    void tidyIsIdempotent()
    {
        QFETCH(Encoding, encoding);
        QFETCH(QByteArray, bytes);
        const DictionaryLint::Result before = DictionaryLint::check(bytes, encoding);
        const auto outcome = DictionaryTidy::tidy(bytes, before, encoding);
        QCOMPARE(tidied(outcome.bytes, encoding), outcome.bytes);
        const DictionaryLint::Result after = DictionaryLint::check(outcome.bytes, encoding);
        for (const DictionaryLint::Problem &p : after.problems)
            QVERIFY(p.kind != Kind::Repeat);
        QCOMPARE(after.entries.size() + std::size_t(outcome.removedRepeats),
                 before.entries.size()
                     - std::size_t(std::count_if(before.entries.begin(), before.entries.end(),
                                                 [](const Entry &e) { return e.word.isEmpty() && e.pron.isEmpty(); })));
    }

    void refusals_data()
    {
        QTest::addColumn<Encoding>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<DictionaryTidy::Refusal>("refusal");
        QTest::newRow("lone LF") << Encoding::Cp1251 << QByteArray("b :\t<b>\na :\t<a>\r\n")
                                 << DictionaryTidy::Refusal::LoneLineFeed;
        QTest::newRow("bytes that are no UTF-8")
            << Encoding::Utf8 << QByteArray("b :\t<\xFF>\r\na :\t<a>\r\n") << DictionaryTidy::Refusal::BadUtf8;
    }
    void refusals()
    {
        QFETCH(Encoding, encoding);
        QFETCH(QByteArray, bytes);
        const auto outcome = DictionaryTidy::tidy(bytes, DictionaryLint::check(bytes, encoding), encoding);
        QTEST(outcome.refusal, "refusal");
        QVERIFY(outcome.bytes.isEmpty());
    }

    // A file the editor saved from rows without repeats comes back unchanged.
    void tidyKeepsCleanSortedFile()
    {
        // Random short words repeat now and then by chance; one of each stays.
        std::vector<Entry> rows;
        std::set<std::pair<QString, QString>> seen;
        for (Entry &e : DictionaryFile::parse(DictGen::generate({5000, 9, 0, 3})).entries()) {
            if (seen.emplace(e.word, e.pron).second)
                rows.push_back(std::move(e));
        }
        QVERIFY(rows.size() > 4900);
        const Result<QByteArray> saved = DictionaryFile::serializeInWordOrder(rows);
        QVERIFY(saved);
        QCOMPARE(tidied(*saved), *saved);
    }

    // UTF-8 in, UTF-8 out: the same tidying, in the input's encoding.
    void tidyUtf8()
    {
        const QByteArray bytes = CheckFixtures::saved({QStringLiteral("пёс :\t<пё<с>"), QStringLiteral("кот :\t<ко<т>"),
                                                       QStringLiteral("пёс :\t<пё<с>")});
        const QString text = Cp1251::decode(bytes);
        QCOMPARE(QString::fromUtf8(tidied(text.toUtf8(), Encoding::Utf8)), Cp1251::decode(tidied(bytes)));
    }
};

QTEST_GUILESS_MAIN(TestDictionaryLint)
#include "tst_dictionarylint.moc"
