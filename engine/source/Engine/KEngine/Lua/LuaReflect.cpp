/*
 * Exposes reflected C++ types to scripts and carries field accesses and calls back to native code.
 * A plain value lives in a userdata whose metatable reads and writes its fields, while an Object
 * is represented by a table with an ObjectHolder userdata in slot 0 that shares ownership.
 * Registration builds the metatables and publishes them as globals; pushing a copy or an object
 * registers its type on first need. Method closures carry a signed code and their type; the two
 * thunks decode them, find self and go through call_function, which converts arguments, invokes
 * and pushes the result. The host's identity map lets an object pushed again come back as the same
 * table.
 */
#include "KEngine/Lua/LuaReflect.h"

#include <new>
#include <stdlib.h>
#include <string.h>
#include <lua.hpp>
#include "KEngine/Lua/LuaObjectRef.h"
#include "KEngine/Lua/LuaSystem.h"
#include "KEngine/Lua/LuaUserData.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/ReflectEnum.h"

// These lists are shared between machines and get one entry per registration, so a type registered
// on two machines appears twice and still counts as registered after one removal.
ke::vector<ReflectedTypeBase*> LuaReflect::registeredTypesInLua;
ke::vector<ReflectedTypeBase*> LuaReflect::registeredTypesSimpleInLua;
// Filled for the main machine only; other machines find metatables by type name in their registry.
ke::unordered_map<ReflectedTypeBase*, tinystl::shared_ptr<LuaObjectRef>> LuaReflect::registeredTypesSimpleMetaRefInLua;

ReflectedTypeBase* LuaReflect::boolType = GetReflectedType<bool>();
ReflectedTypeBase* LuaReflect::intType = GetReflectedType<int>();
ReflectedTypeBase* LuaReflect::uint32Type = GetReflectedType<unsigned int>();
ReflectedTypeBase* LuaReflect::floatType = GetReflectedType<float>();
ReflectedTypeBase* LuaReflect::doubleType = GetReflectedType<double>();
ReflectedTypeBase* LuaReflect::stringType = GetReflectedType<ke::string>();
ReflectedTypeBase* LuaReflect::stringViewType = GetReflectedType<ke::string_view>();
ReflectedTypeBase* LuaReflect::vector3Type = GetReflectedType<ke::Vector3>();

// ---------------------------------------------------------------------------

namespace
{
    int ThunkSimple(lua_State* L);
    int ThunkShared(lua_State* L);
    const char* KeyText(lua_State* L, int idx);

    constexpr int kMaxArguments = 16;
    // Bounds the walk in Bind, which would not end on metatables that form a cycle.
    constexpr int kMaxMetatableChain = 64;

    // Null without a host; objects are then not remembered, and pushing one twice makes two
    // tables.
    LuaSystem::IdentityMap* IdentityMap()
    {
        LuaSystem* host = LuaSystem::Get();
        return host ? &host->sharedPointersInLua : nullptr;
    }

    bool IsMainMachine(lua_State* L)
    {
        LuaSystem* host = LuaSystem::Get();
        return host && host->L == L;
    }

    // Method closures: upvalues (code, type); constructors: (type).
    ReflectedTypeBase* UpvalueType(lua_State* L)
    {
        return static_cast<ReflectedTypeBase*>(lua_touserdata(L, lua_upvalueindex(2)));
    }

    ReflectedTypeBase* ConstructorType(lua_State* L)
    {
        return static_cast<ReflectedTypeBase*>(lua_touserdata(L, lua_upvalueindex(1)));
    }

    void RemoveFirst(ke::vector<ReflectedTypeBase*>& list, ReflectedTypeBase* type)
    {
        for (size_t i = 0; i < list.size(); ++i)
        {
            if (list[i] == type)
            {
                list.erase(list.begin() + i);
                return;
            }
        }
    }

    // -- value userdata

    int DestructSimple(lua_State* L)
    {
        SimpleUserData* ud = LuaToSimpleUserData(L, 1);
        // A pointer userdata does not own its target, and a null type marks a value that was not
        // fully built or is already destroyed. Clearing the type below makes a second run do
        // nothing and lets CheckValue refuse the value.
        if (ud && !ud->isPtr && ud->type)
        {
            if (!ud->type->IsTriviallyDestructable())
                ud->type->Destruct(ud->ptr);
            ud->type = nullptr;
        }
        return 0;
    }

    int DestructHolder(lua_State* L)
    {
        // Drops the share of the object but leaves the holder itself valid, so a method call that
        // still reaches it finds an empty holder.
        if (ObjectHolder* holder = LuaToObjectHolder(L, 1))
            holder->object.reset();
        return 0;
    }

    // A default-constructed value of `type` in a new value userdata with the type's metatable.
    SimpleUserData* NewValue(lua_State* L, ReflectedTypeBase* type)
    {
        if (!type->CanConstruct())
            luaL_error(L, "Values of type '%s' cannot be created", type->GetName());
        // Header and value share one block, so the collector frees the value's memory with the
        // userdata; __gc has just the destructor to run.
        void* memory = lua_newuserdata(L, SimpleUserData::AllocationSize(type->SizeOf()));
        SimpleUserData* ud = new (memory) SimpleUserData();
        ud->ptr = ud->InlineStorage();
        LuaReflect::PushMetaTable(L, type);
        // First use of the type on this machine. Both register functions pop their table when they
        // set the global, so the metatable has to be fetched again.
        if (lua_isnil(L, -1))
        {
            lua_pop(L, 1);
            if (type->IsEnum())
                LuaReflect::RegisterEnum(L, static_cast<ReflectedTypeEnumBase*>(type));
            else
                LuaReflect::Register(L, type);
            LuaReflect::PushMetaTable(L, type);
        }
        lua_setmetatable(L, -2);
        // The type is set last: until then the collector has nothing to destroy.
        type->Construct(ud->ptr);
        ud->type = type;
        return ud;
    }

    SimpleUserData& CheckValue(lua_State* L, int idx)
    {
        SimpleUserData* ud = LuaToSimpleUserData(L, idx);
        if (!ud || !ud->type)
            luaL_error(L, "a value of a reflected type expected, got %s", luaL_typename(L, idx));
        return *ud;
    }

    // The element of the ke::vector value addressed by the script number (1-based) at idx; null
    // outside the elements. size is the element count.
    void* VectorElement(lua_State* L, const SimpleUserData& ud, int idx, size_t& size)
    {
        auto* vectorType = static_cast<ReflectedTypeStdVectorBase*>(ud.type);
        size = vectorType->GetSize(ud.ptr);
        const lua_Number number = lua_tonumber(L, idx);
        // For 3 elements the keys 1, 2 and 3 pass; 0, 4 and 2.5 give null. Writing the range test
        // as a negated conjunction also rejects NaN, and it runs before the cast to size_t, which
        // is undefined for values out of range.
        if (!(number >= 1.0 && number <= lua_Number(size)) || lua_Number(size_t(number)) != number)
            return nullptr;
        return vectorType->GetElement(ud.ptr, size_t(number) - 1);
    }

    int IndexSimple(lua_State* L)
    {
        SimpleUserData& ud = CheckValue(L, 1);
        ReflectedTypeBase* type = ud.type;
        // The exact type test keeps lua_tostring from turning a numeric key into a string in
        // place, and makes "1" a name rather than an index.
        if (lua_type(L, 2) == LUA_TSTRING)
        {
            const char* key = lua_tostring(L, 2);
            if (const ReflectedField* field = type->FindField(ke::string_view(key, strlen(key))))
                return LuaReflect::PushToLua(L, field->type, field->GetPtr(ud.ptr));
            // Lua does not look into the metatable by itself when __index is a function, so
            // value:method() has to be resolved here. Fields win over methods of the same name,
            // and a new closure is made on each access.
            const ke::vector<ReflectedMethod>& methods = type->GetMethods();
            for (size_t i = 0; i < methods.size(); ++i)
            {
                if (strcmp(methods[i].name, key) == 0)
                {
                    const bool isStatic = methods[i].objectType == GetReflectedType<void>();
                    lua_pushinteger(L, isStatic ? -int(i + 1) : int(i + 1));
                    lua_pushlightuserdata(L, type);
                    lua_pushcclosure(L, ThunkSimple, 2);
                    return 1;
                }
            }
        }
        else if (lua_type(L, 2) == LUA_TNUMBER && type->IsKeVector())
        {
            size_t size = 0;
            if (void* element = VectorElement(L, ud, 2, size))
                return LuaReflect::PushToLua(L, static_cast<ReflectedTypeStdVectorBase*>(type)->GetElementType(), element);
            // Reading past the end yields nil, so a script can count up until nil. NewIndexSimple
            // raises an error for the same index, as assignment does not grow the vector.
            lua_pushnil(L);
            return 1;
        }
        return luaL_error(L, "No field with name '%s' in object of type '%s'", KeyText(L, 2), type->GetName());
    }

    int NewIndexSimple(lua_State* L)
    {
        SimpleUserData& ud = CheckValue(L, 1);
        ReflectedTypeBase* type = ud.type;
        if (lua_type(L, 2) == LUA_TSTRING)
        {
            const char* key = lua_tostring(L, 2);
            if (const ReflectedField* field = type->FindField(ke::string_view(key, strlen(key))))
            {
                LuaReflect::DeserializeFromLua(L, field->type, field->GetPtr(ud.ptr), 3, field->name.c_str());
                return 0;
            }
        }
        else if (lua_type(L, 2) == LUA_TNUMBER && type->IsKeVector())
        {
            size_t size = 0;
            void* element = VectorElement(L, ud, 2, size);
            if (!element)
                return luaL_error(L, "Array out of index (size is %d, idx from lua is %d)", int(size), int(lua_tonumber(L, 2)));
            LuaReflect::DeserializeFromLua(L, static_cast<ReflectedTypeStdVectorBase*>(type)->GetElementType(), element, 3, "an element");
            return 0;
        }
        return luaL_error(L, "No field with name '%s' in object of type '%s'", KeyText(L, 2), type->GetName());
    }

    int ConstructSimple(lua_State* L)
    {
        NewValue(L, ConstructorType(L));
        return 1;
    }

    // -- object tables

    Object* HeldObject(lua_State* L, int tableIdx)
    {
        // Raw access, as slot 0 must not run the table's metamethods. The holder pointer stays
        // good after the pop because the table still refers to it.
        lua_rawgeti(L, tableIdx, 0);
        ObjectHolder* holder = LuaToObjectHolder(L, -1);
        lua_pop(L, 1);
        return holder ? holder->object.get() : nullptr;
    }

    // The native field named by the key at 2 of the object table at 1, with its object; null
    // for other keys, tables without object and names that are no field.
    const ReflectedField* ObjectField(lua_State* L, Object*& object)
    {
        if (!lua_istable(L, 1))
            luaL_error(L, "an object table expected, got %s", luaL_typename(L, 1));
        object = lua_type(L, 2) == LUA_TSTRING ? HeldObject(L, 1) : nullptr;
        if (!object)
            return nullptr;
        const char* key = lua_tostring(L, 2);
        return object->GetType()->FindField(ke::string_view(key, strlen(key)));
    }

    int IndexShared(lua_State* L)
    {
        Object* object = nullptr;
        // Lua calls this for keys the table does not hold itself. NewIndexShared does not store
        // native fields in the table, so their reads keep coming here and show the object's
        // current value.
        if (const ReflectedField* field = ObjectField(L, object))
            return LuaReflect::PushToLua(L, field->type, field->GetPtr(object));
        lua_pushvalue(L, 2);
        lua_rawget(L, 1);
        return 1;
    }

    int NewIndexShared(lua_State* L)
    {
        Object* object = nullptr;
        if (const ReflectedField* field = ObjectField(L, object))
        {
            LuaReflect::DeserializeFromLua(L, field->type, field->GetPtr(object), 3, field->name.c_str());
            return 0;
        }
        // The raw store takes key and value from the top, which settop ensures. A normal
        // assignment would call this metamethod again without end.
        lua_settop(L, 3);
        lua_rawset(L, 1);
        return 0;
    }

    int ConstructShared(lua_State* L)
    {
        ReflectedTypeBase* type = ConstructorType(L);
        tinystl::shared_ptr<Object> object = tinystl::static_pointer_cast<Object>(type->MakeShared());
        if (!object)
            return luaL_error(L, "Objects of type '%s' cannot be created", type->GetName());
        LuaReflect::Push(L, object);
        return 1;
    }

    // tableIdx must be an absolute index: the pushes below would shift a negative one.
    void SetClosure(lua_State* L, int tableIdx, const char* name, int code, ReflectedTypeBase* type, lua_CFunction thunk)
    {
        lua_pushinteger(L, code);
        lua_pushlightuserdata(L, type);
        lua_pushcclosure(L, thunk, 2);
        lua_setfield(L, tableIdx, name);
    }

    // The sign tells whether a self object is needed, and counting from 1 gives the first method a
    // sign too: it is 1 with self or -1 without, and the third is 3 or -3.
    int MethodCode(const ReflectedTypeBase* type, size_t i)
    {
        return type->GetMethods()[i].objectType == GetReflectedType<void>() ? -int(i + 1) : int(i + 1);
    }

    void SetMethodClosures(lua_State* L, int tableIdx, ReflectedTypeBase* type, lua_CFunction thunk)
    {
        const ke::vector<ReflectedMethod>& methods = type->GetMethods();
        for (size_t i = 0; i < methods.size(); ++i)
            SetClosure(L, tableIdx, methods[i].name, MethodCode(type, i), type, thunk);
    }

    void SetTypeFields(lua_State* L, int mt, ReflectedTypeBase* type, lua_CFunction constructor)
    {
        lua_pushstring(L, type->GetName());
        lua_setfield(L, mt, "typeName");
        lua_pushlightuserdata(L, type);
        lua_setfield(L, mt, "ReflectedTypeBase");
        lua_pushlightuserdata(L, type);
        lua_pushcclosure(L, constructor, 1);
        lua_setfield(L, mt, "new");
    }

    // Arguments of one native call: storage for every argument, constructed, destroyed on every
    // way out (a raised error unwinds through here too).
    class CallStorage
    {
    public:
        CallStorage(const ReflectedMethod& method) : m_method(method)
        {
            // Slots are rounded up to 16 bytes. Arguments of 4 and 20 bytes lie at 0 and 16 and
            // take 16 and 32 bytes, so the result starts at 48.
            size_t size = 0;
            for (int i = 0; i < method.argsCount; ++i)
            {
                m_offsets[i] = size;
                size += (method.args[i].type->SizeOf() + 15) & ~size_t(15);
            }
            m_resultOffset = size;
            if (method.returnType)
                size += method.returnType->SizeOf();
            // Up to 512 bytes stay in the object itself. aligned_alloc wants a size that is a
            // multiple of the alignment, hence the second rounding, as the result's size was added
            // unrounded.
            m_block = size <= sizeof(m_inline) ? m_inline : static_cast<unsigned char*>(aligned_alloc(16, (size + 15) & ~size_t(15)));
        }

        ~CallStorage()
        {
            // Goes by what was constructed, not by argsCount: if converting the second of three
            // arguments raises an error, slots 0 and 1 are destroyed and slot 2 is left alone.
            for (int i = 0; i < m_constructedArgs; ++i)
                m_method.args[i].type->Destruct(m_block + m_offsets[i]);
            if (m_resultConstructed)
                m_method.returnType->Destruct(Result());
            if (m_block != m_inline)
                free(m_block);
        }

        void* ConstructArgument(int i)
        {
            void* slot = m_block + m_offsets[i];
            m_method.args[i].type->Construct(slot);
            m_constructedArgs = i + 1;
            m_pointers[i] = slot;
            return slot;
        }

        void* ConstructResult()
        {
            m_method.returnType->Construct(Result());
            m_resultConstructed = true;
            return Result();
        }

        void* Result() { return m_block + m_resultOffset; }
        void** Pointers() { return m_pointers; }

    private:
        const ReflectedMethod& m_method;
        alignas(16) unsigned char m_inline[512];
        unsigned char* m_block = nullptr;
        size_t m_offsets[kMaxArguments] = {};
        size_t m_resultOffset = 0;
        void* m_pointers[kMaxArguments] = {};
        int m_constructedArgs = 0;
        bool m_resultConstructed = false;
    };
}

namespace
{
// The text of a key for messages, without metamethods.
const char* KeyText(lua_State* L, int idx)
{
    const int type = lua_type(L, idx);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
    {
        // lua_tostring converts a number in place, so it works on a copy, which then replaces the
        // key. That keeps the string on the stack, and the returned pointer valid, after this
        // function returns.
        lua_pushvalue(L, idx);
        const char* text = lua_tostring(L, -1);
        lua_replace(L, idx);
        return text;
    }
    return lua_typename(L, type);
}

int ThunkSimple(lua_State* L)
{
    ReflectedTypeBase* type = UpvalueType(L);
    const int code = int(lua_tointeger(L, lua_upvalueindex(1)));
    // Code -3 selects method index 2 and needs no self. Called with ':' such a method would count
    // the extra self as an argument.
    if (code < 0)
        return LuaReflect::call_function(L, type->GetMethods()[size_t(-code - 1)], nullptr);
    const ReflectedMethod& method = type->GetMethods()[size_t(code - 1)];
    SimpleUserData* self = lua_gettop(L) > 0 ? LuaToSimpleUserData(L, 1) : nullptr;
    // The type must match exactly here, unlike in ThunkShared, which takes an object of an
    // assignable type.
    if (!self || self->type != type)
        return luaL_error(L, "Calling %s with no self object! (try to use ':' instead of '.')", method.name);
    return LuaReflect::call_function(L, method, self->ptr);
}

int ThunkShared(lua_State* L)
{
    ReflectedTypeBase* type = UpvalueType(L);
    const int code = int(lua_tointeger(L, lua_upvalueindex(1)));
    if (code < 0)
        return LuaReflect::call_function(L, type->GetMethods()[size_t(-code - 1)], nullptr);
    const ReflectedMethod& method = type->GetMethods()[size_t(code - 1)];
    if (lua_gettop(L) < 1 || !lua_istable(L, 1))
        return luaL_error(L, "Calling %s with no self object! (try to use ':' instead of '.')", method.name);
    lua_rawgeti(L, 1, 0);
    ObjectHolder* holder = LuaToObjectHolder(L, -1);
    lua_pop(L, 1);
    if (!holder)
        return luaL_error(L, "Calling %s with no self object! (try to use ':' instead of '.')", method.name);
    if (!holder->object)
        return luaL_error(L, "Calling %s on an object whose native object is gone", method.name);
    if (!ReflectedTypeBase::IsAssignable(type, holder->object->GetType()))
        return luaL_error(L, "Calling %s of '%s' on an object of type '%s'", method.name, type->GetName(),
                          holder->object->GetType()->GetName());
    return LuaReflect::call_function(L, method, holder->object.get());
}
}

// ---------------------------------------------------------------------------
// Registration

void LuaReflect::Register(lua_State* L, ReflectedTypeBase* type)
{
    registeredTypesSimpleInLua.push_back(type);
    // Yields the existing table if this machine already has the name, so registering again refills
    // the same metatable. The name serves both as registry key and as global.
    luaL_newmetatable(L, type->GetName());
    const int mt = lua_gettop(L);
    if (IsMainMachine(L))
        registeredTypesSimpleMetaRefInLua[type] = tinystl::make_shared<LuaObjectRef>(L, mt);
    lua_pushstring(L, type->GetName());
    lua_setfield(L, mt, "typeName");
    lua_pushlightuserdata(L, type);
    lua_setfield(L, mt, "ReflectedTypeBase");
    lua_pushcfunction(L, NewIndexSimple);
    lua_setfield(L, mt, "__newindex");
    lua_pushcfunction(L, IndexSimple);
    lua_setfield(L, mt, "__index");
    lua_pushcfunction(L, DestructSimple);
    lua_setfield(L, mt, "__gc");
    lua_pushlightuserdata(L, type);
    lua_pushcclosure(L, ConstructSimple, 1);
    lua_setfield(L, mt, "new");
    // These entries serve calls through the global, such as Type.method(...); access through a
    // value goes to IndexSimple.
    const ke::vector<ReflectedMethod>& methods = type->GetMethods();
    for (size_t i = 0; i < methods.size(); ++i)
    {
        lua_pushstring(L, methods[i].name);
        lua_pushinteger(L, MethodCode(type, i));
        lua_pushlightuserdata(L, type);
        lua_pushcclosure(L, ThunkSimple, 2);
        lua_rawset(L, mt);
    }
    lua_setglobal(L, type->GetName());
}

void LuaReflect::RegisterShared(lua_State* L, ReflectedTypeBase* type)
{
    registeredTypesInLua.push_back(type);
    luaL_newmetatable(L, type->GetName());
    const int mt = lua_gettop(L);
    lua_pushcfunction(L, NewIndexShared);
    lua_setfield(L, mt, "__newindex");
    lua_pushcfunction(L, IndexShared);
    lua_setfield(L, mt, "__index");
    // Runs for the holder userdata, which gets this same metatable in Bind; LuaJIT does not run
    // __gc for tables.
    lua_pushcfunction(L, DestructHolder);
    lua_setfield(L, mt, "__gc");
    SetTypeFields(L, mt, type, ConstructShared);
    SetMethodClosures(L, mt, type, ThunkShared);
    lua_setglobal(L, type->GetName());
}

void LuaReflect::RegisterEnum(lua_State* L, ReflectedTypeEnumBase* type)
{
    registeredTypesSimpleInLua.push_back(type);
    luaL_newmetatable(L, type->GetName());
    const int mt = lua_gettop(L);
    if (IsMainMachine(L))
        registeredTypesSimpleMetaRefInLua[type] = tinystl::make_shared<LuaObjectRef>(L, mt);
    for (const EnumEntry& entry : type->GetEnumEntries())
    {
        lua_pushlstring(L, entry.name.data(), entry.name.size());
        // Through uint32_t a value of -1 reaches scripts as 4294967295.
        lua_pushnumber(L, lua_Number(uint32_t(entry.value)));
        lua_rawset(L, mt);
    }
    lua_setglobal(L, type->GetName());
}

void LuaReflect::Unregister(lua_State* L, ReflectedTypeBase* type)
{
    (void)L;
    // The metatable and the global stay in the machine. On the main machine, dropping the
    // reference makes the next NewValue register the type again.
    RemoveFirst(registeredTypesSimpleInLua, type);
    registeredTypesSimpleMetaRefInLua.erase(type);
}

void LuaReflect::UnregisterShared(lua_State* L, ReflectedTypeBase* type)
{
    (void)L;
    RemoveFirst(registeredTypesInLua, type);
}

bool LuaReflect::IsRegistered(const ReflectedTypeBase* type)
{
    for (ReflectedTypeBase* registered : registeredTypesSimpleInLua)
        if (registered == type)
            return true;
    for (ReflectedTypeBase* registered : registeredTypesInLua)
        if (registered == type)
            return true;
    return false;
}

void LuaReflect::PushMetaTable(lua_State* L, ReflectedTypeBase* type)
{
    // The main machine goes by the reference map, so a type unregistered there yields nil even
    // though its named metatable still exists.
    if (IsMainMachine(L))
    {
        auto it = registeredTypesSimpleMetaRefInLua.find(type);
        if (it == registeredTypesSimpleMetaRefInLua.end())
            lua_pushnil(L);
        else
            it->second->PushToStack(L);
        return;
    }
    luaL_getmetatable(L, type->GetName());
}

void LuaReflect::OnMachineClosing()
{
    // Until types are registered again, PushMetaTable gives nil for the main machine. The lists of
    // registered types are left as they are.
    registeredTypesSimpleMetaRefInLua.clear();
}

// ---------------------------------------------------------------------------
// Values and objects

void LuaReflect::PushRawPointer(lua_State* L, ReflectedTypeBase* type, void* p)
{
    if (!p)
    {
        lua_pushnil(L);
        return;
    }
    SimpleUserData* ud = new (lua_newuserdata(L, sizeof(SimpleUserData))) SimpleUserData();
    // Marks the target as borrowed, so __gc leaves it alone; it must outlive the script's use of
    // this userdata.
    ud->isPtr = true;
    ud->type = type;
    ud->ptr = p;
    PushMetaTable(L, type);
    // Unlike NewValue this does not register the type; without a metatable the userdata stays bare
    // and scripts cannot reach its fields.
    if (lua_istable(L, -1))
        lua_setmetatable(L, -2);
    else
        lua_pop(L, 1);
}

void LuaReflect::PushCopy(lua_State* L, ReflectedTypeBase* type, const void* src)
{
    if (!src)
    {
        lua_pushnil(L);
        return;
    }
    SimpleUserData* ud = NewValue(L, type);
    type->CopyAssign(ud->ptr, const_cast<void*>(src));
}

void LuaReflect::Push(lua_State* L, const tinystl::shared_ptr<Object>& object)
{
    if (!object)
    {
        lua_pushnil(L);
        return;
    }
    // Handing back the known table preserves equality between script values and whatever scripts
    // stored in it.
    if (tinystl::shared_ptr<LuaObjectRef> ref = TryGetRef(L, object))
    {
        ref->PushToStack(L);
        return;
    }
    lua_newtable(L);
    Bind(L, object, object->GetType(), -1);
}

tinystl::shared_ptr<LuaObjectRef> LuaReflect::Bind(lua_State* L, const tinystl::shared_ptr<Object>& object, int stackIdx)
{
    // A null object can be bound too: the table gets the methods of Object and an empty holder, so
    // calls that need self report that the native object is gone.
    return Bind(L, object, object ? object->GetType() : Object::TypeOf(), stackIdx);
}

tinystl::shared_ptr<LuaObjectRef> LuaReflect::Bind(lua_State* L, const tinystl::shared_ptr<Object>& object, ReflectedTypeBase* type, int stackIdx)
{
    (void)stackIdx;
    // An object has one table at a time; if it is already bound, the table on the stack is left as
    // it was.
    if (tinystl::shared_ptr<LuaObjectRef> existing = TryGetRef(L, object))
        return existing;
    // The table to bind must be on top of the stack, and it is on top again when this returns.
    const int table = lua_gettop(L);
    luaL_checktype(L, table, LUA_TTABLE);
    SetMethodClosures(L, table, type, ThunkShared);

    ObjectHolder* holder = new (lua_newuserdata(L, sizeof(ObjectHolder))) ObjectHolder();
    holder->object = object;
    const int holderIdx = lua_gettop(L);

    luaL_getmetatable(L, type->GetName());
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        RegisterShared(L, type);
        luaL_getmetatable(L, type->GetName());
    }
    const int mt = lua_gettop(L);
    lua_pushvalue(L, mt);
    lua_setmetatable(L, holderIdx);

    // The end of the table's metatable chain gets the type's metatable.
    lua_pushvalue(L, table);
    // A fresh table has no metatable and gets the type's directly. A table with a script class as
    // metatable gets it on that class. Once the class ends in the type's metatable, the next bind
    // walks on to that one and makes it its own metatable, which the equality test below then
    // takes as the end.
    for (int step = 0; step < kMaxMetatableChain; ++step)
    {
        if (!lua_getmetatable(L, -1))
            break;
        if (lua_rawequal(L, -1, -2))
        {
            lua_pop(L, 1);
            break;
        }
        lua_remove(L, -2);
    }
    lua_pushvalue(L, mt);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);

    // Slot 0 is where HeldObject and ThunkShared look for the holder, and it keeps the holder from
    // being collected before the table.
    lua_pushvalue(L, holderIdx);
    lua_rawseti(L, table, 0);
    lua_getmetatable(L, table);
    // Set on the table's first metatable, which may be a script class rather than mt, so that
    // assignments to native fields reach the object and are not stored in the table.
    lua_pushstring(L, "__newindex");
    lua_pushcfunction(L, NewIndexShared);
    lua_rawset(L, -3);
    lua_pop(L, 3);

    tinystl::shared_ptr<LuaObjectRef> ref = tinystl::make_shared<LuaObjectRef>(L, table);
    // The weak pointer lets TryGetRef tell this object from a later one at the same address.
    if (LuaSystem::IdentityMap* map = IdentityMap())
        (*map)[object.get()] = LuaSystem::IdentityEntry{tinystl::weak_ptr<Object>(object), ref};
    return ref;
}

tinystl::shared_ptr<LuaObjectRef> LuaReflect::TryGetRef(lua_State* L, const tinystl::shared_ptr<Object>& object)
{
    (void)L;
    LuaSystem::IdentityMap* map = IdentityMap();
    if (!object || !map)
        return tinystl::shared_ptr<LuaObjectRef>();
    auto it = map->find(object.get());
    if (it == map->end())
        return tinystl::shared_ptr<LuaObjectRef>();
    // An entry of an earlier object at the same address is stale.
    if (!(it->second.object.lock() == object))
    {
        // An expired entry locks to null, which cannot equal the non-null object, so it is dropped
        // here and Bind makes a new one.
        map->erase(it);
        return tinystl::shared_ptr<LuaObjectRef>();
    }
    return it->second.ref;
}

ReflectedTypeBase* LuaReflect::GetUserDataType(lua_State* L, int idx)
{
    if (SimpleUserData* ud = LuaToSimpleUserData(L, idx))
        return ud->type;
    if (ObjectHolder* holder = LuaToObjectHolder(L, idx))
        return holder->object ? holder->object->GetType() : nullptr;
    return nullptr;
}

ReflectedTypeBase* LuaReflect::GetNativeTypeFromLuaType(lua_State* L, int idx)
{
    if (!lua_istable(L, idx))
        return nullptr;
    lua_getfield(L, idx, "ReflectedTypeBase");
    ReflectedTypeBase* type = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? static_cast<ReflectedTypeBase*>(lua_touserdata(L, -1)) : nullptr;
    lua_pop(L, 1);
    // The pointer is compared with the registered types before a caller gets it, and it is not
    // dereferenced here.
    return type && IsRegistered(type) ? type : nullptr;
}

Object* LuaReflect::GetObject(lua_State* L, int idx)
{
    return lua_istable(L, idx) ? HeldObject(L, idx) : nullptr;
}

// ---------------------------------------------------------------------------
// Calls

int LuaReflect::CallFunctionFromLua(lua_State* L, const ReflectedMethod& method)
{
    return call_function(L, method, nullptr);
}

int LuaReflect::call_method(lua_State* L, int index, void* object, ReflectedTypeBase* type)
{
    if (index < 0 || size_t(index) >= type->GetMethods().size())
        return luaL_error(L, "'%s' has no method %d", type->GetName(), index);
    return call_function(L, type->GetMethods()[size_t(index)], object);
}

int LuaReflect::call_function(lua_State* L, const ReflectedMethod& method, void* object)
{
    const bool hasObject = method.objectType != GetReflectedType<void>();
    const int expected = method.argsCount + (hasObject ? 1 : 0);
    const int got = lua_gettop(L);
    // Missing arguments are not filled with nil: a method with self and 2 arguments needs exactly
    // 3 values on the stack.
    if (got != expected)
        return luaL_error(L, "Unexpected number of arguments for function '%s'. Expected %d, Got %d", method.ToString().c_str(), expected, got);
    // Must come before CallStorage, whose offset and pointer arrays hold kMaxArguments entries.
    if (method.argsCount > kMaxArguments)
        return luaL_error(L, "Function '%s' has more arguments than scripts can pass", method.name);

    CallStorage storage(method);
    for (int i = 0; i < method.argsCount; ++i)
    {
        void* slot = storage.ConstructArgument(i);
        void** pointer = &storage.Pointers()[i];
        (void)slot;
        const char* argumentName = method.args[i].name[0] ? method.args[i].name : method.name;
        // The arguments are the last argsCount values. With self and 2 of them, got is 3 and they
        // sit at 2 and 3; without self they start at 1.
        DeserializeFromLua(L, method.args[i].type, pointer, got - method.argsCount + 1 + i, argumentName);
    }
    void* result = method.returnType ? storage.ConstructResult() : nullptr;
    if (LuaSystem* host = LuaSystem::Get())
    {
        // Engine code reached from here that enters scripts again does so on this state.
        const LuaSystem::RunningStateScope running(*host, L);
        method.Invoke(object, result, storage.Pointers());
    }
    else
        method.Invoke(object, result, storage.Pointers());
    if (!method.returnType)
        return 0;
    // The result lives in storage, so it is pushed before storage is destroyed on return.
    return PushToLua(L, method.returnType, result);
}
