#include "PlsLexicon.h"

#include "StressText.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace PlsLexicon {
namespace {

/// XML 1.0 cannot hold control characters other than tab and line ends.
bool xmlSafe(const QString &text)
{
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        return (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c.unicode() >= 0xfffe;
    });
}

} // namespace

Exchange::Imported read(QByteArrayView bytes)
{
    Exchange::Imported out;
    QXmlStreamReader xml(bytes.toByteArray());
    if (xml.readNextStartElement() && xml.name() != QLatin1String("lexicon")) {
        out.failure = Exchange::Note{xml.lineNumber(),
                                     QStringLiteral("это не лексикон PLS: главный элемент «%1»").arg(xml.name())};
        return out;
    }
    while (!xml.hasError() && xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("lexeme")) {
            xml.skipCurrentElement();
            continue;
        }
        const qsizetype line = xml.lineNumber();
        QStringList graphemes;
        QStringList aliases;
        int phonemes = 0;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("grapheme"))
                graphemes << xml.readElementText().simplified();
            else if (xml.name() == QLatin1String("alias"))
                aliases << xml.readElementText().simplified();
            else {
                phonemes += xml.name() == QLatin1String("phoneme") ? 1 : 0;
                xml.skipCurrentElement();
            }
        }
        if (xml.hasError())
            break;
        const auto note = [&](const QString &reason) { out.notes.push_back({line, reason}); };
        if (aliases.isEmpty()) {
            note(phonemes > 0 ? QStringLiteral("лексема задаёт только фонемы (phoneme), их не перенести")
                              : QStringLiteral("в лексеме нет alias"));
            continue;
        }
        if (aliases.size() > 1) {
            note(QStringLiteral("в лексеме несколько alias: неясно, какой взять"));
            continue;
        }
        if (graphemes.isEmpty()) {
            note(QStringLiteral("в лексеме нет grapheme"));
            continue;
        }
        const StressText::Marked pron = StressText::fromAcute(aliases.front());
        if (!pron.problem.isEmpty()) {
            note(pron.problem);
            continue;
        }
        for (const QString &word : graphemes)
            StressText::add(out, line, word, pron.display, false);
    }
    if (xml.hasError())
        out.failure = Exchange::Note{xml.lineNumber(), QStringLiteral("файл не читается как XML: %1").arg(xml.errorString())};
    return out;
}

Exchange::Exported write(const std::vector<Entry> &rows, const Exchange::Transcriber &transcribe)
{
    Exchange::Exported out;
    QXmlStreamWriter xml(&out.bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeDefaultNamespace(QLatin1String(ns));
    xml.writeStartElement(QLatin1String(ns), QStringLiteral("lexicon"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    xml.writeAttribute(QStringLiteral("alphabet"), QStringLiteral("ipa"));
    xml.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("ru"));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Entry &row = rows[i];
        const qsizetype number = qsizetype(i) + 1;
        const DisplayPron display = UnpackPron(row.pron);
        const StressText::Written alias = StressText::toAcute(display);
        if (row.word.trimmed().isEmpty() || alias.text.trimmed().isEmpty()) {
            out.notes.push_back({number, QStringLiteral("пустое слово или произношение")});
            continue;
        }
        if (!xmlSafe(row.word) || !xmlSafe(alias.text)) {
            out.notes.push_back({number, QStringLiteral("управляющий символ в записи: в XML его не записать")});
            continue;
        }
        if (alias.strayMarks > 0)
            out.notes.push_back(StressText::strayMarksLeftOut(number, alias.strayMarks));
        if (!StressText::ignoresCase(row.pron))
            out.notes.push_back(StressText::caseRuleLost(number));
        xml.writeStartElement(QLatin1String(ns), QStringLiteral("lexeme"));
        xml.writeTextElement(QLatin1String(ns), QStringLiteral("grapheme"), row.word);
        xml.writeTextElement(QLatin1String(ns), QStringLiteral("alias"), alias.text);
        if (transcribe) {
            if (const QString ipa = transcribe(display); !ipa.isEmpty())
                xml.writeTextElement(QLatin1String(ns), QStringLiteral("phoneme"), ipa);
        }
        xml.writeEndElement();
        ++out.written;
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

} // namespace PlsLexicon
