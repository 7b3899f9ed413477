/*
 * Builds a dictionary file in memory from a seed. generate draws rows one at a time, either new
 * from Generator or based on an earlier row, and then writes them out between a header and a
 * footer. Text stays in Windows-1251 bytes throughout, one char per letter, so lengths and offsets
 * count letters.
 */
#include "DictGen.h"

#include <random>
#include <string>
#include <vector>

namespace DictGen {
namespace {

// Windows-1251 bytes of the small Russian letters а..я (0xE0..0xFF) and ё (0xB8).
constexpr char kVowels[] = {'\xE0', '\xE5', '\xE8', '\xEE', '\xF3', '\xFB', '\xFD', '\xFE', '\xFF', '\xB8'};

struct Row
{
    std::string word;
    std::string pron;
};

// All draws come from one random engine, so their order shapes the output: an added or moved draw
// changes whatever is drawn after it.
class Generator
{
public:
    explicit Generator(std::uint32_t seed) : m_rng(seed) {}

    // Both ends are included.
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    char letter()
    {
        // ё is rare in real text; the rest of а..я equally often.
        if (uniform(0, 199) == 0)
            return '\xB8';
        return char(0xE0 + uniform(0, 31));
    }

    std::string word()
    {
        const int length = uniform(3, 15);
        std::string w;
        for (int i = 0; i < length; ++i)
            w += letter();
        // 0xE0 less 0x20 is 0xC0, its capital, but 0xB8 less 0x20 is not ё's, hence the separate
        // case.
        if (uniform(0, 9) == 0) // a capital, as in names (Ё stands apart from А..Я)
            w[0] = w[0] == '\xB8' ? '\xA8' : char(w[0] - 0x20);
        return w;
    }

    Row row()
    {
        Row r;
        const int words = uniform(0, 19) == 0 ? uniform(2, 3) : 1;
        for (int i = 0; i < words; ++i) {
            if (i)
                r.word += ' ';
            r.word += word();
        }
        r.pron = pron(r.word);
        return r;
    }

    std::string pron(const std::string &word)
    {
        // The word in lower case, spaces as "##", "<" after one of its vowels.
        std::string body;
        // Offsets into body just past each vowel; they can differ from those in word, because a
        // space becomes two characters.
        std::vector<std::size_t> vowelEnds;
        for (char c : word) {
            if (c == ' ') {
                body += "##";
                continue;
            }
            // char may be signed, and then bytes from 0x80 up would compare as negative.
            const auto u = static_cast<unsigned char>(c);
            const char lower = u == 0xA8 ? '\xB8' : (u >= 0xC0 && u <= 0xDF) ? char(u + 0x20) : c;
            body += lower;
            for (char v : kVowels) {
                if (v == lower)
                    vowelEnds.push_back(body.size());
            }
        }
        // "мама оно" gives the body "мама##оно" and offsets 2, 4, 7, 9; picking 4 yields
        // "<мама<##оно>". Without a vowel the mark follows the first letter, so the word must not
        // be empty.
        const std::size_t at = vowelEnds.empty() ? 1 : vowelEnds[std::size_t(uniform(0, int(vowelEnds.size()) - 1))];
        std::string p = "<";
        p.append(body, 0, at).append(1, '<').append(body, at).append(1, '>');
        if (uniform(0, 1))
            p += " /i";
        return p;
    }

private:
    std::mt19937 m_rng;
};

} // namespace

QByteArray generate(const Options &options)
{
    Generator gen(options.seed);
    std::vector<Row> rows;
    rows.reserve(std::size_t(options.entries));
    for (int i = 0; i < options.entries; ++i) {
        // With 10 and 5 percent, rolls 0 to 9 repeat a row, 10 to 14 make a conflict and 15 to 99
        // a new row. The first row is new whatever the roll, as there is none to copy.
        const int roll = gen.uniform(0, 99);
        if (!rows.empty() && roll < options.repeatPercent) {
            rows.push_back(rows[std::size_t(gen.uniform(0, int(rows.size()) - 1))]);
        } else if (!rows.empty() && roll < options.repeatPercent + options.conflictPercent) {
            Row r = rows[std::size_t(gen.uniform(0, int(rows.size()) - 1))];
            // A fresh draw may land on the same stress and ending; the "x" sets it apart from the
            // pronunciations row() makes, which end in ">" or "/i".
            r.pron = gen.pron(r.word) + "x";
            rows.push_back(std::move(r));
        } else {
            rows.push_back(gen.row());
        }
    }

    QByteArray out;
    // An estimate that spares reallocations; the array still grows if rows run longer.
    out.reserve(qsizetype(rows.size()) * 32 + 64);
    out.append("// cp1251\r\n// \xD0\xE5\xE4\xE0\xEA\xF2\xEE\xF0 \xF1\xEB\xEE\xE2\xE0\xF0\xFF Quillfern 0.2.0\r\n");
    for (const Row &r : rows) {
        out.append(r.word.data(), qsizetype(r.word.size()));
        out.append(" :\t");
        out.append(r.pron.data(), qsizetype(r.pron.size()));
        out.append("\r\n");
    }
    out.append("// End of file\r\n");
    return out;
}

} // namespace DictGen
