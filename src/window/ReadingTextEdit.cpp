#include "ReadingTextEdit.h"

#include "ReadingText.h"

#include <QMimeData>

void ReadingTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (source->hasText())
        insertPlainText(ReadingText::breakLongLines(source->text()));
}
