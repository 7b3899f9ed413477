#pragma once

#include <QStringView>

#include <cstdint>
#include <cstring>

/// A fast hash of the UTF-16 code units of @p text; only used to group equal
/// words, so it needs spread, not resistance to crafted input.
inline std::uint64_t hashWord(QStringView text)
{
    const char *p = reinterpret_cast<const char *>(text.data());
    std::size_t bytes = std::size_t(text.size()) * sizeof(QChar);
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (bytes * 0xFF51AFD7ED558CCDull);
    while (bytes >= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
        p += 8;
        bytes -= 8;
    }
    if (bytes) {
        std::uint64_t v = 0;
        std::memcpy(&v, p, bytes);
        h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}
