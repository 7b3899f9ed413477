// lexomat-convert --from=FORMAT --to=FORMAT IN OUT
//
// Converts a pronunciation dictionary from one stress format to another and
// reports on standard error every line it could not carry, as
// IN:LINE: reason. Exit status: 0 everything converted, 1 something was
// reported, 2 the input could not be read (or the output written), or the
// options are wrong.

#include "EspeakSpeechEngine.h"
#include "Exchange.h"
#include "InputFile.h"
#include "Program.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>

namespace {

// Unscoped so that main can return these as its int exit status. A run that ends at --help or
// --version also gives Converted, so 0 does not by itself mean a file was written.
enum ExitStatus { Converted = 0, Reported = 1, Failed = 2 };

// Encodes as UTF-8 whatever the locale, and passes an explicit byte count, so text with an
// embedded null is written whole.
void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

// Adds the program prefix and the line end itself; callers pass a bare message.
void complain(const QString &text)
{
    print(stderr, QStringLiteral("lexomat-convert: ") + text + u'\n');
}

QString helpText()
{
    QString formats;
    // The negative width pads the name on the right to 13 columns, so the titles line up: "exc" is
    // followed by ten spaces.
    for (const Exchange::Format f : Exchange::formats())
        formats += QStringLiteral("  %1%2\n").arg(Exchange::name(f), -13).arg(Exchange::title(f));
    return QStringLiteral("Использование: lexomat-convert --from=ФОРМАТ --to=ФОРМАТ ВХОД ВЫХОД\n"
                          "Переводит словарь произношений из одного вида в другой. О каждой строке,\n"
                          "которую не удалось перенести целиком, сообщает строкой «ВХОД:СТРОКА: причина».\n"
                          "\n"
                          "Форматы:\n")
        + formats
        + QStringLiteral("\n"
                         "  --from=ФОРМАТ      формат входного файла\n"
                         "  --to=ФОРМАТ        формат выходного файла\n"
                         "  --no-phonemes      pls: не добавлять фонемы МФА от eSpeak NG\n"
                         "  -h, --help         показать эту справку\n"
                         "  --version          показать версию\n"
                         "\n"
                         "Код завершения: 0 — всё перенесено, 1 — о чём-то сообщено, 2 — вход не\n"
                         "прочитан или выход не записан, или параметры неверны.\n");
}

struct Options
{
    // Both formats are placeholders that parseOptions overwrites before a conversion starts; they
    // survive only when *done is set.
    Exchange::Format from = Exchange::Format::Exc;
    Exchange::Format to = Exchange::Format::Exc;
    bool phonemes = true;
    QString in;
    QString out;
};

// Has three outcomes: nullopt after a complaint is already printed, a default Options with *done
// set when help or version was shown, or a filled Options. *done is never cleared here, so the
// caller must start it at false.
std::optional<Options> parseOptions(const QStringList &arguments, bool *done)
{
    QCommandLineParser parser;
    const QCommandLineOption from(QStringLiteral("from"), {}, QStringLiteral("format"));
    const QCommandLineOption to(QStringLiteral("to"), {}, QStringLiteral("format"));
    const QCommandLineOption noPhonemes(QStringLiteral("no-phonemes"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({from, to, noPhonemes, help, version});
    // parse, unlike process, neither prints nor exits, which leaves the wording and the exit
    // status to this program.
    if (!parser.parse(arguments)) {
        complain(parser.unknownOptionNames().isEmpty()
                     ? QStringLiteral("неверные параметры: ") + parser.errorText()
                     : QStringLiteral("неизвестный параметр «%1»; справка: lexomat-convert --help")
                           .arg(parser.unknownOptionNames().front()));
        return std::nullopt;
    }
    // Comes before the checks for formats and files, so --help works alone. With both options
    // given, help wins.
    if (parser.isSet(help) || parser.isSet(version)) {
        print(stdout, parser.isSet(help) ? helpText() : QStringLiteral("lexomat-convert %1\n").arg(Program::version()));
        *done = true;
        return Options{};
    }
    Options o;
    // The pairs hold pointers, so one loop body checks each option and fills its field. --from
    // goes first: if both are missing, only --from is reported.
    for (const auto &[option, format] : {std::pair{&from, &o.from}, std::pair{&to, &o.to}}) {
        const QString value = parser.value(*option);
        if (!parser.isSet(*option)) {
            complain(QStringLiteral("не указан --%1=ФОРМАТ; справка: lexomat-convert --help").arg(option->names().front()));
            return std::nullopt;
        }
        const auto named = Exchange::named(value);
        if (!named) {
            // The names are spelled out here, while the help builds its list from
            // Exchange::formats(); a new format has to be added to this text by hand.
            complain(QStringLiteral("нет формата «%1»; форматы: exc, acute, plus-before, plus-after, espeak, pls").arg(value));
            return std::nullopt;
        }
        *format = *named;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2) {
        complain(QStringLiteral("нужны два файла, ВХОД и ВЫХОД; справка: lexomat-convert --help"));
        return std::nullopt;
    }
    o.in = files.at(0);
    o.out = files.at(1);
    o.phonemes = !parser.isSet(noPhonemes);
    return o;
}

} // namespace

int main(int argc, char *argv[])
{
    // A report read by a program that stops reading early (| head) must not
    // end the conversion before its file is written.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    bool done = false;
    const std::optional<Options> o = parseOptions(app.arguments(), &done);
    // Tested before done, because a null result means the reason has already been printed.
    if (!o)
        return Failed;
    if (done)
        return Converted;

    const Result<QByteArray> bytes = InputFile::readFile(o->in, InputFile::defaultLimit);
    if (!bytes) {
        complain(bytes.problem().reason);
        return Failed;
    }
    // The explicit Transcriber gives both branches a common type; with --no-phonemes the converter
    // receives a null one.
    const Exchange::Transcriber ipa = o->phonemes ? Exchange::Transcriber(EspeakSpeechEngine::ipaOf) : nullptr;
    const Exchange::Converted converted = Exchange::convert(o->from, o->to, *bytes, ipa);
    // The outer optional and the inner Result fail separately: an empty optional ends with status
    // 2 and no further message from main, while a failed Result carries a reason to print.
    const std::optional<Result<Replaced>> written =
        Exchange::writeOut(converted, o->in, o->out, [](QByteArrayView lines) {
            // Report lines go out as raw bytes without the program prefix, by length because a
            // view need not end in a null.
            fwrite(lines.data(), 1, std::size_t(lines.size()), stderr);
        });
    if (!written)
        return Failed;
    if (!*written) {
        complain(written->problem().reason);
        return Failed;
    }
    // A warning accompanies a successful write and leaves the exit status unchanged.
    if (!written->value().warning.isEmpty())
        complain(written->value().warning);
    return converted.reported ? Reported : Converted;
}
