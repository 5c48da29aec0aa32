// Values crossing between scripts and reflected storage.
#include "KEngine/Lua/LuaReflect.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <lua.hpp>
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/GenericObject.h"
#include "KEngine/Lua/LuaUserData.h"
#include "KEngine/Lua/LuaVector.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/ReflectEnum.h"
#include "KEngine/Serialization.h"
#include "KEngine/SerializationContext.h"
#include "KEngine/StringsStorage.h"
#include <kyaml/kyaml.h>

namespace
{
    // Levels WriteTable lets the walk go down. The outermost table uses level 16 and each nested
    // one takes one less, so a table that contains itself ends the walk instead of recursing
    // without limit; values below the last level are dropped silently.
    constexpr int kTableDepth = 16;

    const char* LuaTypeName(lua_State* L, int idx)
    {
        // Vectors are userdata too, so without this test first a message would call them
        // "userdata".
        if (LuaVectorType::To(L, idx))
            return "vector";
        return luaL_typename(L, idx);
    }

    // Raises the conversion error, naming the destination when known.
    [[noreturn]] void RaiseMismatch(lua_State* L, ReflectedTypeBase* type, int idx, const char* what)
    {
        // The three trailing %s build an optional suffix: with `what` as "speed" the message ends
        // in " (for 'speed')", with null all three are empty. luaL_error jumps out, so callers
        // rely on nothing after this call running.
        luaL_error(L, "Failed to deserialize value of Cpp type '%s' from Lua object of type '%s'%s%s%s", type->GetName(),
                   LuaTypeName(L, idx), what ? " (for '" : "", what ? what : "", what ? "')" : "");
        __builtin_unreachable();
    }

    // An integral value of the number at idx within [low, high]; raises for NaN, infinities and
    // numbers outside the range.
    double CheckedInteger(lua_State* L, int idx, double low, double high, ReflectedTypeBase* type, const char* what)
    {
        const double number = lua_tonumber(L, idx);
        // Written as a negated "inside" test because NaN fails both comparisons and so lands in
        // the error. The upper limit is high + 1.0 to let fractions through that truncate back
        // into range: for int, 2147483647.5 passes and becomes 2147483647. There is no such margin
        // below, so -0.5 is refused where low is 0.
        if (!(number >= low && number < high + 1.0))
            luaL_error(L, "Cannot store %s in '%s' of type '%s': not a finite number within [%f, %f]",
                       lua_tostring(L, idx), what ? what : "the value", type->GetName(), low, high);
        return trunc(number);
    }

    // Guards the cast to shared_ptr<Object>, which loses the element type: the object's runtime
    // type must be assignable to the type the pointer declares. `pointerType` must be a shared
    // pointer type, as the cast is unchecked, and `object` must not be null.
    bool IsElementOf(ReflectedTypeBase* pointerType, Object* object)
    {
        auto* sharedType = static_cast<ReflectedTypeSharedPtrBase*>(pointerType);
        return ReflectedTypeBase::IsAssignable(sharedType->GetElementType(), object->GetType());
    }

    // Types filled from one single script value. DeserializeFromLuaImpl refuses nil and tables for
    // them, while other non-pointer types ignore nil and are read from a table field by field.
    bool IsScalar(ReflectedTypeBase* type)
    {
        return type == LuaReflect::boolType || type == LuaReflect::intType || type == LuaReflect::uint32Type ||
               type == LuaReflect::floatType || type == LuaReflect::doubleType || type == LuaReflect::stringType ||
               type == LuaReflect::stringViewType || type == LuaReflect::vector3Type || type->IsEnum() ||
               type == GetReflectedType<long>() || type == GetReflectedType<unsigned long>();
    }

    // A scalar's text as Lua reads it: an integer, another number, a boolean, else the text.
    void PushScalarText(lua_State* L, const ke::string& text)
    {
        const char* begin = text.c_str();
        char* end = nullptr;
        // A parse counts only if it consumes the whole text: "42" is taken here, "1.5" stops at
        // the dot and is taken by strtod below, and "12abc" fails both and stays a string. Empty
        // text would also satisfy the end test, hence the separate check.
        const long long integer = strtoll(begin, &end, 10);
        if (!text.empty() && end == begin + text.size())
        {
            lua_pushnumber(L, lua_Number(integer));
            return;
        }
        const double number = strtod(begin, &end);
        if (!text.empty() && end == begin + text.size())
            lua_pushnumber(L, number);
        else if (strcmp(begin, "true") == 0 || strcmp(begin, "false") == 0)
            lua_pushboolean(L, begin[0] == 't');
        else
            lua_pushlstring(L, begin, text.size());
    }

    // Makes the entry (field name, or 1-based index) of the table at idx a table and pushes it.
    void PushEntryTable(lua_State* L, int idx, const ke::string& field, int fieldIndex)
    {
        if (!field.empty())
            lua_getfield(L, idx, field.c_str());
        else
            lua_rawgeti(L, idx, fieldIndex);
        // An existing table is kept, so a merge leaves its other entries alone; any other value is
        // replaced. `idx` has to be absolute, since the pushes here would shift a relative one.
        if (lua_istable(L, -1))
            return;
        lua_pop(L, 1);
        lua_newtable(L);
        // The store below consumes one reference; the duplicate leaves the new table on top for
        // the caller.
        lua_pushvalue(L, -1);
        if (!field.empty())
            lua_setfield(L, idx, field.c_str());
        else
            lua_rawseti(L, idx, fieldIndex);
    }

    // Structured types are not filled directly: the table is first copied into a
    // SerializationContext, then the type reads itself from that. If the walk produced nothing,
    // `dst` is left untouched.
    void WriteTable(lua_State* L, ReflectedTypeBase* type, void* dst, int idx)
    {
        SerializationContext context;
        LuaReflect::DeserializeFromLuaToContext(L, idx, context, kTableDepth);
        if (context.IsDefined())
            type->Deserialize(context, dst);
    }
}

// Pushes exactly one value; `src` must point at storage of precisely `type`, as the casts are
// unchecked. Enums are cut to 32 unsigned bits, so one whose 64-bit form is all ones arrives as
// 4294967295, which is still within the range DeserializeFromLuaImpl accepts on the way back.
int LuaReflect::PushToLua(lua_State* L, ReflectedTypeBase* type, const void* src)
{
    if (type == boolType)
        lua_pushboolean(L, *static_cast<const bool*>(src));
    else if (type == intType)
        lua_pushinteger(L, *static_cast<const int*>(src));
    else if (type->IsEnum())
        lua_pushnumber(L, lua_Number(uint32_t(static_cast<ReflectedTypeEnumBase*>(type)->CastToU64(src))));
    else if (type == floatType)
        lua_pushnumber(L, *static_cast<const float*>(src));
    else if (type == doubleType)
        lua_pushnumber(L, *static_cast<const double*>(src));
    else if (type == stringType)
        lua_pushstring(L, static_cast<const ke::string*>(src)->c_str());
    else if (type == vector3Type)
        LuaVectorType::Push(L, *static_cast<const ke::Vector3*>(src));
    else if (type->IsSharedPtr())
        Push(L, *static_cast<const tinystl::shared_ptr<Object>*>(src));
    else
        PushCopy(L, type, src);
    return 1;
}

// `*dst` is storage the value can be written to, but for value userdata `*dst` is redirected to
// the userdata's own data instead of copying. The caller must therefore read through `*dst`
// afterwards and keep the script value alive while using it.
void LuaReflect::DeserializeFromLua(lua_State* L, ReflectedTypeBase* type, void** dst, int idx, const char* what)
{
    DeserializeFromLuaImpl(L, type, dst, *dst, idx, what);
}

// Always writes into `dst` itself. With no reference to redirect, value userdata is copied and
// string views are refused, since a stored view would outlive its hold on the script's string.
void LuaReflect::DeserializeFromLua(lua_State* L, ReflectedTypeBase* type, void* dst, int idx, const char* what)
{
    DeserializeFromLuaImpl(L, type, nullptr, dst, idx, what);
}

void LuaReflect::DeserializeFromLuaImpl(lua_State* L, ReflectedTypeBase* type, void** dstRef, void* dst, int idx, const char* what)
{
    // Made absolute because later pushes move relative positions: with five values on the stack,
    // -1 becomes 5.
    idx = idx > 0 ? idx : lua_gettop(L) + idx + 1;
    switch (lua_type(L, idx))
    {
    case LUA_TNIL:
        // nil clears a shared pointer and is an error for a scalar; for other types it means "not
        // given" and `dst` keeps its value.
        if (type->IsSharedPtr())
            static_cast<tinystl::shared_ptr<Object>*>(dst)->reset();
        else if (IsScalar(type))
            RaiseMismatch(L, type, idx, what);
        return;
    case LUA_TTABLE:
        if (type->IsSharedPtr())
        {
            // The holder sits at key 0 and is read raw, so no metamethod can answer in its place.
            // The pointer outlives the pop because the table still references the holder. A plain
            // table, or one whose object is gone, ends in the error below.
            lua_rawgeti(L, idx, 0);
            ObjectHolder* holder = LuaToObjectHolder(L, -1);
            lua_pop(L, 1);
            if (!holder || !holder->object)
            {
                luaL_error(L, "Failed to deserialize value of Cpp type '%s' from Lua object of type '%s' (userdata is nullptr)",
                           type->GetName(), luaL_typename(L, idx));
                return;
            }
            if (!IsElementOf(type, holder->object.get()))
                RaiseMismatch(L, type, idx, what);
            *static_cast<tinystl::shared_ptr<Object>*>(dst) = holder->object;
            return;
        }
        if (IsScalar(type))
            RaiseMismatch(L, type, idx, what);
        WriteTable(L, type, dst, idx);
        return;
    case LUA_TBOOLEAN:
        if (type != boolType)
            RaiseMismatch(L, type, idx, what);
        *static_cast<bool*>(dst) = lua_toboolean(L, idx) != 0;
        return;
    case LUA_TNUMBER:
        // Integers are range checked before the cast, because converting an out-of-range double to
        // an integer is undefined in C++. The limits for long and unsigned long are the largest
        // doubles below 2^63 and 2^64, as the true maxima cannot be represented in a double.
        // Fractions are dropped toward zero: 3.9 is stored as 3.
        if (type == intType)
            *static_cast<int*>(dst) = int(CheckedInteger(L, idx, -2147483648.0, 2147483647.0, type, what));
        else if (type == uint32Type)
            *static_cast<unsigned int*>(dst) = unsigned(CheckedInteger(L, idx, 0.0, 4294967295.0, type, what));
        else if (type == GetReflectedType<long>())
            *static_cast<long*>(dst) = long(CheckedInteger(L, idx, -9223372036854775808.0, 9223372036854774784.0, type, what));
        else if (type == GetReflectedType<unsigned long>())
            *static_cast<unsigned long*>(dst) = (unsigned long)(CheckedInteger(L, idx, 0.0, 18446744073709549568.0, type, what));
        else if (type == floatType)
            *static_cast<float*>(dst) = float(lua_tonumber(L, idx));
        else if (type == doubleType)
            *static_cast<double*>(dst) = lua_tonumber(L, idx);
        else if (type->IsEnum())
            static_cast<ReflectedTypeEnumBase*>(type)->CastFromU64(dst, uint64_t(CheckedInteger(L, idx, 0.0, 4294967295.0, type, what)));
        else
            RaiseMismatch(L, type, idx, what);
        return;
    case LUA_TSTRING:
    {
        const char* text = lua_tostring(L, idx);
        // Strings are not turned into numbers: "5" for an int raises. A ke::string gets its own
        // copy, up to the first zero byte; a view points into Lua's memory and is valid only while
        // the script string is referenced.
        if (type == stringType)
            *static_cast<ke::string*>(dst) = ke::string(text);
        else if (type == stringViewType && dstRef)
            *static_cast<ke::string_view*>(dst) = ke::string_view(text, strlen(text));
        else
            RaiseMismatch(L, type, idx, what);
        return;
    }
    case LUA_TUSERDATA:
    {
        if (const LuaVector* v = LuaVectorType::To(L, idx))
        {
            if (type != vector3Type)
                RaiseMismatch(L, type, idx, what);
            *static_cast<ke::Vector3*>(dst) = ke::Vector3(v->x, v->y, v->z);
            return;
        }
        SimpleUserData* ud = LuaToSimpleUserData(L, idx);
        // The type must match exactly; a related type is not converted.
        if (!ud || ud->type != type)
        {
            ReflectedTypeBase* held = GetUserDataType(L, idx);
            luaL_error(L, "Expected lua object of type %s but got %s", type->GetName(), held ? held->GetName() : "userdata");
            return;
        }
        // By reference, native code works on the script's own value, so its changes show in the
        // script; otherwise the value is copied.
        if (dstRef)
            *dstRef = ud->ptr;
        else
            type->CopyAssign(dst, ud->ptr);
        return;
    }
    default:
        RaiseMismatch(L, type, idx, what);
    }
}

void LuaReflect::DeserializeFromLuaToContext(lua_State* L, int idx, SerializationContext& context, int maxDepth)
{
    // Running out of depth writes nothing and raises no error, like the value kinds without a case
    // below.
    if (maxDepth <= 0)
        return;
    idx = idx > 0 ? idx : lua_gettop(L) + idx + 1;
    switch (lua_type(L, idx))
    {
    case LUA_TNUMBER:
        context << float(lua_tonumber(L, idx));
        return;
    case LUA_TSTRING:
        // Text that Lua can read as a number is written as one, so "12" and 12 give the same
        // result.
        if (lua_isnumber(L, idx))
            context << float(lua_tonumber(L, idx));
        else
            context << ke::string(lua_tostring(L, idx));
        return;
    case LUA_TBOOLEAN:
    {
        const bool value = lua_toboolean(L, idx) != 0;
        boolType->Serialize(context, &value);
        return;
    }
    case LUA_TUSERDATA:
        if (const LuaVector* v = LuaVectorType::To(L, idx))
        {
            const ke::Vector3 value(v->x, v->y, v->z);
            vector3Type->Serialize(context, &value);
        }
        else if (SimpleUserData* ud = LuaToSimpleUserData(L, idx); ud && ud->type)
            ud->type->Serialize(context, ud->ptr);
        return;
    case LUA_TTABLE:
        // The key and value of this level stay on the stack during the recursion, so each level
        // reserves its own slots.
        luaL_checkstack(L, 3, "table too deep");
        // Set before the loop so that an empty table is still marked as a map.
        context.SetType(SerializationContextType::Map);
        lua_pushnil(L);
        while (lua_next(L, idx) != 0)
        {
            // The key's real type is tested first, because lua_tolstring on a number key would
            // change it in place and break lua_next.
            if (lua_type(L, -2) == LUA_TNUMBER)
            {
                const lua_Number key = lua_tonumber(L, -2);
                // Only whole keys from 1 up are taken, moved to a zero base: key 3 becomes child
                // 2. Key 0, where object tables keep their holder, is skipped, and so is 2.5. The
                // limit of 1e9 is tested before the cast to int to keep that cast in range.
                if (key >= 1.0 && key <= 1e9 && lua_Number(int(key)) == key)
                {
                    SerializationContext child = context.Child(int(key) - 1);
                    DeserializeFromLuaToContext(L, -1, child, maxDepth - 1);
                }
            }
            else if (lua_type(L, -2) == LUA_TSTRING)
            {
                size_t length = 0;
                const char* key = lua_tolstring(L, -2, &length);
                SerializationContext child = context.Child(ke::string_view(key, strlen(key)));
                DeserializeFromLuaToContext(L, -1, child, maxDepth - 1);
            }
            // Drops the value only; lua_next needs the key to continue.
            lua_pop(L, 1);
        }
        return;
    default:
        return;
    }
}

// Reads `__editorInfo.fields` of the table, where each string key names a field and its value is
// the global table of a registered type. Entries of another shape are skipped. With a null machine
// the result has a name and no fields.
tinystl::shared_ptr<ReflectedTypeBase> LuaReflect::GenerateReflectedTypeForLuaObject(lua_State* L, int tableIndex, const char* name)
{
    auto type = tinystl::make_shared<ReflectedGenericObject>();
    type->__name__ = StringsStorage::Get(name);
    if (!L)
        return tinystl::static_pointer_cast<ReflectedTypeBase>(type);
    const int top = lua_gettop(L);
    tableIndex = tableIndex > 0 ? tableIndex : top + tableIndex + 1;
    if (lua_istable(L, tableIndex))
    {
        lua_getfield(L, tableIndex, "__editorInfo");
        if (lua_istable(L, -1))
        {
            lua_getfield(L, -1, "fields");
            if (lua_istable(L, -1))
            {
                const int fields = lua_gettop(L);
                lua_pushnil(L);
                while (lua_next(L, fields) != 0)
                {
                    ReflectedTypeBase* fieldType = lua_type(L, -2) == LUA_TSTRING ? GetNativeTypeFromLuaType(L, -1) : nullptr;
                    if (fieldType)
                    {
                        // Objects are held through shared pointers, so a field declared with an
                        // object type gets the matching pointer type.
                        if (ReflectedTypeBase::IsAssignable(Object::TypeOf(), fieldType))
                            fieldType = GameLibraryStaticStorage::Get().GetSerializationInfoStorage().GetSharedPtrType(fieldType);
                        type->AddGenericField(fieldType, ke::string(lua_tostring(L, -2)));
                    }
                    lua_pop(L, 1);
                }
            }
        }
    }
    // Drops whatever the nested lookups left, however far they got.
    lua_settop(L, top);
    return tinystl::static_pointer_cast<ReflectedTypeBase>(type);
}

void LuaReflect::MergeToLua(lua_State* L, ReflectedTypeBase* type, const void* src, int targetIdx, const ke::string& targetField)
{
    SerializationContext context;
    type->Serialize(context, src);
    MergeToLua(L, context, targetIdx, targetField, -1);
}

void LuaReflect::MergeToLua(lua_State* L, const SerializationContext& context, int targetIdx, const ke::string& targetField, int targetFieldIndex)
{
    if (!context.IsDefined())
        return;
    targetIdx = targetIdx > 0 ? targetIdx : lua_gettop(L) + targetIdx + 1;
    const bool intoEntry = !targetField.empty() || targetFieldIndex >= 0;
    const bool isContainer = context.IsMap() || context.IsSequence();
    luaL_checkstack(L, 4, "data too deep");
    if (!isContainer)
    {
        // A node without a value leaves the target as it was.
        if (!context.GetYamlNode().HasVal())
            return;
        ke::string text;
        context >> text;
        PushScalarText(L, text);
        if (!targetField.empty())
            lua_setfield(L, targetIdx, targetField.c_str());
        else if (targetFieldIndex >= 0)
            lua_rawseti(L, targetIdx, targetFieldIndex);
        else
            lua_replace(L, targetIdx);
        return;
    }
    // All three branches leave the destination table on top, which the index below and the single
    // pop at the end depend on. Replacing a non-table target changes only its stack slot.
    if (intoEntry)
        PushEntryTable(L, targetIdx, targetField, targetFieldIndex);
    else if (!lua_istable(L, targetIdx))
    {
        lua_newtable(L);
        lua_replace(L, targetIdx);
        lua_pushvalue(L, targetIdx);
    }
    else
        lua_pushvalue(L, targetIdx);
    const int table = lua_gettop(L);
    if (context.IsSequence())
    {
        // Undoes the shift made when reading: child 0 goes to entry 1. Entries past the end are
        // not cleared, so merging three elements into a table of five keeps the fourth and fifth.
        for (int i = 0; i < context.Size(); ++i)
            MergeToLua(L, context.Child(i), table, ke::string(), i + 1);
    }
    else
    {
        for (const ke::string& name : context.GetChildrenNames())
            MergeToLua(L, context.Child(ke::string_view(name.c_str(), name.size())), table, name, -1);
    }
    lua_pop(L, 1);
}
