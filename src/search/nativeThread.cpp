/*
 * Wraps one POSIX thread: start stores the body and its argument in the object, and trampoline
 * reads them back on the new thread, so the object must stay in place while that thread starts.
 */
#include "search/nativeThread.h"

#include <cassert>

NativeThread::~NativeThread() { assert(!running_); }

void* NativeThread::trampoline(void* self) {
    auto const* const t = static_cast<NativeThread*>(self);
    t->body_(t->arg_);
    return nullptr;
}

int NativeThread::start(void (*body)(void*), void* arg, std::size_t stackBytes) {
    assert(!running_);
    body_ = body;
    arg_ = arg;
    pthread_attr_t attr;
    if (int const err = pthread_attr_init(&attr)) return err;
    int err = pthread_attr_setstacksize(&attr, stackBytes);
    if (err == 0) err = pthread_create(&handle_, &attr, trampoline, this);
    pthread_attr_destroy(&attr);
    // A failed creation leaves running_ false, so the object may be started again or destroyed
    // without a join.
    running_ = err == 0;
    return err;
}

void NativeThread::join() {
    assert(running_);
    pthread_join(handle_, nullptr);
    running_ = false;
}
