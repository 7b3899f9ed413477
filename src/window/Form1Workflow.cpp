// Choosing, loading and saving the dictionary, and the settings file.

#include "Form1.h"

#include "AppPaths.h"
#include "DictionaryFile.h"

#include "EntryList.h"
#include "FileCopy.h"
#include "SettingsFile.h"
#include "SpeechEngine.h"
#include "TextHelpers.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QToolButton>

namespace {

const QString kChooseFilter = QStringLiteral("Словарь Vocalith (exc_rus.txt)");
const QString kSaveFilter = QStringLiteral("Словарь Vocalith (exc_rus.txt) (*.txt)");

} // namespace

QString Form1::workingCopy() const
{
    return AppPaths::join(m_appDir, QStringLiteral("exc_rus.txt"));
}

void Form1::SaveS()
{
    QString error;
    const QString file = AppPaths::join(m_appDir, QStringLiteral("lexomat.cfg"));
    if (!SettingsFile::save(file, m_dicPath, &error))
        showMessage(QStringLiteral("Не удалось запомнить путь к словарю в файле «%1»:\n%2").arg(file, error),
                    QStringLiteral("Ошибка записи файла."), Dialogs::Icon::Exclamation);
}

void Form1::LoadS()
{
    m_dicPath = SettingsFile::load(AppPaths::join(m_appDir, QStringLiteral("lexomat.cfg")));
    Text1->setText(m_dicPath);
}

void Form1::Command1Click()
{
    const auto chosen = m_dialogs.openFileName(this, {kChooseFilter, AppPaths::chooseStartDir(), m_dialogFileName});
    if (!chosen)
        return;
    m_dialogFileName = *chosen;
    Text1->setText(*chosen);
    m_dicPath = *chosen;
    SaveS();
}

void Form1::Command2Click()
{
    load(true);
}

void Form1::load(bool askAboutEdits)
{
    if (m_dicPath.isEmpty() || !QFileInfo(m_dicPath).isFile()) {
        showMessage(QStringLiteral("Укажите путь к словарю Vocalith!"));
        return;
    }
    if (askAboutEdits && !discardEditsConfirmed())
        return;

    QString error;
    const QString backup = AppPaths::join(m_appDir, QStringLiteral("exc_rus.bak"));
    if (!FileCopy::replace(m_dicPath, workingCopy(), &error) || !FileCopy::replace(m_dicPath, backup, &error)) {
        showMessage(QStringLiteral("Не удалось загрузить словарь: %1.").arg(error), QStringLiteral("Ошибка чтения файла."),
                    Dialogs::Icon::Exclamation);
        setEnabled(true);
        return;
    }

    // A path too short to lose its extension keeps it and gains ".bak".
    const QString beside = (m_dicPath.size() > 4 ? m_dicPath.left(m_dicPath.size() - 4) : m_dicPath)
        + QStringLiteral(".bak");
    if (!QFileInfo::exists(beside)) {
        if (FileCopy::replace(m_dicPath, beside, &error))
            showMessage(QStringLiteral("Создана резервная копия словаря.\n") + beside);
        else
            showMessage(QStringLiteral("Не удалось создать резервную копию словаря: %1.").arg(error),
                        QStringLiteral("Ошибка записи файла."), Dialogs::Icon::Exclamation);
    }

    if (QFileInfo::exists(workingCopy())) {
        LoadDict(workingCopy());
        setEnabled(true);
    }
}

void Form1::LoadDict(const QString &DicFileName)
{
    DictionaryFile::Error error;
    const qsizetype n = DictionaryFile::load(DicFileName, *m_list, &error);
    if (n < 0) {
        showMessage(QStringLiteral("Не удалось прочитать словарь «%1»: %2.").arg(DicFileName, error.message),
                    QStringLiteral("Ошибка чтения файла."), Dialogs::Icon::Exclamation);
        setEnabled(true);
        return;
    }
    showSortIndicator();
    SetStatus(QStringLiteral("Загружено ") + NumStr(n) + QStringLiteral(" записей."));
    HandleEvents();
    Command6->setEnabled(true);
    setEnabled(true);
}

void Form1::Command6Click()
{
    setEnabled(false);
    DictionaryFile::Error error;
    const bool written = DictionaryFile::save(*m_list, workingCopy(), &error, [this](qsizetype n) {
        SetStatus(QStringLiteral("Записано ") + NumStr(n) + QStringLiteral(" записей"));
        HandleEvents();
    });
    showSortIndicator();
    HandleEvents();
    if (m_ended)
        return;
    if (!written) {
        showMessage(QStringLiteral("Не удалось записать рабочую копию словаря «%1»:\n%2\nСловарь не сохранён.")
                        .arg(workingCopy(), error.message),
                    QStringLiteral("Ошибка записи файла."), Dialogs::Icon::Exclamation);
        setEnabled(true);
        return;
    }

    m_engine.StopAudio();
    m_engine.ReleaseEngine();
    Pause(m_saveDelay);
    if (m_ended)
        return;

    m_dialogFileName = m_dicPath;
    const auto chosen = m_dialogs.saveFileName(this, {kSaveFilter, AppPaths::chooseStartDir(), m_dicPath});
    if (!chosen || m_ended) {
        setEnabled(true);
        return;
    }
    m_dialogFileName = *chosen;

    // The target is replaced in one step, so a failed copy leaves it as it
    // was; a target that is the working copy already holds the dictionary.
    QString copyError;
    const bool ontoWorkingCopy = FileCopy::sameFile(workingCopy(), *chosen);
    const bool copied = FileCopy::replace(workingCopy(), *chosen, &copyError);
    setEnabled(true);
    if (!copied) {
        showMessage(QStringLiteral("Не удалось сохранить словарь.\nКопия сохранена в рабочем каталоге программы."),
                    QStringLiteral("Ошибка записи файла."));
        SetStatus(QStringLiteral("Не удалось сохранить словарь..."));
        return;
    }
    showMessage(QStringLiteral("Словарь успешно сохранен!"), QStringLiteral("Ok!"));
    SetStatus(QStringLiteral("Словарь успешно сохранен!"));
    m_list->setModified(false);
    // Loading again would copy the dictionary path over the working copy,
    // which now is the saved dictionary itself.
    if (!ontoWorkingCopy)
        load(false);
}
