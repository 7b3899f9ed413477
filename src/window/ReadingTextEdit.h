#pragma once

#include "BackgroundJob.h"

#include <QFutureWatcher>
#include <QPlainTextEdit>
#include <QTimer>

#include <functional>
#include <memory>

/// The reading window's text box.
///
/// A text pasted in has its long lines broken as an opened file's are
/// (ReadingText::breakLongLines), so that a megabyte pasted in one line does
/// not stop the window at every change.
///
/// A text put in with putText() is made on the pool of threads, and comes
/// into the box piece by piece, the window's events handled between the
/// pieces, so that a megabyte does not hold the window still while it is
/// decoded and the box takes it. Whatever the user does in the box while it
/// is coming (a key, typed text, a click, a drop, the context menu) first
/// waits for it to be made and puts in the rest at once, so that it acts on
/// the whole text. An edit that comes as no event of the box (an assistive
/// tool's, through the box's accessible interface) leaves the rest to come
/// after it, and only a text put in place of all the box holds replaces the
/// one coming.
class ReadingTextEdit final : public QPlainTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReadingTextEdit)

public:
    explicit ReadingTextEdit(QWidget *parent = nullptr);

    /// The text @p make gives, made on the pool, in place of the box's once
    /// it is made: then its first piece at once, the caret at its start and
    /// nothing to undo, as setPlainText() leaves it.
    void putText(std::function<QString()> make);
    /// Puts in at once what is still to come of the text put, waiting for it to be made.
    void putRest();
    /// Some of the text put is still to come.
    bool hasRest() const { return m_making || m_put < m_coming.size(); }

signals:
    /// The text put could not be made (no memory for it), for the reason given; the box keeps its text.
    void putFailed(const QString &why);

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    using Making = QFutureWatcher<BackgroundJob::Outcome<QString>>;
    /// The text being made, no longer watched.
    QFuture<BackgroundJob::Outcome<QString>> letGoOfMaking();
    /// Puts in the first piece of the text @p made, and then the rest piece by piece.
    void take(QFuture<BackgroundJob::Outcome<QString>> made);
    /// Puts in the next piece of what is still to come.
    void putPiece();
    /// Puts in m_coming up to @p end, after what is in.
    void putUpTo(qsizetype end);
    /// Lets go of what is still to come.
    void forgetRest();

    /// The text being made; none once it is made.
    std::unique_ptr<Making> m_making;
    QString m_coming;
    /// How much of m_coming is in the box.
    qsizetype m_put = 0;
    /// The box is being given the text put, not changed by anyone else.
    bool m_putting = false;
    QTimer m_next;
};
