#include "ReadingTextEdit.h"

#include "ReadingText.h"

#include <QMimeData>
#include <QScopedValueRollback>

namespace {

// Characters a piece holds at most: the box takes one in about a
// millisecond, and a megabyte of text in a few dozen pieces.
constexpr qsizetype kPieceLength = 65536;

/// Whether @p event is the user acting on the text: it must find the whole text.
bool actsOnText(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

ReadingTextEdit::ReadingTextEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    m_next.setInterval(0);
    connect(&m_next, &QTimer::timeout, this, &ReadingTextEdit::putPiece);
    // A text set in the box some other way, in the place of all it holds,
    // replaces the one coming. An edit of part of it (an assistive tool's,
    // which comes as no key) leaves the rest to come after it.
    connect(document(), &QTextDocument::contentsChange, this, [this](int, int, int added) {
        if (!m_putting && added >= document()->characterCount() - 1)
            forgetRest();
    });
}

void ReadingTextEdit::putText(std::function<QString()> make)
{
    forgetRest();
    m_making = std::make_unique<Making>();
    connect(m_making.get(), &Making::finished, this, [this] { take(letGoOfMaking()); });
    m_making->setFuture(BackgroundJob::run(std::move(make)));
}

QFuture<BackgroundJob::Outcome<QString>> ReadingTextEdit::letGoOfMaking()
{
    if (!m_making)
        return {};
    const QFuture<BackgroundJob::Outcome<QString>> made = m_making->future();
    // Maybe in its own signal: gone once that is over, and saying no more.
    m_making->disconnect(this);
    m_making.release()->deleteLater();
    return made;
}

void ReadingTextEdit::take(QFuture<BackgroundJob::Outcome<QString>> made)
{
    BackgroundJob::Outcome<QString> outcome = made.takeResult();
    if (!outcome.value) {
        emit putFailed(outcome.failure);
        return;
    }
    m_coming = std::move(*outcome.value);
    m_put = ReadingText::pieceEnd(m_coming, 0, kPieceLength);
    {
        const QScopedValueRollback putting(m_putting, true);
        setPlainText(m_coming.first(m_put));
    }
    if (hasRest())
        m_next.start();
    else
        forgetRest();
}

void ReadingTextEdit::putRest()
{
    if (m_making) {
        QFuture<BackgroundJob::Outcome<QString>> made = letGoOfMaking();
        made.waitForFinished();
        take(made);
    }
    if (hasRest())
        putUpTo(m_coming.size());
    forgetRest();
}

void ReadingTextEdit::putPiece()
{
    putUpTo(ReadingText::pieceEnd(m_coming, m_put, kPieceLength));
    if (!hasRest())
        forgetRest();
}

void ReadingTextEdit::putUpTo(qsizetype end)
{
    const QScopedValueRollback putting(m_putting, true);
    // Taken as setPlainText() takes a text: nothing of it to undo.
    document()->setUndoRedoEnabled(false);
    QTextCursor atEnd(document());
    atEnd.movePosition(QTextCursor::End);
    atEnd.insertText(m_coming.sliced(m_put, end - m_put));
    document()->setUndoRedoEnabled(true);
    m_put = end;
}

void ReadingTextEdit::forgetRest()
{
    // A text still being made is dropped once its job ends.
    letGoOfMaking();
    m_next.stop();
    m_coming.clear();
    m_put = 0;
}

bool ReadingTextEdit::event(QEvent *event)
{
    if (hasRest() && actsOnText(event))
        putRest();
    return QPlainTextEdit::event(event);
}

bool ReadingTextEdit::viewportEvent(QEvent *event)
{
    if (hasRest() && actsOnText(event))
        putRest();
    return QPlainTextEdit::viewportEvent(event);
}

void ReadingTextEdit::insertFromMimeData(const QMimeData *source)
{
    putRest();
    if (source->hasText())
        insertPlainText(ReadingText::breakLongLines(source->text()));
}
