#pragma once
// The script API annotation file: every registered function, value type, object type and enum
// as a language-server "meta" file of "---@" annotations, for script editors. Written on request
// (LuaSystem::GenerateLuaBindings), never read back.

#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

class ReflectedTypeBase;
struct ReflectedMethod;

namespace LuaBindingsFile
{
    // The annotation name of a type: "void" for none, element names for shared pointers,
    // "<element>[]" for vectors, "string", "number", "integer", "boolean", "NativeComponent" for
    // Component, else the reflected name.
    ke::string GetLuaNameForType(const ReflectedTypeBase* type);
    // Scalars and strings have no block of their own.
    bool SkipType(const ReflectedTypeBase* type);
    // The whole file. Types and functions listed more than once (after reloads) are written once.
    ke::string BuildText(const ke::vector<ReflectedMethod>& functions, const ke::vector<ReflectedTypeBase*>& simpleTypes,
                         const ke::vector<ReflectedTypeBase*>& sharedTypes);
}
