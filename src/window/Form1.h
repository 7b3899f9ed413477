#pragma once

#include "Dialogs.h"

#include <QWidget>

#include <memory>

class DuplicateCheck;
class EntryList;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTableView;
class QToolButton;
class SpeechEngine;

/// The program's one window: the entry list, the edit boxes and the buttons,
/// wired to the dictionary, editing and speech code. It owns the list, the
/// two paths and the duplicate check for the life of the process.
class Form1 final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form1)

public:
    /// Starts up: selects the engine's Russian voice, takes @p appDir as the
    /// program's folder and reads the remembered dictionary path from it.
    Form1(SpeechEngine &engine, Dialogs &dialogs, const QString &appDir, QWidget *parent = nullptr);
    ~Form1() override;

    // The window's public methods.
    void LoadDict(const QString &DicFileName);
    void selitem(int indx);
    void AddList(const QString &col1, const QString &col2, int sel);
    void SaveS();
    void LoadS();
    void FindWord(const QString &text);

    // Window services.
    void SetStatus(const QString &text);
    void HandleEvents();
    /// Waits @p ms milliseconds on a monotonic clock while events run.
    void Pause(int ms);

    const QString &AppDir() const { return m_appDir; }
    const QString &DicPath() const { return m_dicPath; }
    EntryList &entryList() { return *m_list; }
    QString statusText() const;
    /// True once the window was closed: handlers still on the stack stop.
    bool hasEnded() const { return m_ended; }
    DuplicateCheck &duplicateCheck();
    /// The search's wait after a change and the save's wait after the engine
    /// restart, 700 and 500 ms; tests that click thousands of times shorten them.
    void setDelays(int searchMs, int saveMs)
    {
        m_searchDelay = searchMs;
        m_saveDelay = saveMs;
    }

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
    friend class Form1Host;

    void buildControls();
    void setTabOrder();
    void wire();
    void chooseCaptionFont();

    // Dictionary workflow.
    void Command1Click();
    void Command2Click();
    void load(bool askAboutEdits);
    void Command6Click();
    bool discardEditsConfirmed();
    void showMessage(const QString &text, const QString &title = {}, Dialogs::Icon icon = Dialogs::Icon::None);
    QString workingCopy() const;

    // Entry editing.
    void ListView1ItemClick(int pos);
    void Command7Click();
    void Command12Click();
    void Command10Click();
    void Command9Click();
    void Command4Click();
    bool refusesEntry(const QString &word, const QString &stored);

    // Search and listening.
    void Text4Change();
    void Text4KeyDown(int key);
    void Command14Click();
    void Command8Click();
    void Command3Click();
    void Command15Click();
    void Command11Click();

    // The duplicate check.
    void createDuplicateCheck();
    void Command5Click();

    // View and list kept in step.
    void showSelection(int pos);
    void viewCurrentRowChanged(int row);
    void viewClicked(int row);
    void ColumnClick(int section);
    void showSortIndicator();

    SpeechEngine &m_engine;
    Dialogs &m_dialogs;
    EntryList *m_list;
    std::unique_ptr<class Form1Host> m_host;
    std::unique_ptr<DuplicateCheck> m_check;

    QString m_appDir;
    QString m_dicPath;
    /// The name the file dialog opens with: the last one chosen or saved.
    QString m_dialogFileName;
    bool m_ended = false;
    int m_searchDelay = 700;
    int m_saveDelay = 500;
    bool m_syncingView = false;
    int m_rowChangedByUser = 0;

public:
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
    QToolButton *Command6 = nullptr;
    QTableView *ListView1 = nullptr;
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

private:
    QLabel *m_statusLabel = nullptr;
};
