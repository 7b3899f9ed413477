#pragma once

#include <QTableView>

/// The list of entries, as a screen reader follows it. The list takes the
/// focus with its current row, which the reader then reads; a row the program
/// selects while the focus is elsewhere (a search from its box, a check from
/// its button) moves the highlight only, and the reader stays in the control
/// that has the focus.
class EntryView final : public QTableView
{
    Q_OBJECT

public:
    explicit EntryView(QWidget *parent);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    /// Tells screen readers that the focus is on the current row's cell.
    void tellCurrent();
};
