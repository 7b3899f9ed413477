#include "Memory.h"

#include <QFile>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

/// This process's resident memory, in bytes.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

constexpr std::size_t kMB = std::size_t(1) << 20;

/// A block of @p bytes, every page of it touched.
void *touched(std::size_t bytes)
{
    void *block = std::malloc(bytes);
    if (block)
        std::memset(block, 0x5a, bytes);
    return block;
}

} // namespace

// The blocks a dictionary lives in go back to the system when freed.
class TestMemory final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Memory::returnBigBlocks(); }

    // A reload frees the big blocks of the last load and then makes new,
    // smaller ones (the file edited shorter): those too go back when freed,
    // instead of staying with the heap because a bigger block was freed before.
    void freedBlocksGoBackAfterABiggerOne()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer's allocator stands in for glibc's, which is what is tested here");
#endif
        std::free(touched(30 * kMB));
        const qint64 before = residentBytes();
        QVERIFY(before > 0);
        for (int i = 0; i < 8; ++i) {
            void *block = touched(24 * kMB);
            QVERIFY(block);
            std::free(block);
        }
        std::vector<void *> blocks;
        for (int i = 0; i < 4; ++i)
            blocks.push_back(touched(8 * kMB));
        for (void *block : blocks)
            std::free(block);
        const qint64 grown = residentBytes() - before;
        QVERIFY2(grown < qint64(4 * kMB), qPrintable(QStringLiteral("%1 MB kept").arg(grown / qint64(kMB))));
    }
};

QTEST_GUILESS_MAIN(TestMemory)
#include "tst_memory.moc"
