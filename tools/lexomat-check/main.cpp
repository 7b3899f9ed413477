// lexomat-check [OPTIONS] FILE...
//
// Checks pronunciation dictionaries and prints what it finds, one line each,
// as FILE:LINE: message; with --fix writes each file back as the editor saves
// it. Exit status: 0 nothing found, 1 findings, 2 a file could not be read or
// written, or the options are wrong.

#include "DictionaryLint.h"
#include "DictionaryTidy.h"
#include "FileCopy.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <optional>

namespace {

using DictionaryFile::Encoding;
using DictionaryLint::Language;

// The numbers are the process exit status and also rank the outcomes: main keeps the largest one
// over its files, so a new value has to fit that order.
enum ExitStatus { Clean = 0, Found = 1, Failed = 2 };

// The initial values agree with the defaults that parseOptions gives the parser, so an option left
// out means the same in both places.
struct Options
{
    Language language = Language::Russian;
    Encoding encoding = Encoding::Cp1251;
    bool json = false;
    bool quiet = false;
    bool fix = false;
    // Empty means that each file is written back in place. parseOptions refuses an output option
    // with an empty value, so here empty can only mean that the option was not given.
    QString output;
};

// Picks one of two texts given side by side at the call. Both must end in a null character,
// because fromUtf16 gets no length, and both need the same %1, %2 markers for the arg() calls that
// follow.
QString words(const Options &o, const char16_t *ru, const char16_t *en)
{
    return QString::fromUtf16(o.language == Language::Russian ? ru : en);
}

// Text goes out as UTF-8 whatever the locale of the terminal.
void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

// Uses standard error, so that standard output carries nothing but findings, the JSON document, or
// the help and version text.
void complain(const QString &text)
{
    print(stderr, QStringLiteral("lexomat-check: ") + text + u'\n');
}

// The options in parseOptions have empty descriptions, so this text is the only help there is: an
// option added or changed there has to be changed here too, in both languages.
QString helpText(const Options &o)
{
    return words(o,
                 u"Использование: lexomat-check [ПАРАМЕТРЫ] ФАЙЛ...\n"
                 u"Проверяет словари произношений (exc_rus.txt) и сообщает о каждой находке\n"
                 u"строкой «ФАЙЛ:СТРОКА: сообщение».\n"
                 u"\n"
                 u"  --fix              записать файл так, как его сохраняет редактор: записи\n"
                 u"                     по порядку, без повторов; сообщить о том, что осталось\n"
                 u"  -o, --output=ФАЙЛ  с --fix: записать результат в этот файл, а не на место\n"
                 u"  --encoding=КОД     кодировка файлов: windows-1251 (по умолчанию) или utf-8\n"
                 u"  --format=ВИД       вид отчёта: text (по умолчанию) или json\n"
                 u"  --lang=ЯЗЫК        язык сообщений: ru (по умолчанию) или en\n"
                 u"  -q, --quiet        ничего не выводить, только код завершения\n"
                 u"  -h, --help         показать эту справку\n"
                 u"  --version          показать версию\n"
                 u"\n"
                 u"Код завершения: 0 — замечаний нет, 1 — есть замечания, 2 — файл не удалось\n"
                 u"прочитать или записать, или параметры неверны.\n",
                 u"Usage: lexomat-check [OPTIONS] FILE...\n"
                 u"Checks pronunciation dictionaries (exc_rus.txt) and reports each finding\n"
                 u"as a line \"FILE:LINE: message\".\n"
                 u"\n"
                 u"  --fix              write the file back as the editor saves it: entries\n"
                 u"                     in order, no repeats; report what remains\n"
                 u"  -o, --output=FILE  with --fix: write the result to FILE instead\n"
                 u"  --encoding=CODE    encoding of the files: windows-1251 (default) or utf-8\n"
                 u"  --format=FORM      report form: text (default) or json\n"
                 u"  --lang=LANGUAGE    language of the messages: ru (default) or en\n"
                 u"  -q, --quiet        print nothing, only set the exit status\n"
                 u"  -h, --help         show this help\n"
                 u"  --version          show the version\n"
                 u"\n"
                 u"Exit status: 0 nothing found, 1 findings, 2 a file could not be read or\n"
                 u"written, or the options are wrong.\n");
}

/// Collects what is printed for the files, in text or as one JSON document.
class Report final
{
public:
    explicit Report(const Options &options)
        : m_options(options)
    {
    }

    /// The findings in @p file, which the line numbers refer to.
    void problems(QJsonObject &entry, const QString &file, const std::vector<DictionaryLint::Problem> &problems)
    {
        // Set even when quiet, before any return, because failure() looks for this name in the
        // entry.
        entry.insert(QStringLiteral("file"), file);
        if (m_options.quiet)
            return;
        if (m_options.json) {
            QJsonArray list;
            for (const DictionaryLint::Problem &p : problems) {
                QJsonObject item{{QStringLiteral("line"), p.line},
                                 {QStringLiteral("kind"), DictionaryLint::kindName(p.kind)},
                                 {QStringLiteral("message"), DictionaryLint::message(p, m_options.language)}};
                // A line number of zero or less means that no other line is involved, and the key
                // is then left out.
                if (p.relatedLine > 0)
                    item.insert(QStringLiteral("relatedLine"), p.relatedLine);
                list.append(item);
            }
            // Inserted even when the list is empty, so a file without findings has an empty array,
            // while one that could not be read has no such key.
            entry.insert(QStringLiteral("problems"), list);
            return;
        }
        const QByteArray prefix = file.toUtf8() + ':';
        QByteArray text;
        for (const DictionaryLint::Problem &p : problems) {
            text += prefix;
            text += QByteArray::number(p.line);
            text += ": ";
            text += DictionaryLint::message(p, m_options.language).toUtf8();
            text += '\n';
        }
        fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
    }

    /// A file that could not be read or written (@p why names it), or was
    /// left as it was (@p why says why, @p file is put before it).
    void failure(QJsonObject &entry, const QString &file, const QString &why, const char *key)
    {
        // A name that problems() has already put in the entry is kept; otherwise toString() falls
        // back to the file given here.
        entry.insert(QStringLiteral("file"), entry.value(QStringLiteral("file")).toString(file));
        entry.insert(QString::fromLatin1(key), why);
        // In JSON it is told there, unless nothing is printed on standard output.
        if (!m_options.json || m_options.quiet)
            complain(qstrcmp(key, "refused") == 0 ? file + QStringLiteral(": ") + why : why);
    }

    /// A note for the user beside the findings (what --fix did).
    void note(const QString &text)
    {
        // Dropped in JSON mode, where checkFile puts the counts of removed repeats and lines into
        // the entry instead.
        if (!m_options.quiet && !m_options.json)
            complain(text);
    }

    // The array takes the entry as it is now, so this has to come after the last insert into it.
    void add(const QJsonObject &entry) { m_files.append(entry); }

    // Text findings are printed file by file, but JSON has to be one document, so it waits until
    // the entries of all files are collected. Call it once, after the last file.
    void finish()
    {
        if (m_options.json && !m_options.quiet)
            print(stdout, QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("files"), m_files}})
                                                .toJson(QJsonDocument::Compact))
                              + u'\n');
    }

private:
    // A reference, so the options must outlive the report; main declares them first.
    const Options &m_options;
    QJsonArray m_files;
};

// Handles one file from reading to report. Each way out adds the entry exactly once, so every file
// named on the command line has its place in the JSON document, failed ones included.
ExitStatus checkFile(const Options &o, const QString &path, Report &report)
{
    QJsonObject entry;
    // Read as the editor reads: a regular file, not too big, plain reads.
    const Result<QByteArray> bytes = DictionaryFile::readBytes(path);
    if (!bytes) {
        report.failure(entry, path, bytes.problem().reason, "error");
        report.add(entry);
        return Failed;
    }
    const DictionaryLint::Result checked = DictionaryLint::check(*bytes, o.encoding);
    if (!o.fix) {
        report.problems(entry, path, checked.problems);
        report.add(entry);
        return checked.problems.empty() ? Clean : Found;
    }

    // The tidying works from the same bytes and the findings made on them, so the two must come
    // from one read.
    const DictionaryTidy::Outcome outcome = DictionaryTidy::tidy(*bytes, checked, o.encoding);
    // Nothing is written after a refusal, so the findings and their line numbers are those of the
    // untouched file. The status is Found even if the list of findings is empty.
    if (outcome.refusal != DictionaryTidy::Refusal::None) {
        report.problems(entry, path, checked.problems);
        report.failure(entry, path, DictionaryTidy::refusalMessage(outcome.refusal, o.language), "refused");
        report.add(entry);
        return Found;
    }
    const QString target = o.output.isEmpty() ? path : o.output;
    // A file already in the saved form is not rewritten in place. With another target it is
    // written even when the bytes are equal, since the result is expected there.
    const bool written = !(target == path && outcome.bytes == *bytes);
    if (written) {
        // Only a regular file is replaced, keeping its owner and mode.
        const Result<Replaced> replaced = FileCopy::write(target, outcome.bytes);
        // The entry has no file name yet, so failure() records the target, the file that could not
        // be written, and not the source.
        if (!replaced) {
            report.failure(entry, target, replaced.problem().reason, "error");
            report.add(entry);
            return Failed;
        }
        // The write itself succeeded, so a warning leaves the exit status alone.
        if (!replaced->warning.isEmpty())
            report.note(replaced->warning);
    }
    // The entry's "file" will be the target, so the source is kept under a key of its own.
    entry.insert(QStringLiteral("fixedFrom"), path);
    entry.insert(QStringLiteral("written"), written);
    entry.insert(QStringLiteral("removedRepeats"), outcome.removedRepeats);
    entry.insert(QStringLiteral("removedLines"), outcome.removedLines);
    if (written) {
        report.note(words(o, u"%1: записан; удалено повторов: %2, пропускаемых строк: %3",
                          u"%1: written; repeats removed: %2, skipped lines removed: %3")
                        .arg(target)
                        .arg(outcome.removedRepeats)
                        .arg(outcome.removedLines));
    }
    // Checked again because tidying moves and removes lines: the numbers reported must fit the new
    // content. The status follows this second check, so a file whose only findings were repaired
    // ends as Clean.
    const DictionaryLint::Result left = DictionaryLint::check(outcome.bytes, o.encoding);
    report.problems(entry, target, left.problems);
    report.add(entry);
    return left.problems.empty() ? Clean : Found;
}

// An option's name as it is typed: "-q", "--quiet".
QString dashed(const QString &name)
{
    // The parser reports unknown names without their dashes.
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The options from the command line, or nothing after a complaint.
std::optional<Options> parseOptions(const QStringList &arguments, QStringList *files, bool *done)
{
    QCommandLineParser parser;
    const QCommandLineOption lang(QStringLiteral("lang"), {}, QStringLiteral("lang"), QStringLiteral("ru"));
    const QCommandLineOption format(QStringLiteral("format"), {}, QStringLiteral("format"), QStringLiteral("text"));
    const QCommandLineOption encoding(QStringLiteral("encoding"), {}, QStringLiteral("encoding"),
                                      QStringLiteral("windows-1251"));
    const QCommandLineOption quiet(QStringList{QStringLiteral("q"), QStringLiteral("quiet")});
    const QCommandLineOption fix(QStringLiteral("fix"));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")}, {}, QStringLiteral("file"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({lang, format, encoding, quiet, fix, output, help, version});

    Options o;
    // parse() only reports failure, while process() would print its own message and exit, leaving
    // no room for the chosen language and exit status.
    const bool parsed = parser.parse(arguments);
    // The language first, so that every later complaint is in it.
    const QString language = parser.value(lang);
    // Any other value leaves Russian in place for now; an unknown one is refused further down,
    // with the complaint in Russian.
    if (language == QLatin1String("en"))
        o.language = Language::English;
    if (!parsed) {
        complain(parser.unknownOptionNames().isEmpty()
                     ? words(o, u"неверные параметры: ", u"wrong options: ") + parser.errorText()
                     : words(o, u"неизвестный параметр «%1»; справка: lexomat-check --help",
                             u"unknown option '%1'; for help: lexomat-check --help")
                           .arg(dashed(parser.unknownOptionNames().front())));
        return std::nullopt;
    }
    // Comes before the checks of values and files, so --help works with no file named and even
    // beside a wrong --format. If both options are given, help wins.
    if (parser.isSet(help) || parser.isSet(version)) {
        print(stdout, parser.isSet(help) ? helpText(o)
                                         : QStringLiteral("lexomat-check " LEXOMAT_VERSION "\n"));
        *done = true;
        // Options are returned although there is nothing to check: an empty result would make main
        // exit with Failed.
        return o;
    }
    const auto wrongValue = [&](const QString &name, const QString &value) {
        // Both values go into one arg() call, so a "%1" typed by the user is shown as it is and
        // not replaced in turn.
        complain(words(o, u"у параметра --%1 нет значения «%2»", u"option --%1 has no value '%2'").arg(name, value));
    };
    if (language != QLatin1String("ru") && language != QLatin1String("en")) {
        wrongValue(QStringLiteral("lang"), language);
        return std::nullopt;
    }
    const QString form = parser.value(format);
    if (form != QLatin1String("text") && form != QLatin1String("json")) {
        wrongValue(QStringLiteral("format"), form);
        return std::nullopt;
    }
    o.json = form == QLatin1String("json");
    // Lower case only for the comparison, so "UTF-8" is accepted; the complaint below shows the
    // value as it was typed.
    const QString code = parser.value(encoding).toLower();
    if (code == QLatin1String("utf-8") || code == QLatin1String("utf8")) {
        o.encoding = Encoding::Utf8;
    } else if (code != QLatin1String("windows-1251") && code != QLatin1String("cp1251")) {
        wrongValue(QStringLiteral("encoding"), parser.value(encoding));
        return std::nullopt;
    }
    o.quiet = parser.isSet(quiet);
    o.fix = parser.isSet(fix);
    o.output = parser.value(output);
    *files = parser.positionalArguments();
    if (files->isEmpty()) {
        complain(words(o, u"не указан ни один файл; справка: lexomat-check --help",
                       u"no file given; for help: lexomat-check --help"));
        return std::nullopt;
    }
    // isSet() tells "--output=" with nothing after it from an option not given. With two files,
    // both results would go to the one target and the second would replace the first.
    if (parser.isSet(output) && (!o.fix || files->size() != 1 || o.output.isEmpty())) {
        complain(words(o, u"--output пишет исправленный словарь и нужен с --fix и одним файлом",
                       u"--output writes the fixed dictionary and needs --fix and a single file"));
        return std::nullopt;
    }
    return o;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList files;
    bool done = false;
    const std::optional<Options> options = parseOptions(app.arguments(), &files, &done);
    if (!options)
        return Failed;
    if (done)
        return Clean;

    Report report(*options);
    int status = Clean;
    // A failed file does not stop the rest. Results of 0, 2 and 1 for three files give an exit
    // status of 2.
    for (const QString &file : files)
        status = std::max<int>(status, checkFile(*options, file, report));
    report.finish();
    return status;
}
