#include "DictionaryLines.h"

#include "Cp1251.h"

#include <cstring>

namespace DictionaryLines {
namespace {

// Characters in @p size bytes: every byte of Windows-1251, every byte that
// does not continue a UTF-8 sequence.
qsizetype characters(const char *data, qsizetype size, Encoding encoding)
{
    if (encoding == Encoding::Windows1251)
        return size;
    qsizetype n = 0;
    for (qsizetype i = 0; i < size; ++i)
        n += (static_cast<unsigned char>(data[i]) & 0xC0) != 0x80;
    return n;
}

// Lone LFs in [data, data + size): each ends a line for a text editor.
qsizetype lineFeeds(const char *data, qsizetype size)
{
    qsizetype n = 0;
    const char *end = data + size;
    while (const void *lf = memchr(data, '\n', std::size_t(end - data))) {
        ++n;
        data = static_cast<const char *>(lf) + 1;
    }
    return n;
}

} // namespace

QString decode(const char *data, qsizetype size, Encoding encoding)
{
    return encoding == Encoding::Windows1251 ? Cp1251::decode(data, std::size_t(size))
                                             : QString::fromUtf8(data, size);
}

std::vector<Line> split(QByteArrayView bytes, Encoding encoding)
{
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    std::vector<Line> lines;
    lines.reserve(std::size_t(size / 24));
    qsizetype start = 0;
    qsizetype number = 1;
    while (start < size) {
        const void *cr = memchr(data + start, '\r', std::size_t(size - start));
        Line line;
        line.begin = start;
        line.length = (cr ? static_cast<const char *>(cr) - data : size) - start;
        line.next = start + line.length + (cr ? 1 : 0);
        if (cr && line.next < size && data[line.next] == '\n')
            ++line.next;
        line.number = number;
        const char *text = data + start;
        if (const void *colon = memchr(text, ':', std::size_t(line.length)))
            line.colon = static_cast<const char *>(colon) - text;
        if (line.length >= 2 && text[0] == '/' && text[1] == '/')
            line.kind = Kind::Comment;
        else if (line.colon < 0)
            line.kind = Kind::NoColon;
        else if (characters(text, line.length, encoding) <= 3)
            line.kind = Kind::TooShort;
        else
            line.kind = Kind::Entry;
        number += lineFeeds(text, line.length) + (cr ? 1 : 0);
        lines.push_back(line);
        start = line.next;
    }
    return lines;
}

Entry entry(QByteArrayView bytes, const Line &line, Encoding encoding)
{
    const char *text = bytes.data() + line.begin;
    qsizetype begin = 0;
    qsizetype end = line.colon;
    while (end > begin && text[end - 1] == ' ')
        --end;
    while (begin < end && text[begin] == ' ')
        ++begin;
    Entry e{decode(text + begin, end - begin, encoding),
            decode(text + line.colon + 1, line.length - line.colon - 1, encoding)};
    e.pron.remove(u'\t');
    return e;
}

} // namespace DictionaryLines
