#pragma once
// Hashes of pointer keys: a shared pointer by the bytes of its object pointer (the
// block takes no part), a weak pointer by its block pointer and then its object pointer.

#include "KEngine/Types/SharedPtr.h"

#include <TINYSTL/hash.h>

namespace tinystl
{
    template<typename T>
    inline size_t hash(const shared_ptr<T>& value)
    {
        const void* object = value.get();
        return hash_string(reinterpret_cast<const char*>(&object), sizeof(object));
    }

    template<typename T>
    inline size_t hash(const weak_ptr<T>& value)
    {
        const void* pointers[2] = {value.mRefCount, value.pointer};
        return hash_string(reinterpret_cast<const char*>(pointers), sizeof(pointers));
    }
}
