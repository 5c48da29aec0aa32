#pragma once
// Small text helpers shared by the asset database's sources.

#include <string_view>
#include <TINYSTL/pair.h>
#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"

namespace asset_text
{
    template <typename Key, typename Value>
    tinystl::pair<Key, Value> Pair(const Key& key, const Value& value)
    {
        return tinystl::pair<Key, Value>(key, value);
    }

    inline std::string_view Std(const ke::string_view& text)
    {
        return std::string_view(text.data(), text.size());
    }

    inline ke::string_view Ke(std::string_view text)
    {
        return ke::string_view(text.data(), text.size());
    }

    inline void Append(ke::string& to, const ke::string_view& text)
    {
        if (!text.empty())
            to.append(text.data(), text.data() + text.size());
    }

    inline ke::string ToString(const ke::string_view& text)
    {
        ke::string result;
        Append(result, text);
        return result;
    }

    inline ke::string Concat(const ke::string_view& a, const ke::string_view& b)
    {
        ke::string result = ToString(a);
        Append(result, b);
        return result;
    }

    inline ke::string_view View(const ke::string& text)
    {
        return ke::string_view(text.c_str(), text.size());
    }

    // The type half of a document key ("Type$id" gives "Type"; a key without "$" is all type).
    inline ke::string_view KeyTypeHalf(std::string_view key)
    {
        const size_t split = key.rfind('$');
        return Ke(split == std::string_view::npos ? key : key.substr(0, split));
    }

    // The local id of a document key: the id half, or the type half when there is no "$".
    inline ke::string_view KeyLocalId(std::string_view key)
    {
        const size_t split = key.rfind('$');
        return Ke(split == std::string_view::npos ? key : key.substr(split + 1));
    }
}
