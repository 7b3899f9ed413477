#pragma once

#include <QtGlobal>

/// Where the duplicate check stands.
enum class DuplicateCheckState {
    /// Never started.
    Idle,
    /// A pass runs; a click stops it.
    Running,
    /// Stopped at a word with two pronunciations; a click goes on.
    Paused,
    /// A pass ended or was stopped; a click starts afresh.
    Finished,
};
