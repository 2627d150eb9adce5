#include "search/syncCout.h"

#include "search/winMutex.h"

namespace {

WinMutex& outputLock() {
    static WinMutex lock; // created once, on first use, by whichever thread gets here first
    return lock;
}

} // namespace

std::ostream& operator<<(std::ostream& os, SyncCout sc) {
    if (sc == OutputLock)
        outputLock().lock();
    else if (sc == OutputUnlock)
        outputLock().unlock();
    return os;
}
