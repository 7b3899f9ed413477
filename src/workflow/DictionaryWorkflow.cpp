#include "DictionaryWorkflow.h"

#include "AppPaths.h"
#include "BackgroundJob.h"
#include "DictionaryFile.h"
#include "FileCopy.h"
#include "Program.h"
#include "SettingsFile.h"
#include "SpeechEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QRegularExpression>
#include <QScopeGuard>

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
    const Result<QByteArray> bytes = DictionaryFile::readBytes(path);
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
    const bool text = dicPath.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)
        && QFileInfo(dicPath).fileName().size() > 4;
    return (text ? dicPath.chopped(4) : dicPath) + QStringLiteral(".bak");
}

QString DictionaryWorkflow::backupsFolder() const
{
    return AppPaths::join(m_appDir, QStringLiteral("backups"));
}

Result<void> DictionaryWorkflow::LoadS(const QString &fallback)
{
    const Result<QString> remembered = SettingsFile::load(settingsFile());
    m_dicPath = remembered.valueOr(QString());
    if (m_dicPath.isEmpty() && !fallback.isEmpty() && QFileInfo(fallback).isFile())
        m_dicPath = fallback;
    if (!remembered)
        return remembered.problem();
    return {};
}

Result<void> DictionaryWorkflow::SaveS() const
{
    return SettingsFile::save(settingsFile(), m_dicPath);
}

Result<void> DictionaryWorkflow::choose(const QString &path)
{
    m_dicPath = path;
    return SaveS();
}

DictionaryWorkflow::ReadOutcome DictionaryWorkflow::readDictionary(const QString &dicPath, const Progress &progress)
{
    ReadOutcome outcome;
    outcome.path = dicPath;
    if (dicPath.isEmpty() || !QFileInfo(dicPath).isFile())
        return outcome;
    const QFileInfo before(dicPath);
    Result<QByteArray> bytes = DictionaryFile::readBytes(dicPath, progress);
    if (!bytes) {
        outcome.problem = bytes.problem();
        outcome.result = outcome.problem.cancelled ? ReadOutcome::Result::Cancelled : ReadOutcome::Result::ReadFailed;
        return outcome;
    }
    outcome.result = ReadOutcome::Result::Read;
    outcome.bytes = std::move(*bytes);
    outcome.content = DictionaryFile::classify(outcome.bytes);
    outcome.lineEnds = DictionaryFile::lineEnds(outcome.bytes);
    outcome.contentByEveryLineEnd = outcome.lineEnds == DictionaryFile::LineEnds::Windows
        ? outcome.content
        : DictionaryFile::classify(DictionaryFile::everyLineEnd(outcome.bytes));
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
        outcome.result = LoadOutcome::Result::ReadFailed;
        outcome.problem = read.problem;
        return outcome;
    case ReadOutcome::Result::Cancelled:
        outcome.result = LoadOutcome::Result::Cancelled;
        return outcome;
    case ReadOutcome::Result::Read:
        break;
    }

    // The copies go on beside the parse, and are waited for whatever the parse throws.
    QFuture<BackgroundJob::Outcome<LoadOutcome>> copies =
        BackgroundJob::run([this, &read, &progress] { return writeCopies(read, progress); });
    const auto waitForCopies = qScopeGuard([&copies] {
        if (copies.isValid()) // not when its result was taken
            copies.waitForFinished();
    });
    // The program's copies keep the bytes as they were; only the rows see
    // every line end.
    const QByteArray lines = read.everyLineEnd ? DictionaryFile::everyLineEnd(read.bytes) : QByteArray();
    const QByteArrayView text = read.everyLineEnd ? QByteArrayView(lines) : QByteArrayView(read.bytes);
    outcome.rows = DictionaryFile::parse(text, encoding, &outcome.skipped);
    if (arrange)
        arrange(outcome.rows);
    BackgroundJob::Outcome<LoadOutcome> copiesEnd = copies.takeResult();
    if (!copiesEnd.value) {
        outcome.result = LoadOutcome::Result::CopyFailed;
        outcome.problem = FileProblem::about(workingCopy(), copiesEnd.failure);
        outcome.rows = {};
        return outcome;
    }
    LoadOutcome copied = std::move(*copiesEnd.value);
    if (copied.result == LoadOutcome::Result::Loaded) {
        copied.rows = std::move(outcome.rows);
        copied.skipped = outcome.skipped;
    }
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
        const Result<Replaced> written = FileCopy::write(copy, read.bytes, FileCopy::Sync::Later);
        if (!written) {
            outcome.result = LoadOutcome::Result::CopyFailed;
            outcome.problem = written.problem();
            return outcome;
        }
    }

    const QString beside = besideBackup(read.path);
    if (!QFileInfo::exists(beside)) {
        // Copied from the dictionary itself, so that it takes its mode.
        const Result<Replaced> copied = FileCopy::replace(read.path, beside, {}, FileCopy::Sync::Later);
        if (copied) {
            outcome.besideBackup = beside;
            outcome.warning = copied->warning;
        } else {
            outcome.besideBackup = copied.problem();
        }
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

Result<void> DictionaryWorkflow::writeWorkingCopy(const EntryTable &rows,
                                                  const std::function<void(qsizetype)> &beforeFooter)
{
    m_written.clear();
    Result<QByteArray> bytes = DictionaryFile::serializeInWordOrder(rows, beforeFooter);
    if (!bytes)
        return FileProblem::about(workingCopy(), bytes.problem().reason);
    if (const Result<Replaced> written = FileCopy::write(workingCopy(), *bytes); !written)
        return written.problem();
    m_written = std::move(*bytes);
    return {};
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
    return Replacing::NeverLoaded;
}

qsizetype DictionaryWorkflow::entriesIn(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return -1;
    const Result<QByteArray> bytes = DictionaryFile::readBytes(path);
    if (!bytes)
        return -1;
    return DictionaryFile::countLines(DictionaryFile::everyLineEnd(*bytes), DictionaryFile::Encoding::Cp1251).entries;
}

Result<void> DictionaryWorkflow::keepDatedCopy(const QString &target) const
{
    const QDir folder(backupsFolder());
    if (!QDir().mkpath(folder.path()))
        return FileProblem::about(folder.path(), QStringLiteral("папку не удалось создать"));
    // exc_rus.2026-12-25_16-20-04.txt: the name, when it was replaced, its ending.
    const QFileInfo file(target);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    const QString suffix = file.suffix().isEmpty() ? QString() : u'.' + file.suffix();
    QString name = file.completeBaseName() + u'.' + stamp + suffix;
    for (int n = 2; folder.exists(name); ++n)
        name = file.completeBaseName() + u'.' + stamp + u'-' + QString::number(n) + suffix;
    if (const Result<Replaced> copied = FileCopy::replace(target, folder.filePath(name)); !copied)
        return copied.problem();

    // The bound: the newest copies, none past its days but the one just made.
    static const QRegularExpression dated(QStringLiteral(R"(\.\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(-\d+)?(\.[^.]*)?$)"));
    const QDateTime oldest = QDateTime::currentDateTime().addDays(-kBackupDays);
    int kept = 0;
    for (const QFileInfo &copy : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Time)) {
        if (!dated.match(copy.fileName()).hasMatch() || copy.fileName() == name)
            continue;
        if (++kept >= kKeptBackups || copy.lastModified() < oldest)
            QFile::remove(copy.filePath());
    }
    return {};
}

DictionaryWorkflow::CopyOutcome DictionaryWorkflow::copyTo(const QString &target, bool backupFirst)
{
    // Kept no longer than this save: a million rows' file is 30 MB.
    const QByteArray written = std::exchange(m_written, QByteArray());
    CopyOutcome outcome;
    // The program's own files would be overwritten by the next load or choice.
    if (sameName(backup(), target) || sameName(settingsFile(), target)) {
        outcome.result = CopyOutcome::Result::Refused;
        outcome.problem = {target, QStringLiteral("«%1» — служебный файл программы").arg(target)};
        return outcome;
    }
    const auto failed = [&outcome](const FileProblem &problem) {
        outcome.problem = problem;
        return outcome;
    };
    if (written.isEmpty()) // a written dictionary has at least its header
        return failed(FileProblem::about(target, QStringLiteral("рабочая копия словаря ещё не записана")));
    const QString beside = besideBackup(target);
    if (backupFirst && QFileInfo(target).isFile() && !QFileInfo::exists(beside)) {
        if (const Result<Replaced> kept = FileCopy::replace(target, beside); !kept)
            return failed(kept.problem());
    }
    if (QFileInfo(target).isFile() && !FileCopy::holds(target, written)) {
        if (const Result<void> kept = keepDatedCopy(target); !kept)
            return failed(kept.problem());
    }
    // The backups of what is replaced are on disk before it is.
    for (const QString &guard : {backup(), beside}) {
        if (!QFileInfo(guard).isFile())
            continue;
        if (const Result<void> synced = FileCopy::sync(guard); !synced)
            return failed(synced.problem());
    }
    const Result<Replaced> copied = FileCopy::write(target, written);
    if (!copied)
        return failed(copied.problem());
    outcome.warning = copied->warning;
    outcome.result = CopyOutcome::Result::Copied;
    outcome.reload = !FileCopy::sameFile(workingCopy(), target);
    return outcome;
}
