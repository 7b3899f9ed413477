#pragma once

#include "Entry.h"
#include "EntryList.h"
#include "Result.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>
#include <vector>

/// The changes of the list since its last load or save, kept in a file in the
/// program folder so that a crash, a kill or a logout loses at most the last
/// second of them; the next start offers to bring them back.
///
/// The file is UTF-8 text, one record a line, appended as the list changes
/// and put on disk at most a second after a change:
///
///     Lexomat journal 1
///     dictionary<TAB>/path/of/the/dictionary/the/edits/were/made/on
///     +<TAB>word<TAB>pronunciation     a row entered the list
///     -<TAB>word<TAB>pronunciation     a row left it
///
/// A store is its old row leaving and the new one entering. In the texts a
/// backslash, a tab, a CR and an LF are written \\, \t, \r and \n. A last
/// line without its LF (a kill while writing) is not read.
class EditJournal final : public QObject, public RowChanges
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditJournal)

public:
    /// What a journal holds: its dictionary and the rows to take out of it
    /// and to put in, each change undone later already taken off.
    struct Recorded
    {
        QString dictionary;
        std::vector<Entry> removed;
        std::vector<Entry> added;

        std::size_t changes() const { return removed.size() + added.size(); }
    };

    /// Keeps the journal at @p path.
    explicit EditJournal(const QString &path, QObject *parent = nullptr);
    ~EditJournal() override;

    const QString &path() const { return m_path; }

    /// Starts the journal afresh for the rows of @p dictionary just loaded
    /// or saved. Fails when the file cannot be written; the journal is then
    /// kept in memory only.
    Result<void> begin(const QString &dictionary);
    /// Whether begin() has made the file in this run: before that, the file
    /// found is an earlier run's, and only the offer to bring it back may
    /// give it up.
    bool began() const { return m_began; }
    /// Puts the changes not yet written on disk now.
    void flush();
    /// The edits are saved or given up: the file goes.
    void discard();

    void rowLeft(QStringView word, QStringView pron) override;
    void rowEntered(QStringView word, QStringView pron) override;

    /// The journal at @p path; nothing when there is none or it is no journal.
    static std::optional<Recorded> read(const QString &path);
    /// Takes the removed rows out of @p rows (each once, by its texts) and
    /// appends the added ones.
    static void apply(const Recorded &recorded, EntryTable &rows);

private:
    void record(char sign, QStringView word, QStringView pron);

    const QString m_path;
    int m_fd = -1;
    bool m_began = false;
    QByteArray m_pending;
    QTimer m_flushTimer;
};
