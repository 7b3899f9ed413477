#include "DictionaryFile.h"

#include "Collation.h"
#include "Cp1251.h"
#include "EntryList.h"
#include "FileCopy.h"
#include "Parallel.h"
#include "Program.h"
#include "TextHelpers.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace DictionaryFile {
namespace {

// One entry line, already known to be longer than 3 bytes, not a comment and
// holding a colon at @p colon.
Entry parseLine(const char *line, qsizetype length, qsizetype colon)
{
    // The word: spaces trimmed at both ends (only spaces; a tab stays).
    qsizetype begin = 0;
    qsizetype end = colon;
    while (end > begin && line[end - 1] == ' ')
        --end;
    while (begin < end && line[begin] == ' ')
        ++begin;

    // The pronunciation: everything after the colon, every tab removed.
    const char *pron = line + colon + 1;
    Entry entry{Cp1251::decode(line + begin, std::size_t(end - begin)),
                Cp1251::decode(pron, std::size_t(line + length - pron))};
    entry.pron.remove(u'\t');
    return entry;
}

// The entry lines of [begin, end), which starts at the beginning of a line.
void parseRange(const char *data, qsizetype begin, qsizetype size, std::vector<Entry> &rows)
{
    qsizetype start = begin;
    while (start < size) {
        // A line ends at CR (CR LF counts as one end) or at the end of the data.
        const void *cr = memchr(data + start, '\r', std::size_t(size - start));
        const qsizetype end = cr ? static_cast<const char *>(cr) - data : size;
        const qsizetype length = end - start;
        const char *line = data + start;
        if (length > 3 && !(line[0] == '/' && line[1] == '/')) {
            if (const void *colon = memchr(line, ':', std::size_t(length)))
                rows.push_back(parseLine(line, length, static_cast<const char *>(colon) - line));
        }
        start = end + 1;
        if (start < size && cr && data[start] == '\n')
            ++start;
    }
}

// The first line start at or after @p pos.
qsizetype nextLineStart(const char *data, qsizetype pos, qsizetype size)
{
    if (pos == 0)
        return 0;
    const void *cr = memchr(data + pos - 1, '\r', std::size_t(size - pos + 1));
    if (!cr)
        return size;
    qsizetype next = static_cast<const char *>(cr) - data + 1;
    if (next < size && data[next] == '\n')
        ++next;
    return next;
}

} // namespace

std::vector<Entry> parse(QByteArrayView bytes)
{
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    // Big files are cut at line ends into parts read side by side.
    const std::size_t parts = Parallel::parts(std::size_t(size), 1 << 20);
    std::vector<qsizetype> starts;
    for (std::size_t i = 0; i <= parts; ++i)
        starts.push_back(i == parts ? size : nextLineStart(data, qsizetype(std::size_t(size) * i / parts), size));
    std::vector<std::vector<Entry>> pieces(parts);
    Parallel::run(parts, [&](std::size_t part) {
        const qsizetype end = std::max(starts[part], starts[part + 1]);
        pieces[part].reserve(std::size_t(end - starts[part]) / 24);
        parseRange(data, starts[part], end, pieces[part]);
    });
    if (parts == 1)
        return std::move(pieces.front());
    std::size_t total = 0;
    for (const auto &piece : pieces)
        total += piece.size();
    std::vector<Entry> rows;
    rows.reserve(total);
    for (auto &piece : pieces) {
        std::move(piece.begin(), piece.end(), std::back_inserter(rows));
        std::vector<Entry>().swap(piece); // keeps the peak at one copy of the rows
    }
    return rows;
}

std::optional<std::vector<Entry>> read(const QString &path, Error *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            error->message = file.errorString();
        return std::nullopt;
    }
    // Mapping avoids a copy of the whole file; a device that cannot be mapped
    // (a pipe, an empty file) is read instead.
    if (file.size() > 0) {
        if (uchar *map = file.map(0, file.size())) {
            auto rows = parse(QByteArrayView(reinterpret_cast<const char *>(map), file.size()));
            file.unmap(map);
            return rows;
        }
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            error->message = file.errorString();
        return std::nullopt;
    }
    return parse(bytes);
}

qsizetype load(const QString &path, EntryList &list, Error *error)
{
    auto rows = read(path, error);
    if (!rows)
        return -1;
    const auto count = qsizetype(rows->size());
    list.Replace(std::move(*rows));
    return count;
}

QString versionLine()
{
    return QStringLiteral("// Редактор словаря Quillfern ") + Program::version();
}

namespace {

bool appendEntry(const Entry &entry, qsizetype pos, QByteArray &out, Error *error)
{
    const qsizetype wordBad = Cp1251::encodeAppend(entry.word, out);
    qsizetype pronBad = -1;
    if (wordBad < 0) {
        out.append(" :\t", 3);
        pronBad = Cp1251::encodeAppend(entry.pron, out);
    }
    if (wordBad < 0 && pronBad < 0) {
        out.append("\r\n", 2);
        return true;
    }
    if (error) {
        const QString bad = wordBad >= 0 ? characterAt(entry.word, wordBad) : characterAt(entry.pron, pronBad);
        error->message = QStringLiteral("Запись %1 «%2» содержит символ %3, который нельзя записать в кодировке Windows-1251.")
                             .arg(NumStr(pos), entry.word, bad);
    }
    return false;
}

} // namespace

namespace {

/// The entry lines in the order @p at gives, the header before and the footer after.
template<typename At>
std::optional<QByteArray> serializeRows(std::size_t n, At at, Error *error,
                                        const std::function<void(qsizetype)> &beforeFooter)
{
    QByteArray out("// cp1251\r\n");
    Cp1251::encodeAppend(versionLine(), out);
    out.append("\r\n");

    // The entry lines are encoded in parts side by side, then joined in order.
    const std::size_t parts = Parallel::parts(n, 50000);
    std::vector<QByteArray> pieces(parts);
    std::vector<Error> errors(parts);
    std::vector<char> failed(parts, 0);
    Parallel::run(parts, [&](std::size_t part) {
        const std::size_t first = n * part / parts;
        const std::size_t last = n * (part + 1) / parts;
        qsizetype estimate = 0;
        for (std::size_t i = first; i < last; ++i)
            estimate += at(i).word.size() + at(i).pron.size() + 5;
        QByteArray &piece = parts == 1 ? out : pieces[part];
        piece.reserve(piece.size() + estimate + 32);
        for (std::size_t i = first; i < last; ++i) {
            if (!appendEntry(at(i), qsizetype(i) + 1, piece, &errors[part])) {
                failed[part] = 1;
                return;
            }
        }
    });
    for (std::size_t part = 0; part < parts; ++part) {
        if (failed[part]) {
            if (error)
                *error = errors[part];
            return std::nullopt;
        }
    }
    if (parts > 1) {
        qsizetype total = out.size() + 16;
        for (const QByteArray &piece : pieces)
            total += piece.size();
        out.reserve(total);
        for (const QByteArray &piece : pieces)
            out.append(piece);
    }
    if (beforeFooter)
        beforeFooter(qsizetype(n));
    out.append("// End of file\r\n");
    return out;
}

} // namespace

std::optional<QByteArray> serialize(const std::vector<Entry> &rows, Error *error,
                                    const std::function<void(qsizetype)> &beforeFooter)
{
    return serializeRows(rows.size(), [&](std::size_t i) -> const Entry & { return rows[i]; }, error, beforeFooter);
}

std::optional<QByteArray> serializeInWordOrder(const std::vector<Entry> &rows, Error *error,
                                               const std::function<void(qsizetype)> &beforeFooter)
{
    const bool inOrder = std::is_sorted(rows.begin(), rows.end(), [](const Entry &a, const Entry &b) {
        return Collation::compare(a.word, b.word) < 0;
    });
    if (inOrder)
        return serialize(rows, error, beforeFooter);
    const std::vector<std::uint32_t> order =
        EntryList::sortedOrder(rows, SortColumn::Word, SortDirection::Ascending);
    return serializeRows(rows.size(), [&](std::size_t i) -> const Entry & { return rows[order[i]]; }, error,
                         beforeFooter);
}

bool save(const std::vector<Entry> &rows, const QString &path, Error *error,
          const std::function<void(qsizetype)> &beforeFooter)
{
    const auto bytes = serializeInWordOrder(rows, error, beforeFooter);
    if (!bytes)
        return false;

    QString reason;
    if (!FileCopy::write(path, *bytes, &reason)) {
        if (error)
            error->message = reason;
        return false;
    }
    return true;
}

} // namespace DictionaryFile
