/*
 * Stores elements contiguously and tracks them with three pointers: first, last (one past the
 * final element) and capacity (the end of the storage). Size, capacity and emptiness are worked
 * out from those pointers, while construction, growth and shifting are left to the buffer_*
 * functions. Constructors must set up the record before other calls use it, and the destructor
 * hands it back. Element access is unchecked, so indexes and iterators must be valid for the
 * current contents.
 */
#pragma once
// Growable array: a thin shell over one buffer record. Iterators are raw
// pointers and every reallocation invalidates them.

#include <TINYSTL/allocator.h>
#include <TINYSTL/buffer.h>
#include <TINYSTL/new.h>
#include <TINYSTL/traits.h>

#include <cstddef>

namespace tinystl
{
    template<typename T, typename Alloc = allocator>
    class vector
    {
    public:
        using value_type = T;
        using iterator = T*;
        using const_iterator = const T*;

        vector();
        vector(const vector& other);
        vector(vector&& other);
        // Explicit, so that a plain number does not silently turn into a vector of that many
        // elements.
        explicit vector(size_t size);
        vector(size_t size, const T& value);
        vector(const T* first, const T* last);
        ~vector();

        vector& operator=(const vector& other);
        vector& operator=(vector&& other);

        void assign(const T* first, const T* last);

        const T* data() const;
        T* data();
        size_t size() const;
        size_t capacity() const;
        bool empty() const;

        T& operator[](size_t idx);
        const T& operator[](size_t idx) const;

        const T& front() const;
        T& front();
        const T& back() const;
        T& back();

        void resize(size_t size);
        void resize(size_t size, const T& value);
        void resize_no_init(size_t size);
        void clear();
        void reserve(size_t capacity);
        void shrink_to_fit();

        void push_back(const T& t);
        void pop_back();

        T& emplace_back();
        template<typename Param>
        T& emplace_back(const Param& param);

        void swap(vector& other);

        iterator begin();
        iterator end();
        const_iterator begin() const;
        const_iterator end() const;

        void insert(iterator where);
        void insert(iterator where, const T& value);
        void insert(iterator where, const T* first, const T* last);

        iterator erase(iterator where);
        iterator erase(iterator first, iterator last);

        iterator erase_unordered(iterator where);
        iterator erase_unordered(iterator first, iterator last);

    private:
        // The sole state of the vector. Its elements and storage belong to this object until a
        // move or swap hands them over.
        buffer<T, Alloc> m_buffer;
    };

    template<typename T, typename Alloc>
    inline vector<T, Alloc>::vector()
    {
        buffer_init(&m_buffer);
    }

    template<typename T, typename Alloc>
    inline vector<T, Alloc>::vector(const vector& other)
    {
        buffer_init(&m_buffer);
        // Reserving the full size first lets the insert below run without growing in steps.
        // m_buffer.last is read in the next statement, after the reserve, because reserving may
        // change the storage address.
        buffer_reserve(&m_buffer, other.size());
        buffer_insert(&m_buffer, m_buffer.last, other.m_buffer.first, other.m_buffer.last);
    }

    template<typename T, typename Alloc>
    inline vector<T, Alloc>::vector(vector&& other)
    {
        // Sets up this record straight from other's, so no buffer_init is needed and no element is
        // copied.
        buffer_move(&m_buffer, &other.m_buffer);
    }

    template<typename T, typename Alloc>
    inline vector<T, Alloc>::vector(size_t size)
    {
        buffer_init(&m_buffer);
        buffer_resize(&m_buffer, size);
    }

    template<typename T, typename Alloc>
    inline vector<T, Alloc>::vector(size_t size, const T& value)
    {
        buffer_init(&m_buffer);
        buffer_resize(&m_buffer, size, value);
    }

    template<typename T, typename Alloc>
    inline vector<T, Alloc>::vector(const T* first, const T* last)
    {
        buffer_init(&m_buffer);
        // The difference counts elements, not bytes, and last must not come before first. Equal
        // pointers reserve 0 and give an empty vector.
        buffer_reserve(&m_buffer, (size_t)(last - first));
        buffer_insert(&m_buffer, m_buffer.last, first, last);
    }

    template<typename T, typename Alloc>
    inline vector<T, Alloc>::~vector()
    {
        buffer_destroy(&m_buffer);
    }

    template<typename T, typename Alloc>
    inline vector<T, Alloc>& vector<T, Alloc>::operator=(const vector& other)
    {
        // The copy is finished before this vector changes. Its old elements are destroyed with the
        // temporary, and assigning a vector to itself keeps the contents.
        vector(other).swap(*this);
        return *this;
    }

    template<typename T, typename Alloc>
    inline vector<T, Alloc>& vector<T, Alloc>::operator=(vector&& other)
    {
        // Without this test a self-move would destroy the elements and then take over the dead
        // record.
        if (this == &other)
            return *this;
        // The old storage must be released before buffer_move overwrites the pointers to it, or it
        // would leak.
        buffer_destroy(&m_buffer);
        buffer_move(&m_buffer, &other.m_buffer);
        return *this;
    }

    template<typename T, typename Alloc>
    inline void vector<T, Alloc>::assign(const T* first, const T* last)
    {
        // A source range inside this vector would be destroyed by the clear below before it could
        // be copied. With {1, 2, 3, 4} and a range over the middle two, {2, 3} is copied out first
        // and then assigned.
        if (buffer_holds(&m_buffer, first))
        {
            const vector copy(first, last);
            // The copy has storage of its own, so this nested call takes the plain path and the
            // recursion goes one level deep.
            assign(copy.begin(), copy.end());
            return;
        }
        buffer_clear(&m_buffer);
        buffer_insert(&m_buffer, m_buffer.last, first, last);
    }

    template<typename T, typename Alloc>
    inline const T* vector<T, Alloc>::data() const
    {
        return m_buffer.first;
    }

    template<typename T, typename Alloc>
    inline T* vector<T, Alloc>::data()
    {
        return m_buffer.first;
    }

    template<typename T, typename Alloc>
    inline size_t vector<T, Alloc>::size() const
    {
        // Pointer subtraction counts in elements: with a 4-byte T, pointers 12 bytes apart give 3.
        return (size_t)(m_buffer.last - m_buffer.first);
    }

    template<typename T, typename Alloc>
    inline size_t vector<T, Alloc>::capacity() const
    {
        // Counts all the slots from first, used or not, so the room left before a reallocation is
        // capacity() - size().
        return (size_t)(m_buffer.capacity - m_buffer.first);
    }

    template<typename T, typename Alloc>
    inline bool vector<T, Alloc>::empty() const
    {
        return m_buffer.last == m_buffer.first;
    }

    template<typename T, typename Alloc>
    inline T& vector<T, Alloc>::operator[](size_t idx)
    {
        // No bounds check is made, so idx must be below size().
        return m_buffer.first[idx];
    }

    template<typename T, typename Alloc>
    inline const T& vector<T, Alloc>::operator[](size_t idx) const
    {
        return m_buffer.first[idx];
    }

    template<typename T, typename Alloc>
    inline const T& vector<T, Alloc>::front() const
    {
        // Needs a non-empty vector, as nothing here tests for an element.
        return m_buffer.first[0];
    }

    template<typename T, typename Alloc>
    inline T& vector<T, Alloc>::front()
    {
        return m_buffer.first[0];
    }

    template<typename T, typename Alloc>
    inline const T& vector<T, Alloc>::back() const
    {
        // last points one past the final element, so index -1 is that element. The vector must not
        // be empty.
        return m_buffer.last[-1];
    }

    template<typename T, typename Alloc>
    inline T& vector<T, Alloc>::back()
    {
        return m_buffer.last[-1];
    }

    template<typename T, typename Alloc>
    inline void vector<T, Alloc>::resize(size_t size)
    {
        buffer_resize(&m_buffer, size);
    }

    template<typename T, typename Alloc>
    inline void vector<T, Alloc>::resize(size_t size, const T& value)
    {
        buffer_resize(&m_buffer, size, value);
    }

    template<typename T, typename Alloc>
    inline void vector<T, Alloc>::resize_no_init(size_t size)
    {
        // Callers should write the added elements before reading them, since no value is supplied
        // for them here.
        buffer_resize_no_init(&m_buffer, size);
    }

    template<typename T, typename Alloc>
    inline void vector<T, Alloc>::clear()
    {
        buffer_clear(&m_buffer);
    }

    template<typename T, typename Alloc>
    inline void vector<T, Alloc>::reserve(size_t capacity)
    {
        // May move the storage, so take iterators and element references again afterwards.
        buffer_reserve(&m_buffer, capacity);
    }

    template<typename T, typename Alloc>
    inline void vector<T, Alloc>::shrink_to_fit()
    {
        buffer_shrink_to_fit(&m_buffer);
    }

    template<typename T, typename Alloc>
    inline void vector<T, Alloc>::push_back(const T& t)
    {
        buffer_append(&m_buffer, &t);
    }

    template<typename T, typename Alloc>
    inline void vector<T, Alloc>::pop_back()
    {
        // Removes the one-element range that ends at last. On an empty vector that range would
        // begin before the storage, so check empty() first.
        buffer_erase(&m_buffer, m_buffer.last - 1, m_buffer.last);
    }

    template<typename T, typename Alloc>
    inline T& vector<T, Alloc>::emplace_back()
    {
        buffer_append(&m_buffer);
        // Looked up after the append, which may have moved the storage. The reference stays good
        // until the next reallocation or the removal of that element.
        return back();
    }

    template<typename T, typename Alloc>
    template<typename Param>
    inline T& vector<T, Alloc>::emplace_back(const Param& param)
    {
        // Passes the argument on with its own type, so the element can be built from a Param
        // directly, with no temporary T made here.
        buffer_append(&m_buffer, &param);
        return back();
    }

    template<typename T, typename Alloc>
    inline void vector<T, Alloc>::swap(vector& other)
    {
        // The records are exchanged and the elements stay where they are, so iterators remain
        // usable but belong to the other vector. This signature also meets swap_capable in
        // traits.h, so nested vectors are moved by swapping rather than copied.
        buffer_swap(&m_buffer, &other.m_buffer);
    }

    template<typename T, typename Alloc>
    inline typename vector<T, Alloc>::iterator vector<T, Alloc>::begin()
    {
        return m_buffer.first;
    }

    template<typename T, typename Alloc>
    inline typename vector<T, Alloc>::iterator vector<T, Alloc>::end()
    {
        return m_buffer.last;
    }

    template<typename T, typename Alloc>
    inline typename vector<T, Alloc>::const_iterator vector<T, Alloc>::begin() const
    {
        return m_buffer.first;
    }

    template<typename T, typename Alloc>
    inline typename vector<T, Alloc>::const_iterator vector<T, Alloc>::end() const
    {
        return m_buffer.last;
    }

    template<typename T, typename Alloc>
    inline void vector<T, Alloc>::insert(iterator where)
    {
        // Opens one place at where without supplying a value. where must lie between begin() and
        // end(), and end() appends. No new position is returned, so keep an index if the place is
        // needed afterwards.
        buffer_insert(&m_buffer, where, 1);
    }

    template<typename T, typename Alloc>
    inline void vector<T, Alloc>::insert(iterator where, const T& value)
    {
        // Treats the single value as an array of one, so it uses the same range insert as the
        // overload below.
        buffer_insert(&m_buffer, where, &value, &value + 1);
    }

    template<typename T, typename Alloc>
    inline void vector<T, Alloc>::insert(iterator where, const T* first, const T* last)
    {
        buffer_insert(&m_buffer, where, first, last);
    }

    template<typename T, typename Alloc>
    inline typename vector<T, Alloc>::iterator vector<T, Alloc>::erase(iterator where)
    {
        // where must point at an element; end() is not allowed, because where + 1 would pass the
        // last element.
        return buffer_erase(&m_buffer, where, where + 1);
    }

    template<typename T, typename Alloc>
    inline typename vector<T, Alloc>::iterator vector<T, Alloc>::erase(iterator first, iterator last)
    {
        // The range is half-open: first is removed and last is kept. Both must come from this
        // vector, with first not after last.
        return buffer_erase(&m_buffer, first, last);
    }

    template<typename T, typename Alloc>
    inline typename vector<T, Alloc>::iterator vector<T, Alloc>::erase_unordered(iterator where)
    {
        // Use this when the order of the remaining elements does not matter. Code that relies on
        // positions or sorting needs erase instead.
        return buffer_erase_unordered(&m_buffer, where, where + 1);
    }

    template<typename T, typename Alloc>
    inline typename vector<T, Alloc>::iterator vector<T, Alloc>::erase_unordered(iterator first, iterator last)
    {
        // Takes the same half-open range as erase, but callers must not count on the survivors
        // keeping their order.
        return buffer_erase_unordered(&m_buffer, first, last);
    }
}
