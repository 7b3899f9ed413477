#pragma once

#include "BackgroundJob.h"
#include "ConflictReview.h"
#include "Dialogs.h"
#include "DictionaryWorkflow.h"
#include "DuplicateCheckHost.h"
#include "EditHistory.h"
#include "EditJournal.h"
#include "HelpWindow.h"
#include "EntryList.h"
#include "ReplacingFile.h"
#include "ImportPlan.h"

#include <QElapsedTimer>
#include <QDialog>
#include <QFuture>
#include <QFutureWatcher>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class DuplicateCheck;
class EntryView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStatusBar;
class QToolButton;
class ReadingWindow;
class SpeechEngine;
class StatusLine;

/// The program's one window: the entry list, the edit boxes and the buttons,
/// wired to the dictionary, editing and speech code. It owns the list, the
/// workflow with the two paths, and the duplicate check for the life of the
/// process. Its controls are found by their object names (Command1 …
/// Command15, Text1 … Text4, Check1, Check2, Frame1, Picture1, ListView1,
/// StatusBar1); each command is a QAction, named as its button or, with none,
/// by what it does.
class Form1 final : public QWidget, private DuplicateCheckHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form1)

public:
    /// Starts up: selects the engine's Russian voice, takes @p appDir as the
    /// program's folder and reads the remembered dictionary path from it; with
    /// none remembered, @p engineDictionary when it exists.
    Form1(SpeechEngine &engine, Dialogs &dialogs, const QString &appDir, const QString &engineDictionary = {},
          QWidget *parent = nullptr);
    ~Form1() override;

    // The window's public methods.
    /// Loads the dictionary @p DicFileName: read off the window's thread,
    /// copied over the working copy and the program folder's backup, backed up
    /// once beside itself, then shown in the list. The window is disabled until
    /// the load has ended, however it ended.
    void LoadDict(const QString &DicFileName);
    void selitem(int indx);
    void AddList(const QString &col1, const QString &col2, int sel);
    void SaveS();
    void LoadS();
    void FindWord(const QString &text);
    /// Shift+F7: finds the words with more than one pronunciation, off the
    /// window's thread, and opens their review (or says there are none).
    void reviewConflicts();
    /// A word the reading window heard read wrong: its row selected and
    /// shown, or, with none, a new entry prepared in the boxes (nothing
    /// added); the focus in the pronunciation box.
    void bringWord(const QString &word);
    /// «Чтение текста» (Ctrl+T): the reading window, made at its first use.
    ReadingWindow &readingWindow();

    // Window services.
    void SetStatus(const QString &text);
    /// Shows @p shown in the status line and has a screen reader say
    /// @p spoken, the same in words that need no punctuation read.
    void sayStatus(const QString &shown, const QString &spoken);
    /// Lets the window handle all pending events; only the duplicate check
    /// runs events from inside a handler.
    void HandleEvents() override;

    const QString &AppDir() const { return m_workflow.AppDir(); }
    const QString &DicPath() const { return m_workflow.DicPath(); }
    EntryList &entryList() { return *m_list; }
    QString statusText() const;
    /// What a screen reader says for the status line.
    QString spokenStatus() const;
    DuplicateCheck &duplicateCheck() { return *m_check; }
    /// The review of words with more than one pronunciation while it is open (Shift+F7).
    QDialog *conflictReview() const { return m_review; }
    /// The search's wait after a change and the save's wait after the engine
    /// restart, 700 and 500 ms; tests that click thousands of times shorten them.
    void setDelays(int searchMs, int saveMs);

    /// Ends the program without a question, as a logout or a signal asks:
    /// unsaved edits stay in the journal, for the next start to offer.
    void endSession();
    /// The session manager's request to keep the work: the journal is put
    /// on disk, and the window closes at the logout without a question.
    void commitData();
    /// After an unclean end with unsaved edits, offers to bring them back
    /// onto the dictionary they were made on; does nothing otherwise.
    void offerRestore();

    /// The most characters of a row the edit boxes show: a box lays out
    /// this many in a few tens of milliseconds. A longer row is shown cut.
    static constexpr qsizetype kBoxChars = 100000;

    /// The client area in pixels at 96 dpi.
    static constexpr int kClientWidth = 519;
    static constexpr int kClientHeight = 322;

signals:
    /// The window closed: the program should end now.
    void programEnded();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    /// Makes every command a QAction from one table (what it does, its keys,
    /// the control that shows it, what a screen reader and the help say of
    /// it) and gives each button its command.
    void buildCommands();
    void setTabOrder();
    void wire();
    void chooseCaptionFont();

    // Dictionary workflow.
    /// The folder button: the user picks the dictionary file.
    void Command1Click();
    /// Tells that the dictionary path could not be remembered, if so.
    void showSettingsProblem(const Result<void> &remembered);
    /// «Загрузить»: the user loads the dictionary into the list.
    void Command2Click();
    void loadRead(DictionaryWorkflow::ReadOutcome read);
    /// Shows the end of a load of @p dictionary.
    void loadDone(DictionaryWorkflow::LoadOutcome outcome, const QString &dictionary);
    /// Shows the rows of a load; @p ordered when they were put in the list's
    /// order on the worker; @p skipped lines of text gave no entry.
    void showRows(EntryTable rows, bool ordered, qsizetype skipped, const QString &dictionary);
    /// «Сохранить»: the user saves the list as the dictionary.
    void Command6Click();
    void workingCopyWritten(const Result<void> &written);
    void saveAfterRestart();
    void saveTo(const QString &target, DictionaryWorkflow::Replacing replacing, qsizetype targetEntries);
    void saved(const DictionaryWorkflow::CopyOutcome &outcome, const QString &target);
    /// Disables the window for a load or a save, or enables it again with the
    /// focus back where it was.
    void setBusy(bool busy);
    /// Runs @p job on another thread, telling its progress in the status line
    /// after @p what once it takes longer than half a second, then @p done
    /// with its result here, unless the window has been closed meanwhile.
    /// A job that fails (out of memory), or whose @p done runs out of memory,
    /// is told in a message instead, and the window is no longer busy.
    template<typename Result>
    void inBackground(const QString &what, std::function<Result(const Progress &)> job,
                      std::function<void(Result)> done);
    /// Tells that the header's sort failed for @p failure; the rows stay in their order.
    void sortFailed(const QString &failure);
    /// Tells that @p what failed for @p failure ("не хватило памяти") and
    /// leaves the rows as they are, the window no longer busy.
    void jobFailed(const QString &what, const QString &failure);
    bool discardEditsConfirmed();
    /// A step of a long job in the status line: shown at once, said at most
    /// every few seconds, so that the reader is not flooded.
    void showProgress(const QString &shown, const QString &spoken);
    /// Stops what runs and tells that the program ends.
    void shutDown();
    void showMessage(const QString &text, const QString &title = {}, Dialogs::Icon icon = Dialogs::Icon::None);
    /// F1: the help window, opened once and brought to the front after.
    void showHelp();

    // Entry editing.
    void showRow(int pos);
    /// Tells what happened to the row at @p pos: "@p what: «слово» — «про<изношение»",
    /// said with the row's stress and case rule in words.
    void sayRow(const QString &what, int pos);
    /// True, telling why, when the boxes show a long row cut.
    bool refusesCutRow();
    void ListView1ItemClick(int pos);
    /// The green plus: the user adds the boxes' word and pronunciation as a new row.
    void Command7Click();
    /// «ab»: the user stores the boxes into the selected row.
    void Command12Click();
    /// The red cross: the user deletes the selected row.
    void Command10Click();
    /// «--->»: the user copies the word into the pronunciation box.
    void Command9Click();
    /// «<»: the user puts the stress mark at the caret in the pronunciation box.
    void Command4Click();
    /// «Учитывать регистр»: the user switches the row's case rule; its state is said.
    void Check2Click();
    bool refusesEntry(const QString &word, const QString &stored, const QString &outcome);

    // Search and listening.
    void Text4Change();
    void Text4KeyDown(int key);
    /// The plus by the search box: the user starts a new entry from the search text.
    void Command14Click();
    /// The speaker under the word: the user hears the word as written, without dictionaries.
    void Command8Click();
    /// The speaker under the pronunciation: the user hears the typed pronunciation.
    void Command3Click();
    /// The speaker by the search box: the user hears the search text with the loaded dictionary.
    void Command15Click();
    /// «Обновить»: the user restarts the speech engine, which reads its dictionary again.
    void Command11Click();
    /// «Авто озвучка»: the user switches the speaking of each row selected; its state is said.
    void Check1Click();
    /// The keys that go to the search box, the list and the pronunciation box.
    void jumpTo(QWidget *w);
    void undoListChange();
    void redoListChange();
    /// The engine reads the list's rows under the words edited so far.
    void wordsEdited(const QStringList &words);
    void sendOverlay();
    /// «Чтение текста»: the user opens the window that reads a text through the dictionary.
    void Command18Click();
    /// Shift+F4: the sentence of the word just fixed is read again.
    void rereadSentence();

    // Import and export.
    /// A file to import, read and compared with the rows off the window's
    /// thread; or why not (cancelled when the user stopped the read).
    using ImportRead = Result<ImportPlan>;
    /// Entries written in another format to a file, off the window's thread.
    struct ExportWritten
    {
        Exchange::Exported exported;
        /// The file written, with what of the replaced one could not be kept; or why not.
        Result<Replaced> file = Replaced{};
        /// The user stopped the export before the file was written.
        bool cancelled = false;
    };
    /// «Импорт»: the user adds the rows of another file, after seeing what they change.
    void Command16Click();
    void imported(ImportRead read, const QString &path);
    /// «Экспорт»: the user writes the dictionary or the selected row in another format.
    void Command17Click();
    void exported(const ExportWritten &written, const QString &path, const EntryTable &rows);
    /// The formats offered, as a choice of @p what; nothing when cancelled.
    std::optional<Exchange::Format> chooseFormat(const QString &what, const QString &title, int &last);

    // The duplicate check, as the window shows it.
    /// «Проверить» (then «Стоп», «Далее»): the user removes repeats and stops at each conflict.
    void Command5Click();
    void checkStateChanged(DuplicateCheckState state) override;
    void checkProgress(int outer, int removed) override;
    void checkReport(int removed, int leftWords) override;
    /// The group box usable again, the focus back where the check found it.
    void enableAfterCheck();

    // The review of words with more than one pronunciation.
    void openReview(std::vector<ConflictReview::Group> groups);
    void applyReviewChange(const ConflictReview::Change &change, const QString &word);

    // The list's view.
    void viewSelected(int pos);
    void viewClicked(int row);
    /// A header click: the rows are put in the order it asks for off the
    /// window's thread. Meanwhile the window works on the rows as they are
    /// shown; an order worked out for rows that changed since is not put in
    /// but worked out again.
    void ColumnClick(int section);
    void sortInBackground();
    void sorted(EntryList::Sorting &sorting);
    /// Escape while the rows are sorted: they stay in the order they stand in.
    void cancelSort();
    /// No order asked for any more: the header shows the rows' own, and the
    /// moves held back for the new order act.
    void sortOver();
    /// Starts the sort asked for while a check, a load or a save had the rows.
    void resumeSort();
    void showSortIndicator();

    SpeechEngine &m_engine;
    Dialogs &m_dialogs;
    EntryList *m_list;
    /// Every change of the rows, to undo and redo; outlives the check that
    /// hands it its removals.
    EditHistory m_history;
    DictionaryWorkflow m_workflow;
    std::unique_ptr<DuplicateCheck> m_check;
    /// Every change of the rows since the last load or save, on disk.
    EditJournal m_journal;
    /// The changes of an earlier run that the load under way brings back.
    std::optional<EditJournal::Recorded> m_restoring;
    bool m_sessionEnding = false;
    /// The boxes show the selected row cut, and are read-only.
    bool m_rowTooLong = false;

    /// The name the file dialog opens with: the last one chosen or saved.
    QString m_dialogFileName;
    /// The engine's own dictionary, the path shown when none is remembered.
    const QString m_engineDictionary;
    bool m_ended = false;
    /// What the last search said of a word it did not find, to take back
    /// once a later one finds its word.
    QString m_notFoundStatus;
    /// The search runs once this long after the last change of the search box.
    QTimer m_searchTimer;
    int m_saveDelay = 500;
    QPointer<QWidget> m_focusBeforeBusy;
    /// Where the focus was when a check disabled the group box, to go back there.
    QPointer<QWidget> m_focusBeforeCheck;
    /// Since the last progress that a screen reader was told.
    QElapsedTimer m_progressSaid;
    /// Since the window was disabled for the load or save under way.
    QElapsedTimer m_busyClock;
    QPointer<HelpWindow> m_help;
    /// What the help window says of the window's keys: a line a command, in the table's order.
    QList<HelpWindow::Line> m_keyHelp;
    QPointer<QDialog> m_review;
    /// The job running in the background, if any, and its stop.
    QFuture<void> m_background;
    BackgroundJob::Stop m_stopBackground;
    /// The sort the header asked for and the rows do not stand in yet.
    std::optional<std::pair<SortColumn, SortDirection>> m_sortWanted;
    QFutureWatcher<BackgroundJob::Outcome<std::shared_ptr<EntryList::Sorting>>> m_sortJob;
    /// Whether the view changed the selection since the last mouse press.
    bool m_viewSelectedSincePress = false;
    /// The formats last chosen for an import and an export, and the file last used.
    int m_importFormat = 0;
    int m_exportFormat = 0;
    QString m_exchangeFile;
    ReadingWindow *m_reading = nullptr;
    /// The lookup keys of the words whose rows were edited in this run: the
    /// engine reads the list's rows under them, the rows of whatever list is
    /// loaded now, so what it reads is the list as it stands, saved or not.
    QSet<QString> m_editedKeys;

    // Controls, named as the program's documentation names them.
    QGroupBox *Frame1 = nullptr;
    QToolButton *Command5 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QToolButton *Command1 = nullptr;
    QToolButton *Command2 = nullptr;
    QLabel *Picture1 = nullptr;
    QLineEdit *Text4 = nullptr;
    QToolButton *Command15 = nullptr;
    QToolButton *Command14 = nullptr;
    QToolButton *Command16 = nullptr;
    QToolButton *Command17 = nullptr;
    QToolButton *Command18 = nullptr;
    QToolButton *Command6 = nullptr;
    EntryView *ListView1 = nullptr;
    QToolButton *Command11 = nullptr;
    QToolButton *Check1 = nullptr;
    QLineEdit *Text2 = nullptr;
    QToolButton *Command9 = nullptr;
    QLineEdit *Text3 = nullptr;
    QToolButton *Command7 = nullptr;
    QToolButton *Command12 = nullptr;
    QToolButton *Command10 = nullptr;
    QToolButton *Command8 = nullptr;
    QToolButton *Command3 = nullptr;
    QToolButton *Command4 = nullptr;
    QCheckBox *Check2 = nullptr;
    StatusLine *m_statusLabel = nullptr;
};
