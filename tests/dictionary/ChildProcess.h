#pragma once

#include <QByteArray>
#include <QString>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

/// Work that may block or eat memory when the code under test is wrong, run
/// in a forked child that an alarm ends: the test then fails, it does not hang.
namespace ChildProcess {

struct Outcome
{
    bool finished = false; ///< exited normally rather than killed (by the alarm or a crash)
    int signal = 0;        ///< the signal that ended it otherwise
    QString output;        ///< what the work returned
};

/// Runs @p work in a child process given @p seconds to finish.
inline Outcome run(const std::function<QString()> &work, unsigned seconds = 60)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        ::close(fds[0]);
        alarm(seconds);
#ifndef __SANITIZE_ADDRESS__
        // Endless input read whole would take the machine's memory first.
        const rlimit memory{rlim_t(4) << 30, rlim_t(4) << 30};
        setrlimit(RLIMIT_AS, &memory);
#endif
        const QByteArray out = work().toUtf8();
        qsizetype written = 0;
        while (written < out.size()) {
            const ssize_t n = ::write(fds[1], out.constData() + written, std::size_t(out.size() - written));
            if (n <= 0)
                break;
            written += n;
        }
        _exit(0);
    }
    ::close(fds[1]);
    QByteArray out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0)
            out.append(buffer, n);
    }
    ::close(fds[0]);
    Outcome outcome;
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return outcome;
    outcome.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    outcome.output = QString::fromUtf8(out);
    return outcome;
}

} // namespace ChildProcess
