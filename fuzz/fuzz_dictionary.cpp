// The dictionary reader on any bytes, then the writer on what it read, then
// the reader again.
//
// The rows read from any bytes must all be writable (every byte has its
// character in Cp1251 and back), and reading the written bytes must give
// exactly those rows, in order, less the two kinds of row the reader can
// produce but a written line cannot carry:
//   - a word beginning with "//" (read from a line such as " //x:y"): the
//     written line "//x :\ty" is a comment;
//   - an empty word with an empty pronunciation (read from "   :"): the
//     written line " :\t" is too short to be an entry.
// Everything else the reader produces survives: a word has no CR, no ':' and
// no spaces at its ends; a pronunciation has no CR and no tab; a lone LF, a
// tab in a word, NUL and 0x98 are written and read back as they were.
//
// Bytes that are valid UTF-8 of a text Windows-1251 can hold, read as UTF-8,
// give the rows of that text's Windows-1251 bytes read as such. The
// classification runs on every input.

#include "FuzzCheck.h"

#include "Cp1251.h"
#include "DictionaryFile.h"

#include <cstddef>
#include <cstdint>

namespace {

bool writtenLineIsLost(const Entry &row)
{
    return (row.word.isEmpty() && row.pron.isEmpty()) || row.word.startsWith(QLatin1String("//"));
}

QString describe(const std::vector<Entry> &rows)
{
    QString out;
    for (const Entry &row : rows)
        out += QStringLiteral("  [%1] : [%2]\n").arg(escaped(row.word), escaped(row.pron));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::vector<Entry> rows = DictionaryFile::parse(bytes).entries();

    const Result<QByteArray> written = DictionaryFile::serialize(rows);
    if (!written)
        fuzzFail("rows read from a file could not be written", written.problem().reason);

    std::vector<Entry> expected;
    for (const Entry &row : rows) {
        if (!writtenLineIsLost(row))
            expected.push_back(row);
    }
    const std::vector<Entry> again = DictionaryFile::parse(*written).entries();
    if (again != expected)
        fuzzFail("the written rows read back differently",
                 QStringLiteral("expected:\n") + describe(expected) + QStringLiteral("read back:\n") + describe(again));

    const DictionaryFile::Content content = DictionaryFile::classify(bytes);
    if (bytes.isValidUtf8()) {
        const QString text = QString::fromUtf8(bytes);
        QByteArray cp1251;
        if (Cp1251::encodeAppend(text, cp1251) < 0) {
            const std::vector<Entry> asUtf8 = DictionaryFile::parse(bytes, DictionaryFile::Encoding::Utf8).entries();
            const std::vector<Entry> asText = DictionaryFile::parse(cp1251).entries();
            if (asUtf8 != asText)
                fuzzFail("UTF-8 read differently from its text in Windows-1251",
                         QStringLiteral("as UTF-8:\n") + describe(asUtf8) + QStringLiteral("as Windows-1251:\n") + describe(asText));
        }
    } else if (content == DictionaryFile::Content::Utf8) {
        fuzzFail("invalid UTF-8 classified as UTF-8", {});
    }
    return 0;
}
