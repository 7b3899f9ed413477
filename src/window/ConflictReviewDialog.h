#pragma once

#include "ConflictReview.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPushButton;
class SpeechEngine;

/// The review of the words with more than one pronunciation, by ear and by
/// key: the words on the left, the pronunciations of the current one on the
/// right, each to be heard with its number key. Every decision is applied at
/// once, as one step that the window's undo takes back, and the next word
/// comes up; Ctrl+Z takes the last one back. What happens is told in the dialog's status line and handed to
/// @p announce, for the window's.
class ConflictReviewDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConflictReviewDialog)

public:
    /// Applies a decision about @p word to the rows, as one step.
    using Apply = std::function<void(const ConflictReview::Change &change, const QString &word)>;

    /// Takes back the last step applied to the rows; returns what it took
    /// back, in words for the status line.
    using Undo = std::function<QString()>;

    ConflictReviewDialog(ConflictReview review, SpeechEngine &engine, Apply apply, Undo undo,
                         std::function<void(const QString &)> announce, QWidget *parent = nullptr);
    ~ConflictReviewDialog() override;

    const ConflictReview &review() const { return m_review; }
    QString statusText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class WordsModel;

    /// Shows the current group, or that every group is decided.
    void showGroup();
    void say(const QString &text);
    int selectedRow() const;
    void hear(int r);
    void hearAll();
    void keepSelected();
    void keepAll();
    void startEdit();
    void storeEdit();
    void goTo(int g);
    /// Ctrl+Z: the last decision or edit of this review is taken back.
    void undoLast();
    /// After a decision: says @p what and brings up the next group.
    void decided(const QString &what);
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

    ConflictReview m_review;
    SpeechEngine &m_engine;
    Apply m_apply;
    Undo m_undo;
    std::function<void(const QString &)> m_announce;

    WordsModel *m_wordsModel = nullptr;
    QListView *m_words = nullptr;
    QLabel *m_heading = nullptr;
    QListWidget *m_prons = nullptr;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_hearAll = nullptr;
    QPushButton *m_keepOne = nullptr;
    QPushButton *m_keepAll = nullptr;
    QPushButton *m_editButton = nullptr;
    QLabel *m_status = nullptr;
};
