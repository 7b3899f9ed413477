#include "Collation.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <memory>

namespace {

using FoldTable = std::array<char16_t, 65536>;

const FoldTable &foldTable()
{
    static const std::unique_ptr<FoldTable> table = [] {
        auto t = std::make_unique<FoldTable>();
        for (int c = 0; c < 65536; ++c) {
            const char32_t lower = QChar::toLower(char32_t(c));
            (*t)[c] = lower <= 0xFFFF ? char16_t(lower) : char16_t(c);
        }
        (*t)[0x0401] = 0x0435; // Ё
        (*t)[0x0451] = 0x0435; // ё
        return t;
    }();
    return *table;
}

// One byte per character that keeps the folded order: ASCII and а..я each get
// a rank of their own; every other character falls into the bucket of its
// range, and the key ends there, since one bucket holds many characters.
constexpr unsigned kRankOtherLow = 129;  // U+0080..U+042F
constexpr unsigned kRankCyrillicA = 130; // а
constexpr unsigned kRankOtherHigh = 162; // U+0450 and above

inline unsigned rank(char16_t folded, bool &bucket)
{
    if (folded < 0x80) {
        bucket = false;
        return folded + 1u;
    }
    if (folded >= 0x0430 && folded <= 0x044F) {
        bucket = false;
        return kRankCyrillicA + (folded - 0x0430u);
    }
    bucket = true;
    return folded < 0x0430 ? kRankOtherLow : kRankOtherHigh;
}

} // namespace

namespace Collation {

char16_t foldChar(char16_t c)
{
    return foldTable()[c];
}

QString fold(QStringView text)
{
    const FoldTable &t = foldTable();
    QString out(text.size(), Qt::Uninitialized);
    auto *dst = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        dst[i] = t[text[i].unicode()];
    return out;
}

int compareFolded(QStringView a, QStringView b)
{
    const FoldTable &t = foldTable();
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = t[a[i].unicode()];
        const char16_t cb = t[b[i].unicode()];
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int compare(QStringView a, QStringView b)
{
    if (const int c = compareFolded(a, b))
        return c;
    // Equal after folding: by exact characters, with Ё right after Е and ё
    // right after е rather than at the far ends of the alphabet.
    const auto tie = [](char16_t c) -> std::uint32_t {
        if (c == u'Ё')
            return 2u * u'Е' + 1;
        if (c == u'ё')
            return 2u * u'е' + 1;
        return 2u * c;
    };
    for (qsizetype i = 0; i < a.size(); ++i) {
        const std::uint32_t ta = tie(a[i].unicode());
        const std::uint32_t tb = tie(b[i].unicode());
        if (ta != tb)
            return ta < tb ? -1 : 1;
    }
    return 0;
}

bool equalFoldedPrefix(QStringView a, QStringView b, qsizetype n)
{
    return compareFolded(a.left(n), b.left(n)) == 0;
}

std::uint64_t prefixKey(QStringView text)
{
    const FoldTable &t = foldTable();
    std::uint64_t key = 0;
    const qsizetype n = std::min<qsizetype>(text.size(), 8);
    for (qsizetype i = 0; i < n; ++i) {
        bool bucket = false;
        key |= std::uint64_t(rank(t[text[i].unicode()], bucket)) << (56 - 8 * i);
        if (bucket)
            break;
    }
    return key;
}

} // namespace Collation
