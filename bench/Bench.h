#pragma once

#include <QString>

#include <functional>
#include <map>
#include <vector>

/// The benchmark's shared pieces. Each group of figures lives in its own file
/// and registers itself with LEXOMAT_BENCH_FIGURES; main runs every group.
namespace Bench {

/// One printed figure: its value beside a baseline measured in the same run.
struct Figure
{
    QString name;
    double value = 0;
    QString unit;
    /// value / baseline, or 0 when the figure has no baseline.
    double ratio = 0;
    /// The ratio (or, without a baseline, the value) that must not be exceeded.
    double target = 0;
    /// A baseline printed beside the figure, for the table.
    QString baseline;
};

/// Files the groups share, generated once per run.
struct Context
{
    QString workDir;
    /// Path of a generated dictionary with @p entries rows (10% exact repeats).
    std::function<QString(int entries)> dictionary;
    /// How often each timing is repeated; the median is reported.
    int runs = 5;
    /// The CPUs the bench and every program it starts may run on (--cores,
    /// taskset); targets that depend on them are chosen by it.
    int cores = 1;
};

using Group = std::function<std::vector<Figure>(Context &)>;

/// Registers a group of figures; returns true so it can initialise a static.
bool registerGroup(const char *name, Group group);

/// The median of @p values, which must not be empty.
double median(std::vector<double> values);

/// The median wall time of @p runs calls of @p fn, in milliseconds.
/// @p setup runs before every call and is not timed.
double medianMs(int runs, const std::function<void()> &fn, const std::function<void()> &setup = {});

/// Two timings taken pair by pair, so that the machine's drift meets both.
struct Paired
{
    double ms;      ///< the median of the first's times
    double peerMs;  ///< the median of the second's
    double ratio;   ///< the median of each pair's first ÷ second
};

/// Times @p fn and @p peer @p runs times each, the two in turn, each pair
/// in the other order from the one before; @p setup runs before every call
/// of @p fn and is not timed. Each starts from a heap that has given its free
/// memory back.
Paired pairedMs(int runs, const std::function<void()> &fn, const std::function<void()> &peer,
                const std::function<void()> &setup = {});

/// The median wall time of running @p shellCommand, in milliseconds.
double shellMedianMs(int runs, const QString &shellCommand);

/// Runs this program as a child with @p args (the child mode registered under
/// args[0]) and returns what it printed as "key value" lines, with "peak":
/// its peak resident memory in bytes. Stops the bench when the child fails.
std::map<QString, double> runChild(const QStringList &args);

/// Registers a child mode: `bench --child NAME ARGS...` runs @p fn and exits.
/// What it prints as "key value" lines on standard output is runChild's answer.
bool registerChild(const char *name, std::function<int(const QStringList &args)> fn);

/// This process's resident memory now (VmRSS), in bytes.
qint64 residentBytes();
/// This process's peak resident memory so far (VmHWM), in bytes.
qint64 peakBytes();

/// Shell quoting for a path.
QString quote(const QString &path);

} // namespace Bench

#define LEXOMAT_BENCH_CONCAT2(a, b) a##b
#define LEXOMAT_BENCH_CONCAT(a, b) LEXOMAT_BENCH_CONCAT2(a, b)
#define LEXOMAT_BENCH_FIGURES(name, fn) \
    static const bool LEXOMAT_BENCH_CONCAT(s_registered_, __LINE__) = Bench::registerGroup(name, fn)
