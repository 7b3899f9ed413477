#pragma once

#include <QDialog>

class QTextEdit;

/// The window F1 opens: every key of the editor and what each button does,
/// in Russian, as one document a screen reader reads line by line (the caret
/// moves with the arrows). Escape or «Закрыть» closes it.
class HelpWindow final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpWindow)

public:
    explicit HelpWindow(QWidget *parent = nullptr);

    /// The help as HTML, the same text the window shows.
    static QString html();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTextEdit *m_text;
};
