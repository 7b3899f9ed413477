#include "DictionaryFile.h"

#include "Collation.h"
#include "Cp1251.h"
#include "DictionaryLineEnds.h"
#include "EntryList.h"
#include "FileCopy.h"
#include "InputFile.h"
#include "Parallel.h"
#include "Program.h"
#include "TextHelpers.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace DictionaryFile {
namespace {

using DictionaryLineEnds::forEachLine;
using DictionaryLineEnds::nextLineStart;

/// Decodes @p size bytes into @p out, which has room for one character a
/// byte (UTF-8 never makes more); returns the end of what was written.
char16_t *decodeInto(const char *data, qsizetype size, Encoding encoding, char16_t *out)
{
    if (encoding == Encoding::Cp1251)
        return Cp1251::decodeInto(data, std::size_t(size), out);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return reinterpret_cast<char16_t *>(
        utf8.appendToBuffer(reinterpret_cast<QChar *>(out), QByteArrayView(data, size)));
}

// A line counts only when longer than 3 characters; in UTF-8 up to 4 bytes
// make one, so only short lines need decoding to tell.
bool longEnough(const char *line, qsizetype length, Encoding encoding)
{
    if (length <= 3)
        return false;
    return encoding == Encoding::Cp1251 || length > 12 || QString::fromUtf8(line, length).size() > 3;
}

// One entry line, already known to be long enough, not a comment and
// holding a colon at @p colon, written to @p part.
void parseLine(const char *line, qsizetype length, qsizetype colon, Encoding encoding, EntryTable::Part &part)
{
    // The word: spaces trimmed at both ends (only spaces; a tab stays).
    qsizetype begin = 0;
    qsizetype end = colon;
    while (end > begin && line[end - 1] == ' ')
        --end;
    while (begin < end && line[begin] == ' ')
        ++begin;

    char16_t *const word = part.next();
    char16_t *const pron = decodeInto(line + begin, end - begin, encoding, word);
    // The pronunciation: everything after the colon, every tab removed.
    const char *from = line + colon + 1;
    char16_t *const pronEnd = std::remove(pron, decodeInto(from, line + length - from, encoding, pron), u'\t');
    part.add(std::size_t(pron - word), std::size_t(pronEnd - pron));
}

// The colon of an entry line, or nullptr when the line is none.
const char *entryColon(const char *line, qsizetype length, Encoding encoding)
{
    if (!longEnough(line, length, encoding) || (line[0] == '/' && line[1] == '/'))
        return nullptr;
    return static_cast<const char *>(memchr(line, ':', std::size_t(length)));
}

// A line, no entry line, that holds more than blanks and is no comment.
bool readAsNothing(const char *line, qsizetype length)
{
    const bool blank = std::all_of(line, line + length, [](char c) { return c == ' ' || c == '\t' || c == '\n'; });
    return !blank && !(length >= 2 && line[0] == '/' && line[1] == '/');
}

// The entry lines of [begin, size), which starts at the beginning of a line;
// the other lines read as nothing are counted in @p skipped.
void parseRange(const char *data, qsizetype begin, qsizetype size, Encoding encoding, EntryTable::Part &part,
                qsizetype &skipped)
{
    forEachLine(data, begin, size, [&](qsizetype start, qsizetype length) {
        const char *line = data + start;
        if (const char *colon = entryColon(line, length, encoding))
            parseLine(line, length, colon - line, encoding, part);
        else if (readAsNothing(line, length))
            ++skipped;
        return true;
    });
}

// At least @p enough lines, ended by CR, LF or CR LF, or the data's end.
bool hasLines(QByteArrayView bytes, qsizetype enough)
{
    qsizetype lines = 0;
    for (qsizetype i = 0; i < bytes.size() && lines < enough; ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
            ++lines;
    }
    if (!bytes.isEmpty() && bytes.back() != '\n' && bytes.back() != '\r')
        ++lines;
    return lines >= enough;
}

} // namespace

LineEnds lineEnds(QByteArrayView bytes)
{
    const char *data = bytes.data();
    const char *const end = data + bytes.size();
    const char *p = data;
    while (p < end && (p = static_cast<const char *>(memchr(p, '\n', std::size_t(end - p))))) {
        if (p == data || p[-1] != '\r')
            return bytes.contains('\r') ? LineEnds::Mixed : LineEnds::LineFeed;
        ++p;
    }
    return LineEnds::Windows;
}

QByteArray everyLineEnd(QByteArray bytes)
{
    char *data = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r'))
            data[i] = '\r';
    }
    return bytes;
}

LineCount countLines(QByteArrayView bytes, Encoding encoding)
{
    const char *data = bytes.data();
    LineCount count;
    forEachLine(data, 0, bytes.size(), [&](qsizetype start, qsizetype length) {
        const char *line = data + start;
        if (entryColon(line, length, encoding))
            ++count.entries;
        else if (readAsNothing(line, length))
            ++count.skipped;
        return true;
    });
    return count;
}

Content classify(QByteArrayView bytes)
{
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    if (bytes.contains('\0'))
        return Content::Binary;
    bool entry = false;
    forEachLine(data, 0, size, [&](qsizetype start, qsizetype length) {
        const char *line = data + start;
        entry = entryColon(line, length, Encoding::Cp1251) != nullptr;
        return !entry;
    });
    if (!entry && hasLines(bytes, manyLines))
        return Content::NoEntries;
    // In valid UTF-8 the bytes 0xD0 and 0xD1 only lead U+0400..U+047F.
    const auto cyrillic = [](char c) { return c == '\xD0' || c == '\xD1'; };
    if (std::any_of(bytes.begin(), bytes.end(), cyrillic) && bytes.isValidUtf8())
        return Content::Utf8;
    return Content::Dictionary;
}

EntryTable parse(QByteArrayView bytes)
{
    return parse(bytes, Encoding::Cp1251);
}

EntryTable parse(QByteArrayView bytes, Encoding encoding, qsizetype *skipped)
{
    if (encoding == Encoding::Utf8 && bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    // Big files are cut at line ends into parts read side by side. A part's
    // texts take at most a character for each of its bytes.
    const std::size_t parts = Parallel::parts(std::size_t(size), 1 << 20);
    std::vector<qsizetype> starts;
    for (std::size_t i = 0; i <= parts; ++i) {
        const qsizetype start = i == parts ? size : nextLineStart(data, qsizetype(std::size_t(size) * i / parts), size);
        starts.push_back(i == 0 ? 0 : std::max(start, starts.back()));
    }
    std::vector<std::size_t> rooms(parts);
    for (std::size_t part = 0; part < parts; ++part)
        rooms[part] = std::size_t(starts[part + 1] - starts[part]);
    std::vector<qsizetype> skips(parts, 0);
    EntryTable rows = EntryTable::build(rooms, [&](std::size_t part, EntryTable::Part &writer) {
        parseRange(data, starts[part], starts[part + 1], encoding, writer, skips[part]);
    });
    if (skipped)
        *skipped = std::accumulate(skips.begin(), skips.end(), qsizetype(0));
    return rows;
}

Result<QByteArray> readBytes(const QString &path, const Progress &progress)
{
    return InputFile::readFile(path, InputFile::defaultLimit, progress);
}

Result<EntryTable> read(const QString &path, Encoding encoding, const Progress &progress)
{
    const Result<QByteArray> bytes = readBytes(path, progress);
    if (!bytes)
        return bytes.problem();
    return parse(*bytes, encoding);
}

Result<qsizetype> load(const QString &path, EntryList &list)
{
    Result<EntryTable> rows = read(path);
    if (!rows)
        return rows.problem();
    const auto count = qsizetype(rows->size());
    list.Replace(std::move(*rows));
    return count;
}

QString versionLine()
{
    return QStringLiteral("// Редактор словаря Quillfern ") + Program::version();
}

namespace {

/// The message for the entry at 1-based @p pos whose text @p text holds at
/// @p bad a character Windows-1251 lacks.
QString unencodable(qsizetype pos, QStringView word, QStringView text, qsizetype bad)
{
    return QStringLiteral("Запись %1 «%2» содержит символ %3, который нельзя записать в кодировке Windows-1251.")
        .arg(NumStr(pos), word.toString(), characterAt(text.toString(), bad));
}

/// How many rows ahead of the one it writes the encode asks for texts.
constexpr std::size_t kFetchAhead = 16;

/// The entry lines of the rows 0..n-1 of @p rows in the order @p at gives,
/// the header before and the footer after.
template<typename At>
Result<QByteArray> serializeRows(const EntryTable &rows, std::size_t n, At at,
                                 const std::function<void(qsizetype)> &beforeFooter)
{
    QByteArray header("// cp1251\r\n");
    Cp1251::encodeAppend(versionLine(), header);
    header.append("\r\n");
    const QByteArrayView footer("// End of file\r\n");
    static constexpr QByteArrayView separator(" :\t");
    static constexpr QByteArrayView lineEnd("\r\n");

    // Each character takes a byte, so every part knows where its lines go:
    // the parts are encoded side by side straight into the file's bytes.
    const std::size_t parts = Parallel::parts(n, 8192);
    std::vector<qsizetype> start(parts + 1, 0);
    Parallel::run(parts, [&](std::size_t part) {
        qsizetype bytes = 0;
        for (std::size_t i = n * part / parts; i < n * (part + 1) / parts; ++i)
            bytes += rows.word(at(i)).size() + rows.pron(at(i)).size() + separator.size() + lineEnd.size();
        start[part + 1] = bytes;
    });
    start[0] = header.size();
    for (std::size_t part = 0; part < parts; ++part)
        start[part + 1] += start[part];

    QByteArray out(start[parts] + footer.size(), Qt::Uninitialized);
    std::memcpy(out.data(), header.constData(), std::size_t(header.size()));
    std::vector<QString> errors(parts);
    std::vector<char> failed(parts, 0);
    Parallel::run(parts, [&](std::size_t part) {
        char *p = out.data() + start[part];
        const std::size_t last = n * (part + 1) / parts;
        for (std::size_t i = n * part / parts; i < last; ++i) {
            // Sorted, the rows have their texts all over memory: asked for a
            // few rows early, they arrive side by side. On two cores the
            // encode takes twice as long without it.
            if (i + kFetchAhead < last)
                __builtin_prefetch(rows.word(at(i + kFetchAhead)).data());
            const QStringView word = rows.word(at(i));
            const QStringView pron = rows.pron(at(i));
            qsizetype bad = Cp1251::encodeInto(word, p);
            if (bad < 0) {
                p += word.size();
                std::memcpy(p, separator.data(), std::size_t(separator.size()));
                p += separator.size();
                bad = Cp1251::encodeInto(pron, p);
                if (bad >= 0) {
                    errors[part] = unencodable(qsizetype(i) + 1, word, pron, bad);
                    failed[part] = 1;
                    return;
                }
                p += pron.size();
                std::memcpy(p, lineEnd.data(), std::size_t(lineEnd.size()));
                p += lineEnd.size();
            } else {
                errors[part] = unencodable(qsizetype(i) + 1, word, word, bad);
                failed[part] = 1;
                return;
            }
        }
    });
    // The first entry that cannot be written is the one told.
    for (std::size_t part = 0; part < parts; ++part) {
        if (failed[part])
            return FileProblem{{}, errors[part]};
    }
    if (beforeFooter)
        beforeFooter(qsizetype(n));
    std::memcpy(out.data() + start[parts], footer.data(), std::size_t(footer.size()));
    return out;
}

} // namespace

Result<QByteArray> serialize(const EntryTable &rows, const std::function<void(qsizetype)> &beforeFooter)
{
    return serializeRows(rows, rows.size(), [](std::size_t i) { return i; }, beforeFooter);
}

Result<QByteArray> serializeInWordOrder(const EntryTable &rows, const std::function<void(qsizetype)> &beforeFooter)
{
    if (EntryList::isOrdered(rows, SortColumn::Word, SortDirection::Ascending))
        return serialize(rows, beforeFooter);
    const std::vector<std::uint32_t> order =
        EntryList::sortedOrder(rows, SortColumn::Word, SortDirection::Ascending);
    return serializeRows(rows, rows.size(), [&](std::size_t i) { return std::size_t(order[i]); }, beforeFooter);
}

Result<void> save(const EntryTable &rows, const QString &path, const std::function<void(qsizetype)> &beforeFooter)
{
    const Result<QByteArray> bytes = serializeInWordOrder(rows, beforeFooter);
    if (!bytes)
        return FileProblem::about(path, bytes.problem().reason);
    if (const Result<Replaced> written = FileCopy::write(path, *bytes); !written)
        return written.problem();
    return {};
}

} // namespace DictionaryFile
