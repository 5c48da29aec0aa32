#pragma once
// ke::wstring: 16-bit code units, only for handing text to and from wide-character interfaces.

#include <TINYSTL/string.h>

namespace ke
{
    using wstring = tinystl::basic_string<char16_t, tinystl::allocator>;
}
