// Vectors that a resize leaves unset (no zeros written), for large buffers
// every element of which is written before it is read: their pages are
// first touched by the threads that write them, not all zeroed by one
// before the work.
//
//     std::vector<float, LTCX_Memory::Unset_Allocator<float>> rows;
//     rows.resize(n);   // room only; each element written before it is read
#pragma once

#include <memory>
#include <new>
#include <utility>

namespace LTCX_Memory {

template <class T>
struct Unset_Allocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = Unset_Allocator<U>;
    };
    Unset_Allocator() = default;
    template <class U>
    Unset_Allocator(const Unset_Allocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};

}  // namespace LTCX_Memory
