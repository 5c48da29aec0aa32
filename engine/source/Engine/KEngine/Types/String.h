#pragma once
// ke::string: the engine's byte string (11 characters inline, always zero-terminated).

#include <TINYSTL/string.h>

namespace ke
{
    using string = tinystl::basic_string<char, tinystl::allocator>;
}
