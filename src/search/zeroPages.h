// Objects that live in pages fresh from the kernel. An anonymous mapping comes zero-filled, so
// a type whose starting value is all-zero bytes gets that value without one byte written:
// making one costs a system call, not a pass over its memory, and pages never touched are
// never backed. (A heap block may be memory used before, which would have to be cleared.) Each
// search thread holds its statistics this way. Owned by its maker; no shared state.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

// A block of bytes (a whole number of pages is used) of fresh zero pages, page-aligned, or
// nullptr when the system refuses it. The pool-growth test replaces this definition to refuse
// memory on demand.
void* mapZeroPages(std::size_t bytes);
// Returns a block of mapZeroPages. Does nothing for nullptr.
void unmapZeroPages(void* block, std::size_t bytes);

// Owns one T in its own zero pages. No constructor of T runs (it could write every byte): the
// object comes into being implicitly in the fresh block, its bytes all zero. T must be a type
// that may be made so and whose all-zero bytes are the value it should start with.
// Intentionally not copyable.
template <class T>
class ZeroPageObject {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "an object made in fresh pages without a constructor");

  public:
    // Throws std::bad_alloc when the pages cannot be had.
    ZeroPageObject() : object_(static_cast<T*>(mapZeroPages(sizeof(T)))) {
        if (object_ == nullptr) throw std::bad_alloc();
        object_ = std::launder(object_);
    }
    ~ZeroPageObject() { unmapZeroPages(object_, sizeof(T)); }
    ZeroPageObject(ZeroPageObject const&) = delete;
    ZeroPageObject& operator=(ZeroPageObject const&) = delete;

    T& operator*() const { return *object_; }
    T* operator->() const { return object_; }

  private:
    T* object_;
};
