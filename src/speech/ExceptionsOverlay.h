#pragma once

#include "Entry.h"

#include <QHash>
#include <QString>

#include <vector>

/// Rows of the list that the engine reads in place of its exceptions file's
/// entries, so that an edit is heard before it is saved. Entries are found
/// by the key of their first word; for every key the overlay holds, the
/// file's entries under it give way to the overlay's rows, none at all when
/// the list has no row under it any more.
class ExceptionsOverlay
{
public:
    /// The lookup key of one word: case-folded, ё read as е.
    static QString lookupKey(QStringView word);
    /// The key of the first word of @p words (letters, digits and marks from
    /// its start); empty when it does not begin with one.
    static QString firstWordKey(QStringView words);

    /// Every row of the list under @p key, in the list's order.
    void setRows(const QString &key, std::vector<Entry> rows) { m_rows.insert(key, std::move(rows)); }
    /// The rows under @p key, or nullptr when the overlay leaves it to the file.
    const std::vector<Entry> *rows(const QString &key) const;

    bool isEmpty() const { return m_rows.isEmpty(); }
    void clear() { m_rows.clear(); }

private:
    QHash<QString, std::vector<Entry>> m_rows;
};
