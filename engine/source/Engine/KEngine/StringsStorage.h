#pragma once
// String interning: every distinct text gets one process-wide copy, so names
// can be held as plain pointers or views and compared by address. Interned
// texts stay valid until FreeAll (called at engine termination only when the
// configuration asks for it) or process exit. Main thread only.

#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"

#include <cstddef>
#include <cstdint>

class StringsStorage
{
public:
    // Null for null; one shared empty text for every empty text (it is not
    // stored in the table); otherwise the interned copy.
    static const char* Get(const char* text);
    static const char* Get(const ke::string& text);

    // An empty view is returned unchanged. A view is cut at its first NUL;
    // the result views the interned copy of the rest.
    static ke::string_view GetView(const ke::string_view& view);

    // 64-bit FNV-1 (multiply, then XOR with the sign-extended byte).
    static uint64_t Hash(ke::string_view text);

    // Number of interned texts.
    static size_t GetCount();

    // Frees every interned text and empties the table. Every pointer and view
    // handed out before is invalid afterwards.
    static void FreeAll();
};
