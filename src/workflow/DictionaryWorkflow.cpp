#include "DictionaryWorkflow.h"

#include "AppPaths.h"
#include "DictionaryFile.h"
#include "FileCopy.h"
#include "Program.h"
#include "SettingsFile.h"
#include "SpeechEngine.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace {

/// A digest of the file at @p path to tell a change by (not a guard against
/// anyone), empty when it cannot be read.
QByteArray contentHash(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

/// Whether @p a and @p b name one file, existing or not.
bool sameName(const QString &a, const QString &b)
{
    return FileCopy::sameFile(a, b) || QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

DictionaryWorkflow::DictionaryWorkflow(const QString &appDir, SpeechEngine &engine)
    : m_appDir(appDir)
    , m_engine(engine)
{
}

QString DictionaryWorkflow::workingCopy() const
{
    return AppPaths::join(m_appDir, Program::dictionaryFileName());
}

QString DictionaryWorkflow::backup() const
{
    return AppPaths::join(m_appDir, Program::backupFileName());
}

QString DictionaryWorkflow::settingsFile() const
{
    return AppPaths::join(m_appDir, Program::settingsFileName());
}

QString DictionaryWorkflow::besideBackup(const QString &dicPath)
{
    return (dicPath.size() > 4 ? dicPath.left(dicPath.size() - 4) : dicPath) + QStringLiteral(".bak");
}

void DictionaryWorkflow::LoadS(const QString &fallback)
{
    m_dicPath = SettingsFile::load(settingsFile());
    if (m_dicPath.isEmpty() && !fallback.isEmpty() && QFileInfo(fallback).isFile())
        m_dicPath = fallback;
}

std::optional<FileProblem> DictionaryWorkflow::SaveS() const
{
    QString reason;
    if (!SettingsFile::save(settingsFile(), m_dicPath, &reason))
        return FileProblem{settingsFile(), reason};
    return std::nullopt;
}

std::optional<FileProblem> DictionaryWorkflow::choose(const QString &path)
{
    m_dicPath = path;
    return SaveS();
}

std::optional<std::vector<Entry>> DictionaryWorkflow::read(const QString &path, FileProblem *problem)
{
    DictionaryFile::Error error;
    auto rows = DictionaryFile::read(path, &error);
    if (!rows && problem)
        *problem = {path, error.message};
    return rows;
}

DictionaryWorkflow::LoadOutcome DictionaryWorkflow::load()
{
    LoadOutcome outcome;
    if (m_dicPath.isEmpty() || !QFileInfo(m_dicPath).isFile())
        return outcome;

    const QFileInfo before(m_dicPath);
    QString reason;
    for (const QString &copy : {workingCopy(), backup()}) {
        if (!FileCopy::replace(m_dicPath, copy, &reason)) {
            outcome.result = LoadOutcome::Result::CopyFailed;
            outcome.problem = FileProblem{copy, reason};
            return outcome;
        }
    }

    const QString beside = besideBackup(m_dicPath);
    if (!QFileInfo::exists(beside)) {
        if (FileCopy::replace(m_dicPath, beside, &reason))
            outcome.backupCreated = beside;
        else
            outcome.backupFailed = FileProblem{beside, reason};
    }

    FileProblem problem;
    auto rows = read(workingCopy(), &problem);
    if (!rows) {
        outcome.result = LoadOutcome::Result::ReadFailed;
        outcome.problem = problem;
        return outcome;
    }
    outcome.result = LoadOutcome::Result::Loaded;
    outcome.rows = std::move(*rows);
    m_loaded = Loaded{before.absoluteFilePath(), before.size(), before.lastModified(), contentHash(workingCopy())};
    return outcome;
}

std::optional<FileProblem> DictionaryWorkflow::writeWorkingCopy(const std::vector<Entry> &rows,
                                                                const std::function<void(qsizetype)> &beforeFooter)
{
    m_written.clear();
    DictionaryFile::Error error;
    auto bytes = DictionaryFile::serializeInWordOrder(rows, &error, beforeFooter);
    if (!bytes)
        return FileProblem{workingCopy(), error.message};
    QString reason;
    if (!FileCopy::write(workingCopy(), *bytes, &reason))
        return FileProblem{workingCopy(), reason};
    m_written = std::move(*bytes);
    m_engine.StopAudio();
    m_engine.ReleaseEngine();
    return std::nullopt;
}

DictionaryWorkflow::Replacing DictionaryWorkflow::replacing(const QString &target) const
{
    // Only a file's content can be lost; a save onto anything else fails and says why.
    const QFileInfo file(target);
    if (!file.isFile() || sameName(workingCopy(), target))
        return Replacing::Fine;
    if (m_loaded && sameName(m_loaded->path, target)) {
        if (file.size() == m_loaded->size && file.lastModified() == m_loaded->modified)
            return Replacing::Fine;
        // Touched is not changed: only other bytes are.
        return contentHash(target) == m_loaded->hash ? Replacing::Fine : Replacing::ChangedSinceLoad;
    }
    return QFileInfo::exists(besideBackup(target)) ? Replacing::Fine : Replacing::NeverLoaded;
}

DictionaryWorkflow::CopyOutcome DictionaryWorkflow::copyTo(const QString &target, bool backupFirst)
{
    CopyOutcome outcome;
    // The program's own files would be overwritten by the next load or choice.
    if (sameName(backup(), target) || sameName(settingsFile(), target)) {
        outcome.result = CopyOutcome::Result::Refused;
        outcome.problem = FileProblem{target, QString()};
        return outcome;
    }
    if (m_written.isEmpty()) { // a written dictionary has at least its header
        outcome.problem = FileProblem{target, QStringLiteral("рабочая копия словаря ещё не записана")};
        return outcome;
    }
    QString reason;
    const QString beside = besideBackup(target);
    if (backupFirst && QFileInfo(target).isFile() && !QFileInfo::exists(beside)
        && !FileCopy::replace(target, beside, &reason)) {
        outcome.problem = FileProblem{beside, reason};
        return outcome;
    }
    if (!FileCopy::write(target, m_written, &reason)) {
        outcome.problem = FileProblem{target, reason};
        return outcome;
    }
    outcome.result = CopyOutcome::Result::Copied;
    outcome.reload = !FileCopy::sameFile(workingCopy(), target);
    return outcome;
}
