#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace tavrell::positions {

/// The lot buffers of an office's positions run to hundreds of megabytes,
/// written once from front to back. In the kernel's small pages, first
/// touching them costs more than reading the rows they hold (a fault per
/// four kilobytes, each one exit more on a virtual machine), so a buffer
/// of at least `LargeLotBuffer` bytes asks for huge pages instead.
inline constexpr std::size_t LargeLotBuffer = std::size_t(4) << 20;

/// Asks the kernel to back the untouched pages of [data, data + bytes)
/// with huge pages where it can; a hint, nothing changes when it cannot.
void adviseHugePages(void* data, std::size_t bytes);

/// Allocates large lot buffers on huge-page boundaries, advised for huge
/// pages, and small ones as usual.
template <class T>
struct LotAllocator {
    using value_type = T;
    LotAllocator() = default;
    template <class U>
    LotAllocator(const LotAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < LargeLotBuffer)
            return static_cast<T*>(::operator new(bytes));
        void* data = ::operator new(bytes, std::align_val_t(HugePage));
        adviseHugePages(data, bytes);
        return static_cast<T*>(data);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n * sizeof(T) < LargeLotBuffer)
            ::operator delete(p);
        else
            ::operator delete(p, std::align_val_t(HugePage));
    }
    template <class U>
    bool operator==(const LotAllocator<U>&) const noexcept
    {
        return true;
    }

private:
    static constexpr std::size_t HugePage = std::size_t(2) << 20;
};

/// Makes room for `n` elements in `v` and advises a large buffer for huge
/// pages before its new elements are written (for the vectors whose type
/// callers see, which keep the standard allocator).
template <class T, class Allocator>
void reserveLots(std::vector<T, Allocator>& v, std::size_t n)
{
    if (n <= v.capacity())
        return;
    v.reserve(n);
    if (v.capacity() * sizeof(T) >= LargeLotBuffer)
        adviseHugePages(v.data() + v.size(), (v.capacity() - v.size()) * sizeof(T));
}

} // namespace tavrell::positions
