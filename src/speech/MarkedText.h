#pragma once

#include <QString>

#include <cstdint>
#include <vector>

/// Text ready for the speech engine: the characters to be read, with the
/// markup removed, and for each UTF-16 unit what the markup said about it.
struct MarkedText
{
    enum Flag : std::uint8_t {
        /// Read as written: inside "<" and ">", or taken from the exceptions.
        Literal = 0x1,
        /// A vowel the user marked as stressed.
        Stressed = 0x2,
    };

    QString text;
    std::vector<std::uint8_t> flags;

    void append(QChar c, std::uint8_t flag)
    {
        text.append(c);
        flags.push_back(flag);
    }

    void append(const MarkedText &other)
    {
        text.append(other.text);
        flags.insert(flags.end(), other.flags.begin(), other.flags.end());
    }

    qsizetype size() const { return text.size(); }
};
