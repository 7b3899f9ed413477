#pragma once

#include <QDialog>
#include <QList>

class QTextEdit;

/// The window F1 opens: every key of the editor and what each button does,
/// in Russian, as one document a screen reader reads line by line (the caret
/// moves with the arrows). Escape or «Закрыть» closes it.
class HelpWindow final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpWindow)

public:
    /// A row of a table of keys: the keys, and what they do.
    struct Line
    {
        QString keys;
        QString what;
    };

    /// Shows @p commandKeys, the keys of the editor's commands, first, then
    /// the keys that act inside one control and those of the review.
    explicit HelpWindow(const QList<Line> &commandKeys, QWidget *parent = nullptr);

    /// The help as HTML, the same text the window shows.
    static QString html(const QList<Line> &commandKeys);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTextEdit *m_text;
};
