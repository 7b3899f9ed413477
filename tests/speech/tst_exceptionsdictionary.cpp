/*
 * Checks that a pronunciation dictionary file is split into lines, looked up and watched for
 * changes as expected. Most tests write a file into a temporary folder, open it as an
 * ExceptionsDictionary and compare the rendered result of apply() with the text expected. A lookup
 * can scan the file's bytes or use the index that buildIndex() starts and waitForIndex() waits
 * for, and both ways must give the same answer. Later tests replace or overwrite the file under an
 * open dictionary, and the last one passes paths that are not regular files.
 */
#include "Cp1251.h"
#include "DictGen.h"
#include "DictionaryFile.h"
#include "ExceptionsDictionary.h"
#include "MarkedTextRender.h"
#include "SpeechMarkup.h"

#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

// Qt Test runs each _data slot before the slot of the same name, and QFETCH finds the columns by
// their string names, so a renamed slot or column has to change in both places.
class TestExceptionsDictionary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void apply_data();
    void apply();
    void entriesLeftOut();
    void linesAsTheReaderSplitsThem_data();
    void linesAsTheReaderSplitsThem();
    void linesAcrossTheBlocksRead_data();
    void linesAcrossTheBlocksRead();
    void scanAndIndexAgree();
    void fileRenamedOverIsNotSeen();
    void fileWrittenInPlaceIsLeftOut_data();
    void fileWrittenInPlaceIsLeftOut();
    void notARegularFile_data();
    void notARegularFile();

private:
    /// @p bytes as the dictionary file, in place of the one before.
    QString written(const QByteArray &bytes);

    QTemporaryDir m_dir;
    int m_files = 0;
};

namespace {

// The file for @p rows, in their order.
QByteArray fileOf(const std::vector<Entry> &rows)
{
    return *DictionaryFile::serialize(rows);
}

// @p text through the lookup twice: scanning the bytes, then with the index.
QString lookedUp(ExceptionsDictionary &dictionary, const QString &text)
{
    // This pass scans only if the index has not been built yet, so call this once for each
    // dictionary. The index stays built afterwards. When the two passes differ, both results go
    // into the returned string, so the caller's QCOMPARE prints them.
    const QString scanned = render(dictionary.apply(SpeechMarkup::parse(text)));
    dictionary.buildIndex();
    dictionary.waitForIndex();
    const QString indexed = render(dictionary.apply(SpeechMarkup::parse(text)));
    if (scanned != indexed)
        return QStringLiteral("scanned %1, indexed %2").arg(scanned, indexed);
    return indexed;
}

// Stored form, as the dictionary file holds it.
const std::vector<Entry> s_entries = {
    {QStringLiteral("мука"), QStringLiteral("<мука<> /i")},
    {QStringLiteral("ЦБ"), QStringLiteral("<цэ-бэ<>")},
    {QStringLiteral("так"), QStringLiteral("<та<к>")},
    {QStringLiteral("так как"), QStringLiteral("<та<к##ка<к> /i")},
    {QStringLiteral("так как и"), QStringLiteral("<тагкаки<>")},
    {QStringLiteral("Замок"), QStringLiteral("<за<мок>")},
    {QStringLiteral("замок"), QStringLiteral("<замо<к>")},
    {QStringLiteral("т.е."), QStringLiteral("<то##е<сть> /i")},
    {QStringLiteral("кот"), QStringLiteral("<пёс>")},
    {QStringLiteral("кот"), QStringLiteral("<мышь>")},
    {QStringLiteral("шофёр"), QStringLiteral("<шофё<р>")},
    {QStringLiteral("Свекла"), QStringLiteral("<свё<кла>")},
    {QStringLiteral("всё"), QStringLiteral("<фсё<>")},
    {QStringLiteral("все"), QStringLiteral("<фсе<>")},
};

} // namespace

void TestExceptionsDictionary::initTestCase()
{
    // When this slot fails, Qt Test runs none of the others, so they can count on the folder being
    // there.
    QVERIFY(m_dir.isValid());
}

QString TestExceptionsDictionary::written(const QByteArray &bytes)
{
    // Each call makes a new file, exc_rus1.txt, then exc_rus2.txt and so on. Files written earlier
    // stay untouched, which matters to tests that still have one open.
    const QString path = m_dir.filePath(QStringLiteral("exc_rus%1.txt").arg(++m_files));
    QFile file(path);
    // QVERIFY cannot be used in a function that returns a value, hence the qFatal().
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestExceptionsDictionary::apply_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no match") << "хлеб и соль" << "хлеб и соль";
    // The stored "<мука<> /i" shows the notation: the outer brackets enclose the reading, rendered
    // as braces, the inner "<" puts the stress on the vowel before it, and "/i" ignores case. In
    // other entries "##" comes out as a space.
    QTest::newRow("whole text") << "мука" << "{мука'}";
    QTest::newRow("ignore case: capital") << "Мука" << "{мука'}";
    QTest::newRow("ignore case: all capitals") << "МУКА" << "{мука'}";
    QTest::newRow("match case: as written") << "ЦБ" << "{цэ-бэ'}";
    QTest::newRow("match case: other case stays") << "цб Цб" << "цб Цб";
    QTest::newRow("match case: two entries by case") << "Замок замок ЗАМОК" << "{за'мок} {замо'к} ЗАМОК";
    QTest::newRow("punctuation kept") << "Мука, мука! (мука)" << "{мука'}, {мука'}! ({мука'})";
    QTest::newRow("not inside a longer word") << "мукой премука" << "мукой премука";
    // A digit counts as part of the word, so neither side of "мука" is a word boundary here.
    QTest::newRow("digits bound a word") << "мука2 2мука" << "мука2 2мука";
    QTest::newRow("several words, longest first") << "так как" << "{та'к ка'к}";
    QTest::newRow("longest of three") << "так как и" << "{тагкаки'}";
    QTest::newRow("shorter where the longer does not fit") << "так же" << "{та'к} же";
    // The comma breaks the match for "так как", so the lookup falls back to "так". "как" has no
    // entry of its own and stays.
    QTest::newRow("several words need their spacing") << "так, как" << "{та'к}, как";
    QTest::newRow("several words: ignore case") << "Так Как" << "{та'к ка'к}";
    // An entry that ends in a full stop needs no word boundary after it, so even "т.е.х" matches
    // up to the "х".
    QTest::newRow("entry ending in punctuation") << "т.е. т.е.х" << "{то е'сть} {то е'сть}х";
    QTest::newRow("file order breaks ties") << "кот" << "{пёс}";
    QTest::newRow("brackets are not looked up") << "<мука> мука" << "{мука} {мука'}";
    QTest::newRow("stressed words are not looked up") << "му<ка мука" << "му'ка {мука'}";
    QTest::newRow("adjacent matches") << "мука мука" << "{мука'} {мука'}";
    // "е" and "ё" match each other, but case still counts without "/i", so "Шофер" stays.
    QTest::newRow("ё entry, е in the text") << "шофер Шофер" << "{шофё'р} Шофер";
    QTest::newRow("е entry, ё in the text") << "Свёкла СВЁКЛА" << "{свё'кла} СВЁКЛА";
    // "всё" comes first in the file and would also match "все", yet the exact spelling wins over
    // file order.
    QTest::newRow("the spelling as written first") << "все всё" << "{фсе'} {фсё'}";
}

void TestExceptionsDictionary::apply()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    ExceptionsDictionary dictionary(written(fileOf(s_entries)));
    QCOMPARE(lookedUp(dictionary, input), expected);
}

void TestExceptionsDictionary::entriesLeftOut()
{
    // The empty word and the one starting with a hyphen are left out, so only "то" counts. Had
    // "-то" been kept, it would have matched in "кто-то" below.
    ExceptionsDictionary dictionary(written(fileOf({{QString(), QStringLiteral("<x>")},
                                                    {QStringLiteral("-то"), QStringLiteral("<x>")},
                                                    {QStringLiteral("то"), QStringLiteral("<та<м>")}})));
    QCOMPARE(dictionary.size(), 1);
    QCOMPARE(lookedUp(dictionary, QStringLiteral("кто-то")), QStringLiteral("кто-{та'м}"));
    QCOMPARE(dictionary.size(), 1);
    QVERIFY(dictionary.indexBytes() > 0);
}

void TestExceptionsDictionary::linesAsTheReaderSplitsThem_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("CR LF") << "кот:<пёс>\r\nдом:<хата>\r\n" << "кот дом" << "{пёс} {хата}";
    QTest::newRow("lone CR ends a line") << "кот:<пёс>\rдом:<хата>" << "кот дом" << "{пёс} {хата}";
    // The whole line becomes the reading of "кот", line feed included, and "дом" never becomes an
    // entry.
    QTest::newRow("lone LF stays in the line") << "кот:<пёс>\nдом:<хата>\r\n" << "кот дом" << "{пёс\nдом:хата} дом";
    QTest::newRow("last line without an end") << "// заголовок\r\nкот:<пёс>" << "кот" << "{пёс}";
    QTest::newRow("spaces around the word") << "  кот  :<пёс>" << "кот" << "{пёс}";
    QTest::newRow("tab in the pronunciation") << "кот:<п\tёс>" << "кот" << "{пёс}";
    QTest::newRow("comment line") << "//кот:<пёс>" << "кот" << "кот";
    QTest::newRow("three characters are no entry") << "ко:" << "ко" << "ко";
    QTest::newRow("no colon") << "кот пёс" << "кот" << "кот";
    // Both entries begin with "так". "ТАК" matches neither because of its case, and the longer
    // entry takes the rest.
    QTest::newRow("first word as the key") << "так как:<тагкак>\r\nтак:<та<к>" << "ТАК так как"
                                           << "ТАК {тагкак}";
    // With "/i" the case of the entry's own word is ignored as well, not just that of the text.
    QTest::newRow("capitals in the file") << "МУКА:<мука<> /i" << "мука" << "{мука'}";
}

void TestExceptionsDictionary::linesAsTheReaderSplitsThem()
{
    QFETCH(QString, file);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QByteArray bytes;
    // The rows are encoded directly, since fileOf() takes finished entries and could not produce
    // these odd line ends and malformed lines.
    QVERIFY(Cp1251::encodeAppend(file, bytes) < 0);
    ExceptionsDictionary dictionary(written(bytes));
    QCOMPARE(lookedUp(dictionary, input), expected);
}

void TestExceptionsDictionary::linesAcrossTheBlocksRead_data()
{
    QTest::addColumn<qsizetype>("padding");
    QTest::addColumn<QByteArray>("end");

    // The file is read a quarter of a megabyte at a time.
    const qsizetype block = 256 * 1024;
    // With 262143 bytes of padding, the CR is the last byte of the first block (offset 262143) and
    // the LF the first byte of the second. Taking them as two separate line ends or leaving the LF
    // in the next line would be wrong.
    QTest::newRow("CR LF split by a block's end") << block - 1 << QByteArray("\r\n");
    QTest::newRow("CR at a block's end") << block - 1 << QByteArray("\r");
    // The first LF belongs to the CR. The second stays in the next line and spoils its word, so
    // "кот" is no entry in this case.
    QTest::newRow("LF after a CR at a block's end") << block - 1 << QByteArray("\r\n\n");
    QTest::newRow("line longer than a block") << 3 * block + 17 << QByteArray("\r\n");
    // Where the two halves scanned side by side meet (on two cores or more).
    QTest::newRow("CR LF split where the halves meet") << qsizetype(-1) << QByteArray("\r\n");
}

void TestExceptionsDictionary::linesAcrossTheBlocksRead()
{
    QFETCH(qsizetype, padding);
    QFETCH(QByteArray, end);
    // A comment line of PADDING bytes (-1: as many as come after it), then
    // entries, the first of them right after the line end in question.
    QByteArray entries;
    QVERIFY(Cp1251::encodeAppend(QStringLiteral("кот:<пёс>\r\n"), entries) < 0);
    // These lines come to about 1.19 million bytes, more than four blocks, so finding "дом" at the
    // very end shows that the lines in between were split correctly.
    for (int i = 0; i < 100000; ++i)
        entries += "x" + QByteArray::number(i) + ":<y>\r\n";
    QVERIFY(Cp1251::encodeAppend(QStringLiteral("дом:<хата>"), entries) < 0);
    // With N bytes on each side of the CR LF the file has 2N + 2 bytes. Its middle is at N + 1,
    // right between the CR at offset N and the LF.
    if (padding < 0)
        padding = entries.size();
    // The two slashes count towards the padding, hence the minus 2.
    ExceptionsDictionary dictionary(written("//" + QByteArray(padding - 2, 'x') + end + entries));
    const QString expected = end == "\r\n\n" ? QStringLiteral("кот {хата}") : QStringLiteral("{пёс} {хата}");
    QCOMPARE(lookedUp(dictionary, QStringLiteral("кот дом")), expected);
    // "кот", the 100000 filler entries and "дом" make 100002; the extra LF costs one of them.
    QCOMPARE(dictionary.size(), 100001 + (end == "\r\n\n" ? 0 : 1));
}

void TestExceptionsDictionary::scanAndIndexAgree()
{
    // A big file: many words share a bucket or a first letter.
    const QByteArray bytes = DictGen::generate({80000, 7, 10, 5});
    const std::vector<Entry> rows = DictionaryFile::parse(bytes).entries();
    ExceptionsDictionary dictionary(written(bytes));
    // The fixed seed picks the same words on each run, so a failure can be repeated.
    QRandomGenerator random(3);
    QStringList texts;
    for (int i = 0; i < 200; ++i) {
        QString text;
        // The comma after each word keeps neighbours from being read together as a longer entry,
        // so the six readings can be counted below.
        for (int w = 0; w < 6; ++w)
            text += rows[random.bounded(int(rows.size()))].word + QStringLiteral(", ");
        texts.append(text + QStringLiteral("нетакогослова"));
    }
    QStringList scanned;
    for (const QString &text : texts)
        scanned.append(render(dictionary.apply(SpeechMarkup::parse(text))));
    // Built only after all texts have been looked up, so that the results above come from
    // scanning.
    dictionary.buildIndex();
    dictionary.waitForIndex();
    QCOMPARE(dictionary.size(), qsizetype(rows.size()));
    // Keeps the index small: at most 12 bytes for each entry.
    QVERIFY(dictionary.indexBytes() <= rows.size() * 12);
    for (int i = 0; i < texts.size(); ++i) {
        const QString indexed = render(dictionary.apply(SpeechMarkup::parse(texts[i])));
        QCOMPARE(indexed, scanned[i]);
        // Every word but the last is an entry: six readings, the unknown word as written.
        QCOMPARE(indexed.count(u'{'), 6);
        QVERIFY(indexed.endsWith(QStringLiteral(", нетакогослова")));
    }
}

void TestExceptionsDictionary::fileRenamedOverIsNotSeen()
{
    const QString path = written(fileOf(s_entries));
    ExceptionsDictionary dictionary(path);
    QCOMPARE(render(dictionary.apply(SpeechMarkup::parse(QStringLiteral("кот")))), QStringLiteral("{пёс}"));
    // As a save puts the new file in place: written beside, renamed over.
    QSaveFile replacement(path);
    QVERIFY(replacement.open(QIODevice::WriteOnly));
    replacement.write(fileOf({{QStringLiteral("кот"), QStringLiteral("<мышь>")}}));
    QVERIFY(replacement.commit());
    // The rename gives the path a new file, while the open dictionary goes on with the old one.
    // Reopening by path, even just to build the index, would give "мышь" and lose "так".
    QCOMPARE(lookedUp(dictionary, QStringLiteral("кот так")), QStringLiteral("{пёс} {та'к}"));
    QVERIFY(!dictionary.fileChanged());
    QCOMPARE(dictionary.size(), qsizetype(s_entries.size()));
}

void TestExceptionsDictionary::fileWrittenInPlaceIsLeftOut_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("timeShift");

    const QByteArray before = fileOf(s_entries);
    // The same entries, each moved on by one line: every line start the index
    // keeps now falls in another line.
    std::vector<Entry> shifted = s_entries;
    // The first entry moves to the end. The bytes are the same in another order, so the file size
    // cannot give the change away.
    std::rotate(shifted.begin(), shifted.begin() + 1, shifted.end());
    const QByteArray sameSize = fileOf(shifted);
    QVERIFY(sameSize.size() == before.size());
    QTest::newRow("cut short") << before.left(before.size() / 2) << 0;
    QTest::newRow("emptied") << QByteArray() << 0;
    // The old entries still stand at their old offsets here, but the file counts as changed all
    // the same.
    QTest::newRow("grown") << before + before << 0;
    QTest::newRow("same size, later") << sameSize << 1;
    // As a copy that keeps the times does: only the status change time tells.
    QTest::newRow("same size, time kept") << sameSize << 0;
}

void TestExceptionsDictionary::fileWrittenInPlaceIsLeftOut()
{
    QFETCH(QByteArray, content);
    QFETCH(int, timeShift);
    const auto status = [](const QString &path) {
        // The struct keyword is needed because the function stat() hides the type of the same
        // name.
        struct stat st{};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st;
    };
    // Scanning and the index both have to notice the change, so each row runs once without the
    // index and once with it.
    for (const bool indexed : {false, true}) {
        const QString path = written(fileOf(s_entries));
        // The clock moves on past the file's times, so that a write is seen in them.
        const timespec created = status(path).st_ctim;
        // File times move in steps. A write in the same step as the creation would leave the
        // status change time as it was, so new files are written until one shows a later time.
        QVERIFY(QTest::qWaitFor([&] {
            const timespec now = status(written("x")).st_ctim;
            return now.tv_sec != created.tv_sec || now.tv_nsec != created.tv_nsec;
        }));
        ExceptionsDictionary dictionary(path);
        if (indexed) {
            dictionary.buildIndex();
            dictionary.waitForIndex();
            QVERIFY(dictionary.indexReady());
        }
        QCOMPARE(render(dictionary.apply(SpeechMarkup::parse(QStringLiteral("кот")))), QStringLiteral("{пёс}"));
        const struct stat opened = status(path);
        QFile file(path);
        // Truncating keeps the same file behind the path, unlike the rename in the test above, so
        // the open dictionary sees the new bytes.
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        QCOMPARE(file.write(content), content.size());
        // Closed before the times are set, because a buffered write reaching the file later would
        // change them again.
        file.close();
        // Puts the old modification time back, plus the shift in seconds. The status change time
        // cannot be set this way; the call itself moves it on.
        const timespec times[2] = {opened.st_atim, {opened.st_mtim.tv_sec + timeShift, opened.st_mtim.tv_nsec}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        // Its entries are left out, never read from the wrong lines.
        QCOMPARE(render(dictionary.apply(SpeechMarkup::parse(QStringLiteral("кот так мука")))),
                 QStringLiteral("кот так мука"));
        QVERIFY(dictionary.fileChanged());
    }
}

void TestExceptionsDictionary::notARegularFile_data()
{
    QTest::addColumn<QString>("path");

    QTest::newRow("missing") << m_dir.filePath(QStringLiteral("missing.txt"));
    QTest::newRow("folder") << m_dir.path();
    // Reading this device to its end would never finish, so it has to be turned down before any
    // reading.
    QTest::newRow("endless device") << QStringLiteral("/dev/zero");
    QTest::newRow("FIFO without a writer") << m_dir.filePath(QStringLiteral("fifo"));
}

void TestExceptionsDictionary::notARegularFile()
{
    QFETCH(QString, path);
    // Created here on first use; mkfifo() fails if the name is already taken.
    if (path.endsWith(QLatin1String("fifo")) && !QFileInfo::exists(path))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Opened at once, without waiting for a writer or reading without end.
    ExceptionsDictionary dictionary(path);
    QCOMPARE(dictionary.size(), 0);
    // Also builds and waits for an index over no entries, which must leave the text as it is.
    QCOMPARE(lookedUp(dictionary, QStringLiteral("кот")), QStringLiteral("кот"));
    // A path that gave no dictionary to begin with is not reported as changed.
    QVERIFY(!dictionary.fileChanged());
}

// The tests need no display, so a main without a GUI is enough. The moc file has to be included
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestExceptionsDictionary)
#include "tst_exceptionsdictionary.moc"
