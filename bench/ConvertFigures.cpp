// Converting a dictionary of 32,766 entries between the stress formats, each
// direction beside our own load of the same dictionary as "Загрузить" makes
// it without the window (the copy into the program folder, the backup, the
// read and the parse), timed pair by pair; the read and parse alone beside
// it; the lexicon's IPA beside espeak-ng giving the IPA of the same words.

#include "Bench.h"

#include "DictionaryFile.h"
#include "DictionaryWorkflow.h"
#include "EspeakSpeechEngine.h"
#include "Exchange.h"
#include "FileCopy.h"
#include "InputFile.h"
#include "FakeSpeechEngine.h"

#include <QTemporaryDir>

namespace {

using Exchange::Format;

/// Reads @p in as @p from and writes it to @p out as @p to, as lexomat-convert
/// does; stops the bench when a line is lost.
void convert(const QString &in, Format from, Format to, const QString &out, std::size_t entries,
             const Exchange::Transcriber &ipa = {})
{
    QString error;
    const auto bytes = InputFile::readFile(in, InputFile::defaultLimit, &error);
    if (!bytes)
        qFatal("%s", qPrintable(error));
    const Exchange::Imported read = Exchange::read(from, *bytes);
    std::vector<Entry> rows;
    rows.reserve(read.items.size());
    for (const Exchange::Item &item : read.items)
        rows.push_back(item.entry);
    const Exchange::Exported written = Exchange::write(to, rows, ipa);
    if (read.items.size() + read.notes.size() != entries || written.written + qsizetype(written.notes.size()) < qsizetype(rows.size()))
        qFatal("%s to %s lost entries", qPrintable(Exchange::name(from)), qPrintable(Exchange::name(to)));
    if (!FileCopy::write(out, written.bytes).ok)
        qFatal("cannot write %s", qPrintable(out));
}

std::vector<Bench::Figure> convertFigures(Bench::Context &context)
{
    constexpr int kEntries = 32766;
    const QString dictionary = context.dictionary(kEntries);
    QTemporaryDir appDir;
    FakeSpeechEngine engine;
    DictionaryWorkflow workflow(appDir.path(), engine);
    if (workflow.choose(dictionary))
        qFatal("cannot choose %s", qPrintable(dictionary));
    const auto load = [&] {
        if (workflow.load().result != DictionaryWorkflow::LoadOutcome::Result::Loaded)
            qFatal("cannot load %s", qPrintable(dictionary));
    };
    load(); // the one-time backup beside the dictionary is made once
    const double parse = Bench::medianMs(context.runs, [&] {
        if (!DictionaryFile::read(dictionary, nullptr))
            qFatal("cannot read %s", qPrintable(dictionary));
    });
    // The other formats' files, written once from the dictionary.
    const auto fileOf = [&](Format f) { return context.workDir + QStringLiteral("/convert.") + Exchange::name(f); };
    for (const Format f : Exchange::formats())
        convert(dictionary, Format::Exc, f, fileOf(f), kEntries);

    std::vector<Bench::Figure> figures;
    figures.push_back({QStringLiteral("  read and parse alone, 32,766"), parse, QStringLiteral("ms"), 0, 0, QString()});
    for (const Format f : Exchange::formats()) {
        if (f == Format::Exc)
            continue;
        for (const bool out : {true, false}) {
            const QString target = context.workDir + QStringLiteral("/converted");
            // From the file written above, which holds what that format carries.
            const std::size_t entries = out ? kEntries : Exchange::read(f, *InputFile::readFile(fileOf(f), InputFile::defaultLimit, nullptr)).items.size();
            const Bench::Paired p = Bench::pairedMs(
                context.runs,
                [&] {
                    if (out)
                        convert(dictionary, Format::Exc, f, target, entries);
                    else
                        convert(fileOf(f), f, Format::Exc, target, entries);
                },
                load);
            figures.push_back({QStringLiteral("convert %1 to %2, 32,766").arg(out ? QStringLiteral("exc") : Exchange::name(f),
                                                                               out ? Exchange::name(f) : QStringLiteral("exc")),
                               p.ms, QStringLiteral("ms"), p.ratio, 2.0,
                               QStringLiteral("our load %1 ms").arg(p.peerMs, 0, 'f', 1)});
        }
    }

    // The lexicon with eSpeak NG's IPA for each entry: a synthesis each,
    // beside espeak-ng giving the IPA of the same words, one a line.
    QString words;
    for (const Entry &e : DictionaryFile::read(dictionary, nullptr)->entries())
        words += e.word + u'\n';
    const QString wordsFile = context.workDir + QStringLiteral("/convert.words");
    FileCopy::write(wordsFile, words.toUtf8());
    const double peer = Bench::shellMedianMs(
        1, QStringLiteral("espeak-ng -q --ipa -v ru -f %1 > /dev/null").arg(Bench::quote(wordsFile)));
    const double withIpa = Bench::medianMs(1, [&] {
        convert(dictionary, Format::Exc, Format::Pls, context.workDir + QStringLiteral("/converted"), kEntries,
                EspeakSpeechEngine::ipaOf);
    });
    figures.push_back({QStringLiteral("convert exc to pls with IPA, 32,766"), withIpa, QStringLiteral("ms"),
                       withIpa / peer, 0, QStringLiteral("espeak-ng --ipa %1 ms").arg(peer, 0, 'f', 0)});
    return figures;
}

} // namespace

LEXOMAT_BENCH_FIGURES("convert", convertFigures);
