#include "DictionaryLookup.h"

#include "Collation.h"
#include "EntryList.h"

namespace DictionaryLookup {
namespace {

QString withoutYo(QStringView text)
{
    return text.toString().replace(u'ё', u'е').replace(u'Ё', u'Е');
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
    ExceptionsOverlay overlay;
    QSet<char16_t> firstLetters;
    for (const QString &key : keys) {
        if (!key.isEmpty()) {
            overlay.setRows(key, {});
            firstLetters.insert(Collation::foldChar(key.front().unicode()));
        }
    }
    if (firstLetters.isEmpty())
        return overlay;
    QHash<QString, std::vector<Entry>> rows;
    for (int pos = 1; pos <= list.Count(); ++pos) {
        const QStringView word = list.rowWord(pos);
        if (word.isEmpty() || !firstLetters.contains(Collation::foldChar(word.front().unicode())))
            continue;
        const QString key = ExceptionsOverlay::firstWordKey(word);
        if (keys.contains(key))
            rows[key].push_back({word.toString(), list.Pron(pos)});
    }
    for (auto it = rows.begin(); it != rows.end(); ++it)
        overlay.setRows(it.key(), std::move(it.value()));
    return overlay;
}

} // namespace DictionaryLookup
