#include "DictionaryFile.h"

#include "Cp1251.h"
#include "EntryList.h"
#include "FileCopy.h"
#include "TextHelpers.h"

#include <QFile>
#include <QSaveFile>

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
    QByteArray pron;
    const char *p = line + colon + 1;
    const char *stop = line + length;
    const char *tab = static_cast<const char *>(memchr(p, '\t', std::size_t(stop - p)));
    Entry entry{Cp1251::decode(line + begin, std::size_t(end - begin)), {}};
    if (!tab) {
        entry.pron = Cp1251::decode(p, std::size_t(stop - p));
        return entry;
    }
    pron.reserve(stop - p);
    for (; p < stop; ++p) {
        if (*p != '\t')
            pron.append(*p);
    }
    entry.pron = Cp1251::decode(pron);
    return entry;
}

QString describe(const QFileDevice &file)
{
    return file.errorString();
}

} // namespace

std::vector<Entry> parse(QByteArrayView bytes)
{
    std::vector<Entry> rows;
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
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
    return rows;
}

std::optional<std::vector<Entry>> read(const QString &path, Error *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            error->message = describe(file);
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
            error->message = describe(file);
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
    return QStringLiteral("// Редактор словаря Quillfern ") + NumStr(LEXOMAT_VERSION_MAJOR) + u'.'
        + NumStr(LEXOMAT_VERSION_MINOR) + u'.' + NumStr(LEXOMAT_VERSION_PATCH);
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
        const QChar bad = wordBad >= 0 ? entry.word.at(wordBad) : entry.pron.at(pronBad);
        error->message = QStringLiteral("Запись %1 «%2» содержит символ «%3» (U+%4), который нельзя записать в кодировке Windows-1251.")
                             .arg(NumStr(pos), entry.word, QString(bad),
                                  QString::number(bad.unicode(), 16).toUpper().rightJustified(4, u'0'));
    }
    return false;
}

std::optional<QByteArray> serializeWith(const std::vector<Entry> &rows, Error *error,
                                        const std::function<void(qsizetype)> &beforeFooter)
{
    QByteArray out;
    qsizetype estimate = 64;
    for (const Entry &e : rows)
        estimate += e.word.size() + e.pron.size() + 5;
    out.reserve(estimate);
    out.append("// cp1251\r\n");
    Cp1251::encodeAppend(versionLine(), out);
    out.append("\r\n");
    qsizetype pos = 0;
    for (const Entry &e : rows) {
        if (!appendEntry(e, ++pos, out, error))
            return std::nullopt;
    }
    if (beforeFooter)
        beforeFooter(qsizetype(rows.size()));
    out.append("// End of file\r\n");
    return out;
}

} // namespace

std::optional<QByteArray> serialize(const std::vector<Entry> &rows, Error *error)
{
    return serializeWith(rows, error, {});
}

bool save(EntryList &list, const QString &path, Error *error,
          const std::function<void(qsizetype)> &beforeFooter)
{
    list.SetSortKey(0);
    list.SetSortOrder(0);
    const auto bytes = serializeWith(list.rows(), error, beforeFooter);
    if (!bytes)
        return false;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
        if (error)
            error->message = FileCopy::writeFailure(file);
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace DictionaryFile
