/*
 * Splits the raw bytes of a dictionary into line records and decodes words and pronunciations from
 * them on demand. split() makes one pass and stores only offsets, numbers and kinds, so a record
 * means something only with the same bytes it came from. entryIn() later uses those offsets to
 * decode a line into the caller's buffer, and entry() wraps it to return strings that own their
 * text.
 */
#include "DictionaryLines.h"

#include "Cp1251.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <vector>

namespace DictionaryLines {
namespace {

// The reader's length test: longer than 3 characters, which in UTF-8 up to 4
// bytes make.
bool longEnough(const char *data, qsizetype size, Encoding encoding)
{
    if (size <= 3)
        return false;
    // Over 12 bytes make at least 4 characters, so only lines of 4 to 12 bytes are decoded: "да:"
    // has 5 bytes but 3 characters and fails.
    return encoding == Encoding::Cp1251 || size > 12 || QString::fromUtf8(data, size).size() > 3;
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
    return encoding == Encoding::Cp1251 ? Cp1251::decode(data, std::size_t(size))
                                             : QString::fromUtf8(data, size);
}

std::vector<Line> split(QByteArrayView bytes, Encoding encoding)
{
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    std::vector<Line> lines;
    lines.reserve(std::size_t(size / 24));
    // A file of nothing but the mark starts at its own end and gives no lines.
    qsizetype start = encoding == Encoding::Utf8 && bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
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
        // Tested before the colon, so "//a:b" is a comment although its colon is recorded.
        if (line.length >= 2 && text[0] == '/' && text[1] == '/')
            line.kind = Kind::Comment;
        else if (line.colon < 0)
            line.kind = Kind::NoColon;
        else if (!longEnough(text, line.length, encoding))
            line.kind = Kind::TooShort;
        else
            line.kind = Kind::Entry;
        // The LF of a CR LF lies outside length and is not counted twice: "a\nb:c\r\n" at number 1
        // puts the next line at 3.
        number += lineFeeds(text, line.length) + (cr ? 1 : 0);
        lines.push_back(line);
        start = line.next;
    }
    return lines;
}

Entry entry(QByteArrayView bytes, const Line &line, Encoding encoding)
{
    std::vector<char16_t> room(std::size_t(line.length));
    const EntryText text = entryIn(bytes, line, encoding, room.data());
    // toString() copies the texts before room, which the views point into, is freed.
    return {text.word.toString(), text.pron.toString()};
}

EntryText entryIn(QByteArrayView bytes, const Line &line, Encoding encoding, char16_t *room)
{
    const char *text = bytes.data() + line.begin;
    qsizetype begin = 0;
    qsizetype end = line.colon;
    // Trimming bytes before decoding is sound in UTF-8 too, where a space byte is never part of a
    // longer character.
    while (end > begin && text[end - 1] == ' ')
        --end;
    while (begin < end && text[begin] == ' ')
        ++begin;
    const auto decodeAt = [encoding](const char *data, qsizetype size, char16_t *to) {
        if (encoding == Encoding::Cp1251)
            return Cp1251::decodeInto(data, std::size_t(size), to);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        return reinterpret_cast<char16_t *>(
            utf8.appendToBuffer(reinterpret_cast<QChar *>(to), QByteArrayView(data, size)));
    };
    char16_t *const pron = decodeAt(text + begin, end - begin, room);
    // Both texts share room, the pronunciation starting where the word ends. For "ab : c\td" the
    // word takes 2 places, " c\td" the next 4, and closing the tab's gap leaves " cd".
    char16_t *const pronEnd =
        std::remove(pron, decodeAt(text + line.colon + 1, line.length - line.colon - 1, pron), u'\t');
    return {QStringView(room, pron), QStringView(pron, pronEnd)};
}

} // namespace DictionaryLines
