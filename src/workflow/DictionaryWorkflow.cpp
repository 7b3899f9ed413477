#include "DictionaryWorkflow.h"

#include "AppPaths.h"
#include "DictionaryFile.h"
#include "FileCopy.h"
#include "Program.h"
#include "SettingsFile.h"
#include "SpeechEngine.h"

#include <QFileInfo>
#include <QHashFunctions>

#include <future>
#include <utility>

namespace {

/// A hash of @p bytes to tell a change by within one run (not a guard against
/// anyone): Qt's hash of bytes takes a millisecond where a digest of a big
/// dictionary takes tens.
QByteArray bytesHash(QByteArrayView bytes)
{
    const std::size_t hash = qHash(bytes, std::size_t(0x1e3a));
    return QByteArray(reinterpret_cast<const char *>(&hash), sizeof hash);
}

/// The hash of the file at @p path, read as every input is; empty when it
/// cannot be read.
QByteArray fileHash(const QString &path)
{
    DictionaryFile::Error error;
    const auto bytes = DictionaryFile::readBytes(path, &error);
    return bytes ? bytesHash(*bytes) : QByteArray();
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

std::optional<FileProblem> DictionaryWorkflow::LoadS(const QString &fallback)
{
    QString reason;
    m_dicPath = SettingsFile::load(settingsFile(), &reason);
    if (m_dicPath.isEmpty() && !fallback.isEmpty() && QFileInfo(fallback).isFile())
        m_dicPath = fallback;
    if (!reason.isEmpty())
        return FileProblem{settingsFile(), reason};
    return std::nullopt;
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

std::optional<EntryTable> DictionaryWorkflow::read(const QString &path, FileProblem *problem)
{
    DictionaryFile::Error error;
    auto rows = DictionaryFile::read(path, &error);
    if (!rows && problem)
        *problem = {path, error.message};
    return rows;
}

DictionaryWorkflow::ReadOutcome DictionaryWorkflow::readDictionary(const QString &dicPath, const Progress &progress)
{
    ReadOutcome outcome;
    outcome.path = dicPath;
    if (dicPath.isEmpty() || !QFileInfo(dicPath).isFile())
        return outcome;
    const QFileInfo before(dicPath);
    DictionaryFile::Error error;
    auto bytes = DictionaryFile::readBytes(dicPath, &error, progress);
    if (!bytes) {
        outcome.result = error.cancelled ? ReadOutcome::Result::Cancelled : ReadOutcome::Result::ReadFailed;
        outcome.problem = FileProblem{dicPath, error.message};
        return outcome;
    }
    outcome.result = ReadOutcome::Result::Read;
    outcome.bytes = std::move(*bytes);
    outcome.content = DictionaryFile::classify(outcome.bytes);
    outcome.fingerprint = {before.absoluteFilePath(), before.size(), before.lastModified(), {}};
    return outcome;
}

DictionaryWorkflow::LoadOutcome DictionaryWorkflow::loadRead(const ReadOutcome &read, DictionaryFile::Encoding encoding,
                                                             const Progress &progress,
                                                             const std::function<void(EntryTable &)> &arrange) const
{
    LoadOutcome outcome;
    switch (read.result) {
    case ReadOutcome::Result::NoDictionary:
        return outcome;
    case ReadOutcome::Result::ReadFailed:
        outcome.result = LoadOutcome::Result::CopyFailed;
        outcome.problem = read.problem;
        return outcome;
    case ReadOutcome::Result::Cancelled:
        outcome.result = LoadOutcome::Result::Cancelled;
        return outcome;
    case ReadOutcome::Result::Read:
        break;
    }

    // The copies go on beside the parse. The future's destructor waits for
    // them, whatever the parse throws.
    std::future<LoadOutcome> copies =
        std::async(std::launch::async, [this, &read, &progress] { return writeCopies(read, progress); });
    outcome.rows = DictionaryFile::parse(read.bytes, encoding);
    if (arrange)
        arrange(outcome.rows);
    LoadOutcome copied = copies.get();
    if (copied.result == LoadOutcome::Result::Loaded)
        copied.rows = std::move(outcome.rows);
    return copied;
}

DictionaryWorkflow::LoadOutcome DictionaryWorkflow::writeCopies(const ReadOutcome &read, const Progress &progress) const
{
    LoadOutcome outcome;
    // The program's copies are the bytes read, so the working copy holds
    // exactly what the list shows, whatever happens to the dictionary now.
    for (const QString &copy : {workingCopy(), backup()}) {
        if (progress && !progress(0, read.bytes.size())) {
            outcome.result = LoadOutcome::Result::Cancelled;
            return outcome;
        }
        // A copy that holds these bytes already, as the working copy does
        // after a save, is left as it is.
        if (FileCopy::holds(copy, read.bytes))
            continue;
        // Put on disk by the save that first needs them (copyTo).
        const FileCopy::Result written = FileCopy::write(copy, read.bytes, FileCopy::Sync::Later);
        if (!written.ok) {
            outcome.result = LoadOutcome::Result::CopyFailed;
            outcome.problem = FileProblem{copy, written.error};
            return outcome;
        }
    }

    const QString beside = besideBackup(read.path);
    if (!QFileInfo::exists(beside)) {
        // Copied from the dictionary itself, so that it takes its mode.
        const FileCopy::Result copied = FileCopy::replace(read.path, beside, {}, FileCopy::Sync::Later);
        if (copied.ok)
            outcome.backupCreated = beside;
        else
            outcome.backupFailed = FileProblem{beside, copied.error};
        outcome.warning = copied.warning;
    }

    outcome.result = LoadOutcome::Result::Loaded;
    outcome.fingerprint = read.fingerprint;
    outcome.fingerprint.hash = bytesHash(read.bytes);
    return outcome;
}

void DictionaryWorkflow::remember(const LoadOutcome &outcome)
{
    if (outcome.result == LoadOutcome::Result::Loaded)
        m_loaded = outcome.fingerprint;
}

DictionaryWorkflow::LoadOutcome DictionaryWorkflow::load()
{
    LoadOutcome outcome = loadRead(readDictionary(m_dicPath));
    remember(outcome);
    return outcome;
}

std::optional<FileProblem> DictionaryWorkflow::writeWorkingCopy(const EntryTable &rows,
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
    return std::nullopt;
}

void DictionaryWorkflow::restartEngine()
{
    m_engine.StopAudio();
    m_engine.ReleaseEngine();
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
        return fileHash(target) == m_loaded->hash ? Replacing::Fine : Replacing::ChangedSinceLoad;
    }
    return QFileInfo::exists(besideBackup(target)) ? Replacing::Fine : Replacing::NeverLoaded;
}

DictionaryWorkflow::CopyOutcome DictionaryWorkflow::copyTo(const QString &target, bool backupFirst)
{
    // Kept no longer than this save: a million rows' file is 30 MB.
    const QByteArray written = std::exchange(m_written, QByteArray());
    CopyOutcome outcome;
    // The program's own files would be overwritten by the next load or choice.
    if (sameName(backup(), target) || sameName(settingsFile(), target)) {
        outcome.result = CopyOutcome::Result::Refused;
        outcome.problem = FileProblem{target, QString()};
        return outcome;
    }
    if (written.isEmpty()) { // a written dictionary has at least its header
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
    // The backups of what is replaced are on disk before it is.
    for (const QString &guard : {backup(), beside}) {
        if (QFileInfo(guard).isFile() && !FileCopy::sync(guard, &reason)) {
            outcome.problem = FileProblem{guard, reason};
            return outcome;
        }
    }
    const FileCopy::Result copied = FileCopy::write(target, written);
    if (!copied.ok) {
        outcome.problem = FileProblem{target, copied.error};
        return outcome;
    }
    outcome.warning = copied.warning;
    outcome.result = CopyOutcome::Result::Copied;
    outcome.reload = !FileCopy::sameFile(workingCopy(), target);
    return outcome;
}
