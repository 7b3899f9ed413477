#pragma once

#include <QLineEdit>

/// Puts a stress mark "<" into @p box at the caret, or at the start of its
/// selection, and the caret right after it; nothing before the first character.
inline void insertStressMark(QLineEdit &box)
{
    const int c = box.hasSelectedText() ? box.selectionStart() : box.cursorPosition();
    if (c == 0)
        return;
    const QString text = box.text();
    box.setText(text.left(c) + u'<' + text.mid(c));
    box.setCursorPosition(c + 1);
}
