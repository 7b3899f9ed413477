#pragma once

#include <QByteArray>

#include <cstdint>

/// Realistic dictionaries for the benchmark and the tests: Cyrillic words of 3
/// to 15 letters, some of several words, about 10% exact repeats, a stress mark
/// in every pronunciation, half of them with " /i"; Windows-1251, CR LF, with
/// the program's header and footer.
namespace DictGen {

struct Options
{
    int entries = 1000;
    std::uint32_t seed = 1;
    /// Share of rows that repeat an earlier row exactly, in percent.
    int repeatPercent = 10;
    /// Share of rows that repeat an earlier word with another pronunciation, in percent.
    int conflictPercent = 0;
};

/// The bytes of a dictionary file.
QByteArray generate(const Options &options);

} // namespace DictGen
