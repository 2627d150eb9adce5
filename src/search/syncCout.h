// The output lock: one process-wide mutex that keeps whole lines whole when several threads
// write to standard output (the search's "info" and "bestmove" lines, the time manager's
// "info string" lines, the command loop's replies). A writer streams OutputLock before its
// line and OutputUnlock after the line end (std::endl, so the flush happens under the lock):
//     std::cout << OutputLock << "info string ..." << std::endl << OutputUnlock;
// It holds the lock for that one line and never takes it again before releasing it.
// Any thread may write; the lock is created on first use (thread-safe) and lives to exit.
#pragma once

#include <ostream>

// Written into a stream. A fixed underlying type, so any other value is a valid object that
// the stream operator ignores.
enum SyncCout : int {
    OutputLock = 0,
    OutputUnlock = 1, // Requires: the writing thread holds the lock
};

// Takes or releases the output lock; returns os unchanged.
std::ostream& operator<<(std::ostream& os, SyncCout sc);
