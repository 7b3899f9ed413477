#include "Exchange.h"

#include "DictionaryFile.h"
#include "DictionaryLines.h"
#include "EntryRules.h"
#include "EspeakList.h"
#include "PlsLexicon.h"
#include "StressText.h"

#include <QList>

namespace Exchange {
namespace {

using StressText::Marked;

/// A line of a text format split at its first @p separator into a word and
/// its pronunciation, or taken whole as both.
struct Pair
{
    QString word;
    QString pron;
    bool paired = false;
    bool tooMany = false;
};

Pair split(const QString &line, QChar separator)
{
    const qsizetype at = line.indexOf(separator);
    if (at < 0)
        return {line, line, false, false};
    return {line.left(at).trimmed(), line.mid(at + 1).trimmed(), true, line.indexOf(separator, at + 1) >= 0};
}

Imported readMarkedText(QByteArrayView bytes, const std::function<Marked(const QString &)> &convert,
                        const QList<QChar> &separators)
{
    Imported out;
    const QString text = StressText::decode(bytes);
    const std::vector<QStringView> lines = StressText::lines(text);
    out.items.reserve(lines.size());
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const qsizetype number = qsizetype(n) + 1;
        const QString line = lines[n].trimmed().toString();
        if (line.isEmpty())
            continue;
        QChar separator = separators.front();
        for (const QChar s : separators) {
            if (line.contains(s)) {
                separator = s;
                break;
            }
        }
        const Pair pair = split(line, separator);
        if (pair.tooMany) {
            out.notes.push_back({number, QStringLiteral("в строке больше одного разделителя «%1»")
                                             .arg(separator == u'\t' ? QStringLiteral("табуляция") : QString(separator))});
            continue;
        }
        const Marked word = convert(pair.word);
        const Marked pron = pair.paired ? convert(pair.pron) : word;
        const QString problem = !word.problem.isEmpty() ? word.problem : pron.problem;
        if (!problem.isEmpty()) {
            out.notes.push_back({number, problem});
            continue;
        }
        if (pair.paired && pron.display.isEmpty()) {
            out.notes.push_back({number, QStringLiteral("пустое произношение")});
            continue;
        }
        StressText::add(out, number, word.letters, pron.display, false);
    }
    return out;
}

Imported readExc(QByteArrayView bytes)
{
    Imported out;
    const DictionaryFile::Content content = DictionaryFile::classify(bytes);
    if (content == DictionaryFile::Content::Binary) {
        out.failure = Note{0, QStringLiteral("в файле есть нулевые байты: это не текстовый словарь")};
        return out;
    }
    const auto encoding =
        content == DictionaryFile::Content::Utf8 ? DictionaryFile::Encoding::Utf8 : DictionaryFile::Encoding::Cp1251;
    for (const DictionaryLines::Line &line : DictionaryLines::split(bytes, encoding)) {
        switch (line.kind) {
        case DictionaryLines::Kind::Comment:
            break;
        case DictionaryLines::Kind::Entry: {
            Entry e = DictionaryLines::entry(bytes, line, encoding);
            if (const QString problem = EntryRules::problem(e.word, e.pron); !problem.isEmpty())
                out.notes.push_back({line.number, problem});
            else
                out.items.push_back({std::move(e), line.number});
            break;
        }
        case DictionaryLines::Kind::NoColon:
        case DictionaryLines::Kind::TooShort:
            if (!DictionaryLines::decode(bytes.data() + line.begin, line.length, encoding).trimmed().isEmpty())
                out.notes.push_back({line.number, line.kind == DictionaryLines::Kind::NoColon
                                                      ? QStringLiteral("нет двоеточия: строка не запись словаря")
                                                      : QStringLiteral("строка короче четырёх знаков: словарь её пропускает")});
            break;
        }
    }
    return out;
}

/// An entry that a line of text cannot hold, or nothing.
std::optional<QString> unwritable(const Entry &row)
{
    for (const QString &text : {row.word, row.pron}) {
        if (text.contains(u'\t') || text.contains(u'\n') || text.contains(u'\r'))
            return QStringLiteral("табуляция или перевод строки в записи: строкой текста её не записать");
    }
    if (UnpackPron(row.pron).trimmed().isEmpty())
        return QStringLiteral("пустое произношение");
    return std::nullopt;
}

/// Whether @p marked, without its acute accents, is @p word.
bool spelledAs(QStringView marked, QStringView word)
{
    qsizetype at = 0;
    for (const QChar c : marked) {
        if (c == QChar(StressText::acute))
            continue;
        if (at >= word.size() || word.at(at) != c)
            return false;
        ++at;
    }
    return at == word.size();
}

Exported writeMarkedText(const std::vector<Entry> &rows, bool plus, bool before)
{
    Exported out;
    QString text;
    text.reserve(qsizetype(rows.size()) * 24);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Entry &row = rows[i];
        const qsizetype number = qsizetype(i) + 1;
        if (const auto why = unwritable(row)) {
            out.notes.push_back({number, *why});
            continue;
        }
        if (plus && (row.word.contains(u'=') || row.word.contains(u'+') || row.pron.contains(u'+'))) {
            out.notes.push_back({number, QStringLiteral("знак «=» или «+» в записи: в этом формате он разметка")});
            continue;
        }
        const DisplayPron display = UnpackPron(row.pron);
        const StressText::Written w = plus ? StressText::toPlus(display, before) : StressText::toAcute(display);
        if (w.strayMarks > 0)
            out.notes.push_back(StressText::strayMarksLeftOut(number, w.strayMarks));
        if (!StressText::ignoresCase(row.pron))
            out.notes.push_back(StressText::caseRuleLost(number));
        if (plus) {
            text += row.word + u'=' + w.text;
        } else if (spelledAs(w.text, row.word)) {
            text += w.text;
        } else {
            text += row.word;
            text += u'\t';
            text += w.text;
        }
        text += u'\n';
        ++out.written;
    }
    out.bytes = text.toUtf8();
    return out;
}

Exported writeExc(const std::vector<Entry> &rows)
{
    Exported out;
    EntryTable table;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (const QString problem = EntryRules::problem(rows[i].word, rows[i].pron); !problem.isEmpty()) {
            out.notes.push_back({qsizetype(i) + 1, problem});
            continue;
        }
        table.append(rows[i].word, rows[i].pron);
    }
    DictionaryFile::Error error;
    // Every row left passes the editor's rules, Windows-1251 included.
    out.bytes = DictionaryFile::serializeInWordOrder(table, &error).value_or(QByteArray());
    out.written = qsizetype(table.size());
    return out;
}

} // namespace

const std::vector<Format> &formats()
{
    static const std::vector<Format> all{Format::Exc,       Format::Acute,  Format::PlusBefore,
                                         Format::PlusAfter, Format::Espeak, Format::Pls};
    return all;
}

QString name(Format format)
{
    switch (format) {
    case Format::Exc: return QStringLiteral("exc");
    case Format::Acute: return QStringLiteral("acute");
    case Format::PlusBefore: return QStringLiteral("plus-before");
    case Format::PlusAfter: return QStringLiteral("plus-after");
    case Format::Espeak: return QStringLiteral("espeak");
    case Format::Pls: return QStringLiteral("pls");
    }
    return {};
}

std::optional<Format> named(QStringView text)
{
    for (const Format f : formats()) {
        if (name(f) == text)
            return f;
    }
    return std::nullopt;
}

QString title(Format format)
{
    switch (format) {
    case Format::Exc: return QStringLiteral("Словарь Vocalith (exc_rus.txt)");
    case Format::Acute: return QStringLiteral("Текст со знаком ударения над гласной (за́мок)");
    case Format::PlusBefore: return QStringLiteral("Текст с «+» перед ударной гласной (м+ало)");
    case Format::PlusAfter: return QStringLiteral("Текст с «+» после ударной гласной (ма+ло)");
    case Format::Espeak: return QStringLiteral("Словарь eSpeak NG (ru_extra: замок $1)");
    case Format::Pls: return QStringLiteral("Лексикон W3C PLS (.pls)");
    }
    return {};
}

QString filePattern(Format format)
{
    switch (format) {
    case Format::Exc:
    case Format::Acute:
    case Format::PlusBefore:
    case Format::PlusAfter: return QStringLiteral("*.txt");
    case Format::Espeak: return QStringLiteral("*_extra *_list");
    case Format::Pls: return QStringLiteral("*.pls *.xml");
    }
    return {};
}

Imported read(Format format, QByteArrayView bytes)
{
    switch (format) {
    case Format::Exc: return readExc(bytes);
    case Format::Acute: return readMarkedText(bytes, StressText::fromAcute, {u'\t'});
    case Format::PlusBefore:
        return readMarkedText(bytes, [](const QString &t) { return StressText::fromPlus(t, true); }, {u'=', u'\t'});
    case Format::PlusAfter:
        return readMarkedText(bytes, [](const QString &t) { return StressText::fromPlus(t, false); }, {u'=', u'\t'});
    case Format::Espeak: return EspeakList::read(bytes);
    case Format::Pls: return PlsLexicon::read(bytes);
    }
    return {};
}

Exported write(Format format, const std::vector<Entry> &rows, const Transcriber &transcribe)
{
    switch (format) {
    case Format::Exc: return writeExc(rows);
    case Format::Acute: return writeMarkedText(rows, false, false);
    case Format::PlusBefore: return writeMarkedText(rows, true, true);
    case Format::PlusAfter: return writeMarkedText(rows, true, false);
    case Format::Espeak: return EspeakList::write(rows);
    case Format::Pls: return PlsLexicon::write(rows, transcribe);
    }
    return {};
}

} // namespace Exchange
