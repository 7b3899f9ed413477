#include "ExceptionsDictionary.h"

#include "Pronunciation.h"
#include "SpeechMarkup.h"

#include <algorithm>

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
    return word.toString().toCaseFolded().replace(u'ё', u'е');
}

QString withoutYo(QStringView text)
{
    return text.toString().replace(u'ё', u'е').replace(u'Ё', u'Е');
}

} // namespace

ExceptionsDictionary::ExceptionsDictionary(const std::vector<Entry> &entries)
{
    for (const Entry &e : entries) {
        if (e.word.isEmpty() || !SpeechMarkup::isWordChar(e.word.front()))
            continue;
        const bool ignoreCase = e.pron.endsWith(QLatin1String(" /i"));
        m_entries.push_back({e.word, SpeechMarkup::parseLiteral(UnpackPron(e.pron)), !ignoreCase});
        m_byFirstWord[lookupKey(QStringView(e.word).left(wordEnd(e.word, 0)))].push_back(int(m_entries.size() - 1));
    }
    for (auto &list : m_byFirstWord) {
        std::stable_sort(list.begin(), list.end(), [this](int a, int b) {
            return m_entries[a].word.size() > m_entries[b].word.size();
        });
    }
}

int ExceptionsDictionary::matchAt(const MarkedText &text, qsizetype pos) const
{
    const auto it = m_byFirstWord.constFind(lookupKey(QStringView(text.text).mid(pos, wordEnd(text.text, pos) - pos)));
    if (it == m_byFirstWord.constEnd())
        return -1;
    // Spelled as in the text first; then ё and е count as one letter, since
    // most text writes е for both.
    for (const bool foldYo : {false, true}) {
        for (int index : *it) {
            const Item &item = m_entries[index];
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
            const QStringView found = QStringView(text.text).mid(pos, item.word.size());
            if (foldYo ? withoutYo(found).compare(withoutYo(item.word), cs) == 0 : found.compare(item.word, cs) == 0)
                return index;
        }
    }
    return -1;
}

MarkedText ExceptionsDictionary::apply(const MarkedText &text) const
{
    if (m_entries.empty())
        return text;
    MarkedText out;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const bool wordStart = SpeechMarkup::isWordChar(text.text.at(pos))
                               && (pos == 0 || !SpeechMarkup::isWordChar(text.text.at(pos - 1)));
        const int index = wordStart && !(text.flags[pos] & MarkedText::Literal) ? matchAt(text, pos) : -1;
        if (index >= 0) {
            out.append(m_entries[index].reading);
            pos += m_entries[index].word.size();
        } else {
            out.append(text.text.at(pos), text.flags[pos]);
            ++pos;
        }
    }
    return out;
}
