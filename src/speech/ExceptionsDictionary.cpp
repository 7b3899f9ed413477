#include "ExceptionsDictionary.h"

#include "Cp1251.h"
#include "DictionaryFile.h"
#include "Parallel.h"
#include "Pronunciation.h"
#include "SpeechMarkup.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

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

// The file is read in blocks small enough to stay in the processor's cache.
constexpr qint64 kBlock = qint64(256) << 10;

// Calls @p onLine(start, line, length) for every line of [@p begin, @p end)
// of @p file, both line starts, read block by block. Stops early when
// @p onLine returns false. False when a read failed.
template<typename OnLine>
bool forEachLine(const InputFile &file, qint64 begin, qint64 end, OnLine onLine)
{
    std::vector<char> block(std::size_t(std::min(kBlock, std::max<qint64>(end - begin, 1))));
    qint64 blockStart = begin;
    qsizetype used = 0;
    for (;;) {
        const qint64 want = std::min(qint64(block.size()) - used, end - blockStart - used);
        qint64 got = 0;
        if (want > 0) {
            const Result<qint64> n = file.readAt(blockStart + used, block.data() + used, want);
            if (!n)
                return false;
            got = *n;
        }
        used += qsizetype(got);
        // Nothing more to come: the range read, or the file ends early.
        const bool last = got == 0 || blockStart + used >= end;
        qsizetype start = 0;
        // The lines the block holds whole; a CR at its end may have its LF in the next.
        while (start < used) {
            const void *cr = std::memchr(block.data() + start, '\r', std::size_t(used - start));
            if (!cr && !last)
                break;
            const qsizetype lineEnd = cr ? static_cast<const char *>(cr) - block.data() : used;
            if (lineEnd + 1 == used && !last)
                break;
            if (!onLine(blockStart + start, block.data() + start, lineEnd - start))
                return true;
            start = lineEnd + 1;
            if (start < used && cr && block[std::size_t(start)] == '\n')
                ++start;
        }
        if (last)
            return true;
        // The line begun goes to the front; one longer than the block makes it bigger.
        std::memmove(block.data(), block.data() + start, std::size_t(used - start));
        blockStart += start;
        used -= start;
        if (used == qsizetype(block.size()))
            block.resize(block.size() * 2);
    }
}

// The first line start at or after @p pos in a file of @p size bytes, as
// DictionaryLineEnds::nextLineStart finds it in bytes held whole.
qint64 lineStartFrom(const InputFile &file, qint64 pos, qint64 size)
{
    if (pos == 0)
        return 0;
    std::array<char, 4096> block;
    for (qint64 at = pos - 1; at < size;) {
        const Result<qint64> n = file.readAt(at, block.data(), qint64(block.size()));
        if (!n || *n == 0)
            return size;
        if (const void *cr = std::memchr(block.data(), '\r', std::size_t(*n))) {
            const qint64 next = at + (static_cast<const char *>(cr) - block.data()) + 1;
            char after = 0;
            const Result<qint64> one = file.readAt(next, &after, 1);
            return std::min(one && *one == 1 && after == '\n' ? next + 1 : next, size);
        }
        at += *n;
    }
    return size;
}

// The line of @p file that starts at @p start, without its end; none when
// no line starts there any more (the file was written meanwhile).
std::optional<QByteArray> lineAt(const InputFile &file, qint64 start)
{
    // The two bytes before tell whether a line starts there.
    const qsizetype before = qsizetype(std::min<qint64>(start, 2));
    QByteArray bytes(256, Qt::Uninitialized);
    qsizetype used = 0;
    const char *cr = nullptr;
    for (bool end = false; !end;) {
        const Result<qint64> n = file.readAt(start - before + used, bytes.data() + used, bytes.size() - used);
        if (!n)
            return std::nullopt;
        used += qsizetype(*n);
        end = *n == 0;
        if (used < before)
            return std::nullopt;
        cr = static_cast<const char *>(std::memchr(bytes.constData() + before, '\r', std::size_t(used - before)));
        if (cr)
            break;
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
    }
    const char *data = bytes.constData();
    const bool lineStart = before == 0 || (data[before - 1] == '\r' && (used == before || data[before] != '\n'))
                           || (before == 2 && data[0] == '\r' && data[1] == '\n');
    if (!lineStart)
        return std::nullopt;
    const qsizetype end = cr ? cr - data : used;
    return bytes.sliced(before, end - before);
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

ExceptionsDictionary::ExceptionsDictionary(const QString &path)
{
    m_opened = m_file.open(path, InputFile::defaultLimit).ok();
    m_size = m_opened ? m_file.size() : 0;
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

bool ExceptionsDictionary::fileChanged() const
{
    if (m_opened && !m_changed.load() && m_file.changedSinceOpen())
        m_changed.store(true);
    return m_changed.load();
}

bool ExceptionsDictionary::build(const Progress &goOn)
{
    // The lines with their hashes in file order, then sorted into buckets by
    // counting, which keeps the file order in each bucket.
    std::vector<std::uint32_t> lines;
    std::vector<std::uint32_t> hashes;
    lines.reserve(std::size_t(m_size / 32));
    hashes.reserve(lines.capacity());
    bool stopped = false;
    const bool read = forEachLine(m_file, 0, m_size, [&](qint64 start, const char *line, qsizetype length) {
        const QByteArrayView word = firstWord(line, length, wordStart(line, length));
        if (!word.isEmpty()) {
            lines.push_back(std::uint32_t(start));
            hashes.push_back(keyHash(word));
        }
        stopped = !goOn(start, m_size);
        return !stopped;
    });
    // An index of a file written meanwhile would point into other lines.
    if (!read || stopped || fileChanged() || !goOn(m_size, m_size))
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
    forEachLine(m_file, 0, m_size, [&](qint64, const char *line, qsizetype length) {
        count += firstWord(line, length, wordStart(line, length)).isEmpty() ? 0 : 1;
        return true;
    });
    return count;
}

void ExceptionsDictionary::addIfFirstWord(QByteArrayView line, const QString &key, std::vector<Item> &items)
{
    // The reader's own rules for the one line.
    const EntryTable entries = DictionaryFile::parse(line);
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
    if (m_size == 0)
        return;
    if (indexReady()) {
        const std::uint32_t mask = std::uint32_t(m_bucketStart.size() - 2);
        for (auto it = found.begin(); it != found.end(); ++it) {
            const std::uint32_t bucket = keyHash(it.key()) & mask;
            for (std::uint32_t i = m_bucketStart[bucket]; i < m_bucketStart[bucket + 1]; ++i) {
                if (const std::optional<QByteArray> line = lineAt(m_file, m_lineStarts[i]))
                    addIfFirstWord(*line, it.key(), *it);
            }
        }
    } else {
        scan(found);
    }
    // What was read of a file written meanwhile may be parts of other lines.
    if (fileChanged()) {
        for (std::vector<Item> &items : found)
            items.clear();
        return;
    }
    for (std::vector<Item> &items : found)
        std::stable_sort(items.begin(), items.end(),
                         [](const Item &a, const Item &b) { return a.word.size() > b.word.size(); });
}

void ExceptionsDictionary::scan(Found &found) const
{
    QHash<std::uint32_t, std::vector<QString>> byHash;
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        byHash[keyHash(it.key())].push_back(it.key());
    // One pass over the file; a line whose first byte can start none of the
    // keys is passed over at once.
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
    const std::size_t parts = Parallel::parts(std::size_t(m_size), 1 << 20);
    std::vector<qint64> bounds{0};
    for (std::size_t part = 1; part < parts; ++part)
        bounds.push_back(
            std::max(lineStartFrom(m_file, qint64(std::size_t(m_size) * part / parts), m_size), bounds.back()));
    bounds.push_back(m_size);
    std::vector<std::vector<std::pair<QByteArray, const std::vector<QString> *>>> hits(parts);
    Parallel::run(parts, [&](std::size_t part) {
        forEachLine(m_file, bounds[part], bounds[part + 1], [&](qint64, const char *line, qsizetype length) {
            const qsizetype begin = wordStart(line, length);
            if (begin >= length || !firstByte[std::uint8_t(line[begin])])
                return true;
            const QByteArrayView word = firstWord(line, length, begin);
            if (word.isEmpty())
                return true;
            const auto it = byHash.constFind(keyHash(word));
            if (it != byHash.cend())
                hits[part].emplace_back(QByteArray(line, length), &it.value());
            return true;
        });
    });
    for (const auto &partHits : hits) {
        for (const auto &[line, keys] : partHits) {
            for (const QString &key : *keys)
                addIfFirstWord(line, key, found[key]);
        }
    }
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
    if (m_size == 0 && (!overlay || overlay->isEmpty()))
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
