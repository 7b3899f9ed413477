#include "Memory.h"

#include <QFile>
#include <QTest>

#include <cstdint>
#include <cstring>

namespace {

/// The process's mapped address space, in bytes.
qint64 mappedBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

constexpr std::size_t kMB = std::size_t(1) << 20;

} // namespace

// The blocks a million rows live in.
class TestMemory final : public QObject
{
    Q_OBJECT

private slots:
    // Small blocks come from the heap; big ones start on a huge page's
    // boundary, so that all of them can take huge pages.
    void blocksHoldWhatWasAskedFor_data()
    {
        QTest::addColumn<qulonglong>("bytes");
        QTest::addColumn<bool>("onHugePage");
        QTest::newRow("nothing") << qulonglong(0) << false;
        QTest::newRow("one byte") << qulonglong(1) << false;
        QTest::newRow("just under a megabyte") << qulonglong(kMB - 1) << false;
        QTest::newRow("a megabyte") << qulonglong(kMB) << true;
        QTest::newRow("two huge pages and a bit") << qulonglong(4 * kMB + 5) << true;
    }

    void blocksHoldWhatWasAskedFor()
    {
        QFETCH(qulonglong, bytes);
        QFETCH(bool, onHugePage);
        void *block = Memory::allocate(bytes);
        QVERIFY(block);
        std::memset(block, 0x5a, bytes);
        if (onHugePage)
            QCOMPARE(reinterpret_cast<std::uintptr_t>(block) % (2 * kMB), std::uintptr_t(0));
        Memory::release(block, bytes);
    }

    // What a big block maps beyond its huge pages, to find their boundary,
    // goes back at once, and the rest with the block.
    void releasedBlocksLeaveNothingMapped()
    {
        const qint64 before = mappedBytes();
        QVERIFY(before > 0);
        for (int i = 0; i < 64; ++i) {
            void *block = Memory::allocate(3 * kMB + 5);
            static_cast<char *>(block)[3 * kMB + 4] = 1;
            Memory::release(block, 3 * kMB + 5);
        }
        QVERIFY2(mappedBytes() - before < qint64(4 * kMB),
                 qPrintable(QStringLiteral("mapped %1 MB more").arg((mappedBytes() - before) / qint64(kMB))));
    }
};

QTEST_GUILESS_MAIN(TestMemory)
#include "tst_memory.moc"
