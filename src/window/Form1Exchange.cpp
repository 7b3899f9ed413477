// Importing entries from other formats and exporting the list into them, as
// the window asks and tells.

#include "Form1.h"

#include "EntryList.h"
#include "FileCopy.h"
#include "InputFile.h"
#include "Program.h"
#include "Pronunciation.h"
#include "SpeechEngine.h"
#include "TextHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QToolButton>

namespace {

/// How many lines a message lists before it only counts the rest.
constexpr std::size_t kListed = 20;

// Qt separates name filters with ";;": the format's own pattern comes first, and the second entry
// lets a file with any other name be picked.
QString filterOf(Exchange::Format format)
{
    return QStringLiteral("%1 (%2);;Все файлы (*)").arg(Exchange::title(format), Exchange::filePattern(format));
}

// The name an export proposes; an import passes no name to its dialog. Formats without a case of
// their own share the plain text name.
QString defaultName(Exchange::Format format)
{
    switch (format) {
    case Exchange::Format::Exc: return Program::dictionaryFileName();
    case Exchange::Format::Espeak: return QStringLiteral("ru_extra");
    case Exchange::Format::Pls: return QStringLiteral("ru.pls");
    default: return QStringLiteral("ударения.txt");
    }
}

/// The first of @p lines, one an entry, and how many more entries there are.
QString listed(const QStringList &lines)
{
    // mid() stops at the end of a shorter list, so up to 20 lines are shown whole. With 23 lines,
    // the first 20 are joined and the tail counts the other 3.
    QString text = lines.mid(0, qsizetype(kListed)).join(u'\n');
    if (lines.size() > qsizetype(kListed))
        text += QStringLiteral("\n…и ещё ") + countOf(lines.size() - qsizetype(kListed), QStringLiteral("запись"),
                                                     QStringLiteral("записи"), QStringLiteral("записей"));
    return text;
}

} // namespace

// The dialog answers with an index into the titles, which are built in the order of
// Exchange::formats(), so the same index picks the format. @p last preselects the choice and
// changes only when one is accepted.
std::optional<Exchange::Format> Form1::chooseFormat(const QString &what, const QString &title, int &last)
{
    QStringList titles;
    for (const Exchange::Format f : Exchange::formats())
        titles << Exchange::title(f);
    const std::optional<int> chosen = m_dialogs.choose(this, what, title, titles, last);
    if (!chosen || *chosen < 0 || *chosen >= titles.size())
        return std::nullopt;
    last = *chosen;
    return Exchange::formats()[std::size_t(*chosen)];
}

// Asks for the format, then the file, and leaves the rest to a background job that ends in
// imported(). The window is made busy only after the last question, so cancelling either one has
// nothing to undo.
void Form1::Command16Click()
{
    // The entries join the dictionary loaded, to be saved with it.
    if (!Command6->isEnabled()) {
        showMessage(QStringLiteral("Сначала загрузите словарь: импорт добавляет записи в него."));
        return;
    }
    const QString title = QStringLiteral("Импорт");
    const auto format = chooseFormat(QStringLiteral("В каком виде записан файл?"), title, m_importFormat);
    if (!format)
        return;
    // Import and export share the remembered file, so each opens in the folder the other used
    // last; the home folder serves until there is one.
    const QString folder = m_exchangeFile.isEmpty() ? QDir::homePath() : QFileInfo(m_exchangeFile).path();
    const auto chosen = m_dialogs.openFileName(this, {filterOf(*format), folder, {}});
    if (!chosen)
        return;
    m_exchangeFile = *chosen;

    // Read and compared off the window's thread, with the rows as they stand now.
    setBusy(true);
    // The worker compares against this snapshot, held by shared pointer, and never touches the
    // list itself, which belongs to the window's thread.
    const auto rows = std::make_shared<const EntryTable>(m_list->rows().snapshot());
    const QString path = *chosen;
    inBackground<ImportRead>(
        QStringLiteral("Чтение файла"),
        [path, format = *format, rows](const Progress &progress) -> ImportRead {
            const Result<QByteArray> bytes = InputFile::readFile(path, InputFile::defaultLimit, progress);
            if (!bytes)
                return bytes.problem();
            Exchange::Imported in = Exchange::read(format, *bytes);
            // A line that cannot be parsed becomes a FileProblem like a failed read, so imported()
            // has a single failure path and the message still names the line and the reason.
            if (in.failure)
                return FileProblem{
                    path, QStringLiteral("«%1», строка %2: %3").arg(path).arg(in.failure->line).arg(in.failure->reason)};
            return ImportPlan(*rows, std::move(in));
        },
        [this, path](ImportRead read) { imported(std::move(read), path); });
}

void Form1::imported(ImportRead read, const QString &path)
{
    // The window is enabled again before anything is shown, and on every path out. A stopped read
    // is also a failed one, so it is tested first: it gets a status line, not an error box.
    setBusy(false);
    const QString name = QFileInfo(path).fileName();
    if (!read && read.problem().cancelled) {
        SetStatus(QStringLiteral("Импорт прерван."));
        return;
    }
    if (!read) {
        showMessage(QStringLiteral("Не удалось импортировать файл.\n") + read.problem().reason + u'.',
                    QStringLiteral("Ошибка чтения файла."), Dialogs::Icon::Exclamation);
        return;
    }
    ImportPlan &plan = *read;
    // A file whose entries all failed to convert still goes on to the review; only one with
    // neither kind of entry ends here.
    if (plan.rows().empty() && plan.notConvertible().empty()) {
        showMessage(QStringLiteral("В файле «%1» нет ни одной записи.").arg(name));
        return;
    }
    // Stopping first lets a new row be heard at once instead of after the one still being spoken.
    const Dialogs::Listen listen = [this](const QString &stored) {
        m_engine.StopAudio();
        m_engine.Speak(UnpackPron(stored));
    };
    if (!m_dialogs.reviewImport(this, plan, path, listen)) {
        SetStatus(QStringLiteral("Импорт из «%1» отменён, словарь не изменён.").arg(name));
        return;
    }
    ImportPlan::Changes changes = plan.changes();
    // Counted before the merge, because changes.added is moved into it and its size could not be
    // relied on afterwards.
    const std::size_t added = changes.added.size();
    const std::size_t stored = changes.stores.size();
    // The merge goes through the history, not straight to the list, so that the import can be
    // undone.
    m_history.merge(changes.stores, std::move(changes.added), QStringLiteral("импорт «%1»").arg(name));
    // Added rows can shift the selected one, so it is scrolled back into view. Positions count
    // from 1; 0 or less means no selection.
    if (const int pos = m_list->SelectedPos(); pos > 0)
        m_list->EnsureVisible(pos);
    SetStatus(QStringLiteral("Импорт из «%1»: добавлено %2, изменено %3, не перенесено %4.")
                  .arg(name)
                  .arg(countOf(qint64(added), QStringLiteral("запись"), QStringLiteral("записи"), QStringLiteral("записей")))
                  .arg(stored)
                  .arg(plan.notConvertible().size()));
}

void Form1::Command17Click()
{
    if (m_list->Count() == 0) {
        showMessage(QStringLiteral("Словарь пуст: экспортировать нечего."));
        return;
    }
    const QString title = QStringLiteral("Экспорт");
    const int selected = m_list->SelectedPos();
    // Left empty, the table stands for the whole dictionary: only the choice of the selected row
    // puts an entry in it before the check below.
    auto rows = std::make_shared<EntryTable>();
    if (selected > 0) {
        const std::optional<int> scope = m_dialogs.choose(
            this, QStringLiteral("Что экспортировать?"), title,
            {QStringLiteral("Весь словарь: ") + countOf(m_list->Count(), QStringLiteral("запись"), QStringLiteral("записи"),
                                                         QStringLiteral("записей")),
             QStringLiteral("Только выделенную запись «%1»").arg(m_list->Word(selected))},
            0);
        if (!scope)
            return;
        // The answer is an index into the two choices above: 0 is the whole dictionary, 1 the
        // selected row.
        if (*scope == 1)
            rows->append(m_list->rowWord(selected), m_list->rowPron(selected));
    }
    if (rows->empty())
        *rows = m_list->rows().snapshot();
    const auto format = chooseFormat(QStringLiteral("В каком виде записать?"), title, m_exportFormat);
    if (!format)
        return;
    const QString folder = m_exchangeFile.isEmpty() ? QDir::homePath() : QFileInfo(m_exchangeFile).path();
    const auto chosen = m_dialogs.saveFileName(this, {filterOf(*format), folder, defaultName(*format)});
    if (!chosen)
        return;
    m_exchangeFile = *chosen;

    setBusy(true);
    const QString path = *chosen;
    // The worker and exported() share this one table: the notes refer to entries by number, so
    // they must be looked up in the very rows that were written.
    const std::shared_ptr<const EntryTable> entries = std::move(rows);
    const SpeechEngine *engine = &m_engine;
    inBackground<ExportWritten>(
        QStringLiteral("Экспорт"),
        [path, format = *format, entries, engine](const Progress &progress) {
            ExportWritten out;
            // Only the lexicon's phonemes take long: each is eSpeak NG's.
            qint64 done = 0;
            // Stays empty for formats other than Pls, which then report no progress from here.
            Exchange::Transcriber ipa;
            if (format == Exchange::Format::Pls) {
                ipa = [&](const QString &display) {
                    // Once progress answers false, the flag stays set and progress is not asked
                    // again. If the 41st call is stopped, that call and all later ones return an
                    // empty string without transcribing, so the write runs out quickly and its
                    // result is dropped.
                    out.cancelled = out.cancelled || (progress && !progress(++done, qint64(entries->size())));
                    return out.cancelled ? QString() : engine->transcribe(display);
                };
            }
            out.exported = Exchange::write(format, *entries, ipa);
            // Leaving before the write keeps a file already at that path untouched.
            if (out.cancelled)
                return out;
            out.file = FileCopy::write(path, out.exported.bytes);
            return out;
        },
        [this, path, entries](ExportWritten written) { exported(written, path, *entries); });
}

void Form1::exported(const ExportWritten &written, const QString &path, const EntryTable &rows)
{
    setBusy(false);
    // Tested before the file result, which starts out as a success and would make a stopped export
    // look written.
    if (written.cancelled) {
        SetStatus(QStringLiteral("Экспорт прерван, файл не записан."));
        return;
    }
    if (!written.file) {
        showMessage(QStringLiteral("Не удалось экспортировать словарь.\n") + written.file.problem().reason + u'.',
                    QStringLiteral("Ошибка записи файла."), Dialogs::Icon::Exclamation);
        return;
    }
    const std::vector<Exchange::Note> &notes = written.exported.notes;
    SetStatus(QStringLiteral("Экспорт в «%1»: записано %2 из %3.")
                  .arg(QFileInfo(path).fileName(),
                       countOf(written.exported.written, QStringLiteral("запись"), QStringLiteral("записи"),
                               QStringLiteral("записей")))
                  .arg(rows.size()));
    // A warning comes with a file that was written, so it is shown and the notes still follow.
    if (!written.file->warning.isEmpty())
        showMessage(written.file->warning, {}, Dialogs::Icon::Exclamation);
    if (notes.empty())
        return;
    QStringList lines;
    for (const Exchange::Note &note : notes)
        lines << QStringLiteral("«%1»: %2").arg(rows.word(std::size_t(note.line - 1)), note.reason);
    showMessage(QStringLiteral("Файл «%1» записан, но не всё в этом формате переносится (%2):\n")
                        .arg(path)
                        .arg(notes.size())
                    + listed(lines),
                QStringLiteral("Экспорт"), Dialogs::Icon::Exclamation);
}
