// WinMutex: the mutex of every search thread's sleep state and of the output lock. The engine
// was laid out around a platform critical section; here it is a thin layer over std::mutex
// that offers lock, try_lock and unlock, so it works with std::condition_variable_any.
// Any thread may use it; it is not recursive. Not copyable.
#pragma once

#include <mutex>

class WinMutex {
  public:
    WinMutex() = default;
    WinMutex(WinMutex const&) = delete;
    WinMutex& operator=(WinMutex const&) = delete;

    void lock() { mutex_.lock(); }
    bool try_lock() { return mutex_.try_lock(); }
    // Requires: the calling thread holds the lock.
    void unlock() { mutex_.unlock(); }

  private:
    std::mutex mutex_;
};
