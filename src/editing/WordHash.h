#pragma once

#include <QStringView>

#include <cstdint>
#include <cstring>

/// A fast hash of the UTF-16 code units of @p text; only used to group equal
/// words, so it needs spread, not resistance to crafted input. The last eight
/// bytes are read as one, over bytes read before when the length is not a
/// multiple of eight, and the length goes into the hash: no loop is left for
/// the bytes at the end of a word.
inline std::uint64_t hashWord(QStringView text)
{
    const auto mix = [](std::uint64_t h, std::uint64_t v) {
        h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
        return h ^ (h >> 31);
    };
    const char *p = reinterpret_cast<const char *>(text.data());
    const std::size_t bytes = std::size_t(text.size()) * sizeof(QChar);
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (bytes * 0xFF51AFD7ED558CCDull);
    if (bytes >= 8) {
        const char *const last = p + bytes - 8;
        for (; p < last; p += 8) {
            std::uint64_t v;
            std::memcpy(&v, p, 8);
            h = mix(h, v);
        }
        std::uint64_t v;
        std::memcpy(&v, last, 8);
        h = mix(h, v);
    } else if (bytes >= 4) {
        std::uint32_t first, end;
        std::memcpy(&first, p, 4);
        std::memcpy(&end, p + bytes - 4, 4);
        h = mix(h, std::uint64_t(first) << 32 | end);
    } else if (bytes > 0) {
        std::uint16_t unit;
        std::memcpy(&unit, p, 2);
        h = mix(h, unit);
    }
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}
