// The way from the user's text to eSpeak NG's input, without the engine: the
// markup parser, the exceptions lookup and the text builder, with the
// phonemes eSpeak NG would give taken from the input.
//
// Input: the text, NUL, the phonemes, NUL, the bytes of a dictionary file.
// The text is UTF-8, or UTF-16LE code units (lone surrogates too) after a
// leading FF FE, ended by a zero unit. The phonemes are lines of UTF-8, handed out one per marked
// phonetic word in turn; a missing part is empty.
//
// Checked for every input:
//   - the marked text has one flag per UTF-16 unit, after the markup and after
//     the lookup, and a stress mark only on a vowel;
//   - no "<" is left in the marked text nor in eSpeak NG's input: every one was
//     markup, and none may reach the engine;
//   - no control character (U+0000 to U+001F, U+007F), lone surrogate or
//     unassigned code point reaches eSpeak NG, and nothing after one is lost:
//     where no word was rebuilt, eSpeak NG's input is the looked-up text
//     itself, those made spaces (a pair as one) and each "[" split off;
//   - every "[[" in eSpeak NG's input opens phoneme input that the builder
//     made for a rebuilt word: " [[", eSpeak NG's ASCII phoneme names (no
//     space, no brackets), "]] "; nothing of the user's or the dictionary's
//     text can open it.

#include "FuzzCheck.h"

#include "DictionaryFile.h"
#include "EspeakTextBuilder.h"
#include "ExceptionsDictionary.h"
#include "SpeechMarkup.h"

#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>

#include <cstddef>
#include <cstdint>

namespace {

// Takes the text off the front of @p rest, up to its NUL (a zero unit in UTF-16).
QString takeText(QByteArrayView &rest)
{
    if (!rest.startsWith("\xFF\xFE")) {
        const qsizetype end = rest.indexOf('\0');
        const QString text = QString::fromUtf8(end < 0 ? rest : rest.first(end));
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        return text;
    }
    QString text;
    qsizetype i = 2;
    for (; i + 1 < rest.size(); i += 2) {
        const char16_t unit = char16_t(std::uint8_t(rest[i]) | std::uint8_t(rest[i + 1]) << 8);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    rest = i + 1 < rest.size() ? rest.sliced(i + 2) : QByteArrayView();
    return text;
}

void checkMarked(const MarkedText &marked, const char *stage)
{
    if (marked.flags.size() != std::size_t(marked.text.size()))
        fuzzFail(stage, QStringLiteral("flags and text differ in length"));
    if (marked.text.contains(u'<'))
        fuzzFail(stage, QStringLiteral("a '<' is left: ") + escaped(marked.text));
    for (qsizetype i = 0; i < marked.size(); ++i) {
        if ((marked.flags[std::size_t(i)] & MarkedText::Stressed) && !SpeechMarkup::isVowel(marked.text.at(i)))
            fuzzFail(stage, QStringLiteral("stress on a consonant: ") + escaped(marked.text));
    }
}

bool isPhonemeNameChar(QChar c)
{
    return c.unicode() > 0x20 && c.unicode() < 0x7f && c != u'[' && c != u']';
}

// The number of phoneme inputs in @p input, or -1 when a "[[" opens anything else.
int phonemeInputs(const QString &input)
{
    int count = 0;
    qsizetype from = 0;
    for (qsizetype open; (open = input.indexOf(QLatin1String("[["), from)) >= 0;) {
        if (open == 0 || input.at(open - 1) != u' ')
            return -1;
        qsizetype end = open + 2;
        while (end < input.size() && isPhonemeNameChar(input.at(end)))
            ++end;
        if (end == open + 2 || !QStringView(input).sliced(end).startsWith(QLatin1String("]] ")))
            return -1;
        ++count;
        from = end + 3;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArrayView rest(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = takeText(rest);
    const qsizetype phonemesEnd = rest.indexOf('\0');
    const QStringList phonemes = QString::fromUtf8(phonemesEnd < 0 ? rest : rest.first(phonemesEnd)).split(u'\n');
    rest = phonemesEnd < 0 ? QByteArrayView() : rest.sliced(phonemesEnd + 1);
    // The engine reads its exceptions from a file: this input's, written in place.
    static QTemporaryFile file;
    if (!file.isOpen() && !file.open())
        fuzzFail("no file for the dictionary");
    file.resize(0);
    file.seek(0);
    file.write(rest.data(), rest.size());
    file.flush();
    const ExceptionsDictionary exceptions(file.fileName());

    const MarkedText marked = SpeechMarkup::parse(text);
    checkMarked(marked, "after the markup");
    const MarkedText looked = exceptions.apply(marked);
    checkMarked(looked, "after the exceptions lookup");

    qsizetype next = 0;
    const auto phonemize = [&](const QString &) { return phonemes.at(next++ % phonemes.size()); };
    const EspeakTextBuilder::Built built = EspeakTextBuilder::build(looked, phonemize);
    if (built.input.contains(u'<'))
        fuzzFail("a '<' reaches eSpeak NG", escaped(built.input));
    const QList<uint> codePoints = built.input.toUcs4();
    if (!built.input.isValidUtf16()
        || std::any_of(codePoints.begin(), codePoints.end(), [](uint c) { return EspeakTextBuilder::isSpokenAsSpace(c); }))
        fuzzFail("a control character, lone surrogate or unassigned code point reaches eSpeak NG", escaped(built.input));
    if (built.rebuiltWords == 0) {
        // Nothing rebuilt: the text is there in full, controls as spaces, "[" split off.
        QString expected;
        const QString &t = looked.text;
        for (qsizetype i = 0; i < t.size(); ++i) {
            if (t.at(i).isHighSurrogate() && i + 1 < t.size() && t.at(i + 1).isLowSurrogate()) {
                const bool space = EspeakTextBuilder::isSpokenAsSpace(QChar::surrogateToUcs4(t.at(i), t.at(i + 1)));
                expected += space ? QString(u' ') : t.sliced(i, 2);
                ++i;
                continue;
            }
            expected += EspeakTextBuilder::isSpokenAsSpace(t.at(i).unicode()) ? QChar(u' ') : t.at(i);
            if (t.at(i) == u'[')
                expected += u' ';
        }
        if (built.input != expected)
            fuzzFail("text is lost on the way to eSpeak NG", escaped(built.input) + QStringLiteral(" from ") + escaped(looked.text));
    }
    const int inputs = phonemeInputs(built.input);
    if (inputs < 0)
        fuzzFail("a \"[[\" that the builder did not make reaches eSpeak NG", escaped(built.input));
    if (inputs != built.rebuiltWords)
        fuzzFail("phoneme inputs and rebuilt words differ", escaped(built.input));
    return 0;
}
