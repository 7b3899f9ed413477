/*
 * Turns a file's raw bytes into text ready to be taken in pieces. Bytes are judged binary, UTF-8
 * or other text, then decoded, with line ends and control characters evened out and overlong lines
 * broken at spaces. Piece ends are offsets into a text and prefer line ends, so they profit from
 * that breaking.
 */
#include "ReadingText.h"

#include "Cp1251.h"
#include "InputFile.h"

#include <algorithm>

namespace ReadingText {

// A NUL byte anywhere means binary. Pure ASCII gives Text, although it is valid UTF-8 too; Utf8
// needs at least one byte above 0x7F.
Content classify(QByteArrayView bytes)
{
    if (std::find(bytes.begin(), bytes.end(), '\0') != bytes.end())
        return Content::Binary;
    const bool beyondAscii = std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
    return beyondAscii && bytes.isValidUtf8() ? Content::Utf8 : Content::Text;
}

QString decode(QByteArrayView bytes, DictionaryFile::Encoding encoding)
{
    QString text;
    if (encoding == DictionaryFile::Encoding::Utf8) {
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.sliced(3);
        text = QString::fromUtf8(bytes);
    } else {
        text = Cp1251::decode(bytes.data(), std::size_t(bytes.size()));
    }
    // One pass: line ends to LF, control characters to spaces.
    qsizetype out = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text.at(i);
        if (c == u'\r') {
            // The CR is dropped and the LF after it is kept on the next turn, so "a\r\nb" becomes
            // "a\nb".
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                continue;
            c = u'\n';
        } else if ((c.unicode() < 0x20 && c != u'\n' && c != u'\t') || c.unicode() == 0x7f) {
            c = u' ';
        }
        // Writing in place works because out never passes i.
        text[out++] = c;
    }
    text.truncate(out);
    return breakLongLines(std::move(text));
}

QString breakLongLines(QString text)
{
    // At the last space after a sentence's end, or else the last space, before the limit.
    qsizetype lineStart = 0;
    qsizetype afterEnd = -1;
    qsizetype space = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\n') {
            lineStart = i + 1;
            afterEnd = space = -1;
            continue;
        }
        if (c == u' ') {
            space = i;
            if (i > 0 && (text.at(i - 1) == u'.' || text.at(i - 1) == u'!' || text.at(i - 1) == u'?'
                          || text.at(i - 1) == u'…'))
                afterEnd = i;
        }
        if (i - lineStart >= longLine) {
            // A space at the very start of a line doesn't count, as breaking there would leave an
            // empty line.
            const qsizetype at = afterEnd > lineStart ? afterEnd : space > lineStart ? space : -1;
            if (at < 0)
                continue; // no space to break at: the line stays long
            text[at] = u'\n';
            lineStart = at + 1;
            afterEnd = space = -1;
        }
    }
    return text;
}

qsizetype pieceEnd(QStringView text, qsizetype from, qsizetype size)
{
    const qsizetype limit = from + size;
    if (limit >= text.size())
        return text.size();
    const qsizetype lineEnd = text.first(limit).lastIndexOf(u'\n');
    if (lineEnd >= from)
        return lineEnd + 1;
    // A surrogate pair is never split: the piece ends before it, or after it when it would
    // otherwise be empty (from 0, size 1 gives 2).
    if (text.at(limit).isLowSurrogate() && text.at(limit - 1).isHighSurrogate())
        return limit - 1 > from ? limit - 1 : limit + 1;
    return limit;
}

Result<QByteArray> read(const QString &path)
{
    return InputFile::readFile(path, InputFile::defaultLimit);
}

} // namespace ReadingText
