// A system thread started with a stack size of the caller's choosing. std::thread cannot set
// one, and a search thread needs more than the default: its search keeps a move picker and a
// variation buffer on every ply, and the sanitizers enlarge every frame. The stack is virtual
// memory until touched. Owned by one object (each search Thread); start and join are called by
// that object's owner thread only.
#pragma once

#include <pthread.h>

#include <cstddef>

class NativeThread {
  public:
    NativeThread() = default;
    NativeThread(NativeThread const&) = delete;
    NativeThread& operator=(NativeThread const&) = delete;
    // Requires: not joinable (joined, or never started).
    ~NativeThread();

    // Runs body(arg) on a new thread with a stack of stackBytes. Returns 0, or the error number
    // when the thread could not be created (nothing runs then).
    // Requires: not joinable.
    int start(void (*body)(void*), void* arg, std::size_t stackBytes);
    // Waits for the thread's body to return. Requires: joinable.
    void join();
    bool joinable() const { return running_; }

  private:
    static void* trampoline(void* self);

    pthread_t handle_{};
    void (*body_)(void*) = nullptr; // read by the new thread; written before it starts
    void* arg_ = nullptr;
    bool running_ = false;
};
