#pragma once

#include "DictionaryFile.h"
#include "EntryTable.h"
#include "Progress.h"
#include "Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class SpeechEngine;

/// Choosing, loading and saving the dictionary, without a window.
///
/// The program never edits the user's dictionary in place: a load copies it
/// into the program folder (the working copy and a backup of it as it was),
/// makes a one-time backup beside it, and reads the working copy; a save writes
/// the rows to the working copy, restarts the speech engine so that it reads
/// them, and, once the window has asked where, puts the same bytes there.
/// Every step returns what happened; asking and telling the user is the
/// window's.
class DictionaryWorkflow final
{
public:
    /// Works in the program folder @p appDir and restarts @p engine after a save.
    DictionaryWorkflow(const QString &appDir, SpeechEngine &engine);

    const QString &AppDir() const { return m_appDir; }
    /// The user's dictionary, as chosen or remembered.
    const QString &DicPath() const { return m_dicPath; }
    /// The working copy, the backup of the last load and the settings file.
    QString workingCopy() const;
    QString backup() const;
    QString settingsFile() const;
    /// The one-time backup beside @p dicPath, named after it: a name ending
    /// in ".txt" ends in ".bak" instead (exc_rus.txt, exc_rus.bak), any other
    /// name has ".bak" added.
    static QString besideBackup(const QString &dicPath);
    /// The folder of the dated copies of every file a save replaced.
    QString backupsFolder() const;
    /// How many dated copies the folder keeps at most, and for how many days.
    static constexpr int kKeptBackups = 30;
    static constexpr int kBackupDays = 30;

    /// Reads the remembered dictionary path from the settings file. With none
    /// remembered, @p fallback is taken when it names a file (the engine's
    /// own dictionary at a first start), so that a load works at once. Fails
    /// when a settings file is there but cannot be read.
    Result<void> LoadS(const QString &fallback = {});
    /// Writes the dictionary path to the settings file.
    Result<void> SaveS() const;
    /// Takes @p path as the dictionary and remembers it; a path that names no
    /// file is taken all the same (the load tells). Fails when the settings
    /// file could not be written.
    Result<void> choose(const QString &path);

    /// A file as a load found it, to tell a later change by.
    struct Fingerprint
    {
        QString path;
        qint64 size = -1;
        QDateTime modified;
        QByteArray hash;
    };

    /// The first half of a load: the dictionary's bytes and what they look like.
    struct ReadOutcome
    {
        enum class Result {
            /// No dictionary chosen, or none at the chosen path: nothing changed.
            NoDictionary,
            /// The dictionary could not be read (problem).
            ReadFailed,
            /// The progress callback stopped the read.
            Cancelled,
            Read,
        };
        Result result = Result::NoDictionary;
        /// What failed, when the result is ReadFailed.
        FileProblem problem;
        QString path;
        QByteArray bytes;
        /// Whether the bytes look like a dictionary (a question before going on when not).
        DictionaryFile::Content content = DictionaryFile::Content::Dictionary;
        /// The line ends the file holds; other than the reader's own, the
        /// user is asked whether every LF, CR and CR LF is to end a line.
        DictionaryFile::LineEnds lineEnds = DictionaryFile::LineEnds::Windows;
        /// What the bytes look like when every line end ends a line.
        DictionaryFile::Content contentByEveryLineEnd = DictionaryFile::Content::Dictionary;
        /// Set by the caller before loadRead(): read every LF, CR and CR LF
        /// as a line end.
        bool everyLineEnd = false;
        /// The file as it was read, without the hash: loadRead() takes that
        /// beside the parse, and only of a file it loads.
        Fingerprint fingerprint;
    };
    /// Reads the dictionary at @p dicPath, telling @p progress. Touches no
    /// state: may run on another thread.
    static ReadOutcome readDictionary(const QString &dicPath, const Progress &progress = {});

    struct LoadOutcome
    {
        enum class Result {
            /// No dictionary chosen, or none at the chosen path: nothing changed.
            NoDictionary,
            /// The dictionary could not be read (problem): nothing loaded.
            ReadFailed,
            /// The program's copies of it could not be written (problem):
            /// nothing loaded.
            CopyFailed,
            /// The progress callback stopped the load: nothing loaded.
            Cancelled,
            Loaded,
        };
        Result result = Result::NoDictionary;
        /// What failed, when the result is ReadFailed or CopyFailed.
        FileProblem problem;
        /// The one-time backup this load made beside the dictionary, empty
        /// when one was there already; or why it could not be made.
        ::Result<QString> besideBackup = QString();
        /// What could not be kept of a file replaced (its owner), or empty.
        QString warning;
        /// The rows read, in file order.
        EntryTable rows;
        /// Lines with text that the reader made no entry of (no comment).
        qsizetype skipped = 0;
        Fingerprint fingerprint;
    };
    /// The second half of a load: writes the bytes of @p read over the
    /// working copy and the program folder's backup, makes the one-time backup
    /// beside the dictionary when missing, and reads the rows in @p encoding.
    /// The copies are written as a job of their own while the rows are
    /// parsed on the caller's thread; @p arrange, if given, then runs there on the
    /// rows (to order them) while the copies may still be going on.
    /// Returns once both are done; a copy that failed or was cancelled
    /// drops the rows. @p progress is called on the copies' thread.
    /// Changes no state of the workflow: may run on another thread; remember()
    /// then takes the outcome.
    LoadOutcome loadRead(const ReadOutcome &read, DictionaryFile::Encoding encoding = DictionaryFile::Encoding::Cp1251,
                         const Progress &progress = {},
                         const std::function<void(EntryTable &)> &arrange = {}) const;
    /// Takes a finished load as what later saves compare the dictionary with.
    void remember(const LoadOutcome &outcome);

    /// Writes @p rows in word order to the working copy and keeps the bytes
    /// for copyTo(); @p beforeFooter runs after the last entry line with their
    /// number. On failure nothing else happens. Like replacing() and copyTo(),
    /// it may run on another thread while nothing else uses the workflow.
    Result<void> writeWorkingCopy(const EntryTable &rows, const std::function<void(qsizetype)> &beforeFooter = {});
    /// Stops and releases the engine, so that it reads the dictionary
    /// afresh: after writeWorkingCopy() succeeded, on the engine's thread.
    void restartEngine();

    struct CopyOutcome
    {
        enum class Result {
            /// The dictionary now stands at the target.
            Copied,
            /// The target is a file of the program's own; nothing was written.
            Refused,
            /// Writing the target failed (problem); it keeps what it held.
            Failed,
        };
        Result result = Result::Failed;
        /// What failed, when the result is Refused or Failed.
        FileProblem problem;
        /// Whether loading again makes sense: not when the target is the
        /// working copy, which the load would overwrite with the dictionary path.
        bool reload = false;
        /// What could not be kept of the file replaced (its owner), or empty.
        QString warning;
    };
    /// What replacing @p target would lose that the user may not know of.
    enum class Replacing {
        /// Nothing: a new file, the file loaded as it was loaded, or no file
        /// at all (a folder: the copy fails).
        Fine,
        /// The dictionary loaded, changed by another program since.
        ChangedSinceLoad,
        /// A file this run never loaded, whatever backups exist.
        NeverLoaded,
    };
    Replacing replacing(const QString &target) const;
    /// The entries of the dictionary file at @p path, reading every LF, CR
    /// and CR LF as a line end (so that no file counts fewer than it holds);
    /// -1 when there is no file there to read.
    static qsizetype entriesIn(const QString &path);

    /// Puts the bytes of the last writeWorkingCopy() at @p target, replacing
    /// it in one step, and lets them go: each save writes them afresh. A file
    /// replaced is first kept as a dated copy in backupsFolder(), which holds
    /// the last kKeptBackups of them and none older than kBackupDays; a
    /// failure to keep it stops the save. With
    /// @p backupFirst the file replaced is first copied to its one-time
    /// backup beside it, when that is missing; a failure of that copy stops
    /// the save.
    CopyOutcome copyTo(const QString &target, bool backupFirst = false);

private:
    Q_DISABLE_COPY_MOVE(DictionaryWorkflow)

    /// The copies and backups of a load, with the hash of its bytes: an
    /// outcome without rows, Loaded when every copy that counts was written.
    LoadOutcome writeCopies(const ReadOutcome &read, const Progress &progress) const;
    /// Keeps the file @p target as a dated copy and drops the copies past
    /// the bound; fails when the copy could not be made.
    Result<void> keepDatedCopy(const QString &target) const;

    const QString m_appDir;
    SpeechEngine &m_engine;
    QString m_dicPath;
    /// The file the save under way wrote to the working copy: what copyTo()
    /// puts at the target, whatever happens to the working copy meanwhile.
    QByteArray m_written;

    /// The dictionary as the last load found it, to tell a later change.
    std::optional<Fingerprint> m_loaded;
};
