/*
 * Gives constexpr read access to a stretch of text through a pointer and a length, without copying
 * or freeing it. Copies and substr yield further views over the same bytes, and find compares
 * candidate slices through operator==. Both searches report an index counted from the start of the
 * view, or npos. No call checks its arguments against the length, so ranges are the caller's duty.
 */
#pragma once
// Non-owning pointer and length over bytes that need not be zero-terminated.
// The bytes must outlive the view. Its hash lives with the engine alias.

#include <cstddef>

namespace tinystl
{
    class string_view
    {
    public:
        using size_type = size_t;
        using const_iterator = const char*;

        // The largest size_type value. It serves both as the "not found" result of the searches
        // and as substr's default count.
        static constexpr size_type npos = size_type(-1);

        constexpr string_view();
        constexpr string_view(const char* text, size_type length);
        // Not explicit, so a string literal converts to a view wherever one is expected. The text
        // must be non-null and zero-terminated, because strlen walks it.
        constexpr string_view(const char* text);
        constexpr string_view(const string_view&) = default;
        constexpr string_view& operator=(const string_view&) = default;

        constexpr const char* data() const;
        constexpr char operator[](size_type i) const;
        constexpr size_type size() const;
        constexpr bool empty() const;

        constexpr const_iterator begin() const;
        constexpr const_iterator cbegin() const;
        constexpr const_iterator end() const;
        constexpr const_iterator cend() const;

        // count == npos takes the rest; a finite count is not shortened.
        constexpr string_view substr(size_type pos, size_type count = npos) const;
        // This exact signature, with the default constructor, satisfies swap_capable in traits.h,
        // so tinystl::move(a, b) exchanges two views.
        void swap(string_view& other);

        constexpr bool operator==(const string_view& other) const;
        constexpr bool operator!=(const string_view& other) const;

        constexpr size_type find(const string_view& needle) const;
        constexpr size_type find_last_of(const string_view& set) const;

        static constexpr size_type strlen(const char* text);

    private:
        const char* m_str;
        size_type m_size;
    };

    constexpr string_view::string_view()
        : m_str(nullptr)
        , m_size(0)
    {
    }

    constexpr string_view::string_view(const char* text, size_type length)
        : m_str(text)
        , m_size(length)
    {
    }

    constexpr string_view::string_view(const char* text)
        : m_str(text)
        , m_size(strlen(text))
    {
    }

    constexpr string_view::size_type string_view::strlen(const char* text)
    {
        size_type length = 0;
        while (text[length] != 0)
            ++length;
        return length;
    }

    constexpr const char* string_view::data() const
    {
        return m_str;
    }

    constexpr char string_view::operator[](size_type i) const
    {
        return m_str[i];
    }

    constexpr string_view::size_type string_view::size() const
    {
        return m_size;
    }

    constexpr bool string_view::empty() const
    {
        return m_size == 0;
    }

    constexpr string_view::const_iterator string_view::begin() const
    {
        return m_str;
    }

    constexpr string_view::const_iterator string_view::cbegin() const
    {
        return m_str;
    }

    constexpr string_view::const_iterator string_view::end() const
    {
        return m_str + m_size;
    }

    constexpr string_view::const_iterator string_view::cend() const
    {
        return m_str + m_size;
    }

    // pos must not exceed size(), or m_size - pos wraps round. On a view of "engine.cfg" (size
    // 10), substr(7) gives length 10 - 7 = 3, which is "cfg".
    constexpr string_view string_view::substr(size_type pos, size_type count) const
    {
        return string_view(m_str + pos, count == npos ? m_size - pos : count);
    }

    inline void string_view::swap(string_view& other)
    {
        const char* str = m_str;
        const size_type size = m_size;
        m_str = other.m_str;
        m_size = other.m_size;
        other.m_str = str;
        other.m_size = size;
    }

    constexpr bool string_view::operator==(const string_view& other) const
    {
        // Differing lengths settle the result before any byte is read. The zero test makes two
        // empty views equal whatever their pointers, and keeps a null m_str away from memcmp.
        return m_size == other.m_size && (m_size == 0 || __builtin_memcmp(m_str, other.m_str, m_size) == 0);
    }

    constexpr bool string_view::operator!=(const string_view& other) const
    {
        return !(*this == other);
    }

    constexpr string_view::size_type string_view::find(const string_view& needle) const
    {
        if (needle.m_size > m_size)
            return npos;

        // The last start tried is m_size - needle.m_size, so a slice stays inside the view.
        // Searching "banana" for "na" returns 2, and an empty needle matches at 0.
        for (size_type pos = 0; pos + needle.m_size <= m_size; ++pos)
        {
            if (string_view(m_str + pos, needle.m_size) == needle)
                return pos;
        }
        return npos;
    }

    constexpr string_view::size_type string_view::find_last_of(const string_view& set) const
    {
        // pos runs one above the index being examined, which lets the unsigned counter stop at 0
        // without wrapping. For "a/b/c" and the set "/", pos 5 sees 'c', pos 4 sees '/', and 3 is
        // returned.
        for (size_type pos = m_size; pos > 0; --pos)
        {
            const char c = m_str[pos - 1];
            for (size_type i = 0; i < set.m_size; ++i)
            {
                if (set.m_str[i] == c)
                    return pos - 1;
            }
        }
        return npos;
    }
}
