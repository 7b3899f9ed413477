#include "DictionaryLookup.h"

#include "Collation.h"
#include "EntryList.h"
#include "SpeechMarkup.h"

namespace DictionaryLookup {
namespace {

QString withoutYo(QStringView text)
{
    return text.toString().replace(u'ё', u'е').replace(u'Ё', u'Е');
}

// Whether the first word of @p words has the lookup key @p key
// (ExceptionsOverlay::firstWordKey), told without making the key: a million
// rows are looked at.
bool firstWordHasKey(QStringView words, QStringView key)
{
    if (words.size() < key.size())
        return false;
    for (qsizetype i = 0; i < key.size(); ++i) {
        QChar c = words[i].toCaseFolded();
        if (c == u'ё')
            c = u'е';
        if (c != key[i] || !SpeechMarkup::isWordChar(words[i]))
            return false;
    }
    return words.size() == key.size() || !SpeechMarkup::isWordChar(words[key.size()]);
}

} // namespace

int rowOf(const EntryList &list, QStringView text)
{
    if (text.isEmpty())
        return 0;
    int folded = 0;
    for (int pos = 1; pos <= list.Count(); ++pos) {
        const QStringView word = list.rowWord(pos);
        // Equal after folding case and ё: the only rows that can match at all.
        if (word.size() != text.size() || Collation::compareFolded(word, text) != 0)
            continue;
        const auto cs = list.rowPron(pos).endsWith(QLatin1String(" /i")) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (word.compare(text, cs) == 0)
            return pos;
        if (folded == 0 && withoutYo(word).compare(withoutYo(text), cs) == 0)
            folded = pos;
    }
    return folded;
}

ExceptionsOverlay overlayOf(const EntryList &list, const QSet<QString> &keys)
{
    // The rows in ascending order of folded words, where the words under a
    // key stand together: the rows themselves while they stand in word order,
    // the list's word index otherwise. A million rows are never walked.
    const EntryTable &table = list.rows();
    const std::size_t n = table.size();
    const bool direct = list.SortKey() == SortColumn::Word && list.inSortOrder();
    const bool descending = list.SortOrder() == SortDirection::Descending;
    const std::vector<std::uint32_t> *index = direct ? nullptr : &list.wordIndex();
    const auto rowAt = [&](std::size_t k) {
        return index ? std::size_t((*index)[k]) : descending ? n - 1 - k : k;
    };
    ExceptionsOverlay overlay;
    for (const QString &key : keys) {
        if (key.isEmpty())
            continue;
        const auto side = [&](std::size_t k) { return Collation::compareFolded(table.word(rowAt(k)).left(key.size()), key); };
        std::size_t low = 0;
        std::size_t high = n;
        while (low < high) {
            const std::size_t mid = low + (high - low) / 2;
            if (side(mid) < 0)
                low = mid + 1;
            else
                high = mid;
        }
        std::vector<std::size_t> under;
        for (std::size_t k = low; k < n && side(k) == 0; ++k) {
            if (firstWordHasKey(table.word(rowAt(k)), key))
                under.push_back(rowAt(k));
        }
        // In the list's order, as the engine takes them.
        std::sort(under.begin(), under.end());
        std::vector<Entry> rows;
        rows.reserve(under.size());
        for (const std::size_t row : under)
            rows.push_back({table.word(row).toString(), table.pron(row).toString()});
        overlay.setRows(key, std::move(rows));
    }
    return overlay;
}

} // namespace DictionaryLookup
