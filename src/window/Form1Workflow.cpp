// Choosing, loading and saving the dictionary, as the window asks and tells.

#include "Form1.h"

#include "AppPaths.h"
#include "EntryList.h"
#include "Program.h"
#include "StatusLine.h"
#include "TextHelpers.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QFileInfo>
#include <QLineEdit>
#include <QToolButton>

#include <new>

namespace {

// The dictionary first; any other name can still be chosen.
const QString kChooseFilter = QStringLiteral("Словарь Vocalith (exc_rus.txt);;Все файлы (*)");
const QString kSaveFilter = QStringLiteral("Словарь Vocalith (exc_rus.txt) (*.txt);;Все файлы (*)");
const QString kWriteError = QStringLiteral("Ошибка записи файла.");
const QString kReadError = QStringLiteral("Ошибка чтения файла.");
// The forms of "entry" after a number.
const QString kOne = QStringLiteral("запись");
const QString kFew = QStringLiteral("записи");
const QString kMany = QStringLiteral("записей");

/// A clause as a sentence of its own: capital first, full stop last.
QString sentence(QString clause)
{
    if (!clause.isEmpty())
        clause[0] = clause[0].toUpper();
    if (!clause.endsWith(u'.'))
        clause += u'.';
    return clause;
}

/// The problem, naming its file, as a line of its own under a message.
QString problemLine(const FileProblem &problem)
{
    return sentence(problem.text());
}

} // namespace

void Form1::SaveS()
{
    showSettingsProblem(m_workflow.SaveS());
}

void Form1::showSettingsProblem(const Result<void> &remembered)
{
    if (!remembered)
        showMessage(QStringLiteral("Не удалось запомнить путь к словарю.\n") + problemLine(remembered.problem()),
                    kWriteError, Dialogs::Icon::Exclamation);
}

void Form1::LoadS()
{
    const Result<void> remembered = m_workflow.LoadS(m_engineDictionary);
    Text1->setText(m_workflow.DicPath());
    if (!remembered)
        showMessage(QStringLiteral("Не удалось прочитать запомненный путь к словарю.\n")
                        + problemLine(remembered.problem()),
                    kReadError, Dialogs::Icon::Exclamation);
}

void Form1::Command1Click()
{
    const auto chosen = m_dialogs.openFileName(this, {kChooseFilter, AppPaths::chooseStartDir(), m_dialogFileName});
    if (!chosen)
        return;
    m_dialogFileName = *chosen;
    Text1->setText(*chosen);
    showSettingsProblem(m_workflow.choose(*chosen));
}

void Form1::Command2Click()
{
    // Unsaved edits are given up only when the user says so; a missing
    // dictionary is told without a question.
    const QString &path = m_workflow.DicPath();
    if (!path.isEmpty() && QFileInfo(path).isFile() && !discardEditsConfirmed())
        return;
    LoadDict(path);
}

void Form1::LoadDict(const QString &DicFileName)
{
    if (DicFileName.isEmpty() || !QFileInfo(DicFileName).isFile()) {
        showMessage(QStringLiteral("Укажите путь к словарю Vocalith!"));
        return;
    }
    // Read off the window's thread: a big file must not freeze the window,
    // which stays closable and tells how far the read has come.
    setBusy(true);
    inBackground<DictionaryWorkflow::ReadOutcome>(
        QStringLiteral("Чтение словаря"),
        [path = DicFileName](const Progress &progress) { return DictionaryWorkflow::readDictionary(path, progress); },
        [this](DictionaryWorkflow::ReadOutcome read) { loadRead(std::move(read)); });
}

void Form1::loadRead(DictionaryWorkflow::ReadOutcome read)
{
    using Result = DictionaryWorkflow::ReadOutcome::Result;
    using Content = DictionaryFile::Content;
    if (read.result != Result::Read)
        m_restoring.reset(); // brought back only onto the dictionary read
    if (read.result == Result::NoDictionary) { // gone since the click
        setBusy(false);
        showMessage(QStringLiteral("Укажите путь к словарю Vocalith!"));
        return;
    }
    if (read.result != Result::Read) {
        setBusy(false);
        if (read.result == Result::ReadFailed)
            showMessage(QStringLiteral("Не удалось загрузить словарь.\n") + problemLine(read.problem), kReadError,
                        Dialogs::Icon::Exclamation);
        else
            SetStatus(QStringLiteral("Загрузка словаря прервана."));
        return;
    }

    // A file that does not look like a dictionary is loaded only when the
    // user says so; one a text editor wrote in UTF-8 is offered as UTF-8, and
    // one with Linux line ends is offered to be read line by line.
    const auto refused = [this] {
        m_restoring.reset();
        setBusy(false);
        SetStatus(QStringLiteral("Словарь не загружен."));
    };
    if (read.content == Content::Binary
        && !m_dialogs.question(this,
                               QStringLiteral("Файл «%1» содержит нулевые байты: похоже, это не текстовый файл и не "
                                              "словарь.\nЗагрузить его всё равно?")
                                   .arg(read.path),
                               Program::name()))
        return refused();
    Content content = read.content;
    if (read.lineEnds != DictionaryFile::LineEnds::Windows) {
        const QString which = read.lineEnds == DictionaryFile::LineEnds::LineFeed
            ? QStringLiteral("строки кончаются знаком LF, как их пишут текстовые редакторы Linux, а не CR LF")
            : QStringLiteral("строки кончаются по-разному: CR LF, LF и CR вперемешку");
        read.everyLineEnd = m_dialogs.question(
            this,
            QStringLiteral("В файле «%1» %2.\nЧитать каждый LF, CR и CR LF как конец строки? Иначе строки, "
                           "разделённые одним LF, будут прочитаны как одна. Сохранён словарь будет с CR LF.")
                .arg(read.path, which),
            Program::name(), true);
        if (read.everyLineEnd)
            content = read.contentByEveryLineEnd;
    }
    if (content == Content::NoEntries
        && !m_dialogs.question(this,
                               QStringLiteral("В файле «%1» много строк, но ни одной записи словаря (слово, двоеточие, "
                                              "произношение).\nЗагрузить его всё равно?")
                                   .arg(read.path),
                               Program::name()))
        return refused();
    DictionaryFile::Encoding encoding = DictionaryFile::Encoding::Cp1251;
    if (content == Content::Utf8
        && m_dialogs.question(this,
                              QStringLiteral("Файл «%1» записан в кодировке UTF-8, а не Windows-1251.\n"
                                             "Прочитать его как UTF-8? Сохранён словарь будет в Windows-1251.")
                                  .arg(read.path),
                              Program::name()))
        encoding = DictionaryFile::Encoding::Utf8;
    // The time the user took to answer is no time the load took.
    if (read.content != Content::Dictionary || read.lineEnds != DictionaryFile::LineEnds::Windows)
        m_busyClock.start();

    auto shared = std::make_shared<DictionaryWorkflow::ReadOutcome>(std::move(read));
    const SortColumn column = m_list->SortKey();
    const SortDirection direction = m_list->SortOrder();
    inBackground<DictionaryWorkflow::LoadOutcome>(
        QStringLiteral("Загрузка словаря"),
        [this, shared, encoding, column, direction](const Progress &progress) {
            // Ordered here, beside the copies, the list need not sort them on the window's thread.
            return m_workflow.loadRead(*shared, encoding, progress, [column, direction](EntryTable &rows) {
                EntryList::sortInPlace(rows, column, direction);
            });
        },
        [this, dictionary = shared->path](DictionaryWorkflow::LoadOutcome outcome) {
            loadDone(std::move(outcome), dictionary);
        });
}

void Form1::loadDone(DictionaryWorkflow::LoadOutcome outcome, const QString &dictionary)
{
    using Result = DictionaryWorkflow::LoadOutcome::Result;
    setBusy(false);
    std::optional<EditJournal::Recorded> restoring = std::exchange(m_restoring, std::nullopt);
    if (outcome.result == Result::Cancelled) {
        SetStatus(QStringLiteral("Загрузка словаря прервана."));
        return;
    }
    if (outcome.result == Result::ReadFailed) {
        showMessage(QStringLiteral("Не удалось загрузить словарь.\n") + problemLine(outcome.problem), kReadError,
                    Dialogs::Icon::Exclamation);
        return;
    }
    if (outcome.result != Result::Loaded) {
        showMessage(QStringLiteral("Не удалось загрузить словарь: не удалось записать его копию в папку программы.\n")
                        + problemLine(outcome.problem),
                    kWriteError, Dialogs::Icon::Exclamation);
        return;
    }
    if (!outcome.besideBackup)
        showMessage(QStringLiteral("Не удалось создать резервную копию словаря.\n")
                        + problemLine(outcome.besideBackup.problem()),
                    kWriteError, Dialogs::Icon::Exclamation);
    else if (!outcome.besideBackup->isEmpty())
        showMessage(QStringLiteral("Создана резервная копия словаря.\n") + *outcome.besideBackup);
    if (!outcome.warning.isEmpty())
        showMessage(sentence(outcome.warning), {}, Dialogs::Icon::Exclamation);
    m_workflow.remember(outcome);
    if (restoring)
        EditJournal::apply(*restoring, outcome.rows);
    showRows(std::move(outcome.rows), !restoring, outcome.skipped, dictionary);
    if (restoring) {
        // The changes brought back are unsaved edits of this run, journaled again.
        for (const Entry &entry : restoring->removed)
            m_journal.rowLeft(entry.word, entry.pron);
        for (const Entry &entry : restoring->added)
            m_journal.rowEntered(entry.word, entry.pron);
        m_journal.flush();
        m_history.markUnsaved();
        SetStatus(QStringLiteral("Восстановлены несохранённые изменения: %1. Сохраните словарь, чтобы записать их.")
                      .arg(restoring->changes()));
    }
}

void Form1::offerRestore()
{
    const auto recorded = EditJournal::read(m_journal.path());
    if (!recorded || recorded->changes() == 0)
        return;
    const QString question =
        QStringLiteral("Прошлая работа с редактором закончилась, а изменения словаря «%1» не были сохранены "
                       "(новых или изменённых записей: %2, удалённых или заменённых: %3).\n"
                       "Вернуть их в словарь? Если ответить «Нет», они будут забыты.")
            .arg(recorded->dictionary)
            .arg(recorded->added.size())
            .arg(recorded->removed.size());
    const bool bringBack = m_dialogs.question(this, question, Program::name(), true);
    if (m_ended) // a logout during the question gives nothing up
        return;
    if (!bringBack) {
        m_journal.discard();
        return;
    }
    if (!QFileInfo(recorded->dictionary).isFile()) {
        showMessage(QStringLiteral("Словарь «%1», в который нужно вернуть изменения, не найден. Изменения "
                                   "остаются в «%2» до следующей загрузки словаря.")
                        .arg(recorded->dictionary, m_journal.path()),
                    kReadError, Dialogs::Icon::Exclamation);
        return;
    }
    m_restoring = recorded;
    m_dialogFileName = recorded->dictionary;
    Text1->setText(recorded->dictionary);
    showSettingsProblem(m_workflow.choose(recorded->dictionary));
    LoadDict(recorded->dictionary);
}

void Form1::showRows(EntryTable rows, bool ordered, qsizetype skipped, const QString &dictionary)
{
    // The place in the list survives a reload: the same row where it is still
    // there, otherwise the row now at its position, shown in the boxes.
    const int before = m_list->SelectedPos();
    const QString word = before > 0 ? m_list->Word(before) : QString();
    const QString pron = before > 0 ? m_list->Pron(before) : QString();
    const qsizetype n = qsizetype(rows.size());
    m_history.load(std::move(rows), ordered);
    // A journal that cannot be written is kept in memory.
    static_cast<void>(m_journal.begin(dictionary));
    // The edited words are read from the rows now loaded.
    if (!m_editedKeys.isEmpty())
        sendOverlay();
    showSortIndicator();
    // Lines read as nothing are told, so that none goes unnoticed.
    SetStatus(QStringLiteral("Загружено ") + countOf(n, kOne, kFew, kMany)
              + (skipped > 0 ? QStringLiteral("; пропущено строк без записи: %1.").arg(skipped) : QStringLiteral(".")));
    Command6->defaultAction()->setEnabled(true);
    if (before > 0 && m_list->Count() > 0) {
        const int same = m_list->find(word, pron);
        const int pos = same > 0 ? same : std::min(before, m_list->Count());
        m_list->Select(pos);
        m_list->EnsureVisible(pos);
        if (same == 0)
            showRow(pos);
    }
}

void Form1::setBusy(bool busy)
{
    // A disabled window has no focus; it comes back where it was.
    if (busy) {
        m_focusBeforeBusy = QApplication::focusWidget();
        m_busyClock.start();
    }
    setEnabled(!busy);
    m_statusLabel->settle();
    if (!busy && m_focusBeforeBusy && m_focusBeforeBusy->isEnabled())
        m_focusBeforeBusy->setFocus(Qt::OtherFocusReason);
    if (!busy)
        resumeSort();
}

template<typename Result>
void Form1::inBackground(const QString &what, std::function<Result(const Progress &)> job,
                         std::function<void(Result)> done)
{
    m_stopBackground.clear();
    // Half a second from the start of the whole load or save, whatever steps
    // it went through before this one.
    const QElapsedTimer clock = m_busyClock;
    auto shown = std::make_shared<std::atomic<int>>(-1);
    // Set on the window's thread once the job's result is taken: a progress
    // text or the timer's arriving later would overwrite what the end said.
    auto over = std::make_shared<bool>(false);
    // Called on the worker's thread: the status line is set on the window's.
    const Progress progress = m_stopBackground.watch([this, what, clock, shown, over](qint64 part, qint64 total) {
        const int percent = total > 0 ? int(std::min<qint64>(part * 100 / total, 100)) : 0;
        if (clock.elapsed() >= 500 && shown->exchange(percent) != percent)
            QMetaObject::invokeMethod(this, [this, what, percent, over] {
                if (!*over)
                    showProgress(QStringLiteral("%1: %2 %").arg(what).arg(percent),
                                 what + QStringLiteral(", ")
                                     + countOf(percent, QStringLiteral("процент"), QStringLiteral("процента"),
                                               QStringLiteral("процентов")));
            }, Qt::QueuedConnection);
        return true;
    });
    using Outcome = BackgroundJob::Outcome<Result>;
    QFuture<Outcome> future = BackgroundJob::run([job, progress] { return job(progress); });
    m_background = QFuture<void>(future);
    auto *watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher, what, done, over] {
        *over = true;
        watcher->deleteLater();
        if (m_ended)
            return;
        // Moved out: a copy of a million rows would hold up the window's
        // thread. Taken, the job's future can no longer be waited for.
        m_background = QFuture<void>();
        Outcome outcome = watcher->future().takeResult();
        if (!outcome.value)
            return jobFailed(what, outcome.failure);
        // What the result needs here (a million rows' identities) may not fit
        // either: the list takes it whole or not at all.
        try {
            done(std::move(*outcome.value));
        } catch (const std::bad_alloc &) {
            jobFailed(what, BackgroundJob::failureOf(std::current_exception()));
        }
    });
    watcher->setFuture(future);
    // A step that tells no progress (the parse) still says that it works.
    QTimer::singleShot(std::max<qint64>(0, 500 - clock.elapsed()), watcher, [this, what, shown, over] {
        if (shown->load() < 0 && !*over)
            SetStatus(what + QStringLiteral("…"));
    });
}

void Form1::jobFailed(const QString &what, const QString &failure)
{
    // A job never touches the list: whatever it did not finish, the rows stay.
    m_restoring.reset();
    setBusy(false);
    const QString failed = QStringLiteral("%1 — ошибка: %2.").arg(what, failure);
    SetStatus(failed);
    showMessage(failed + QStringLiteral("\nСписок в окне не изменён."), Program::name(), Dialogs::Icon::Exclamation);
}

void Form1::Command6Click()
{
    setBusy(true);
    m_searchTimer.stop();
    // Written off the window's thread, which stays free to paint and to
    // answer a screen reader, from a snapshot of the rows as they are now.
    std::shared_ptr<const EntryTable> rows;
    try {
        rows = std::make_shared<const EntryTable>(m_list->rows().snapshot());
    } catch (const std::bad_alloc &) {
        return jobFailed(QStringLiteral("Запись словаря"), BackgroundJob::failureOf(std::current_exception()));
    }
    inBackground<Result<void>>(
        QStringLiteral("Запись словаря"),
        [this, rows](const Progress &) {
            return m_workflow.writeWorkingCopy(*rows, [this](qsizetype n) {
                QMetaObject::invokeMethod(this, [this, n] {
                    SetStatus(QStringLiteral("Записано ") + countOf(n, kOne, kFew, kMany));
                }, Qt::QueuedConnection);
            });
        },
        [this](Result<void> written) { workingCopyWritten(written); });
}

void Form1::workingCopyWritten(const Result<void> &written)
{
    if (!written) {
        showMessage(QStringLiteral("Не удалось записать рабочую копию словаря. Словарь не сохранён.\n")
                        + problemLine(written.problem()),
                    kWriteError, Dialogs::Icon::Exclamation);
        setBusy(false);
        return;
    }
    // The engine reads the dictionary afresh: give it a moment before the
    // dialog, with the window disabled and the event loop free.
    m_workflow.restartEngine();
    QTimer::singleShot(m_saveDelay, this, &Form1::saveAfterRestart);
}

void Form1::saveAfterRestart()
{
    if (m_ended)
        return;
    m_dialogFileName = m_workflow.DicPath();
    const auto chosen =
        m_dialogs.saveFileName(this, {kSaveFilter, AppPaths::chooseStartDir(), m_workflow.DicPath()});
    if (m_ended)
        return;
    if (!chosen) {
        setBusy(false);
        return;
    }
    m_dialogFileName = *chosen;
    m_busyClock.start(); // the time in the dialog is no time the save took
    // Whether another program changed the file since the load, and how many
    // entries it holds, may take reading it through.
    const QString target = *chosen;
    using Look = std::pair<DictionaryWorkflow::Replacing, qsizetype>;
    inBackground<Look>(
        QStringLiteral("Сохранение словаря"),
        [this, target](const Progress &) {
            return Look{m_workflow.replacing(target), DictionaryWorkflow::entriesIn(target)};
        },
        [this, target](Look look) { saveTo(target, look.first, look.second); });
}

void Form1::saveTo(const QString &target, DictionaryWorkflow::Replacing replacing, qsizetype targetEntries)
{
    const auto notSaved = [this] {
        setBusy(false);
        SetStatus(QStringLiteral("Словарь не сохранён; копия осталась в рабочем каталоге программы."));
    };
    // A file another program changed since the load, or one never loaded, is
    // replaced only when the user says so.
    if (replacing != DictionaryWorkflow::Replacing::Fine) {
        const QString backup = DictionaryWorkflow::besideBackup(target);
        const QString kept = QFileInfo::exists(backup)
            ? QStringLiteral("Прежний файл будет сохранён в папке «%1».").arg(m_workflow.backupsFolder())
            : QStringLiteral("Прежний файл будет сохранён как «%1».").arg(backup);
        const QString question =
            replacing == DictionaryWorkflow::Replacing::ChangedSinceLoad
                ? QStringLiteral("Файл «%1» изменён другой программой после загрузки словаря.\n"
                                 "Заменить его сохраняемым словарём? Изменения другой программы будут потеряны. %2")
                      .arg(target, kept)
                : QStringLiteral("Файл «%1» не загружался в редактор.\nЗаменить его сохраняемым словарём? %2")
                      .arg(target, kept);
        if (!m_dialogs.question(this, question, Program::name()))
            return notSaved();
    }
    // A save that would leave far fewer entries than the file holds is asked
    // about: a dictionary read wrongly must not empty the file it came from.
    const qsizetype entries = m_list->Count();
    if (targetEntries > 0 && entries < (targetEntries + 1) / 2
        && !m_dialogs.question(this,
                               QStringLiteral("В сохраняемом словаре %1, а в файле «%2», который он заменит, — %3.\n"
                                              "Заменить файл всё равно?")
                                   .arg(countOf(entries, kOne, kFew, kMany), target,
                                        countOf(targetEntries, kOne, kFew, kMany)),
                               Program::name()))
        return notSaved();
    // The backups synced and the file replaced off the window's thread too.
    const bool backupFirst = replacing != DictionaryWorkflow::Replacing::Fine;
    inBackground<DictionaryWorkflow::CopyOutcome>(
        QStringLiteral("Сохранение словаря"),
        [this, target, backupFirst](const Progress &) { return m_workflow.copyTo(target, backupFirst); },
        [this, target](DictionaryWorkflow::CopyOutcome outcome) { saved(outcome, target); });
}

void Form1::saved(const DictionaryWorkflow::CopyOutcome &outcome, const QString &target)
{
    setBusy(false);
    using Result = DictionaryWorkflow::CopyOutcome::Result;
    if (outcome.result == Result::Refused) {
        showMessage(QStringLiteral("«%1» — служебный файл программы, словарь в него не сохраняется.\n"
                                   "Выберите другое имя файла. Копия сохранена в рабочем каталоге программы.")
                        .arg(target),
                    kWriteError, Dialogs::Icon::Exclamation);
        SetStatus(QStringLiteral("Не удалось сохранить словарь..."));
        return;
    }
    if (outcome.result == Result::Failed) {
        showMessage(QStringLiteral("Не удалось сохранить словарь.\nКопия сохранена в рабочем каталоге программы.\n")
                        + problemLine(outcome.problem),
                    kWriteError);
        SetStatus(QStringLiteral("Не удалось сохранить словарь..."));
        return;
    }
    showMessage(QStringLiteral("Словарь успешно сохранен!"), QStringLiteral("Ok!"));
    if (!outcome.warning.isEmpty())
        showMessage(sentence(outcome.warning), {}, Dialogs::Icon::Exclamation);
    SetStatus(QStringLiteral("Словарь успешно сохранен!"));
    m_history.markSaved();
    // A file saved under another name is the dictionary from now on, as
    // "save as" makes it in any editor: the path box shows it, it is
    // remembered, and the reload reads it.
    if (outcome.reload && target != m_workflow.DicPath()) {
        Text1->setText(target);
        showSettingsProblem(m_workflow.choose(target));
    }
    // The rows saved have no edits to keep: the journal starts afresh (in
    // memory, if its file cannot be written).
    static_cast<void>(m_journal.begin(m_workflow.DicPath()));
    if (outcome.reload)
        LoadDict(m_workflow.DicPath());
}

// The import's and the export's jobs, in Form1Exchange.cpp.
template void Form1::inBackground<Form1::ImportRead>(const QString &, std::function<ImportRead(const Progress &)>,
                                                     std::function<void(ImportRead)>);
template void Form1::inBackground<Form1::ExportWritten>(const QString &, std::function<ExportWritten(const Progress &)>,
                                                        std::function<void(ExportWritten)>);
// The search for words with more than one pronunciation runs there too.
template void Form1::inBackground<std::optional<std::vector<ConflictReview::Group>>>(
    const QString &, std::function<std::optional<std::vector<ConflictReview::Group>>(const Progress &)>,
    std::function<void(std::optional<std::vector<ConflictReview::Group>>)>);
