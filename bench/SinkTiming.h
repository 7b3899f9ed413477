#pragma once

#include "PrivatePulse.h"

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

/// Timings of sound at the private sink, for the groups that listen.
namespace SinkTiming {

/// The median of @p runs times from @p start to the first loud sample
/// recorded at the sink; @p after runs after each, untimed.
inline double msToFirstSound(int runs, SinkRecorder &recorder, const std::function<void()> &start,
                             const std::function<void()> &after = {})
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        recorder.drain();
        const qsizetype from = recorder.read();
        QElapsedTimer timer;
        timer.start();
        start();
        waitUntil([&] { return recorder.loudSpan(from).first >= 0; }, 10000);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (after)
            after();
        // A word ends in a pause that is played too: the next start waits for it.
        recorder.waitQuiet(from, 1000, 10000);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace SinkTiming
