/*
 * Presents a QLineEdit to assistive technology as editable text, answering each question from the
 * widget's present state and keeping no copy of it. Reading the text depends on the echo mode:
 * unless it is Normal, the content is withheld, and the calls by offset return nothing. Insertion
 * and deletion both go through replaceText(), which respects read-only fields. Offsets count
 * characters from 0, and the end of a range is exclusive.
 */
#include "LineEditAccessible.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QValidator>

#include <algorithm>

LineEditAccessible::LineEditAccessible(QLineEdit *edit)
    : QAccessibleWidget(edit, QAccessible::EditableText)
{
    addControllingSignal(QStringLiteral("textChanged(const QString&)"));
    addControllingSignal(QStringLiteral("returnPressed()"));
}

QLineEdit *LineEditAccessible::edit() const
{
    // The cast holds because the constructor accepts nothing but a QLineEdit.
    return static_cast<QLineEdit *>(widget());
}

bool LineEditAccessible::shown() const
{
    // Every other echo mode counts as hidden, including PasswordEchoOnEdit, even while its text is
    // visible during typing.
    return edit()->echoMode() == QLineEdit::Normal;
}

QString LineEditAccessible::text(QAccessible::Text t) const
{
    QString said;
    if (t == QAccessible::Value) {
        // Four characters in a password field are given as "****". With NoEcho not even the length
        // is told, and the value stays empty.
        if (shown())
            said = edit()->text();
        else if (edit()->echoMode() != QLineEdit::NoEcho)
            said = QString(edit()->text().size(), QLatin1Char('*'));
    }
    if (said.isEmpty())
        said = QAccessibleWidget::text(t);
    // The placeholder is the last resort, so a description set on the widget wins over it.
    if (said.isEmpty() && t == QAccessible::Description)
        said = edit()->placeholderText();
    return said;
}

void LineEditAccessible::setText(QAccessible::Text t, const QString &text)
{
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    if (edit()->isReadOnly())
        return;
    QString value = text;
    if (const QValidator *validator = edit()->validator()) {
        int position = 0;
        // The validator works on a copy and may alter it, and the altered text is what gets set
        // below. An Intermediate result is refused too, as there is no further typing to complete
        // it.
        if (validator->validate(value, position) != QValidator::Acceptable)
            return;
    }
    edit()->setText(value);
}

QAccessible::State LineEditAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.readOnly = edit()->isReadOnly();
    s.passwordEdit = !shown();
    s.selectableText = true;
    return s;
}

// The cast to the exact base matters: a void pointer carries no type, and with several base
// classes each one may lie at a different address within the object.
void *LineEditAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

// A line edit has at most one selection, so index 0 is the only valid one; anything else gives the
// empty range 0, 0.
void LineEditAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !edit()->hasSelectedText())
        return;
    *startOffset = edit()->selectionStart();
    *endOffset = edit()->selectionEnd();
}

int LineEditAccessible::selectionCount() const
{
    return edit()->hasSelectedText() ? 1 : 0;
}

// Replaces the present selection, since the widget cannot hold a second one.
void LineEditAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void LineEditAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        edit()->deselect();
}

void LineEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // Turns an end into a length: offsets 2 and 5 select three characters from 2 on.
    if (selectionIndex == 0)
        edit()->setSelection(startOffset, endOffset - startOffset);
}

int LineEditAccessible::cursorPosition() const
{
    return edit()->cursorPosition();
}

void LineEditAccessible::setCursorPosition(int position)
{
    edit()->setCursorPosition(position);
}

QString LineEditAccessible::text(int startOffset, int endOffset) const
{
    if (!shown() || startOffset > endOffset)
        return QString();
    return edit()->text().mid(startOffset, endOffset - startOffset);
}

// Guards the three methods below: it sets both offsets to -1, so that they can return at once
// without revealing where words begin and end.
bool LineEditAccessible::hidden(int *startOffset, int *endOffset) const
{
    if (shown())
        return false;
    *startOffset = *endOffset = -1;
    return true;
}

// -2 asks about the caret.
QString LineEditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int *startOffset, int *endOffset) const
{
    if (hidden(startOffset, endOffset))
        return QString();
    // Only -2 is translated; any other offset goes to Qt's default, which finds the boundaries
    // using this class's own text() and characterCount().
    return QAccessibleTextInterface::textBeforeOffset(offset == -2 ? cursorPosition() : offset, boundaryType,
                                                      startOffset, endOffset);
}

QString LineEditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int *startOffset, int *endOffset) const
{
    if (hidden(startOffset, endOffset))
        return QString();
    return QAccessibleTextInterface::textAfterOffset(offset == -2 ? cursorPosition() : offset, boundaryType,
                                                     startOffset, endOffset);
}

QString LineEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                         int *endOffset) const
{
    if (hidden(startOffset, endOffset))
        return QString();
    return QAccessibleTextInterface::textAtOffset(offset == -2 ? cursorPosition() : offset, boundaryType,
                                                  startOffset, endOffset);
}

int LineEditAccessible::characterCount() const
{
    return int(edit()->text().size());
}

QRect LineEditAccessible::characterRect(int offset) const
{
    const QString letter = text(offset, offset + 1);
    if (letter.isEmpty())
        return QRect();
    // The caret's place is the one Qt tells; a letter stands as far from it
    // as the text between them is wide.
    const QString all = edit()->text();
    const QFontMetrics metrics(edit()->font());
    const QRect caret = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int caretAt = edit()->cursorPosition();
    // Measuring from the caret takes in how far the field is scrolled. With letters 8 pixels wide,
    // the caret at 5 and x = 40, the letter at offset 2 starts at 40 + 16 - 40 = 16.
    const int x = caret.x() + metrics.horizontalAdvance(all.left(offset)) - metrics.horizontalAdvance(all.left(caretAt));
    QRect r(x, caret.y(), metrics.horizontalAdvance(letter), std::max(caret.height(), metrics.height()));
    // Callers expect screen coordinates; moving the corner keeps the size.
    r.moveTopLeft(edit()->mapToGlobal(r.topLeft()));
    return r;
}

int LineEditAccessible::offsetAtPoint(const QPoint &point) const
{
    return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
}

void LineEditAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The end goes first and the start last, so if the range is wider than the field, its
    // beginning is what remains in view. The caret is left at startIndex.
    edit()->setCursorPosition(endIndex);
    edit()->setCursorPosition(startIndex);
}

QString LineEditAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One font and colour for the whole text: one run from its start to its end.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

void LineEditAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void LineEditAccessible::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

void LineEditAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    if (edit()->isReadOnly())
        return;
    // The text is edited as a copy and set in one step. Replacing 1 to 3 of "abcdef" with "X"
    // removes two characters and gives "aXdef"; an empty range inserts, and an empty text deletes.
    edit()->setText(edit()->text().replace(startOffset, endOffset - startOffset, text));
}
