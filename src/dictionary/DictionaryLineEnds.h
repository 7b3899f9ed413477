#pragma once

#include <QtGlobal>

#include <cstring>

/// Where the dictionary's lines end: at CR, CR LF counting as one end, or at
/// the end of the data; a lone LF stays inside its line. Shared by the reader
/// and by the speech engine's look-ups in the file's bytes, so that both see
/// the same lines.
namespace DictionaryLineEnds {

/// Calls @p onLine(start, length) for every line of [@p begin, @p size),
/// which starts at the beginning of a line. Stops early when @p onLine
/// returns false.
template<typename OnLine>
void forEachLine(const char *data, qsizetype begin, qsizetype size, OnLine onLine)
{
    qsizetype start = begin;
    while (start < size) {
        const void *cr = std::memchr(data + start, '\r', std::size_t(size - start));
        const qsizetype end = cr ? static_cast<const char *>(cr) - data : size;
        if (!onLine(start, end - start))
            return;
        start = end + 1;
        if (start < size && cr && data[start] == '\n')
            ++start;
    }
}

/// The first line start at or after @p pos.
inline qsizetype nextLineStart(const char *data, qsizetype pos, qsizetype size)
{
    if (pos == 0)
        return 0;
    const void *cr = std::memchr(data + pos - 1, '\r', std::size_t(size - pos + 1));
    if (!cr)
        return size;
    qsizetype next = static_cast<const char *>(cr) - data + 1;
    if (next < size && data[next] == '\n')
        ++next;
    return next;
}

} // namespace DictionaryLineEnds
