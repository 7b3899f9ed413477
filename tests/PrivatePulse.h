#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <utility>

/// Runs events until @p done holds or @p timeoutMs pass; true when it held.
/// For the tests and the benchmark alike, so without Qt Test.
template<typename Done>
bool waitUntil(Done done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        QThread::usleep(500);
    }
    return true;
}

/// A PulseAudio server of the test's own, with one null sink "lexomat" at
/// 22,050 Hz mono, reached through a socket in a private runtime folder so
/// that it never meets another server. The test process is pointed at it
/// (and forbidden to start one itself) by useInThisProcess().
class PrivatePulse final
{
public:
    static constexpr int rate = 22050;

    PrivatePulse()
    {
        QFile conf(m_dir.filePath(QStringLiteral("client.conf")));
        if (conf.open(QIODevice::WriteOnly))
            conf.write("autospawn = no\n");
    }

    ~PrivatePulse() { stop(); }

    bool valid() const { return m_dir.isValid() && !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty(); }

    QString server() const { return QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("native")); }

    /// Points this process's PulseAudio clients at the server; before any of them starts.
    void useInThisProcess() const
    {
        const QProcessEnvironment env = environment();
        for (const QString &key : env.keys()) {
            if (key.startsWith(QLatin1String("PULSE_")))
                qputenv(key.toLatin1().constData(), env.value(key).toLocal8Bit());
        }
    }

    /// Starts the server and waits until it answers.
    bool start()
    {
        QFile::remove(m_dir.filePath(QStringLiteral("native")));
        m_server.setProcessEnvironment(environment());
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                        QStringLiteral("--log-level=error"),
                        QStringLiteral("-L"),
                        QStringLiteral("module-null-sink sink_name=lexomat rate=%1 channels=1").arg(rate),
                        QStringLiteral("-L"),
                        QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=")
                            + m_dir.filePath(QStringLiteral("native"))});
        if (!m_server.waitForStarted())
            return false;
        return waitUntil([this] { return pactl({QStringLiteral("info")}); }, 10000);
    }

    /// Ends the server as a crash would, without a word to its clients.
    void kill()
    {
        m_server.kill();
        m_server.waitForFinished();
    }

    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            kill();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.filePath(QStringLiteral("pulse")));
        env.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("PULSE_CLIENTCONFIG"), m_dir.filePath(QStringLiteral("client.conf")));
        env.insert(QStringLiteral("PULSE_SERVER"), server());
        return env;
    }

    bool pactl(const QStringList &args) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QStringLiteral("pactl"), args);
        return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
};

/// Records the null sink's monitor as it plays, with parec, in @p environment
/// (PrivatePulse::environment(), or a process's own when it was started in it).
class SinkRecorder final
{
public:
    explicit SinkRecorder(const QProcessEnvironment &environment)
    {
        m_parec.setProcessEnvironment(environment);
        m_parec.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_parec.start(QStringLiteral("parec"),
                      {QStringLiteral("--device=lexomat.monitor"), QStringLiteral("--format=s16le"),
                       QStringLiteral("--rate=%1").arg(PrivatePulse::rate), QStringLiteral("--channels=1"),
                       QStringLiteral("--latency-msec=5")});
    }

    ~SinkRecorder()
    {
        m_parec.kill();
        m_parec.waitForFinished();
    }

    /// Waits until the stream flows.
    bool started()
    {
        return m_parec.waitForStarted() && waitUntil([this] { return read() > PrivatePulse::rate / 10; }, 10000);
    }

    /// Takes what parec has written; returns the samples recorded so far.
    qsizetype read()
    {
        m_parec.waitForReadyRead(0);
        m_bytes += m_parec.readAllStandardOutput();
        return m_bytes.size() / 2;
    }

    /// Takes in what was held back while the recording was not read (the pipe
    /// and the server keep seconds of it): until samples come no faster than
    /// played, so that read() tells the sink's present.
    void drain()
    {
        for (;;) {
            const qsizetype before = read();
            QThread::msleep(20);
            if (read() - before < qsizetype(PrivatePulse::rate) * 30 / 1000)
                return;
        }
    }

    qint16 at(qsizetype i) const
    {
        return qint16(quint16(quint8(m_bytes[2 * i])) | quint16(quint8(m_bytes[2 * i + 1])) << 8);
    }

    /// The first and one past the last loud sample from @p from on; {-1, -1} when silent.
    std::pair<qsizetype, qsizetype> loudSpan(qsizetype from = 0)
    {
        const qsizetype n = read();
        qsizetype first = -1;
        qsizetype last = -1;
        for (qsizetype i = from; i < n; ++i) {
            if (std::abs(int(at(i))) > kLoud) {
                if (first < 0)
                    first = i;
                last = i + 1;
            }
        }
        return {first, last};
    }

    /// Waits until @p quietMs of silence follow the last loud sample after @p from.
    bool waitQuiet(qsizetype from, int quietMs, int timeoutMs)
    {
        return waitUntil([&] {
            const auto [first, last] = loudSpan(from);
            return first >= 0 && read() - last > qsizetype(PrivatePulse::rate) * quietMs / 1000;
        }, timeoutMs);
    }

    static constexpr int kLoud = 200;

private:
    QProcess m_parec;
    QByteArray m_bytes;
};
