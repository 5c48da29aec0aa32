/*
 * Interns texts in one process-wide hash table. Get and GetView deal with null, empty and
 * NUL-containing input, then pass a non-empty text without NULs to Intern, which hashes it once
 * and uses that hash both to look it up and, if it is new, to insert a copy. The table stores
 * views of heap copies, so growing it moves the views but leaves the pointers handed out valid.
 * There is no locking.
 */
#include "KEngine/StringsStorage.h"

#include "KEngine/Types/Vector.h"

#include <cstring>

namespace
{
    constexpr size_t initialBucketCount = 65536;
    const char sharedEmptyText[] = "";

    // Open-addressing set of interned views. An empty bucket holds the empty
    // view; no interned text is empty. Grows to twice its size at three
    // quarters load; the interned copies never move.
    class InternedTextSet
    {
    public:
        InternedTextSet() { Reset(); }

        const char* Find(ke::string_view text, uint64_t hash) const
        {
            const size_t mask = buckets.size() - 1;
            size_t index = hash & mask;
            // The step grows by one each time, so the offsets from the first bucket are 1, 3, 6,
            // 10. With a power-of-two bucket count this reaches every bucket, and the load limit
            // keeps some empty, so the loop ends.
            for (size_t probe = 1; !buckets[index].empty(); ++probe)
            {
                if (Matches(buckets[index], text))
                    return buckets[index].data();
                index = (index + probe) & mask;
            }
            return nullptr;
        }

        const char* Insert(ke::string_view text, uint64_t hash)
        {
            // With 65536 buckets the limit is 49152 texts; the insertion after that doubles the
            // table first. The text must not be in the set already, as nothing here checks for it.
            if ((count + 1) * 4 > buckets.size() * 3)
                Grow();

            char* copy = new char[text.size() + 1];
            memcpy(copy, text.data(), text.size());
            copy[text.size()] = 0;
            Place(ke::string_view(copy, text.size()), hash);
            ++count;
            return copy;
        }

        size_t Count() const { return count; }

        void FreeAll()
        {
            // The buckets hold the set's only record of the copies, so these are freed before
            // Reset drops the buckets.
            for (const ke::string_view& text : buckets)
                delete[] text.data();
            Reset();
        }

    private:
        static bool Matches(ke::string_view stored, ke::string_view text)
        {
            return stored.size() == text.size() && strncmp(stored.data(), text.data(), text.size()) == 0;
        }

        void Reset()
        {
            ke::vector<ke::string_view> fresh(initialBucketCount);
            buckets.swap(fresh);
            count = 0;
        }

        void Place(ke::string_view text, uint64_t hash)
        {
            const size_t mask = buckets.size() - 1;
            size_t index = hash & mask;
            for (size_t probe = 1; !buckets[index].empty(); ++probe)
                index = (index + probe) & mask;
            buckets[index] = text;
        }

        void Grow()
        {
            ke::vector<ke::string_view> old(buckets.size() * 2);
            buckets.swap(old);
            for (const ke::string_view& text : old)
            {
                // Only views are stored, so each hash is computed again; the wider mask can send a
                // text to another bucket.
                if (!text.empty())
                    Place(text, StringsStorage::Hash(text));
            }
        }

        ke::vector<ke::string_view> buckets;
        size_t count = 0;
    };

    // Built on first use, so interning works during static initialisation of
    // any file; never destroyed, so it also works during static destruction.
    InternedTextSet& StoredStrings()
    {
        static InternedTextSet* set = new InternedTextSet;
        return *set;
    }

    // The table's buckets are allocated before main.
    [[maybe_unused]] const InternedTextSet& storedStringsAtStartup = StoredStrings();

    const char* Intern(ke::string_view text)
    {
        InternedTextSet& set = StoredStrings();
        const uint64_t hash = StringsStorage::Hash(text);
        if (const char* known = set.Find(text, hash))
            return known;
        return set.Insert(text, hash);
    }
}

uint64_t StringsStorage::Hash(ke::string_view text)
{
    uint64_t hash = 14695981039346656037ull;
    for (char c : text)
    {
        hash *= 1099511628211ull;
        // Byte C3 is XORed in as FFFFFFFFFFFFFFC3, so a byte from 0x80 up also flips the upper 56
        // bits.
        hash ^= static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)));
    }
    return hash;
}

const char* StringsStorage::Get(const char* text)
{
    if (!text)
        return nullptr;
    if (*text == 0)
        return sharedEmptyText;
    return Intern(ke::string_view(text, strlen(text)));
}

const char* StringsStorage::Get(const ke::string& text)
{
    return Get(text.c_str());
}

ke::string_view StringsStorage::GetView(const ke::string_view& view)
{
    if (view.empty())
        return view;

    // The five characters "ab\0cd" are cut to "ab", so Get and GetView give the same address for
    // the same text.
    const void* nul = memchr(view.data(), 0, view.size());
    const size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - view.data()) : view.size();
    if (length == 0)
        return ke::string_view(sharedEmptyText, 0);
    return ke::string_view(Intern(ke::string_view(view.data(), length)), length);
}

size_t StringsStorage::GetCount()
{
    return StoredStrings().Count();
}

void StringsStorage::FreeAll()
{
    StoredStrings().FreeAll();
}
