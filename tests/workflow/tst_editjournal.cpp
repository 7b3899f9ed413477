#include "EditHistory.h"
#include "EditJournal.h"
#include "EntryList.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using TestFiles::readAll;
using TestFiles::writeAll;

namespace {

std::vector<Entry> sorted(std::vector<Entry> rows)
{
    std::sort(rows.begin(), rows.end(), [](const Entry &a, const Entry &b) {
        return std::tie(a.word, a.pron) < std::tie(b.word, b.pron);
    });
    return rows;
}

} // namespace

// The journal of the list's edits, read back and applied to the rows loaded.
class TestEditJournal final : public QObject
{
    Q_OBJECT

private slots:
    // Whatever the edits and their undoing, the journal applied to the rows
    // loaded gives the rows of the list.
    void editsComeBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lexomat.journal"));
        const std::vector<Entry> loaded{{"дом", "<до<м>"}, {"кот", "<ко<т>"}, {"кот", "<ко<т>"}, {"лес", "<ле<с>"}};
        EntryList list;
        EditHistory history(list);
        EditJournal journal(path);
        list.setRowChanges(&journal);
        EntryTable rows;
        for (const Entry &e : loaded)
            rows.append(e.word, e.pron);
        history.load(rows);
        QVERIFY(journal.begin(QStringLiteral("/d/exc_rus\tстранный\\путь.txt")));

        history.add(QStringLiteral("сло\tво\\n"), QStringLiteral("<сло<во>\n"));
        history.store(1, QStringLiteral("дом"), QStringLiteral("<до<м> /i"));
        history.remove(list.Count()); // a row of the two equal ones
        history.add(QStringLiteral("ёж"), QStringLiteral("<ё<ж>"));
        history.undo(); // the hedgehog goes again
        history.removeRepeats({1, 2});
        history.undo();
        history.redo();
        list.ColumnClick(2); // a sort changes no row
        journal.flush();

        const auto recorded = EditJournal::read(path);
        QVERIFY(recorded);
        QCOMPARE(recorded->dictionary, QStringLiteral("/d/exc_rus\tстранный\\путь.txt"));
        EntryTable back = rows;
        EditJournal::apply(*recorded, back);
        QCOMPARE(sorted(back.entries()), sorted(list.rows().entries()));
        // Undone changes are no changes.
        QVERIFY(std::none_of(recorded->added.begin(), recorded->added.end(),
                             [](const Entry &e) { return e.word == QStringLiteral("ёж"); }));

        // A kill while a line was written: that line alone is not read.
        const QByteArray whole = readAll(path);
        QVERIFY(writeAll(path, whole + "+\tполсло"));
        QCOMPARE(EditJournal::read(path)->changes(), recorded->changes());
        journal.discard();
        QVERIFY(!QFile::exists(path));
    }

    void notAJournal_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("another file") << QByteArray("// cp1251\r\n");
        QTest::newRow("no dictionary") << QByteArray("Lexomat journal 1\n+\ta\tb\n");
    }
    void notAJournal()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lexomat.journal"));
        QVERIFY(!EditJournal::read(path));
        QVERIFY(writeAll(path, bytes));
        QVERIFY(!EditJournal::read(path));
    }
};

QTEST_GUILESS_MAIN(TestEditJournal)
#include "tst_editjournal.moc"
