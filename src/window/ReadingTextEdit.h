#pragma once

#include <QPlainTextEdit>
#include <QTimer>

/// The reading window's text box.
///
/// A text pasted in has its long lines broken as an opened file's are
/// (ReadingText::breakLongLines), so that a megabyte pasted in one line does
/// not stop the window at every change.
///
/// A text put in with putText() comes in piece by piece, the window's events
/// handled between the pieces, so that a megabyte does not hold the window
/// still while the box takes it. Whatever the user does in the box while it
/// is coming (a key, typed text, a click, a drop, the context menu) first
/// puts in the rest at once, so that it acts on the whole text.
class ReadingTextEdit final : public QPlainTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReadingTextEdit)

public:
    explicit ReadingTextEdit(QWidget *parent = nullptr);

    /// @p text in place of the box's: its first piece at once, the caret
    /// at its start and nothing to undo, as setPlainText() leaves it.
    void putText(QString text);
    /// Puts in at once what is still to come of the text put.
    void putRest();
    /// Some of the text put is still to come.
    bool hasRest() const { return m_put < m_coming.size(); }

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    /// Puts in the next piece of what is still to come.
    void putPiece();
    /// Puts in m_coming up to @p end, after what is in.
    void putUpTo(qsizetype end);
    /// Lets go of what is still to come.
    void forgetRest();

    QString m_coming;
    /// How much of m_coming is in the box.
    qsizetype m_put = 0;
    /// The box is being given the text put, not changed by anyone else.
    bool m_putting = false;
    QTimer m_next;
};
