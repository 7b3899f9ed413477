#pragma once

#include <QtGlobal>

#include <functional>

/// Told how far a long read or copy has come: @p done of @p total bytes
/// (@p total is the size found when the file was opened; a file that grows
/// meanwhile may pass it). Returning false cancels the work, which then
/// changes nothing.
using Progress = std::function<bool(qint64 done, qint64 total)>;
