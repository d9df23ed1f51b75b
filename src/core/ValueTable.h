// The table type of an assay's values: a std::vector whose new elements are
// left uninitialised when no value is given (resize(n)), and whose large
// tables sit in huge pages where the system offers them.
//
// The assay reader writes every value of a table it has sized, so filling it
// with zeros first would only cost time: for a screen of 100,000 plates the
// zero-fill alone touches 300 MB, page by page, before the first value is
// read. Untouched parts of a table take no memory at all.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace orvelle {

template <class T>
class TableAllocator {
public:
    using value_type = T;

    TableAllocator() noexcept = default;
    template <class U>
    TableAllocator(const TableAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kLarge)
            return std::allocator<T>().allocate(n);
        void* p = ::operator new(bytes, std::align_val_t(kHugePage));
#ifdef MADV_HUGEPAGE
        // Far fewer page faults when the table is first written; refused
        // without harm where huge pages are off.
        ::madvise(p, (bytes + kHugePage - 1) / kHugePage * kHugePage, MADV_HUGEPAGE);
#endif
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n * sizeof(T) < kLarge)
            std::allocator<T>().deallocate(p, n);
        else
            ::operator delete(p, std::align_val_t(kHugePage));
    }

    // Default-initialises: no zero for a double.
    template <class U>
    void construct(U* p) noexcept(noexcept(::new (static_cast<void*>(p)) U))
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    friend bool operator==(const TableAllocator&, const TableAllocator&) noexcept
    {
        return true;
    }

private:
    static constexpr std::size_t kHugePage = std::size_t(2) << 20;
    static constexpr std::size_t kLarge = std::size_t(4) << 20;
};

using ValueTable = std::vector<double, TableAllocator<double>>;

}  // namespace orvelle
