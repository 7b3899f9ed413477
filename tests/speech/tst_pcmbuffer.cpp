/*
 * Checks that PcmBuffer hands bytes out in the order they were appended, also while another thread
 * is still appending, and that clearing it drops unread bytes yet leaves it usable.
 */
#include "PcmBuffer.h"

#include <QTest>

#include <thread>

class TestPcmBuffer : public QObject
{
    Q_OBJECT

private slots:
    void readsInOrderWhatAnotherThreadAppends();
    void clearDropsWhatWasNotRead();
};

void TestPcmBuffer::readsInOrderWhatAnotherThreadAppends()
{
    PcmBuffer buffer;
    QVERIFY(buffer.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    constexpr int kBlocks = 200;
    std::thread writer([&] {
        for (int i = 0; i < kBlocks; ++i) {
            // Each block is three 2-byte samples, 6 bytes; block 5 holds 5, -5 and 10, so a lost
            // or swapped block shows.
            const qint16 block[3] = {qint16(i), qint16(-i), qint16(i * 2)};
            buffer.append(reinterpret_cast<const char *>(block), sizeof block);
        }
    });
    QByteArray read;
    while (read.size() < kBlocks * 6) {
        // Seven bytes do not divide into 6-byte blocks, so reads cut across samples and blocks.
        char chunk[7];
        read.append(chunk, buffer.read(chunk, sizeof chunk));
    }
    writer.join();
    QCOMPARE(buffer.bytesAvailable(), 0);
    const auto *samples = reinterpret_cast<const qint16 *>(read.constData());
    for (int i = 0; i < kBlocks; ++i) {
        QCOMPARE(samples[3 * i], qint16(i));
        QCOMPARE(samples[3 * i + 1], qint16(-i));
        QCOMPARE(samples[3 * i + 2], qint16(i * 2));
    }
}

void TestPcmBuffer::clearDropsWhatWasNotRead()
{
    PcmBuffer buffer;
    // Unbuffered keeps QIODevice from reading ahead into its own buffer, where bytes could outlive
    // clear().
    QVERIFY(buffer.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    buffer.append("abcdef", 6);
    QCOMPARE(buffer.read(2), QByteArray("ab"));
    buffer.clear();
    QCOMPARE(buffer.bytesAvailable(), 0);
    QCOMPARE(buffer.read(8), QByteArray());
    buffer.append("xy", 2);
    QCOMPARE(buffer.read(8), QByteArray("xy"));
}

QTEST_GUILESS_MAIN(TestPcmBuffer)
#include "tst_pcmbuffer.moc"
