#include "EntryView.h"

#include <QAccessible>
#include <QTimer>

EntryView::EntryView(QWidget *parent)
    : QTableView(parent)
{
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
