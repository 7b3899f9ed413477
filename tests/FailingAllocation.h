#pragma once

// Included by one source file of a test program: it replaces the program's
// operator new and delete, so that an allocation chosen by the test throws
// std::bad_alloc as it does when memory runs out.

#include <QtGlobal>

#include <atomic>
#include <cstdlib>
#include <new>

namespace FailingAllocationState {
inline std::atomic<bool> armed{false};
inline std::atomic<std::size_t> smallest{0};
inline std::atomic<int> seen{0};
inline std::atomic<int> failAt{-1};

inline void *allocate(std::size_t size)
{
    if (size >= smallest.load() && armed.load() && seen.fetch_add(1) == failAt.load())
        throw std::bad_alloc();
    if (void *p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace FailingAllocationState

/// While it lives, allocations through operator new of at least @p smallest
/// bytes are counted, and the one numbered @p failAt (from 0) throws
/// std::bad_alloc; smaller ones, and all once it is gone, pass.
class FailingAllocation
{
public:
    explicit FailingAllocation(int failAt, std::size_t smallest = 0)
    {
        FailingAllocationState::seen = 0;
        FailingAllocationState::failAt = failAt;
        FailingAllocationState::smallest = smallest;
        FailingAllocationState::armed = true;
    }
    ~FailingAllocation() { FailingAllocationState::armed = false; }
    /// Whether the allocation failed: one as big was asked for.
    static bool failed() { return FailingAllocationState::seen.load() > FailingAllocationState::failAt.load(); }
    Q_DISABLE_COPY_MOVE(FailingAllocation)
};

void *operator new(std::size_t size)
{
    return FailingAllocationState::allocate(size);
}
void *operator new[](std::size_t size)
{
    return FailingAllocationState::allocate(size);
}
// Those that return null when memory runs out: replaced too, as their
// memory comes back through the operator delete below.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return FailingAllocationState::allocate(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void *p, const std::nothrow_t &) noexcept
{
    std::free(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept
{
    std::free(p);
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete[](void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}
