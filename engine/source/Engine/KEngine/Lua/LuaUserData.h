#pragma once
// The userdata the host creates. Each starts with a kind tag: scripts cannot create userdata nor
// change their bytes (no ffi, no newproxy, no debug.setmetatable), so the tag, not a metatable
// entry a script could copy or edit, tells what a userdata holds.

#include <stddef.h>
#include <stdint.h>
#include <TINYSTL/shared_ptr.h>

struct lua_State;
class Object;
class ReflectedTypeBase;

enum class LuaUserDataKind : uint32_t
{
    Value = 0x4B4C5601,   // SimpleUserData
    Holder = 0x4B4C5602,  // the key-0 entry of an object table
    Vector = 0x4B4C5603,  // LuaVector
};

// A value of a reflected value type, inline (owned) or pointed to (not owned).
struct SimpleUserData
{
    LuaUserDataKind kind = LuaUserDataKind::Value;
    bool isPtr = false;
    ReflectedTypeBase* type = nullptr;
    void* ptr = nullptr;  // the value's address: the pointed-to value or the inline storage

    void* GetDataPtr() const { return ptr; }
    // Inline storage follows the header at a 16-byte boundary.
    static size_t AllocationSize(size_t valueSize) { return sizeof(SimpleUserData) + 16 + valueSize; }
    void* InlineStorage() { return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(this + 1) + 15) & ~uintptr_t(15)); }
};

struct ObjectHolder
{
    LuaUserDataKind kind = LuaUserDataKind::Holder;
    tinystl::shared_ptr<Object> object;
};

// Reads the kind of the userdata at idx; false for anything else (tables, light userdata, ...).
bool LuaGetUserDataKind(lua_State* L, int idx, LuaUserDataKind& kind);
// The value userdata at idx, or null.
SimpleUserData* LuaToSimpleUserData(lua_State* L, int idx);
// The holder userdata at idx, or null.
ObjectHolder* LuaToObjectHolder(lua_State* L, int idx);
