#pragma once
// Owning, growable, always zero-terminated text with a 12-unit inline buffer.
//
// m_first points at m_buffer (inline state, up to 11 units) or at a heap block;
// m_last is one past the text and *m_last is always zero; m_capacity ends the
// usable storage (m_buffer + 12 inline, block + n after reserve(n)).

#include <TINYSTL/allocator.h>
#include <TINYSTL/hash.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tinystl
{
    template<typename char_type, typename Allocator = allocator>
    class basic_string
    {
    public:
        basic_string();
        basic_string(const char_type* text);
        basic_string(const char_type* text, size_t length);
        basic_string(const basic_string& other);
        basic_string(basic_string&& other);
        ~basic_string();

        basic_string& operator=(const basic_string& other);
        basic_string& operator=(basic_string&& other);

        const char_type* c_str() const;
        size_t size() const;
        size_t capacity() const;
        bool empty() const;

        char_type& operator[](size_t i);
        const char_type& operator[](size_t i) const;

        void reserve(size_t capacity);
        void resize(size_t size);
        void clear();

        basic_string& append(const char_type* first, const char_type* last);
        basic_string& append(const char_type* text);
        basic_string& append(char_type c);
        basic_string& append(const basic_string& other);

        // The caller keeps pos + count <= size().
        basic_string substr(size_t pos, size_t count) const;

        void swap(basic_string& other);

        friend bool operator==(const basic_string& a, const basic_string& b)
        {
            const size_t size = a.size();
            if (size != b.size())
                return false;
            return std::memcmp(a.m_first, b.m_first, size * sizeof(char_type)) == 0;
        }

        friend bool operator!=(const basic_string& a, const basic_string& b) { return !(a == b); }

    private:
        static constexpr size_t c_nbuffer = 12;

        static size_t length_of(const char_type* text);
        void reset_inline();
        void adopt_inline(const char_type* text, size_t length);

        char_type* m_first;
        char_type* m_last;
        char_type* m_capacity;
        char_type m_buffer[c_nbuffer];
    };

    using string = basic_string<char, allocator>;
    using wstring = basic_string<char16_t, allocator>;

    template<typename char_type, typename Allocator>
    inline size_t basic_string<char_type, Allocator>::length_of(const char_type* text)
    {
        size_t length = 0;
        while (text[length] != 0)
            ++length;
        return length;
    }

    template<typename char_type, typename Allocator>
    inline void basic_string<char_type, Allocator>::reset_inline()
    {
        m_first = m_last = m_buffer;
        m_capacity = m_buffer + c_nbuffer;
        m_buffer[0] = 0;
    }

    // Takes a text of at most 11 units into this string's own inline buffer.
    template<typename char_type, typename Allocator>
    inline void basic_string<char_type, Allocator>::adopt_inline(const char_type* text, size_t length)
    {
        if (length != 0)
            std::memcpy(m_buffer, text, length * sizeof(char_type));
        m_first = m_buffer;
        m_last = m_buffer + length;
        m_capacity = m_buffer + c_nbuffer;
        *m_last = 0;
    }

    template<typename char_type, typename Allocator>
    inline basic_string<char_type, Allocator>::basic_string()
    {
        reset_inline();
    }

    template<typename char_type, typename Allocator>
    inline basic_string<char_type, Allocator>::basic_string(const char_type* text)
        : basic_string(text, length_of(text))
    {
    }

    template<typename char_type, typename Allocator>
    inline basic_string<char_type, Allocator>::basic_string(const char_type* text, size_t length)
    {
        reset_inline();
        reserve(length);
        append(text, text + length);
    }

    template<typename char_type, typename Allocator>
    inline basic_string<char_type, Allocator>::basic_string(const basic_string& other)
        : basic_string(other.m_first, other.size())
    {
    }

    template<typename char_type, typename Allocator>
    inline basic_string<char_type, Allocator>::basic_string(basic_string&& other)
    {
        if (other.m_first == other.m_buffer)
        {
            reset_inline();
            reserve(other.size());
            append(other.m_first, other.m_last);
        }
        else
        {
            m_first = other.m_first;
            m_last = other.m_last;
            m_capacity = other.m_capacity;
        }
        other.reset_inline();
    }

    template<typename char_type, typename Allocator>
    inline basic_string<char_type, Allocator>::~basic_string()
    {
        if (m_first != m_buffer)
            Allocator::static_deallocate(m_first, (size_t)((char*)m_capacity - (char*)m_first) + sizeof(char_type));
    }

    template<typename char_type, typename Allocator>
    inline basic_string<char_type, Allocator>& basic_string<char_type, Allocator>::operator=(const basic_string& other)
    {
        basic_string(other).swap(*this);
        return *this;
    }

    template<typename char_type, typename Allocator>
    inline basic_string<char_type, Allocator>& basic_string<char_type, Allocator>::operator=(basic_string&& other)
    {
        basic_string(static_cast<basic_string&&>(other)).swap(*this);
        return *this;
    }

    template<typename char_type, typename Allocator>
    inline const char_type* basic_string<char_type, Allocator>::c_str() const
    {
        return m_first;
    }

    template<typename char_type, typename Allocator>
    inline size_t basic_string<char_type, Allocator>::size() const
    {
        return (size_t)(m_last - m_first);
    }

    template<typename char_type, typename Allocator>
    inline size_t basic_string<char_type, Allocator>::capacity() const
    {
        return (size_t)(m_capacity - m_first);
    }

    template<typename char_type, typename Allocator>
    inline bool basic_string<char_type, Allocator>::empty() const
    {
        return m_last == m_first;
    }

    template<typename char_type, typename Allocator>
    inline char_type& basic_string<char_type, Allocator>::operator[](size_t i)
    {
        return m_first[i];
    }

    template<typename char_type, typename Allocator>
    inline const char_type& basic_string<char_type, Allocator>::operator[](size_t i) const
    {
        return m_first[i];
    }

    template<typename char_type, typename Allocator>
    inline void basic_string<char_type, Allocator>::reserve(size_t capacity)
    {
        if (m_first + capacity + 1 <= m_capacity)
            return;

        // The terminator moves along, so c_str() stays valid right after a reserve.
        const size_t size = (size_t)(m_last - m_first);
        char_type* newfirst = static_cast<char_type*>(Allocator::static_allocate(sizeof(char_type) * (capacity + 1)));
        std::memcpy(newfirst, m_first, (size + 1) * sizeof(char_type));
        if (m_first != m_buffer)
            Allocator::static_deallocate(m_first, (size_t)((char*)m_capacity - (char*)m_first) + sizeof(char_type));

        m_first = newfirst;
        m_last = newfirst + size;
        m_capacity = newfirst + capacity;
    }

    template<typename char_type, typename Allocator>
    inline void basic_string<char_type, Allocator>::resize(size_t size)
    {
        const size_t oldsize = (size_t)(m_last - m_first);
        reserve(size);
        if (oldsize < size)
        {
            for (char_type* it = m_last, *end = m_first + size + 1; it != end; ++it)
                *it = 0;
        }
        else
        {
            m_first[size] = 0;
        }
        m_last = m_first + size;
    }

    template<typename char_type, typename Allocator>
    inline void basic_string<char_type, Allocator>::clear()
    {
        resize(0);
    }

    template<typename char_type, typename Allocator>
    inline basic_string<char_type, Allocator>& basic_string<char_type, Allocator>::append(const char_type* first, const char_type* last)
    {
        const size_t count = (size_t)(last - first);
        const size_t needed = size() + count + 1;
        if (m_first + needed > m_capacity)
        {
            // The text may lie inside this string; keep its offset across the reallocation.
            const uintptr_t address = reinterpret_cast<uintptr_t>(first);
            const bool inside = address >= reinterpret_cast<uintptr_t>(m_first) && address < reinterpret_cast<uintptr_t>(m_last);
            const size_t offset = inside ? (size_t)(first - m_first) : 0;
            reserve((needed * 3) / 2);
            if (inside)
                first = m_first + offset;
        }

        if (count != 0)
            std::memmove(m_last, first, count * sizeof(char_type));
        m_last += count;
        *m_last = 0;
        return *this;
    }

    template<typename char_type, typename Allocator>
    inline basic_string<char_type, Allocator>& basic_string<char_type, Allocator>::append(const char_type* text)
    {
        return append(text, text + length_of(text));
    }

    template<typename char_type, typename Allocator>
    inline basic_string<char_type, Allocator>& basic_string<char_type, Allocator>::append(char_type c)
    {
        return append(&c, &c + 1);
    }

    template<typename char_type, typename Allocator>
    inline basic_string<char_type, Allocator>& basic_string<char_type, Allocator>::append(const basic_string& other)
    {
        return append(other.m_first, other.m_last);
    }

    template<typename char_type, typename Allocator>
    inline basic_string<char_type, Allocator> basic_string<char_type, Allocator>::substr(size_t pos, size_t count) const
    {
        return basic_string(m_first + pos, count);
    }

    template<typename char_type, typename Allocator>
    inline void basic_string<char_type, Allocator>::swap(basic_string& other)
    {
        if (this == &other)
            return;

        char_type* tfirst = m_first;
        char_type* tlast = m_last;
        char_type* tcapacity = m_capacity;
        m_first = other.m_first;
        m_last = other.m_last;
        m_capacity = other.m_capacity;
        other.m_first = tfirst;
        other.m_last = tlast;
        other.m_capacity = tcapacity;

        // An inline text now points into the other string's buffer: copy it home.
        char_type saved[c_nbuffer];
        const bool thisTookInline = m_first == other.m_buffer;
        const size_t thisSize = (size_t)(m_last - m_first);
        if (thisTookInline)
            std::memcpy(saved, m_first, thisSize * sizeof(char_type));

        if (other.m_first == m_buffer)
            other.adopt_inline(m_buffer, (size_t)(other.m_last - other.m_first));

        if (thisTookInline)
            adopt_inline(saved, thisSize);
    }

    template<typename char_type, typename Allocator>
    inline basic_string<char_type, Allocator> operator+(const basic_string<char_type, Allocator>& a, const basic_string<char_type, Allocator>& b)
    {
        basic_string<char_type, Allocator> result;
        result.reserve(a.size() + b.size());
        result.append(a);
        result.append(b);
        return result;
    }

    // The characters, without the terminator.
    template<typename char_type, typename Allocator>
    inline size_t hash(const basic_string<char_type, Allocator>& value)
    {
        return hash_string(reinterpret_cast<const char*>(value.c_str()), value.size() * sizeof(char_type));
    }
}
