// The reading window on a megabyte of text: opening it, the first sound
// after «Читать», the longest stretch without events, the memory it takes.

#include "Bench.h"

#include "DictionaryFile.h"
#include "DictionaryLookup.h"
#include "EntryList.h"
#include "EspeakSpeechEngine.h"
#include "PrivatePulse.h"
#include "ReadingTextEdit.h"
#include "ReadingWindow.h"
#include "ScriptedDialogs.h"
#include "Sentences.h"
#include "SinkTiming.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

#include <malloc.h>

#include <random>

namespace {

constexpr qint64 kTextBytes = 1 << 20;

/// A megabyte of Russian prose in UTF-8: sentences of 5 to 16 words,
/// paragraphs of 1 to 6 sentences, or with @p oneLine all in one line.
QByteArray prose(bool oneLine)
{
    static const char *const words[] = {
        "дом", "река", "старый", "деревянный", "стоял", "над", "высокой", "крышей", "зелёными", "ставнями",
        "утром", "солнце", "поднималось", "медленно", "туман", "лежал", "на", "полях", "и", "в",
        "лесу", "пели", "птицы", "дорога", "вела", "через", "мост", "к", "деревне", "где",
        "жили", "люди", "работали", "с", "рассвета", "до", "вечера", "замок", "мука", "атлас",
        "берег", "ёлка", "вперёд", "писать", "хлопок", "орган", "духи", "кружки", "белки", "сосна",
    };
    std::mt19937 random(28);
    const auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    QString text;
    // Cyrillic takes two bytes a letter: half as many characters as bytes, and some.
    while (text.size() < kTextBytes * 3 / 5) {
        const int sentences = pick(1, 6);
        for (int s = 0; s < sentences; ++s) {
            const int n = pick(5, 16);
            for (int w = 0; w < n; ++w) {
                QString word = QString::fromUtf8(words[pick(0, int(std::size(words)) - 1)]);
                if (w == 0)
                    word[0] = word[0].toUpper();
                text += word + (w + 1 < n ? QStringLiteral(" ") : QStringLiteral(". "));
            }
        }
        text += oneLine ? u' ' : u'\n';
    }
    return text.toUtf8().left(kTextBytes);
}

/// The longest time between two turns of the event loop while it is watched.
class StretchWatch final
{
public:
    StretchWatch()
    {
        m_tick.setInterval(0);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, double(m_clock.nsecsElapsed()) / 1e6);
            m_clock.restart();
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_tick.start();
    }
    double stop()
    {
        m_tick.stop();
        return m_longest;
    }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    double m_longest = 0;
};

/// In a child started in the private sound server's environment: opens
/// FILE in the reading window and prints "key value" lines.
const bool s_readingChild = Bench::registerChild("reading", [](const QStringList &args) {
    const QString path = args.value(0);
    const int runs = args.value(1).toInt();
    QTextStream out(stdout);
    EspeakSpeechEngine engine(args.value(2));
    engine.SelectVoice(QString::fromLatin1(EspeakSpeechEngine::voiceName));
    ScriptedDialogs dialogs;
    ReadingWindow window(engine, dialogs);
    window.show();
    auto *text = window.findChild<ReadingTextEdit *>(QStringLiteral("ReadingText"));
    SinkRecorder recorder(QProcessEnvironment::systemEnvironment());
    if (!recorder.started())
        return 1;
    waitUntil([] { return false; }, 300); // the window shown and painted

    // Opened as a user opens it: the dialog's answer, the UTF-8 question, the text shown.
    StretchWatch watch;
    std::vector<double> opens;
    double openStretch = 0;
    qint64 grown = 0;
    for (int i = 0; i < runs; ++i) {
        text->clear();
        QCoreApplication::processEvents();
        malloc_trim(0);
        const qint64 before = Bench::residentBytes();
        dialogs.files << path;
        dialogs.answers << true;
        watch.start();
        QElapsedTimer clock;
        clock.start();
        window.openText();
        // Opened once the whole text is in the box and shown.
        while (text->hasRest())
            QCoreApplication::processEvents();
        text->viewport()->repaint();
        opens.push_back(double(clock.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
        openStretch = std::max(openStretch, watch.stop());
        // Half a million characters or more, or the open did not happen.
        if (text->document()->characterCount() < kTextBytes / 2)
            return 1;
        grown = std::max(grown, Bench::residentBytes() - before);
    }
    out << "open " << Bench::median(opens) << '\n' << "openStretch " << openStretch << '\n';

    // «Читать» from the middle of the text, to the first sound at the sink.
    const auto caretAtMiddle = [&] {
        QTextCursor c = text->textCursor();
        c.setPosition(text->document()->characterCount() / 2);
        text->setTextCursor(c);
    };
    caretAtMiddle();
    out << "firstSound "
        << SinkTiming::msToFirstSound(runs, recorder, [&] { window.read(); }, [&] { window.stop(); }) << '\n';
    // The sentence read first, for the peer.
    const Sentences::Span first = Sentences::at(text->toPlainText(), text->textCursor().position());
    out << "sentence " << text->toPlainText().mid(first.begin, first.size()).toUtf8().toPercentEncoding() << '\n';

    // Three seconds of reading on, through sentence ends, watched for stretches.
    caretAtMiddle();
    watch.start();
    window.read();
    waitUntil([] { return false; }, 3000);
    const double readStretch = watch.stop();
    window.stop();
    out << "readStretch " << readStretch << '\n';
    out << "grown " << grown << '\n';
    return 0;
});

// Runs the reading child on @p path: what it printed, by key; empty when it failed.
std::map<QString, QString> readingChild(const PrivatePulse &pulse, const QString &path, Bench::Context &context)
{
    QProcess child;
    child.setProcessEnvironment(pulse.environment());
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QStringLiteral("reading"), path, QString::number(std::max(context.runs, 3)),
                 context.dictionary(32766)});
    child.waitForFinished(-1);
    std::map<QString, QString> got;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            got[QString::fromLatin1(line.left(space))] = QString::fromLatin1(line.mid(space + 1));
    }
    if (child.exitCode() != 0 || got.count(QStringLiteral("open")) == 0) {
        QTextStream(stderr) << "the reading child failed on " << path << '\n';
        return {};
    }
    return got;
}

std::vector<Bench::Figure> readingFigures(Bench::Context &context)
{
    std::vector<Bench::Figure> figures;
    PrivatePulse pulse;
    if (!pulse.valid() || !pulse.start()) {
        QTextStream(stderr) << "no pulseaudio: the reading figures are left out\n";
        return figures;
    }
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        const QString path = context.workDir + u'/' + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    };
    const QString path = write(QStringLiteral("prose.txt"), prose(false));
    // The same in one line, as a web page saved as text gives it.
    const QString oneLine = write(QStringLiteral("one-line.txt"), prose(true));
    auto got = readingChild(pulse, path, context);
    auto line = readingChild(pulse, oneLine, context);
    if (got.empty() || line.empty())
        return figures;

    // The peers, in the same run: decoding the file, and espeak-ng reading
    // the same first sentence to the same sink.
    const double decode = Bench::shellMedianMs(context.runs, QStringLiteral("iconv -f UTF-8 -t UTF-16LE %1 > /dev/null")
                                                                  .arg(Bench::quote(path)));
    const QString sentence = QString::fromUtf8(QByteArray::fromPercentEncoding(got[QStringLiteral("sentence")].toLatin1()));
    SinkRecorder recorder(pulse.environment());
    recorder.started();
    QProcess espeak;
    espeak.setProcessEnvironment(pulse.environment());
    const double peer = SinkTiming::msToFirstSound(
        std::max(context.runs, 3), recorder,
        [&] { espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("ru"), sentence}); },
        [&] { espeak.kill(); espeak.waitForFinished(); });

    const double grown = got[QStringLiteral("grown")].toDouble();
    figures.push_back({QStringLiteral("Reading: open a 1 MB text"), got[QStringLiteral("open")].toDouble(),
                       QStringLiteral("ms"), 0, 100, QStringLiteral("iconv %1 ms").arg(decode, 0, 'f', 1)});
    figures.push_back({QStringLiteral("  longest stretch without events, open"), got[QStringLiteral("openStretch")].toDouble(),
                       QStringLiteral("ms"), 0, 30, {}});
    figures.push_back({QStringLiteral("  the same in one line"), line[QStringLiteral("open")].toDouble(), QStringLiteral("ms"),
                       0, 100, {}});
    figures.push_back({QStringLiteral("  longest stretch without events, one line"),
                       line[QStringLiteral("openStretch")].toDouble(), QStringLiteral("ms"), 0, 30, {}});
    figures.push_back({QStringLiteral("Reading: «Читать» to first sound"), got[QStringLiteral("firstSound")].toDouble(),
                       QStringLiteral("ms"), 0, 100, QStringLiteral("espeak-ng %1 ms").arg(peer, 0, 'f', 1)});
    figures.push_back({QStringLiteral("  longest stretch without events, 3 s read"),
                       got[QStringLiteral("readStretch")].toDouble(), QStringLiteral("ms"), 0, 30, {}});
    // What F4 and a store cost with a million rows: the row for a word no row
    // has (every row looked at), and the engine's rows for an edited word;
    // beside grep looking through the file for it.
    EntryList list;
    if (!DictionaryFile::load(context.dictionary(1000000), list)) {
        QTextStream(stderr) << "the 1,000,000-row dictionary did not load: the lookup figures are left out\n";
        return figures;
    }
    const QString missing = QStringLiteral("небывальщина");
    const double grep = Bench::shellMedianMs(
        context.runs, QStringLiteral("LC_ALL=C grep -c -F %1 %2 > /dev/null || true")
                          .arg(Bench::quote(QString::fromLatin1(missing.toUtf8())), Bench::quote(context.dictionary(1000000))));
    int found = -1;
    const double lookup = Bench::medianMs(context.runs, [&] { found = DictionaryLookup::rowOf(list, missing); });
    const QString key = ExceptionsOverlay::firstWordKey(list.Word(list.Count() / 2));
    std::size_t rows = 0;
    const double overlay = Bench::medianMs(context.runs, [&] {
        rows = DictionaryLookup::overlayOf(list, {key}).rows(key)->size();
    });
    if (found != 0 || rows == 0)
        QTextStream(stderr) << "the lookups found what they should not, or nothing\n";
    figures.push_back({QStringLiteral("F4 lookup of a missing word, 1,000,000 rows"), lookup, QStringLiteral("ms"), 0, 30,
                       QStringLiteral("grep %1 ms").arg(grep, 0, 'f', 1)});
    figures.push_back({QStringLiteral("  engine's rows after a store, 1,000,000"), overlay, QStringLiteral("ms"), 0, 30,
                       QStringLiteral("grep %1 ms").arg(grep, 0, 'f', 1)});

    // The window's memory for the text: resident growth at the open, beside the file.
    figures.push_back({QStringLiteral("  memory the open text takes"), grown / 1e6, QStringLiteral("MB"),
                       grown / double(kTextBytes), 10, QStringLiteral("text %1 MB").arg(double(kTextBytes) / 1e6, 0, 'f', 2)});
    return figures;
}

} // namespace

LEXOMAT_BENCH_FIGURES("reading", readingFigures);
