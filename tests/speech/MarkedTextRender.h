#pragma once

#include "MarkedText.h"

#include <QString>

/// Marked text written out for comparing in tables: literal runs in braces,
/// "'" after a stressed vowel.
inline QString render(const MarkedText &text)
{
    QString out;
    bool literal = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool l = text.flags[i] & MarkedText::Literal;
        if (l != literal)
            out += l ? u'{' : u'}';
        literal = l;
        out += text.text.at(i);
        if (text.flags[i] & MarkedText::Stressed)
            out += u'\'';
    }
    if (literal)
        out += u'}';
    return out;
}
