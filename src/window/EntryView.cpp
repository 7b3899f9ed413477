#include "EntryView.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QTimer>

namespace {

/// Whether @p key moves through the rows by their order.
bool movesByOrder(const QKeyEvent &key)
{
    switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        // A letter typed goes to the next row it begins.
        return !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            && !key.text().isEmpty() && key.text().front().isPrint();
    }
}

} // namespace

EntryView::EntryView(QWidget *parent)
    : QTableView(parent)
{
}

void EntryView::holdMoves()
{
    m_holding = true;
}

void EntryView::releaseMoves()
{
    m_holding = false;
    actHeld();
}

void EntryView::actHeld()
{
    // Taken first: a key acting may end the holding.
    std::vector<std::unique_ptr<QKeyEvent>> held;
    held.swap(m_held);
    for (const std::unique_ptr<QKeyEvent> &key : held)
        QTableView::keyPressEvent(key.get());
}

bool EntryView::event(QEvent *event)
{
    // Asked before a key press whether a shortcut of the window may take it.
    if (event->type() == QEvent::ShortcutOverride && m_holding) {
        if (movesByOrder(*static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        actHeld();
    }
    return QTableView::event(event);
}

void EntryView::keyPressEvent(QKeyEvent *event)
{
    if (m_holding && movesByOrder(*event)) {
        m_held.emplace_back(event->clone());
        event->accept();
        return;
    }
    actHeld();
    QTableView::keyPressEvent(event);
}

void EntryView::mousePressEvent(QMouseEvent *event)
{
    actHeld();
    QTableView::mousePressEvent(event);
}

void EntryView::focusOutEvent(QFocusEvent *event)
{
    actHeld();
    QTableView::focusOutEvent(event);
}

void EntryView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The table tells a new current cell as focused even when the table has
    // no focus: a screen reader would leave the search box for it.
    if (hasFocus())
        QTableView::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
}

void EntryView::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // After the list's own focus is told, which comes once this returns.
    QTimer::singleShot(0, this, &EntryView::tellCurrent);
}

void EntryView::tellCurrent()
{
    const QModelIndex current = currentIndex();
    if (!QAccessible::isActive() || !hasFocus() || !current.isValid())
        return;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(this);
    QAccessibleTableInterface *cells = table ? table->tableInterface() : nullptr;
    QAccessibleInterface *cell = cells ? cells->cellAt(current.row(), current.column()) : nullptr;
    if (!cell)
        return;
    QAccessibleEvent focused(this, QAccessible::Focus);
    focused.setChild(table->indexOfChild(cell));
    QAccessible::updateAccessibility(&focused);
}
