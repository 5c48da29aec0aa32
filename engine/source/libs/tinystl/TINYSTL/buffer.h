#pragma once
// The storage record under vector and the hash tables' slot arrays, and the
// free functions that grow, fill, shift and destroy its elements.
//
// buffer<T, Alloc> holds first, last and capacity: either all null, or first is a
// block from Alloc::static_allocate with first <= last <= capacity; [first, last)
// are live elements, [last, capacity) raw storage. Growth happens only in
// buffer_insert_common, to 3/2 of the needed count; reserve and resize are exact.

#include <TINYSTL/new.h>
#include <TINYSTL/traits.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tinystl
{
    template<typename T, typename Alloc>
    struct buffer
    {
        T* first;
        T* last;
        T* capacity;
    };

    template<typename T>
    inline void buffer_destroy_range_traits(T* first, T* last, pod_traits<T, false>)
    {
        for (; first < last; ++first)
            first->~T();
    }

    template<typename T>
    inline void buffer_destroy_range_traits(T*, T*, pod_traits<T, true>)
    {
    }

    template<typename T>
    inline void buffer_destroy_range(T* first, T* last)
    {
        buffer_destroy_range_traits(first, last, pod_traits<T>());
    }

    template<typename T>
    inline void buffer_fill_urange_traits(T* first, T* last, pod_traits<T, false>)
    {
        for (; first < last; ++first)
            new (placeholder(), first) T();
    }

    template<typename T>
    inline void buffer_fill_urange_traits(T* first, T* last, pod_traits<T, true>)
    {
        for (; first < last; ++first)
            *first = T();
    }

    template<typename T>
    inline void buffer_fill_urange_traits(T* first, T* last, const T& value, pod_traits<T, false>)
    {
        for (; first < last; ++first)
            new (placeholder(), first) T(value);
    }

    template<typename T>
    inline void buffer_fill_urange_traits(T* first, T* last, const T& value, pod_traits<T, true>)
    {
        for (; first < last; ++first)
            *first = value;
    }

    // Value-initialises the raw slots [first, last).
    template<typename T>
    inline void buffer_fill_urange(T* first, T* last)
    {
        buffer_fill_urange_traits(first, last, pod_traits<T>());
    }

    // Copy-constructs value into the raw slots [first, last).
    template<typename T>
    inline void buffer_fill_urange(T* first, T* last, const T& value)
    {
        buffer_fill_urange_traits(first, last, value, pod_traits<T>());
    }

    template<typename T>
    inline void buffer_move_urange_traits(T* dest, T* first, T* last, pod_traits<T, false>)
    {
        for (T* it = first; it != last; ++it, ++dest)
            tinystl::move_construct(dest, *it);
        buffer_destroy_range(first, last);
    }

    template<typename T>
    inline void buffer_move_urange_traits(T* dest, T* first, T* last, pod_traits<T, true>)
    {
        if (first != last)
            std::memcpy(static_cast<void*>(dest), static_cast<const void*>(first), (last - first) * sizeof(T));
    }

    // Relocates [first, last) forward into raw storage at dest; the sources are destroyed.
    template<typename T>
    inline void buffer_move_urange(T* dest, T* first, T* last)
    {
        buffer_move_urange_traits(dest, first, last, pod_traits<T>());
    }

    template<typename T>
    inline void buffer_bmove_urange_traits(T* dest, T* first, T* last, pod_traits<T, false>)
    {
        dest += (last - first);
        for (T* it = last; it != first; --it, --dest)
        {
            tinystl::move_construct(dest - 1, *(it - 1));
            buffer_destroy_range(it - 1, it);
        }
    }

    template<typename T>
    inline void buffer_bmove_urange_traits(T* dest, T* first, T* last, pod_traits<T, true>)
    {
        if (first != last)
            std::memmove(static_cast<void*>(dest), static_cast<const void*>(first), (last - first) * sizeof(T));
    }

    // Relocates [first, last) backward (last element first) so that dest may overlap the source.
    template<typename T>
    inline void buffer_bmove_urange(T* dest, T* first, T* last)
    {
        buffer_bmove_urange_traits(dest, first, last, pod_traits<T>());
    }

    template<typename T, typename Alloc>
    inline void buffer_init(buffer<T, Alloc>* b)
    {
        b->first = b->last = b->capacity = nullptr;
    }

    template<typename T, typename Alloc>
    inline void buffer_destroy(buffer<T, Alloc>* b)
    {
        buffer_destroy_range(b->first, b->last);
        Alloc::static_deallocate(b->first, (size_t)((char*)b->capacity - (char*)b->first));
    }

    // Moves the elements into a block of exactly capacity elements and releases the old block.
    template<typename T, typename Alloc>
    inline void buffer_reallocate(buffer<T, Alloc>* b, size_t capacity)
    {
        const size_t size = (size_t)(b->last - b->first);
        T* newfirst = static_cast<T*>(Alloc::static_allocate(sizeof(T) * capacity));
        buffer_move_urange(newfirst, b->first, b->last);
        Alloc::static_deallocate(b->first, (size_t)((char*)b->capacity - (char*)b->first));

        b->first = newfirst;
        b->last = newfirst + size;
        b->capacity = newfirst + capacity;
    }

    template<typename T, typename Alloc>
    inline void buffer_reserve(buffer<T, Alloc>* b, size_t capacity)
    {
        // Sizes, not pointers, are compared: an empty buffer's pointers are null.
        if ((size_t)(b->capacity - b->first) >= capacity)
            return;
        buffer_reallocate(b, capacity);
    }

    template<typename T, typename Alloc>
    inline void buffer_resize(buffer<T, Alloc>* b, size_t size)
    {
        buffer_reserve(b, size);

        buffer_fill_urange(b->last, b->first + size);
        buffer_destroy_range(b->first + size, b->last);
        b->last = b->first + size;
    }

    // True when p points at a live element of b; such a source must be copied before b changes.
    template<typename T, typename Alloc, typename Param>
    inline bool buffer_holds(const buffer<T, Alloc>* b, const Param* p)
    {
        if constexpr (std::is_same_v<std::remove_cv_t<Param>, T>)
        {
            const uintptr_t address = reinterpret_cast<uintptr_t>(p);
            return address >= reinterpret_cast<uintptr_t>(b->first) && address < reinterpret_cast<uintptr_t>(b->last);
        }
        else
        {
            return false;
        }
    }

    template<typename T, typename Alloc>
    inline void buffer_resize(buffer<T, Alloc>* b, size_t size, const T& value)
    {
        if (buffer_holds(b, &value))
        {
            const T copy(value);
            buffer_resize(b, size, copy);
            return;
        }

        buffer_reserve(b, size);

        buffer_fill_urange(b->last, b->first + size, value);
        buffer_destroy_range(b->first + size, b->last);
        b->last = b->first + size;
    }

    // Sets the size without constructing new elements; only for elements that need no construction or destruction.
    template<typename T, typename Alloc>
    inline void buffer_resize_no_init(buffer<T, Alloc>* b, size_t size)
    {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                      "resize_no_init is only for plain elements that are written right afterwards");
        buffer_reserve(b, size);
        b->last = b->first + size;
    }

    template<typename T, typename Alloc>
    inline void buffer_shrink_to_fit(buffer<T, Alloc>* b)
    {
        if (b->capacity == b->last)
            return;

        if (b->last == b->first)
        {
            Alloc::static_deallocate(b->first, (size_t)((char*)b->capacity - (char*)b->first));
            buffer_init(b);
            return;
        }

        buffer_reallocate(b, (size_t)(b->last - b->first));
    }

    template<typename T, typename Alloc>
    inline void buffer_clear(buffer<T, Alloc>* b)
    {
        buffer_destroy_range(b->first, b->last);
        b->last = b->first;
    }

    // Opens a gap of count raw slots at where, growing to 3/2 of the needed count when it
    // does not fit; returns the gap, valid after any reallocation.
    template<typename T, typename Alloc>
    inline T* buffer_insert_common(buffer<T, Alloc>* b, T* where, size_t count)
    {
        const size_t offset = (size_t)(where - b->first);
        const size_t newsize = (size_t)((b->last - b->first) + count);
        if (newsize > (size_t)(b->capacity - b->first))
            buffer_reserve(b, (newsize * 3) / 2);

        where = b->first + offset;

        if (where != b->last)
            buffer_bmove_urange(where + count, where, b->last);

        b->last = b->first + newsize;

        return where;
    }

    template<typename T, typename Alloc, typename Param>
    inline void buffer_insert(buffer<T, Alloc>* b, T* where, const Param* first, const Param* last);

    // Copies [first, last) aside when it lies in b, so that growing or shifting b cannot invalidate it.
    template<typename T, typename Alloc, typename Param>
    inline bool buffer_insert_aliased(buffer<T, Alloc>* b, T* where, const Param* first, const Param* last)
    {
        if (first == last || !buffer_holds(b, first))
            return false;

        buffer<T, Alloc> copy;
        buffer_init(&copy);
        buffer_reserve(&copy, (size_t)(last - first));
        buffer_insert(&copy, copy.last, first, last);
        buffer_insert(b, where, copy.first, copy.last);
        buffer_destroy(&copy);
        return true;
    }

    template<typename T, typename Alloc, typename Param>
    inline void buffer_insert(buffer<T, Alloc>* b, T* where, const Param* first, const Param* last)
    {
        if (buffer_insert_aliased(b, where, first, last))
            return;

        where = buffer_insert_common(b, where, (size_t)(last - first));
        for (; first != last; ++first, ++where)
            new (placeholder(), where) T(*first);
    }

    template<typename T, typename Alloc>
    inline void buffer_insert(buffer<T, Alloc>* b, T* where, size_t count)
    {
        where = buffer_insert_common(b, where, count);
        buffer_fill_urange(where, where + count);
    }

    template<typename T, typename Alloc, typename Param>
    inline void buffer_append(buffer<T, Alloc>* b, const Param* param)
    {
        if (b->capacity != b->last)
        {
            new (placeholder(), b->last) T(*param);
            ++b->last;
        }
        else if constexpr (!std::is_same_v<std::remove_cv_t<Param>, T>)
        {
            // Built before the block can be freed: a value of another type may still refer into
            // this vector (the text of an inline string element).
            T value(*param);
            T* where = buffer_insert_common(b, b->last, 1);
            tinystl::move_construct(where, value);
        }
        else if constexpr (std::is_trivially_copyable_v<Param>)
        {
            // A local copy keeps the caller's value out of the growth call, so it can stay in a register.
            const Param value = *param;
            buffer_insert(b, b->last, &value, &value + 1);
        }
        else
        {
            buffer_insert(b, b->last, param, param + 1);
        }
    }

    template<typename T, typename Alloc>
    inline void buffer_append(buffer<T, Alloc>* b)
    {
        if (b->capacity != b->last)
        {
            buffer_fill_urange(b->last, b->last + 1);
            ++b->last;
        }
        else
        {
            buffer_insert(b, b->last, 1);
        }
    }

    template<typename T, typename Alloc>
    inline T* buffer_erase(buffer<T, Alloc>* b, T* first, T* last)
    {
        const size_t count = (size_t)(last - first);
        T* dest = first;
        for (T* it = last, *end = b->last; it != end; ++it, ++dest)
            tinystl::move(*dest, *it);

        buffer_destroy_range(b->last - count, b->last);
        b->last -= count;
        return first;
    }

    template<typename T, typename Alloc>
    inline T* buffer_erase_unordered(buffer<T, Alloc>* b, T* first, T* last)
    {
        const size_t count = (size_t)(last - first);
        const size_t tail = (size_t)(b->last - last);
        T* dest = first;
        for (T* it = b->last - (count < tail ? count : tail), *end = b->last; it != end; ++it, ++dest)
            tinystl::move(*dest, *it);

        buffer_destroy_range(b->last - count, b->last);
        b->last -= count;
        return first;
    }

    template<typename T, typename Alloc>
    inline void buffer_swap(buffer<T, Alloc>* b, buffer<T, Alloc>* other)
    {
        T* tfirst = b->first;
        T* tlast = b->last;
        T* tcapacity = b->capacity;
        b->first = other->first;
        b->last = other->last;
        b->capacity = other->capacity;
        other->first = tfirst;
        other->last = tlast;
        other->capacity = tcapacity;
    }

    template<typename T, typename Alloc>
    inline void buffer_move(buffer<T, Alloc>* dst, buffer<T, Alloc>* src)
    {
        dst->first = src->first;
        dst->last = src->last;
        dst->capacity = src->capacity;
        buffer_init(src);
    }
}
