/*
 * Keeps a text file of row changes that can be replayed onto a dictionary's table. begin() writes
 * a fresh head and opens the file for appending; rowLeft() and rowEntered() then queue lines in
 * m_pending, which flush() writes out, called directly or by a single-shot timer. read() turns
 * such a file into net removals and additions, and apply() carries them out on a table. Until
 * begin() succeeds, and after discard(), m_fd is -1 and lines only gather in memory.
 */
#include "EditJournal.h"

#include "FileCopy.h"
#include "InputFile.h"
#include "SystemReason.h"

#include <QFile>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr QByteArrayView kFirstLine("Lexomat journal 1\n");
constexpr QByteArrayView kDictionary("dictionary\t");

// Going byte by byte is enough, as every byte of a multi-byte UTF-8 character is above 0x7F and
// cannot match these cases. Escaped text holds no raw tab or LF, which read() relies on to split
// lines and fields.
void escapeInto(QStringView text, QByteArray &out)
{
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
}

QString unescape(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        switch (field[++i]) {
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        // Covers the doubled backslash; after an unknown escape the character stays and its
        // backslash goes.
        default: out += field[i];
        }
    }
    return QString::fromUtf8(out);
}

} // namespace

EditJournal::EditJournal(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(500);
    connect(&m_flushTimer, &QTimer::timeout, this, &EditJournal::flush);
}

EditJournal::~EditJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<void> EditJournal::begin(const QString &dictionary)
{
    m_flushTimer.stop();
    m_pending.clear();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    QByteArray head(kFirstLine.data(), kFirstLine.size());
    head += kDictionary;
    escapeInto(dictionary, head);
    head += '\n';
    // Replaced in one step, so that a kill now leaves the old journal or the new one.
    if (const Result<Replaced> written = FileCopy::write(m_path, head); !written)
        return written.problem();
    // Set before the open, since the earlier run's file is already replaced even if opening fails.
    m_began = true;
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0)
        return SystemReason::problem(errno, m_path);
    return {};
}

void EditJournal::record(char sign, QStringView word, QStringView pron)
{
    m_pending += sign;
    m_pending += '\t';
    escapeInto(word, m_pending);
    m_pending += '\t';
    escapeInto(pron, m_pending);
    m_pending += '\n';
    // A running timer is not restarted, so steady editing cannot put off the write: changes at 0,
    // 300 and 450 ms all go out at about 500 ms.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void EditJournal::rowLeft(QStringView word, QStringView pron)
{
    record('-', word, pron);
}

void EditJournal::rowEntered(QStringView word, QStringView pron)
{
    record('+', word, pron);
}

void EditJournal::flush()
{
    m_flushTimer.stop();
    if (m_fd < 0 || m_pending.isEmpty())
        return;
    const char *data = m_pending.constData();
    qsizetype left = m_pending.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, data, std::size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // kept for the next flush: a full disk may have room then
        data += n;
        left -= n;
    }
    m_pending.clear();
    // On disk, so that a power cut keeps it too.
    ::fdatasync(m_fd);
}

void EditJournal::discard()
{
    m_flushTimer.stop();
    m_pending.clear();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    QFile::remove(m_path);
}

std::optional<EditJournal::Recorded> EditJournal::read(const QString &path)
{
    const Result<QByteArray> bytes = InputFile::readFile(path, InputFile::defaultLimit);
    if (!bytes || !bytes->startsWith(kFirstLine))
        return std::nullopt;
    Recorded recorded;
    // How many of each row are taken out (negative) or put in, in the order first met.
    QHash<Entry, qsizetype> net;
    std::vector<Entry> order;
    qsizetype start = kFirstLine.size();
    for (;;) {
        const qsizetype end = bytes->indexOf('\n', start);
        if (end < 0)
            break; // the last line, if unfinished, is dropped
        const QByteArrayView line = QByteArrayView(*bytes).sliced(start, end - start);
        start = end + 1;
        if (line.startsWith(kDictionary)) {
            recorded.dictionary = unescape(line.sliced(kDictionary.size()));
            continue;
        }
        // The search skips the sign and its tab. For a plus, a tab, cat, a tab and k, the result
        // is 5, so the word is the 3 bytes from 2 and the pronunciation starts at 6.
        const qsizetype tab = line.indexOf('\t', 2);
        if (line.size() < 2 || (line[0] != '+' && line[0] != '-') || line[1] != '\t' || tab < 0)
            continue;
        Entry entry{unescape(line.sliced(2, tab - 2)), unescape(line.sliced(tab + 1))};
        auto it = net.find(entry);
        if (it == net.end()) {
            order.push_back(entry);
            it = net.insert(entry, 0);
        }
        *it += line[0] == '+' ? 1 : -1;
    }
    if (recorded.dictionary.isEmpty())
        return std::nullopt;
    // Opposite changes cancel: a leaving, b entering, b leaving and c entering give a -1, b 0 and
    // c 1, so a is removed, c is added and b is in neither list.
    for (const Entry &entry : order) {
        const qsizetype n = net.value(entry);
        for (qsizetype i = 0; i < n; ++i)
            recorded.added.push_back(entry);
        for (qsizetype i = 0; i < -n; ++i)
            recorded.removed.push_back(entry);
    }
    return recorded;
}

void EditJournal::apply(const Recorded &recorded, EntryTable &rows)
{
    QHash<Entry, qsizetype> out;
    for (const Entry &entry : recorded.removed)
        ++out[entry];
    std::vector<std::size_t> gone;
    // Equal rows are taken from the top, as many as were removed, and the scan ends once all are
    // found. Indexes are gathered first and erased together, so they all refer to the unchanged
    // table.
    for (std::size_t i = 0; i < rows.size() && !out.isEmpty(); ++i) {
        const auto it = out.find(Entry{rows.word(i).toString(), rows.pron(i).toString()});
        if (it == out.end())
            continue;
        gone.push_back(i);
        if (--*it == 0)
            out.erase(it);
    }
    rows.eraseAt(gone);
    for (const Entry &entry : recorded.added)
        rows.append(entry.word, entry.pron);
}
