#pragma once

#include "BackgroundJob.h"
#include "ExceptionsOverlay.h"
#include "InputFile.h"
#include "MarkedText.h"
#include "SourceMap.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

/// The engine's exceptions: words or groups of words and how to read them.
///
/// A word matches at word boundaries, with letter case as written unless its
/// pronunciation ends in " /i". Where several entries match at one place the
/// longest wins (file order breaks ties). Where no entry matches as spelled,
/// ё and е are taken for one letter, both ways (шофёр matches "шофер"). The match is replaced by the
/// pronunciation's body, "##" read as a space and "<" as a stress mark, and
/// that is read as written.
///
/// The entries stay in their file, which is opened once and kept open: a
/// file renamed over its name later changes nothing here. A line is read
/// and parsed (with DictionaryFile::parse) only when its first word is in
/// the text looked up. The lines are found through an index of first words,
/// a few bytes per entry, built in the background by buildIndex(); until it
/// is ready a lookup scans the file once for the words of its text, so the
/// first word after a load never waits for the whole dictionary. An index
/// that could not be built (out of memory) leaves every lookup to the scan.
///
/// A file written in place after it was opened cannot be trusted any more:
/// its entries are left out from the moment that is seen (fileChanged()),
/// and the owner opens it again.
class ExceptionsDictionary final
{
    Q_DISABLE_COPY_MOVE(ExceptionsDictionary)

public:
    /// No exceptions.
    ExceptionsDictionary() = default;
    /// The exceptions in the dictionary file at @p path (Windows-1251, lines
    /// as DictionaryFile reads them). Rows with an empty word, or a word that
    /// does not begin with a letter or digit, are left out. A file that
    /// cannot be opened, is not a regular file or is bigger than
    /// InputFile::defaultLimit gives no exceptions.
    explicit ExceptionsDictionary(const QString &path);
    /// Stops an index build in progress and waits for it.
    ~ExceptionsDictionary();

    /// Whether the file was seen written in place since it was opened (also
    /// cut or grown): its entries take no part from then on.
    bool fileChanged() const;

    /// Number of entries taking part in the lookup.
    qsizetype size() const;

    /// @p text with every match outside brackets and away from stress marks
    /// replaced. Text around the matches, punctuation included, stays. The
    /// entries under the keys of @p overlay are its rows instead of the
    /// file's. @p source, when given, gets where each unit of the result
    /// stands in @p text.
    MarkedText apply(const MarkedText &text, const ExceptionsOverlay *overlay = nullptr,
                     SourceMap *source = nullptr) const;

    /// Starts building the index in the background, unless it was started
    /// before. Lookups meanwhile scan the file.
    void buildIndex();
    /// True once the index is built; lookups use it from then on.
    bool indexReady() const { return m_indexReady.load(std::memory_order_acquire); }
    /// Waits until the index is built or its build failed; buildIndex() must
    /// have been called.
    void waitForIndex() const;
    /// The memory the index takes, in bytes: 0 until it is ready.
    std::size_t indexBytes() const;

private:
    struct Item
    {
        QString word;
        MarkedText reading;
        bool matchCase = true;
    };
    /// Lookup key (first word case-folded, ё as е) to its entries, longest first.
    using Found = QHash<QString, std::vector<Item>>;

    /// Whether the index was built (not stopped).
    bool build(const Progress &goOn);
    void find(Found &found) const;
    void scan(Found &found) const;
    static void addEntry(const Entry &e, const QString &key, std::vector<Item> &items);
    static void addIfFirstWord(QByteArrayView line, const QString &key, std::vector<Item> &items);
    static const Item *matchAt(const MarkedText &text, qsizetype pos, const Found &found);

    InputFile m_file;
    bool m_opened = false;
    /// The size of the file when it was opened; 0 without one.
    qint64 m_size = 0;
    mutable std::atomic<bool> m_changed{false};

    // Written by the index build before m_indexReady is set, read-only after.
    /// Where the lines holding entries start in the file, grouped by the hash
    /// of their first word's key (m_bucketStart[b] to m_bucketStart[b + 1]),
    /// in file order in each.
    std::vector<std::uint32_t> m_lineStarts;
    std::vector<std::uint32_t> m_bucketStart;
    std::atomic<bool> m_indexReady{false};
    BackgroundJob::Stop m_stop;
    /// The index build; mutable for waitForIndex(), which changes nothing.
    mutable QFuture<BackgroundJob::Outcome<bool>> m_index;
};
