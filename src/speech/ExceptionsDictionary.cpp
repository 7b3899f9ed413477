#include "ExceptionsDictionary.h"

#include "Cp1251.h"
#include "DictionaryLineEnds.h"
#include "DictionaryFile.h"
#include "Parallel.h"
#include "Pronunciation.h"
#include "SpeechMarkup.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

qsizetype wordEnd(const QString &text, qsizetype from)
{
    qsizetype end = from;
    while (end < text.size() && SpeechMarkup::isWordChar(text.at(end)))
        ++end;
    return end;
}

// Case-folded, with ё read as е: the key under which both spellings meet.
QString lookupKey(QStringView word)
{
    return ExceptionsOverlay::lookupKey(word);
}

QString withoutYo(QStringView text)
{
    return text.toString().replace(u'ё', u'е').replace(u'Ё', u'Е');
}

// What each Windows-1251 byte is to the lookup, so that the keys of a
// million lines are hashed without decoding them.
struct ByteTable
{
    std::array<bool, 256> wordChar{};
    /// The byte's key as one UTF-16 unit; 0 where it takes more.
    std::array<char16_t, 256> key{};

    ByteTable()
    {
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QString c = Cp1251::decode(&byte, 1);
            wordChar[b] = SpeechMarkup::isWordChar(c.front());
            const QString k = lookupKey(c);
            key[b] = k.size() == 1 && k.front().unicode() != 0 ? k.front().unicode() : 0;
        }
    }
};

const ByteTable &byteTable()
{
    static const ByteTable table;
    return table;
}

// FNV-1a over the key's UTF-16 units, the same for text and for bytes.
constexpr std::uint32_t kHashStart = 2166136261u;

std::uint32_t hashUnit(std::uint32_t hash, char16_t unit)
{
    hash = (hash ^ (unit & 0xffu)) * 16777619u;
    return (hash ^ (unit >> 8)) * 16777619u;
}

std::uint32_t keyHash(QStringView key)
{
    std::uint32_t hash = kHashStart;
    for (const QChar c : key)
        hash = hashUnit(hash, c.unicode());
    return hash;
}

std::uint32_t keyHash(QByteArrayView word)
{
    const ByteTable &table = byteTable();
    std::uint32_t hash = kHashStart;
    for (const char c : word) {
        const char16_t unit = table.key[std::uint8_t(c)];
        if (unit == 0)
            return keyHash(lookupKey(Cp1251::decode(word.data(), std::size_t(word.size()))));
        hash = hashUnit(hash, unit);
    }
    return hash;
}

template<typename OnLine>
void forEachLine(const QByteArray &bytes, OnLine onLine)
{
    DictionaryLineEnds::forEachLine(bytes.constData(), 0, bytes.size(), onLine);
}


// Where the word of an entry line starts, past its leading spaces.
qsizetype wordStart(const char *line, qsizetype length)
{
    qsizetype begin = 0;
    while (begin < length && line[begin] == ' ')
        ++begin;
    return begin;
}

// The first word of an entry line's word, from @p begin (wordStart): empty
// when the line is no entry line or its word does not begin with a letter or digit.
QByteArrayView firstWord(const char *line, qsizetype length, qsizetype begin)
{
    if (length <= 3 || (line[0] == '/' && line[1] == '/'))
        return {};
    const void *colon = memchr(line, ':', std::size_t(length));
    if (!colon)
        return {};
    const qsizetype wordLimit = static_cast<const char *>(colon) - line;
    const ByteTable &table = byteTable();
    qsizetype end = begin;
    while (end < wordLimit && table.wordChar[std::uint8_t(line[end])])
        ++end;
    return QByteArrayView(line + begin, std::max(end - begin, qsizetype(0)));
}

} // namespace

ExceptionsDictionary::ExceptionsDictionary(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
}

ExceptionsDictionary::~ExceptionsDictionary()
{
    m_stop.request();
    m_index.waitForFinished();
}

void ExceptionsDictionary::buildIndex()
{
    if (!m_index.isValid())
        m_index = BackgroundJob::run([this, goOn = m_stop.watch()] { return build(goOn); });
}

void ExceptionsDictionary::waitForIndex() const
{
    m_index.waitForFinished();
}

std::size_t ExceptionsDictionary::indexBytes() const
{
    if (!indexReady())
        return 0;
    return (m_lineStarts.capacity() + m_bucketStart.capacity()) * sizeof(std::uint32_t);
}

bool ExceptionsDictionary::build(const Progress &goOn)
{
    // The lines with their hashes in file order, then sorted into buckets by
    // counting, which keeps the file order in each bucket.
    std::vector<std::uint32_t> lines;
    std::vector<std::uint32_t> hashes;
    lines.reserve(std::size_t(m_bytes.size() / 32));
    hashes.reserve(lines.capacity());
    const char *data = m_bytes.constData();
    forEachLine(m_bytes, [&](qsizetype start, qsizetype length) {
        const char *line = data + start;
        const QByteArrayView word = firstWord(line, length, wordStart(line, length));
        if (!word.isEmpty()) {
            lines.push_back(std::uint32_t(start));
            hashes.push_back(keyHash(word));
        }
        return goOn(start, m_bytes.size());
    });
    if (!goOn(m_bytes.size(), m_bytes.size()))
        return false;

    // About two lines a bucket: a lookup parses few lines that do not match.
    const std::size_t buckets = std::bit_ceil(std::max<std::size_t>(lines.size() / 2, 1));
    const std::uint32_t mask = std::uint32_t(buckets - 1);
    std::vector<std::uint32_t> bucketStart(buckets + 1, 0);
    for (const std::uint32_t h : hashes)
        ++bucketStart[(h & mask) + 1];
    for (std::size_t b = 1; b <= buckets; ++b)
        bucketStart[b] += bucketStart[b - 1];
    std::vector<std::uint32_t> sorted(lines.size());
    // Each bucket's start moves to its end while its lines are placed…
    for (std::size_t i = 0; i < lines.size(); ++i)
        sorted[bucketStart[hashes[i] & mask]++] = lines[i];
    // …and is put back by shifting each end one bucket on.
    std::move_backward(bucketStart.begin(), bucketStart.end() - 1, bucketStart.end());
    bucketStart.front() = 0;

    m_lineStarts = std::move(sorted);
    m_bucketStart = std::move(bucketStart);
    m_indexReady.store(true, std::memory_order_release);
    return true;
}

qsizetype ExceptionsDictionary::size() const
{
    if (indexReady())
        return qsizetype(m_lineStarts.size());
    qsizetype count = 0;
    forEachLine(m_bytes, [&](qsizetype start, qsizetype length) {
        const char *line = m_bytes.constData() + start;
        count += firstWord(line, length, wordStart(line, length)).isEmpty() ? 0 : 1;
        return true;
    });
    return count;
}

void ExceptionsDictionary::addIfFirstWord(std::uint32_t lineStart, const QString &key, std::vector<Item> &items) const
{
    const char *line = m_bytes.constData() + lineStart;
    const void *cr = memchr(line, '\r', std::size_t(m_bytes.size() - lineStart));
    const qsizetype length = cr ? static_cast<const char *>(cr) - line : m_bytes.size() - lineStart;
    // The reader's own rules for the one line.
    const EntryTable entries = DictionaryFile::parse(QByteArrayView(line, length));
    if (entries.size() != 1)
        return;
    addEntry(entries.entry(0), key, items);
}

void ExceptionsDictionary::addEntry(const Entry &e, const QString &key, std::vector<Item> &items)
{
    if (ExceptionsOverlay::firstWordKey(e.word) != key)
        return;
    const bool ignoreCase = e.pron.endsWith(QLatin1String(" /i"));
    items.push_back({e.word, SpeechMarkup::parseLiteral(UnpackPron(e.pron)), !ignoreCase});
}

void ExceptionsDictionary::find(Found &found) const
{
    QHash<std::uint32_t, std::vector<QString>> byHash;
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        byHash[keyHash(it.key())].push_back(it.key());

    if (indexReady()) {
        const std::uint32_t mask = std::uint32_t(m_bucketStart.size() - 2);
        for (auto it = byHash.cbegin(); it != byHash.cend(); ++it) {
            const std::uint32_t bucket = it.key() & mask;
            for (const QString &key : it.value()) {
                std::vector<Item> &items = found[key];
                for (std::uint32_t i = m_bucketStart[bucket]; i < m_bucketStart[bucket + 1]; ++i)
                    addIfFirstWord(m_lineStarts[i], key, items);
            }
        }
    } else {
        // One pass over the bytes; a line whose first byte can start none of
        // the keys is passed over at once.
        const ByteTable &table = byteTable();
        std::array<bool, 256> firstByte{};
        for (int b = 0; b < 256; ++b) {
            firstByte[b] = table.wordChar[b]
                           && (table.key[b] == 0 || std::any_of(found.keyBegin(), found.keyEnd(), [&](const QString &k) {
                                   return k.front().unicode() == table.key[b];
                               }));
        }
        // Parts of the file side by side, each keeping the lines it found in
        // file order; only those lines are parsed, in file order, after.
        const char *data = m_bytes.constData();
        const qsizetype size = m_bytes.size();
        const std::size_t parts = Parallel::parts(std::size_t(size), 1 << 20);
        std::vector<std::vector<std::pair<std::uint32_t, const std::vector<QString> *>>> hits(parts);
        Parallel::run(parts, [&](std::size_t part) {
            const qsizetype end = DictionaryLineEnds::nextLineStart(data, qsizetype(std::size_t(size) * (part + 1) / parts), size);
            DictionaryLineEnds::forEachLine(
                data, DictionaryLineEnds::nextLineStart(data, qsizetype(std::size_t(size) * part / parts), size), end,
                        [&](qsizetype start, qsizetype length) {
                            const char *line = data + start;
                            const qsizetype begin = wordStart(line, length);
                            if (begin >= length || !firstByte[std::uint8_t(line[begin])])
                                return true;
                            const QByteArrayView word = firstWord(line, length, begin);
                            if (word.isEmpty())
                                return true;
                            const auto it = byHash.constFind(keyHash(word));
                            if (it != byHash.cend())
                                hits[part].emplace_back(std::uint32_t(start), &it.value());
                            return true;
                        });
        });
        for (const auto &partHits : hits) {
            for (const auto &[start, keys] : partHits) {
                for (const QString &key : *keys)
                    addIfFirstWord(start, key, found[key]);
            }
        }
    }
    for (std::vector<Item> &items : found)
        std::stable_sort(items.begin(), items.end(),
                         [](const Item &a, const Item &b) { return a.word.size() > b.word.size(); });
}

const ExceptionsDictionary::Item *ExceptionsDictionary::matchAt(const MarkedText &text, qsizetype pos,
                                                                const Found &found)
{
    const auto it = found.constFind(lookupKey(QStringView(text.text).mid(pos, wordEnd(text.text, pos) - pos)));
    if (it == found.constEnd())
        return nullptr;
    // Spelled as in the text first; then ё and е count as one letter, since
    // most text writes е for both.
    for (const bool foldYo : {false, true}) {
        for (const Item &item : *it) {
            const qsizetype end = pos + item.word.size();
            if (end > text.size())
                continue;
            // The user's own markup wins over the dictionary.
            if (std::any_of(text.flags.begin() + pos, text.flags.begin() + end, [](auto f) { return f != 0; }))
                continue;
            if (end < text.size() && SpeechMarkup::isWordChar(text.text.at(end))
                && SpeechMarkup::isWordChar(item.word.back()))
                continue;
            const auto cs = item.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
            const QStringView spelled = QStringView(text.text).mid(pos, item.word.size());
            if (foldYo ? withoutYo(spelled).compare(withoutYo(item.word), cs) == 0
                       : spelled.compare(item.word, cs) == 0)
                return &item;
        }
    }
    return nullptr;
}

MarkedText ExceptionsDictionary::apply(const MarkedText &text, const ExceptionsOverlay *overlay,
                                       SourceMap *source) const
{
    const auto unchanged = [&] {
        for (qsizetype i = 0; source && i < text.size(); ++i)
            source->push(i);
        return text;
    };
    if (m_bytes.isEmpty() && (!overlay || overlay->isEmpty()))
        return unchanged();
    const auto lookedUp = [&](qsizetype pos) {
        return SpeechMarkup::isWordChar(text.text.at(pos))
               && (pos == 0 || !SpeechMarkup::isWordChar(text.text.at(pos - 1)))
               && !(text.flags[std::size_t(pos)] & MarkedText::Literal);
    };
    // Each word that may begin a match is looked up once.
    Found found;
    for (qsizetype pos = 0; pos < text.size(); ++pos) {
        if (lookedUp(pos))
            found.insert(lookupKey(QStringView(text.text).mid(pos, wordEnd(text.text, pos) - pos)), {});
    }
    if (found.isEmpty())
        return unchanged();
    find(found);
    // The list's rows stand in for the file's under the keys they cover.
    if (overlay) {
        for (auto it = found.begin(); it != found.end(); ++it) {
            if (const std::vector<Entry> *rows = overlay->rows(it.key())) {
                it->clear();
                for (const Entry &row : *rows)
                    addEntry(row, it.key(), *it);
                std::stable_sort(it->begin(), it->end(),
                                 [](const Item &a, const Item &b) { return a.word.size() > b.word.size(); });
            }
        }
    }

    MarkedText out;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const Item *item = lookedUp(pos) ? matchAt(text, pos, found) : nullptr;
        if (item) {
            out.append(item->reading);
            if (source)
                source->pushSpread(pos, pos + item->word.size(), item->reading.size());
            pos += item->word.size();
        } else {
            out.append(text.text.at(pos), text.flags[std::size_t(pos)]);
            if (source)
                source->push(pos);
            ++pos;
        }
    }
    return out;
}
