#pragma once
// The engine's name for the function object.

#include <TINYSTL/function.h>

namespace ke
{
    template<typename Signature> using function = tinystl::function<Signature>;
}
