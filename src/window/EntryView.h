#pragma once

#include <QTableView>

#include <memory>
#include <vector>

/// The list of entries, as a screen reader follows it. The list takes the
/// focus with its current row, which the reader then reads; a row the program
/// selects while the focus is elsewhere (a search from its box, a check from
/// its button) moves the highlight only, and the reader stays in the control
/// that has the focus.
///
/// While the rows are being put in a new order, the keys that move through
/// them by their order can be held back, to act on the new order once it is
/// in.
class EntryView final : public QTableView
{
    Q_OBJECT

public:
    explicit EntryView(QWidget *parent);

    /// Holds back the moves from now on: the arrows, Page Up and Page Down,
    /// Home and End, and letters typed to go to a row. Any other key, a click
    /// in the list or the focus leaving it lets those held act first, so that
    /// every key acts in the order it was pressed.
    void holdMoves();
    /// Lets the held moves act, in order, and holds no more.
    void releaseMoves();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    /// Tells screen readers that the focus is on the current row's cell.
    void tellCurrent();
    /// Lets the held moves act, holding on.
    void actHeld();

    bool m_holding = false;
    std::vector<std::unique_ptr<QKeyEvent>> m_held;
};
