#pragma once

#include <QPlainTextEdit>

/// The reading window's text box: a text pasted in has its long lines
/// broken as an opened file's are (ReadingText::breakLongLines), so that a
/// megabyte pasted in one line does not stop the window at every change.
class ReadingTextEdit final : public QPlainTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReadingTextEdit)

public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void insertFromMimeData(const QMimeData *source) override;
};
