/*
 * Folds words to hash keys and finds an overlay's rows by them; rows() returns a pointer into the
 * hash, which a later setRows() or clear() can leave dangling.
 */
#include "ExceptionsOverlay.h"

#include "SpeechMarkup.h"

QString ExceptionsOverlay::lookupKey(QStringView word)
{
    return word.toString().toCaseFolded().replace(u'ё', u'е');
}

QString ExceptionsOverlay::firstWordKey(QStringView words)
{
    qsizetype end = 0;
    while (end < words.size() && SpeechMarkup::isWordChar(words.at(end)))
        ++end;
    return end == 0 ? QString() : lookupKey(words.left(end));
}

const std::vector<Entry> *ExceptionsOverlay::rows(const QString &key) const
{
    const auto it = m_rows.constFind(key);
    return it == m_rows.constEnd() ? nullptr : &it.value();
}
