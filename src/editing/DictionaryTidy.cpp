/*
 * Rebuilds a dictionary file from the findings and entries of an earlier check. The result is
 * three spans joined in order: the bytes before the first entry, the kept entries sorted and
 * rewritten, and the bytes after the last entry's line. Only the middle is re-encoded. The check
 * must come from the same bytes, since its line offsets are used to cut them.
 */
#include "DictionaryTidy.h"

#include "Cp1251.h"
#include "EntryList.h"

namespace DictionaryTidy {

using DictionaryFile::Encoding;
using DictionaryLint::Kind;

Outcome tidy(QByteArrayView bytes, const DictionaryLint::Result &checked, Encoding encoding)
{
    Outcome outcome;
    for (const DictionaryLint::Problem &p : checked.problems) {
        // Only these two kinds block the rewrite; on refusal the bytes stay empty and both counts
        // zero.
        if (p.kind == Kind::LoneLineFeed || p.kind == Kind::BadUtf8) {
            outcome.refusal = p.kind == Kind::LoneLineFeed ? Refusal::LoneLineFeed : Refusal::BadUtf8;
            return outcome;
        }
    }
    // Without entries there is no first or last line to take below, so the input is returned as it
    // came.
    if (checked.entries.empty()) {
        outcome.bytes = bytes.toByteArray();
        return outcome;
    }

    const std::size_t firstLine = checked.entryLines.front();
    const std::size_t lastLine = checked.entryLines.back();
    // Entries on line indexes 2, 4 and 5 span 5 - 2 + 1 = 4 lines; less 3 entries, 1 skipped line
    // goes.
    outcome.removedLines = qsizetype(lastLine - firstLine + 1 - checked.entries.size());
    std::vector<Entry> kept;
    kept.reserve(checked.entries.size());
    for (std::size_t i = 0; i < checked.entries.size(); ++i) {
        const Entry &e = checked.entries[i];
        // Tested first, so a second wholly empty entry counts as a repeat, not as a removed line.
        if (checked.repeats[i])
            ++outcome.removedRepeats;
        else if (e.word.isEmpty() && e.pron.isEmpty())
            ++outcome.removedLines;
        else
            kept.push_back(e);
    }
    // The list's own order, as the editor's save writes it.
    const std::vector<std::uint32_t> order = EntryList::sortedOrder(kept, SortColumn::Word, SortDirection::Ascending);

    QByteArray &out = outcome.bytes;
    const qsizetype footer = checked.lines[lastLine].next;
    out.reserve(bytes.size() + qsizetype(checked.entries.size()));
    out.append(bytes.first(checked.lines[firstLine].begin));
    const auto append = [&](const QString &text) {
        if (encoding == Encoding::Cp1251)
            Cp1251::encodeAppend(text, out); // every character came from a byte of it
        else
            out.append(text.toUtf8());
    };
    // The order holds indexes into kept, not into the checked entries.
    for (const std::uint32_t i : order) {
        const Entry &e = kept[i];
        if (e.word.startsWith(QLatin1String("//")))
            out.append(' ');
        append(e.word);
        out.append(" :\t", 3);
        append(e.pron);
        out.append("\r\n", 2);
    }
    out.append(bytes.sliced(footer));
    return outcome;
}

QString refusalMessage(Refusal refusal, DictionaryLint::Language language)
{
    const bool ru = language == DictionaryLint::Language::Russian;
    switch (refusal) {
    // No refusal gives an empty string.
    case Refusal::None:
        break;
    case Refusal::LoneLineFeed:
        return ru ? QStringLiteral("не исправлен: в нём есть переводы строки LF без CR, после которых словарь "
                                   "читает текст как продолжение той же строки; поставьте CR LF в конце каждой строки")
                  : QStringLiteral("not fixed: it has line feeds without CR, after which the dictionary reads on "
                                   "as the same line; end every line with CR LF");
    case Refusal::BadUtf8:
        return ru ? QStringLiteral("не исправлен: в нём есть байты, которые не являются текстом UTF-8")
                  : QStringLiteral("not fixed: it has bytes that are not UTF-8 text");
    }
    return {};
}

} // namespace DictionaryTidy
