// Choosing, loading and saving the dictionary, as the window asks and tells.

#include "Form1.h"

#include "AppPaths.h"
#include "EntryList.h"
#include "Program.h"
#include "TextHelpers.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QToolButton>

namespace {

const QString kChooseFilter = QStringLiteral("Словарь Vocalith (exc_rus.txt)");
const QString kSaveFilter = QStringLiteral("Словарь Vocalith (exc_rus.txt) (*.txt)");
const QString kWriteError = QStringLiteral("Ошибка записи файла.");
const QString kReadError = QStringLiteral("Ошибка чтения файла.");
// The forms of "entry" after a number.
const QString kOne = QStringLiteral("запись");
const QString kFew = QStringLiteral("записи");
const QString kMany = QStringLiteral("записей");

/// The file and the system's reason, for a line of their own under a message.
QString problemLine(const FileProblem &problem)
{
    return QStringLiteral("«%1»: %2").arg(problem.file, problem.reason);
}

} // namespace

void Form1::SaveS()
{
    if (const auto problem = m_workflow.SaveS())
        showMessage(QStringLiteral("Не удалось запомнить путь к словарю.\n") + problemLine(*problem), kWriteError,
                    Dialogs::Icon::Exclamation);
}

void Form1::LoadS()
{
    m_workflow.LoadS(m_engineDictionary);
    Text1->setText(m_workflow.DicPath());
}

void Form1::Command1Click()
{
    const auto chosen = m_dialogs.openFileName(this, {kChooseFilter, AppPaths::chooseStartDir(), m_dialogFileName});
    if (!chosen)
        return;
    m_dialogFileName = *chosen;
    Text1->setText(*chosen);
    if (const auto problem = m_workflow.choose(*chosen))
        showMessage(QStringLiteral("Не удалось запомнить путь к словарю.\n") + problemLine(*problem), kWriteError,
                    Dialogs::Icon::Exclamation);
}

void Form1::Command2Click()
{
    load(true);
}

void Form1::load(bool askAboutEdits)
{
    if (m_workflow.DicPath().isEmpty() || !QFileInfo(m_workflow.DicPath()).isFile()) {
        showMessage(QStringLiteral("Укажите путь к словарю Vocalith!"));
        return;
    }
    if (askAboutEdits && !discardEditsConfirmed())
        return;

    DictionaryWorkflow::LoadOutcome outcome = m_workflow.load();
    using Result = DictionaryWorkflow::LoadOutcome::Result;
    if (outcome.result == Result::NoDictionary) { // gone since the test above
        showMessage(QStringLiteral("Укажите путь к словарю Vocalith!"));
        return;
    }
    if (outcome.result == Result::CopyFailed) {
        showMessage(QStringLiteral("Не удалось загрузить словарь.\n") + problemLine(*outcome.problem), kReadError,
                    Dialogs::Icon::Exclamation);
        return;
    }
    if (!outcome.backupCreated.isEmpty())
        showMessage(QStringLiteral("Создана резервная копия словаря.\n") + outcome.backupCreated);
    if (outcome.backupFailed)
        showMessage(QStringLiteral("Не удалось создать резервную копию словаря.\n") + problemLine(*outcome.backupFailed),
                    kWriteError, Dialogs::Icon::Exclamation);
    if (outcome.result == Result::ReadFailed) {
        showMessage(QStringLiteral("Не удалось прочитать словарь.\n") + problemLine(*outcome.problem), kReadError,
                    Dialogs::Icon::Exclamation);
        return;
    }
    showRows(std::move(outcome.rows));
}

void Form1::LoadDict(const QString &DicFileName)
{
    FileProblem problem;
    auto rows = DictionaryWorkflow::read(DicFileName, &problem);
    if (!rows) {
        showMessage(QStringLiteral("Не удалось прочитать словарь.\n") + problemLine(problem), kReadError,
                    Dialogs::Icon::Exclamation);
        return;
    }
    showRows(std::move(*rows));
}

void Form1::showRows(std::vector<Entry> rows)
{
    const qsizetype n = qsizetype(rows.size());
    m_list->Replace(std::move(rows));
    showSortIndicator();
    SetStatus(QStringLiteral("Загружено ") + countOf(n, kOne, kFew, kMany) + u'.');
    Command6->setEnabled(true);
}

void Form1::setSaving(bool saving)
{
    // A disabled window has no focus; it comes back where it was.
    if (saving)
        m_focusBeforeSave = QApplication::focusWidget();
    setEnabled(!saving);
    if (!saving && m_focusBeforeSave && m_focusBeforeSave->isEnabled())
        m_focusBeforeSave->setFocus(Qt::OtherFocusReason);
}

void Form1::Command6Click()
{
    setSaving(true);
    m_searchTimer.stop();
    const auto problem = m_workflow.writeWorkingCopy(m_list->rows(), [this](qsizetype n) {
        SetStatus(QStringLiteral("Записано ") + countOf(n, kOne, kFew, kMany));
    });
    if (problem) {
        showMessage(QStringLiteral("Не удалось записать рабочую копию словаря. Словарь не сохранён.\n")
                        + problemLine(*problem),
                    kWriteError, Dialogs::Icon::Exclamation);
        setSaving(false);
        return;
    }
    // The engine was restarted: give it a moment before the dialog, with the
    // window disabled and the event loop free.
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
        setSaving(false);
        return;
    }
    m_dialogFileName = *chosen;

    // A file another program changed since the load, or one never loaded and
    // without a backup, is replaced only when the user says so.
    const DictionaryWorkflow::Replacing replacing = m_workflow.replacing(*chosen);
    if (replacing != DictionaryWorkflow::Replacing::Fine) {
        const QString backup = DictionaryWorkflow::besideBackup(*chosen);
        const QString question =
            replacing == DictionaryWorkflow::Replacing::ChangedSinceLoad
                ? QStringLiteral("Файл «%1» изменён другой программой после загрузки словаря.\n"
                                 "Заменить его сохраняемым словарём? Изменения другой программы будут потеряны%2.")
                      .arg(*chosen, QFileInfo::exists(backup) ? QString()
                                                             : QStringLiteral(" (кроме копии «%1»)").arg(backup))
                : QStringLiteral("Файл «%1» не загружался в редактор, и резервной копии его нет.\n"
                                 "Заменить его сохраняемым словарём? Прежний файл будет сохранён как «%2».")
                      .arg(*chosen, backup);
        if (!m_dialogs.question(this, question, Program::name())) {
            setSaving(false);
            SetStatus(QStringLiteral("Словарь не сохранён; копия осталась в рабочем каталоге программы."));
            return;
        }
    }

    const DictionaryWorkflow::CopyOutcome outcome =
        m_workflow.copyTo(*chosen, replacing != DictionaryWorkflow::Replacing::Fine);
    setSaving(false);
    using Result = DictionaryWorkflow::CopyOutcome::Result;
    if (outcome.result == Result::Refused) {
        showMessage(QStringLiteral("«%1» — служебный файл программы, словарь в него не сохраняется.\n"
                                   "Выберите другое имя файла. Копия сохранена в рабочем каталоге программы.")
                        .arg(*chosen),
                    kWriteError, Dialogs::Icon::Exclamation);
        SetStatus(QStringLiteral("Не удалось сохранить словарь..."));
        return;
    }
    if (outcome.result == Result::Failed) {
        showMessage(QStringLiteral("Не удалось сохранить словарь.\nКопия сохранена в рабочем каталоге программы.\n")
                        + problemLine(*outcome.problem),
                    kWriteError);
        SetStatus(QStringLiteral("Не удалось сохранить словарь..."));
        return;
    }
    showMessage(QStringLiteral("Словарь успешно сохранен!"), QStringLiteral("Ok!"));
    SetStatus(QStringLiteral("Словарь успешно сохранен!"));
    m_list->setModified(false);
    if (outcome.reload)
        load(false);
}
