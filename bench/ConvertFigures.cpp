// Converting a dictionary of 32,766 entries between the stress formats as
// lexomat-convert converts it, and the window's dry run of an import of each
// format's file into the dictionary it came from, each beside our own load of
// the same dictionary as "Загрузить" makes it without the window (the copy
// into the program folder, the backup, the read and the parse), timed pair by
// pair; the read and parse alone beside them; the lexicon's IPA beside
// espeak-ng giving the IPA of the same words.

#include "Bench.h"

#include "DictionaryFile.h"
#include "DictionaryWorkflow.h"
#include "EspeakSpeechEngine.h"
#include "Exchange.h"
#include "ImportPlan.h"
#include "FileCopy.h"
#include "InputFile.h"
#include "FakeSpeechEngine.h"

#include <QTemporaryDir>

#include <algorithm>

namespace {

using Exchange::Format;

QByteArray bytesOf(const QString &path)
{
    const Result<QByteArray> bytes = InputFile::readFile(path, InputFile::defaultLimit);
    if (!bytes)
        qFatal("%s", qPrintable(bytes.problem().reason));
    return *bytes;
}

/// Reads @p in as @p from and writes it to @p out as @p to, as lexomat-convert
/// does, its report made line by line as for its standard error while the
/// file is written; stops the bench when a line is lost: when the entries
/// written and the lines reported are fewer than the entries read.
void convert(const QString &in, Format from, Format to, const QString &out, std::size_t entries,
             const Exchange::Transcriber &ipa = {})
{
    const Exchange::Converted c = Exchange::convert(from, to, bytesOf(in), ipa);
    qsizetype reported = 0;
    const std::optional<Result<Replaced>> written = Exchange::writeOut(
        c, in, out, [&](QByteArrayView lines) { reported += std::count(lines.begin(), lines.end(), '\n'); });
    if (!written || c.exported.written + reported < qsizetype(entries))
        qFatal("%s to %s lost entries", qPrintable(Exchange::name(from)), qPrintable(Exchange::name(to)));
    if (!*written)
        qFatal("cannot write %s", qPrintable(out));
}

/// The window's dry run of an import of @p in as @p format into @p rows: the
/// file read, its entries read and compared with the rows.
void dryRun(const QString &in, Format format, const EntryTable &rows, std::size_t entries)
{
    const ImportPlan plan(rows, Exchange::read(format, bytesOf(in)));
    if (plan.rows().size() + plan.notConvertible().size() < entries)
        qFatal("the dry run of %s lost entries", qPrintable(Exchange::name(format)));
}

std::vector<Bench::Figure> convertFigures(Bench::Context &context)
{
    constexpr int kEntries = 32766;
    const QString dictionary = context.dictionary(kEntries);
    QTemporaryDir appDir;
    FakeSpeechEngine engine;
    DictionaryWorkflow workflow(appDir.path(), engine);
    if (!workflow.choose(dictionary))
        qFatal("cannot choose %s", qPrintable(dictionary));
    const auto load = [&] {
        if (workflow.loadRead(DictionaryWorkflow::readDictionary(dictionary)).result
            != DictionaryWorkflow::LoadOutcome::Result::Loaded)
            qFatal("cannot load %s", qPrintable(dictionary));
    };
    load(); // the one-time backup beside the dictionary is made once
    const double parse = Bench::medianMs(context.runs, [&] {
        if (!DictionaryFile::read(dictionary))
            qFatal("cannot read %s", qPrintable(dictionary));
    });
    // The other formats' files, written once from the dictionary.
    const auto fileOf = [&](Format f) { return context.workDir + QStringLiteral("/convert.") + Exchange::name(f); };
    for (const Format f : Exchange::formats())
        convert(dictionary, Format::Exc, f, fileOf(f), kEntries);

    std::vector<Bench::Figure> figures;
    figures.push_back({QStringLiteral("  read and parse alone, 32,766"), parse, QStringLiteral("ms"), 0, 0, QString()});
    const auto paired = [&](const QString &name, const std::function<void()> &fn) {
        const Bench::Paired p = Bench::pairedMs(context.runs, fn, load);
        figures.push_back({name, p.ms, QStringLiteral("ms"), p.ratio, 2.0, QStringLiteral("our load %1 ms").arg(p.peerMs, 0, 'f', 1)});
    };
    const QString target = context.workDir + QStringLiteral("/converted");
    for (const Format f : Exchange::formats()) {
        if (f == Format::Exc)
            continue;
        // From the file written above, which holds what that format carries.
        const std::size_t carried = Exchange::read(f, bytesOf(fileOf(f))).entries.size();
        paired(QStringLiteral("convert exc to %1, 32,766").arg(Exchange::name(f)),
               [&] { convert(dictionary, Format::Exc, f, target, kEntries); });
        paired(QStringLiteral("convert %1 to exc, 32,766").arg(Exchange::name(f)),
               [&] { convert(fileOf(f), f, Format::Exc, target, carried); });
    }
    // The window's dry run of each format's file into the dictionary it
    // was written from: every entry meets its own row.
    const EntryTable rows = *DictionaryFile::read(dictionary);
    for (const Format f : Exchange::formats()) {
        const std::size_t carried = Exchange::read(f, bytesOf(fileOf(f))).entries.size();
        paired(QStringLiteral("import dry run of %1 into the same, 32,766").arg(Exchange::name(f)),
               [&] { dryRun(fileOf(f), f, rows, carried); });
    }

    // The lexicon with eSpeak NG's IPA for each entry: a synthesis each,
    // beside espeak-ng giving the IPA of the same words, one a line.
    QString words;
    for (const Entry &e : DictionaryFile::read(dictionary)->entries())
        words += e.word + u'\n';
    const QString wordsFile = context.workDir + QStringLiteral("/convert.words");
    if (!FileCopy::write(wordsFile, words.toUtf8()))
        qFatal("cannot write %s", qPrintable(wordsFile));
    const double peer = Bench::shellMedianMs(
        1, QStringLiteral("espeak-ng -q --ipa -v ru -f %1 > /dev/null").arg(Bench::quote(wordsFile)));
    const double withIpa = Bench::medianMs(1, [&] {
        convert(dictionary, Format::Exc, Format::Pls, target, kEntries, EspeakSpeechEngine::ipaOf);
    });
    figures.push_back({QStringLiteral("convert exc to pls with IPA, 32,766"), withIpa, QStringLiteral("ms"),
                       withIpa / peer, 0, QStringLiteral("espeak-ng --ipa %1 ms").arg(peer, 0, 'f', 0)});
    return figures;
}

} // namespace

LEXOMAT_BENCH_FIGURES("convert", convertFigures);
