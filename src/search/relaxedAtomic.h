// Relaxed atomic loads and stores of plain integer fields, for data that search threads share
// without a lock (the transposition table's slots and generation). The fields stay plain
// members, so the types remain trivially copyable and zero-filled storage is a valid state;
// every access that may race goes through these two functions and compiles to an ordinary
// move on x86-64. No read-modify-write is offered on purpose: none is needed.
#pragma once

#include <type_traits>

template <class T>
inline T relaxedLoad(T const& field) {
    static_assert(std::is_integral_v<T> && sizeof(T) <= 8);
    return __atomic_load_n(&field, __ATOMIC_RELAXED);
}

template <class T>
inline void relaxedStore(T& field, T value) {
    static_assert(std::is_integral_v<T> && sizeof(T) <= 8);
    __atomic_store_n(&field, value, __ATOMIC_RELAXED);
}
