/*
 * Checks how dictionary text in code page 1251 becomes rows and goes back to bytes. Literal byte
 * arrays go through parse and the rows are compared; whole files go through load into an EntryList
 * and through save out of it, and serialize is checked without a disk. The rest pins down failure:
 * a refused save must leave the target as it was and a refused load must leave the list as it was,
 * with the reason carried in the returned result. The cases share no state, since those that touch
 * the disk work in a temporary folder of their own.
 */
#include "TestFiles.h"
#include "Cp1251.h"
#include "DictGen.h"
#include "DictionaryFile.h"
#include "EntryList.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using TestFiles::readAll;
using TestFiles::writeAll;

namespace {

// Builds the expected bytes of Cyrillic fixtures, so the source can hold them as readable text.
// The result of encodeAppend is dropped, so a fixture passed here has to consist of characters the
// code page has.
QByteArray cp(const QString &text)
{
    QByteArray out;
    Cp1251::encodeAppend(text, out);
    return out;
}

using Rows = QList<QStringList>;

// Flattens entries into {word, pron} string lists, keeping their order, so that parsed rows can be
// held against the table's column of plain lists.
Rows toRows(const std::vector<Entry> &entries)
{
    Rows rows;
    for (const Entry &e : entries)
        rows.append({e.word, e.pron});
    return rows;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot of the same name, which then runs once for each table row.
class TestDictionaryFile final : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Rows>("rows");
        QTest::newRow("empty file") << QByteArray() << Rows{};
        QTest::newRow("comments only") << QByteArray("// cp1251\r\n// x:y\r\n") << Rows{};
        QTest::newRow("header and footer skipped")
            << cp("// cp1251\r\n// Редактор словаря Quillfern 0.2.0\r\nдом :\t<до<м>\r\n// End of file\r\n")
            << Rows{{"дом", "<до<м>"}};
        // The length is that of the line without its line end: "a:b" has 3 bytes and gives no row,
        // "ab:c" has 4 and does.
        QTest::newRow("length 3 skipped, 4 accepted") << QByteArray("a:b\r\nab:c\r\n") << Rows{{"ab", "c"}};
        QTest::newRow("spaces trimmed from the word")
            << cp("  слово  :\t<сло<во>") << Rows{{"слово", "<сло<во>"}};
        // Just the word loses its outer spaces. The space after the colon belongs to the
        // pronunciation and has to survive reading.
        QTest::newRow("leading space of pron stays") << QByteArray("word : <x>") << Rows{{"word", " <x>"}};
        QTest::newRow("first colon splits") << QByteArray("a:b:c") << Rows{{"a", "b:c"}};
        QTest::newRow("comment with colon") << QByteArray("//x:y\r\n") << Rows{};
        QTest::newRow("no colon") << QByteArray("just text\r\n") << Rows{};
        // The line is long enough and has a colon, so it is a row even though trimming leaves
        // nothing of the word. An empty word is therefore a value that users of the rows can meet.
        QTest::newRow("empty word") << QByteArray("    :<x>") << Rows{{"", "<x>"}};
        // A tab inside the word is data, while in the pronunciation tabs go wherever they stand.
        // That also drops the tab the writer puts after the colon.
        QTest::newRow("tabs removed from pron only") << QByteArray("a\tb :\t<x\ty>\t") << Rows{{"a\tb", "<xy>"}};
        QTest::newRow("lone CR ends a line") << QByteArray("ab:1\rcd:2\r\nef:3") << Rows{{"ab", "1"}, {"cd", "2"}, {"ef", "3"}};
        // A line ends at CR, with or without LF after it, and not at LF alone. The first colon
        // then splits "ab:1\ncd:2" into "ab" and "1\ncd:2", so the second colon lands in the
        // pronunciation.
        QTest::newRow("lone LF stays in the line") << QByteArray("ab:1\ncd:2\r\n") << Rows{{"ab", "1\ncd:2"}};
        QTest::newRow("LF-only file is one line") << QByteArray("ab:1\ncd:2\n") << Rows{{"ab", "1\ncd:2\n"}};
        // The first CR ends "ab:1"; the CR LF after it ends an empty line, which is too short to
        // give a row.
        QTest::newRow("CR CR is an empty line") << QByteArray("ab:1\r\r\ncd:2") << Rows{{"ab", "1"}, {"cd", "2"}};
        // The length 7 has to be passed, because building the array from a plain C string would
        // stop at the first NUL. The same holds for the lengths 3 in the expected strings.
        QTest::newRow("NUL bytes kept") << QByteArray("a\0b:c\0d", 7) << Rows{{QString::fromLatin1("a\0b", 3), QString::fromLatin1("c\0d", 3)}};
        // Byte 0x98 has no character in the code page. It is mapped to the code point of the same
        // number, so that no byte is lost on the way through.
        QTest::newRow("byte 0x98 to U+0098") << QByteArray("ab:\x98\xE0") << Rows{{"ab", QString(QChar(0x98)) + u'а'}};
        QTest::newRow("slash alone is no comment") << QByteArray("/ab:c") << Rows{{"/ab", "c"}};
    }
    void parse()
    {
        QFETCH(QByteArray, bytes);
        QTEST(toRows(DictionaryFile::parse(bytes).entries()), "rows");
    }

    // A big file is read in parts cut at line ends; the rows must be those of
    // reading it line by line, whatever line ends fall at the cuts.
    void bigFileReadsAsLineByLine()
    {
        // The fixed seed gives the same bytes on each run, so a failure can be repeated.
        QRandomGenerator rng(7);
        QByteArray bytes;
        while (bytes.size() < 6 * 1024 * 1024) {
            // About one row in eight carries a bare LF inside the line. A reader that cut its
            // parts at LF would split such a row in two.
            bytes += "w" + QByteArray::number(rng.bounded(100000)) + (rng.bounded(8) ? " :\t<x>" : "\n:y");
            const quint32 end = rng.bounded(3);
            // The last form puts an empty line after the row, and a cut may fall between its two
            // CRs or between CR and LF.
            bytes += end == 0 ? "\r" : end == 1 ? "\r\n" : "\r\r\n";
        }
        // The expected rows come from the same parser, given one line at a time without its line
        // end, so no slice can be cut in the middle of a row. What is tested is the joining of
        // parts, not the rules for a single line.
        std::vector<Entry> expected;
        qsizetype start = 0;
        while (start < bytes.size()) {
            qsizetype cr = bytes.indexOf('\r', start);
            if (cr < 0)
                cr = bytes.size();
            for (Entry &e : DictionaryFile::parse(QByteArrayView(bytes).sliced(start, cr - start)).entries())
                expected.push_back(std::move(e));
            // Step over the CR and then over one LF if it follows. For "\r\r\n" the next round
            // starts at the second CR, gives an empty slice and then takes the LF.
            start = cr + 1;
            if (start < bytes.size() && bytes[start] == '\n')
                ++start;
        }
        const std::vector<Entry> rows = DictionaryFile::parse(bytes).entries();
        // The counts go first, so that a lost or doubled row shows up as two numbers before the
        // bare comparison of the contents.
        QCOMPARE(rows.size(), expected.size());
        QVERIFY(rows == expected);
    }

    void everyByteDecodesAndEncodesBack()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = Cp1251::decode(all);
        QCOMPARE(text.size(), 256);
        QByteArray back;
        // encodeAppend answers -1 when the whole text could be encoded.
        QCOMPARE(Cp1251::encodeAppend(text, back), qsizetype(-1));
        QCOMPARE(back, all);
        // Fixed points of the table. The round trip above would also pass with two characters
        // swapped, as long as both directions swapped them alike.
        QCOMPARE(text.at(0xC0), QChar(u'А'));
        QCOMPARE(text.at(0xB8), QChar(u'ё'));
        QCOMPARE(text.at(0xB9), QChar(u'№'));
        QCOMPARE(text.at(0x88), QChar(u'€'));
    }

    void writesTheProgramsLayout()
    {
        QTemporaryDir dir;
        EntryList list;
        // The list is put in descending order of pronunciation, so its order on screen differs
        // from the word order the file must have. A save that wrote the rows as shown, or sorted
        // the list itself, would fail below.
        list.Replace({{"я", "<я> /i"}, {"new york", "<nju<jork##>"}, {"ёж", "<ё<ж>"}});
        list.SetSortOrder(SortDirection::Descending);
        list.SetSortKey(SortColumn::Pron);
        const std::vector<Entry> shown = list.rows().entries();
        qsizetype reported = -1;
        const QString path = dir.filePath(QStringLiteral("exc_rus.txt"));
        // The callback receives the number of entries; starting from -1 shows that it was called
        // at all.
        QVERIFY(DictionaryFile::save(list.rows(), path, [&](qsizetype n) { reported = n; }));
        QCOMPARE(reported, qsizetype(3));
        // The file is in word order; the list the user sees keeps its own.
        QCOMPARE(list.SortKey(), SortColumn::Pron);
        QVERIFY(list.rows() == shown);
        // Latin sorts before Cyrillic, so "new york" comes first. The first two lines and the last
        // begin with two slashes, which is why reading the file back skips them.
        QCOMPARE(readAll(path), cp("// cp1251\r\n// Редактор словаря Quillfern 0.2.0\r\n"
                                   "new york :\t<nju<jork##>\r\nёж :\t<ё<ж>\r\nя :\t<я> /i\r\n// End of file\r\n"));
    }

    // A generated dictionary goes through reader and writer: the rows come back
    // equal, and a file the program wrote comes back byte for byte.
    void roundTripIsByteExact()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.txt"));
        const QString first = dir.filePath(QStringLiteral("first.txt"));
        const QString second = dir.filePath(QStringLiteral("second.txt"));
        // The first number is the count of entries, which both loads below must report.
        QVERIFY(writeAll(source, DictGen::generate({20000, 7, 10, 5})));

        EntryList list;
        // The model tester watches the list's signals and indexes during both loads and fails the
        // test when they break the rules of Qt's item models.
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A failed load turns into -1 here, which can't equal the expected count, so no separate
        // check for success is needed.
        QCOMPARE(DictionaryFile::load(source, list).valueOr(-1), qsizetype(20000));
        auto sourceRows = DictionaryFile::read(source).value().entries();
        QVERIFY(DictionaryFile::save(list.rows(), first));
        QCOMPARE(DictionaryFile::load(first, list).valueOr(-1), qsizetype(20000));
        QVERIFY(DictionaryFile::save(list.rows(), second));
        // The two written files are compared with each other, not with the source, whose rows may
        // stand in another order.
        QCOMPARE(readAll(second), readAll(first));

        auto firstRows = DictionaryFile::read(first).value().entries();
        // Orders by the exact characters, word first and then pronunciation. Any full order would
        // do, as it serves just to line up the two sets of rows; the list's own order treats some
        // different words as nearly equal.
        const auto byText = [](const Entry &a, const Entry &b) {
            return std::tie(a.word, a.pron) < std::tie(b.word, b.pron);
        };
        std::sort(sourceRows.begin(), sourceRows.end(), byText);
        std::sort(firstRows.begin(), firstRows.end(), byText);
        QVERIFY(sourceRows == firstRows);
    }

    void unencodableCharacterWritesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("exc_rus.txt"));
        QVERIFY(writeAll(path, "old content"));
        EntryList list;
        // The Greek letter is in the pronunciation of the second entry, yet the reason must give
        // that entry's word, by which the user can find it, and the code point of the letter.
        list.Replace({{"альфа", "<а>"}, {"бета", "<β>"}});
        const Result<void> saved = DictionaryFile::save(list.rows(), path);
        QVERIFY(!saved);
        const QString &reason = saved.problem().reason;
        QVERIFY2(reason.contains(QStringLiteral("бета")), qPrintable(reason));
        QVERIFY(reason.contains(QStringLiteral("U+03B2")));
        // The file it was written for is the problem's, named first where it is told.
        QCOMPARE(saved.problem().file, path);
        QCOMPARE(saved.problem().text(), QStringLiteral("«%1»: ").arg(path) + reason);
        QCOMPARE(readAll(path), QByteArray("old content"));
        // The folder lists nothing but the target, so the refused save left no half-written file
        // beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"exc_rus.txt"});
    }

    void firstUnencodableEntryIsTold_data()
    {
        QTest::addColumn<QList<int>>("badRows");
        QTest::addColumn<bool>("inWord");
        QTest::newRow("last row, word") << QList<int>{299999} << true;
        QTest::newRow("an early and a late row") << QList<int>{7, 250000} << false;
        // The rows are given with the later one first, so the answer can't depend on the order in
        // which the letters were put in. Row 150000 is the one to be told.
        QTest::newRow("middle rows, pronunciation") << QList<int>{150001, 150000} << false;
    }

    // A big list is written in parts side by side; whichever part meets its
    // bad character first, the entry told is the first in the file, and the
    // file is written only when every entry can be.
    void firstUnencodableEntryIsTold()
    {
        QFETCH(QList<int>, badRows);
        QFETCH(bool, inWord);
        std::vector<Entry> rows;
        // The number is padded to six digits, as in "слово000007", so word order and row order
        // agree and the lowest row number is the first entry in the file.
        for (int i = 0; i < 300000; ++i)
            rows.push_back({QStringLiteral("слово%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("сло+во")});
        for (const int bad : badRows)
            (inWord ? rows[std::size_t(bad)].word : rows[std::size_t(bad)].pron) += u'β';
        const int first = *std::min_element(badRows.begin(), badRows.end());
        // The table is made from a copy of the rows, which are changed and used again below.
        const Result<QByteArray> refused = DictionaryFile::serialize(EntryTable(rows));
        QVERIFY(!refused);
        QVERIFY2(refused.problem().reason.contains(rows[std::size_t(first)].word), qPrintable(refused.problem().reason));

        // Takes off the one letter added above. The same rows must now go through, which shows
        // that nothing but that letter caused the refusal.
        for (const int bad : badRows)
            (inWord ? rows[std::size_t(bad)].word : rows[std::size_t(bad)].pron).chop(1);
        const Result<QByteArray> bytes = DictionaryFile::serialize(EntryTable(rows));
        QVERIFY(bytes);
        QVERIFY(bytes->startsWith("// cp1251\r\n"));
        QVERIFY(bytes->endsWith("\r\n// End of file\r\n"));
        QVERIFY(DictionaryFile::parse(*bytes) == rows);
    }

    void unwritableTarget_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("folder missing") << "missing";
        QTest::newRow("target is a folder") << "folder";
        QTest::newRow("read-only folder") << "readonly";
        QTest::newRow("read-only file") << "readonly file";
    }
    void unwritableTarget()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString sub = dir.filePath(QStringLiteral("sub"));
        QString path = sub + QStringLiteral("/exc_rus.txt");
        // Makes a folder with the very name of the target file, parents included. In the "missing"
        // case no branch is taken, and the parent folder doesn't exist.
        if (how == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (how == QLatin1String("readonly")) {
            QVERIFY(QDir().mkpath(sub));
            QVERIFY(writeAll(path, "old"));
            // Without the right to write, the folder takes no new entries, though the old file in
            // it can still be read for the check below.
            QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner);
        } else if (how == QLatin1String("readonly file")) {
            QVERIFY(QDir().mkpath(sub));
            QVERIFY(writeAll(path, "old"));
            QFile::setPermissions(path, QFile::ReadOwner);
        }
        EntryList list;
        list.Replace({{"дом", "<до<м>"}});
        const Result<void> saved = DictionaryFile::save(list.rows(), path);
        // The rights are given back before the first check that can leave the function, since the
        // temporary folder couldn't be emptied otherwise. Where the folder is missing the call
        // just fails.
        QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A save that succeeds here means the rights had no effect, as can happen for root. The
        // other two cases don't depend on rights and are never skipped.
        if (saved && how.startsWith(QLatin1String("readonly")))
            QSKIP("running with rights that ignore file and folder permissions");
        QVERIFY(!saved);
        const QString &message = saved.problem().reason;
        QVERIFY(!message.isEmpty());
        if (how.startsWith(QLatin1String("readonly"))) {
            // A file made read-only is refused by its mode, for root too.
            const QString reason = how == QLatin1String("readonly") ? QStringLiteral("нет прав")
                                                                     : QStringLiteral("защищён от записи");
            QVERIFY2(message.contains(reason), qPrintable(message));
            QCOMPARE(readAll(path), QByteArray("old"));
        }
        // The folder in the target's place must still be a folder, not have been replaced by the
        // written file.
        if (how == QLatin1String("folder"))
            QVERIFY(QFileInfo(path).isDir());
    }

    void failedReadLeavesListAlone()
    {
        QTemporaryDir dir;
        EntryList list;
        list.Replace({{"дом", "<до<м>"}});
        const QString missing = dir.filePath(QStringLiteral("missing.txt"));
        const Result<qsizetype> none = DictionaryFile::load(missing, list);
        QVERIFY(!none);
        QCOMPARE(none.problem().file, missing);
        // A folder's path exists but can't be read as a file, so it takes another way to failure
        // than the missing one.
        QVERIFY(!DictionaryFile::load(dir.path(), list));
        // The entry from before both loads is still there: rows are replaced after a read has
        // succeeded, not cleared ahead of it.
        QCOMPARE(list.Count(), 1);
    }
};

// Starts the tests with a core application and no GUI, so no display is needed. The moc output is
// included after it because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestDictionaryFile)
#include "tst_dictionaryfile.moc"
