#pragma once
// Reflected types seen from scripts. Every registered type has a global table named after it that
// is also its metatable:
// - value types (neither Object nor enum) are value userdata (SimpleUserData): the value inline,
//   or a pointer to a native value (engine systems);
// - object types are object tables: key 0 holds an ObjectHolder with a strong reference, the
//   type's methods are fields; the identity map gives one table per native object;
// - enums are tables of names and numbers.
// Method closures check `self` and their argument count and convert every argument before the
// native function runs. Value conversion (PushToLua, DeserializeFromLua, ...) is in
// LuaReflectConversion.cpp. Main thread only; errors are raised as script errors.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/ReflectedMethod.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/UnorderedMap.h"
#include "KEngine/Types/UnorderedSet.h"
#include "KEngine/Types/Vector.h"

struct lua_State;
class LuaObjectRef;
class Object;
class ReflectedTypeBase;
class ReflectedTypeEnumBase;
class SerializationContext;

class LuaReflect
{
public:
    static ke::vector<ReflectedTypeBase*> registeredTypesInLua;
    static ke::vector<ReflectedTypeBase*> registeredTypesSimpleInLua;
    static ke::unordered_map<ReflectedTypeBase*, tinystl::shared_ptr<LuaObjectRef>> registeredTypesSimpleMetaRefInLua;

    static ReflectedTypeBase* boolType;
    static ReflectedTypeBase* intType;
    static ReflectedTypeBase* uint32Type;
    static ReflectedTypeBase* floatType;
    static ReflectedTypeBase* doubleType;
    static ReflectedTypeBase* stringType;
    static ReflectedTypeBase* stringViewType;
    static ReflectedTypeBase* vector3Type;

    // Registration; each leaves the stack as it found it.
    static void Register(lua_State* L, ReflectedTypeBase* type);
    static void RegisterShared(lua_State* L, ReflectedTypeBase* type);
    static void RegisterEnum(lua_State* L, ReflectedTypeEnumBase* type);
    static void Unregister(lua_State* L, ReflectedTypeBase* type);
    static void UnregisterShared(lua_State* L, ReflectedTypeBase* type);
    // Whether `type` was registered in the current lists (a type pointer a script hands back).
    static bool IsRegistered(const ReflectedTypeBase* type);
    static void PushMetaTable(lua_State* L, ReflectedTypeBase* type);

    static void PushRawPointer(lua_State* L, ReflectedTypeBase* type, void* p);
    static void PushCopy(lua_State* L, ReflectedTypeBase* type, const void* src);
    static void Push(lua_State* L, const tinystl::shared_ptr<Object>& object);
    // Makes the table on top of the stack the object's table; returns its identity-map reference.
    static tinystl::shared_ptr<LuaObjectRef> Bind(lua_State* L, const tinystl::shared_ptr<Object>& object, ReflectedTypeBase* type, int stackIdx);
    static tinystl::shared_ptr<LuaObjectRef> Bind(lua_State* L, const tinystl::shared_ptr<Object>& object, int stackIdx);
    static tinystl::shared_ptr<LuaObjectRef> TryGetRef(lua_State* L, const tinystl::shared_ptr<Object>& object);
    // The reflected type of a value userdata or of an object table's holder at idx; null otherwise.
    static ReflectedTypeBase* GetUserDataType(lua_State* L, int idx);
    // The type of a type's global table at idx; null for anything else.
    static ReflectedTypeBase* GetNativeTypeFromLuaType(lua_State* L, int idx);
    // The native object of the object table at idx; null when it is none.
    static Object* GetObject(lua_State* L, int idx);

    static int CallFunctionFromLua(lua_State* L, const ReflectedMethod& method);
    // Method `index` of `type` on `object`, with the arguments on the stack.
    static int call_method(lua_State* L, int index, void* object, ReflectedTypeBase* type);
    static int call_function(lua_State* L, const ReflectedMethod& method, void* object);

    // Conversion (LuaReflectConversion.cpp). `what` names the destination in messages (a field
    // or an argument); null for none.
    static int PushToLua(lua_State* L, ReflectedTypeBase* type, const void* src);
    static void DeserializeFromLua(lua_State* L, ReflectedTypeBase* type, void** dst, int idx, const char* what = nullptr);
    static void DeserializeFromLua(lua_State* L, ReflectedTypeBase* type, void* dst, int idx, const char* what = nullptr);
    static void DeserializeFromLuaToContext(lua_State* L, int idx, SerializationContext& context, int maxDepth);
    static tinystl::shared_ptr<ReflectedTypeBase> GenerateReflectedTypeForLuaObject(lua_State* L, int tableIndex, const char* name);
    // Writes native data into the table at targetIdx: into the table itself (targetField empty,
    // targetFieldIndex -1), or into its entry targetField / targetFieldIndex.
    static void MergeToLua(lua_State* L, ReflectedTypeBase* type, const void* src, int targetIdx, const ke::string& targetField);
    static void MergeToLua(lua_State* L, const SerializationContext& context, int targetIdx, const ke::string& targetField, int targetFieldIndex);

    // Forgets the per-machine state (metatable references) of a closing machine.
    static void OnMachineClosing();

private:
    static void DeserializeFromLuaImpl(lua_State* L, ReflectedTypeBase* type, void** dstRef, void* dst, int idx, const char* what);
};
