/*
 * Turns reflection data into Lua annotations with stub declarations and sends the text to the log
 * or to a file. LuaSystem::GenerateLuaBindings hands the registered functions and types to
 * BuildText, which writes the functions first and then a block per type, as an enum or as a class.
 * The block writers take type names from GetLuaNameForType, so a declaration and the signatures
 * that mention it agree on the spelling.
 */
#include "KEngine/Lua/LuaBindingsFile.h"

#include <stdio.h>
#include <imgui_lua_bindings.h>
#include "KEngine/Component.h"
#include "KEngine/Logging.h"
#include "KEngine/Lua/LuaReflect.h"
#include "KEngine/Lua/LuaSystem.h"
#include "KEngine/Reflect.h"
#include "KEngine/ReflectEnum.h"
#include "KEngine/Types/UnorderedSet.h"

namespace
{
    void AppendPart(ke::string& text, const char* part) { text.append(part); }
    // Takes the length from size() instead of searching for a terminator.
    void AppendPart(ke::string& text, const ke::string& part) { text.append(part.c_str(), part.c_str() + part.size()); }

    // The comma fold runs left to right, so the parts land in the order they are passed.
    template <class... Parts>
    void Append(ke::string& text, const Parts&... parts)
    {
        (AppendPart(text, parts), ...);
    }

    // Compares descriptors by address, which relies on a type having a single descriptor object.
    bool IsOneOf(const ReflectedTypeBase* type, std::initializer_list<const ReflectedTypeBase*> candidates)
    {
        for (const ReflectedTypeBase* candidate : candidates)
            if (type == candidate)
                return true;
        return false;
    }

    // Covers only these 32-bit and 64-bit types. Another integral type would go by its reflected
    // name and would not be skipped by SkipType.
    bool IsIntegerType(const ReflectedTypeBase* type)
    {
        return IsOneOf(type, {GetReflectedType<int32_t>(), GetReflectedType<uint32_t>(), GetReflectedType<int64_t>(),
                              GetReflectedType<uint64_t>()});
    }

    bool IsNumberType(const ReflectedTypeBase* type) { return IsOneOf(type, {GetReflectedType<float>(), GetReflectedType<double>()}); }

    bool IsStringType(const ReflectedTypeBase* type)
    {
        return IsOneOf(type, {GetReflectedType<ke::string>(), GetReflectedType<ke::string_view>()});
    }

    // Called for both the param annotations and the parameter list, so the two match even for
    // unnamed arguments. An unnamed argument gets a letter by position: index 0 gives a, index 2
    // gives c.
    ke::string ArgumentName(const ReflectedMethod& method, int index)
    {
        const char* name = method.args[index].name;
        if (name && name[0])
            return ke::string(name);
        const char letter[2] = {char('a' + index % 26), '\0'};
        return ke::string(letter);
    }

    // A null className marks a free function, which is written without a prefix.
    void AppendFunctionBlock(ke::string& text, const char* className, const ReflectedMethod& method)
    {
        const bool hasClass = className != nullptr;
        // These two methods take the component type as a string. The generic annotation lets the
        // editor derive the result from that string, so GetComponent called with "Light" is typed
        // as Light. Overloads whose first argument is not a string take the ordinary path below.
        if (hasClass && ke::string(className) == ke::string("GameObject") &&
            (ke::string(method.name) == ke::string("AddComponent") || ke::string(method.name) == ke::string("GetComponent")) &&
            method.argsCount > 0 && method.args[0].type == GetReflectedType<ke::string>())
        {
            text.append("---@generic T\n---@param type `T`\n---@return T\nfunction GameObject:");
            text.append(method.name);
            text.append("(type) end\n\n");
            return;
        }
        // The annotation lines have to stand directly above the function line, because the
        // language server attaches them to the declaration that follows.
        for (int i = 0; i < method.argsCount; ++i)
            Append(text, "---@param ", ArgumentName(method, i), " ", LuaBindingsFile::GetLuaNameForType(method.args[i].type), "\n");
        if (method.returnType && method.returnType != GetReflectedType<void>())
            Append(text, "---@return ", LuaBindingsFile::GetLuaNameForType(method.returnType), "\n");
        text.append("function ");
        if (hasClass)
        {
            // Without an object type there is no self, so the stub uses a dot. The colon form
            // declares an implicit self, which is why self does not appear among the written
            // parameters.
            const bool isStatic = !method.objectType || method.objectType == GetReflectedType<void>();
            text.append(className);
            text.append(isStatic ? "." : ":");
        }
        text.append(method.name);
        text.append("(");
        for (int i = 0; i < method.argsCount; ++i)
        {
            if (i > 0)
                text.append(", ");
            Append(text, ArgumentName(method, i));
        }
        text.append(") end\n\n");
    }

    bool IsIdentifier(const ke::string_view& name)
    {
        for (size_t i = 0; i < name.size(); ++i)
        {
            const char c = name[i];
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
            const bool digit = c >= '0' && c <= '9';
            // A digit is accepted anywhere but in front: Item2 can be a bare table key, while
            // 2Item goes to the bracketed string form in AppendEnumBlock.
            if (!letter && !(digit && i > 0))
                return false;
        }
        return true;
    }

    void AppendEnumBlock(ke::string& text, const ReflectedTypeEnumBase* type)
    {
        const ke::string name = LuaBindingsFile::GetLuaNameForType(type);
        Append(text, "---@enum ", name, "\n", name, " = {\n");
        for (const EnumEntry& entry : type->GetEnumEntries())
        {
            text.append("\t");
            if (IsIdentifier(entry.name))
                text.append(entry.name.data(), entry.name.data() + entry.name.size());
            else
            {
                text.append("[\"");
                for (size_t i = 0; i < entry.name.size(); ++i)
                {
                    const char c = entry.name[i];
                    // Lua reads a backslash in a quoted string as the start of an escape, so it is
                    // doubled to stand for itself.
                    if (c == '\\')
                        text.append("\\\\");
                    else
                        text.append(&c, &c + 1);
                }
                text.append("\"]");
            }
            char value[32];
            // The cast matches the argument to %lld. The longest 64-bit value takes 20 characters,
            // so with the 5 around it and the terminator 26 of the 32 bytes are used.
            snprintf(value, sizeof(value), " = %lld,\n", (long long)entry.value);
            text.append(value);
        }
        text.append("}\n\n");
    }

    void AppendClassBlock(ke::string& text, const ReflectedTypeBase* type)
    {
        const ke::string name = LuaBindingsFile::GetLuaNameForType(type);
        Append(text, "---@class ", name);
        // Only the direct parent is named. It has a block of its own only if it is also in one of
        // the lists given to BuildText.
        if (const ReflectedTypeBase* parent = type->GetParentType())
            Append(text, " : ", LuaBindingsFile::GetLuaNameForType(parent));
        text.append("\n");
        for (const ReflectedField& field : type->fields)
            Append(text, "---@field ", field.name, " ", LuaBindingsFile::GetLuaNameForType(field.type), "\n");
        // The table has to come before the method stubs, which are declared as members of it.
        Append(text, name, " = {}\n\n");
        for (const ReflectedMethod& method : type->GetMethods())
            AppendFunctionBlock(text, name.c_str(), method);
        text.append("\n");
    }
}

namespace LuaBindingsFile
{
    ke::string GetLuaNameForType(const ReflectedTypeBase* type)
    {
        if (!type)
            return ke::string("void");
        // Wrappers are resolved by recursion on their element type: a vector of shared pointers to
        // Light gives Light[], and a vector of float vectors gives number[][].
        if (type->IsSharedPtr())
            return GetLuaNameForType(static_cast<const ReflectedTypeSharedPtrBase*>(type)->GetElementType());
        if (type->IsKeVector())
            return GetLuaNameForType(static_cast<const ReflectedTypeStdVectorBase*>(type)->GetElementType()) + ke::string("[]");
        if (IsStringType(type))
            return ke::string("string");
        if (IsNumberType(type))
            return ke::string("number");
        if (IsIntegerType(type))
            return ke::string("integer");
        if (type == GetReflectedType<bool>())
            return ke::string("boolean");
        // Only the base type itself is renamed; a type derived from Component has its own
        // descriptor and keeps its reflected name.
        if (type == Component::TypeOf())
            return ke::string("NativeComponent");
        return ke::string(type->GetName());
    }

    bool SkipType(const ReflectedTypeBase* type)
    {
        return !type || type == GetReflectedType<void>() || type == GetReflectedType<bool>() || IsIntegerType(type) ||
               IsNumberType(type) || IsStringType(type);
    }

    ke::string BuildText(const ke::vector<ReflectedMethod>& functions, const ke::vector<ReflectedTypeBase*>& simpleTypes,
                         const ke::vector<ReflectedTypeBase*>& sharedTypes)
    {
        ke::string text("---@meta\n\n");
        text.append("---@param x number\n---@param y number\n---@param z number\n---@return Vector3\nfunction vector(x, y, z) end\n\n");
        ke::unordered_set<ke::string> writtenFunctions;
        for (const ReflectedMethod& function : functions)
        {
            // Functions are matched by name alone and the first one wins, so a later entry with
            // the same name but other arguments is left out.
            if (writtenFunctions.find(ke::string(function.name)) != writtenFunctions.end())
                continue;
            writtenFunctions.insert(ke::string(function.name));
            AppendFunctionBlock(text, nullptr, function);
        }
        text.append("\n");
        // One set serves both lists, so a type found in both is written once, at its place among
        // the simple types.
        ke::unordered_set<const ReflectedTypeBase*> writtenTypes;
        const auto appendType = [&](const ReflectedTypeBase* type) {
            // SkipType also catches null, so it has to run before type is dereferenced below.
            if (SkipType(type) || writtenTypes.find(type) != writtenTypes.end())
                return;
            writtenTypes.insert(type);
            if (type->IsEnum())
                AppendEnumBlock(text, static_cast<const ReflectedTypeEnumBase*>(type));
            else
                AppendClassBlock(text, type);
        };
        for (const ReflectedTypeBase* type : simpleTypes)
            appendType(type);
        for (const ReflectedTypeBase* type : sharedTypes)
            appendType(type);
        return text;
    }
}

bool LuaSystem::GenerateLuaBindings(const ke::string& fileSystemPath)
{
    const ke::string text = LuaBindingsFile::BuildText(registeredFunctions, LuaReflect::registeredTypesSimpleInLua, LuaReflect::registeredTypesInLua);
    if (fileSystemPath.empty())
    {
        // The text is handed over as finished data, not as a format, so percent signs in it need
        // no escaping.
        LogInternal(LogLevel::Log, text);
        return true;
    }
    // Scripts reach this method: it writes only below "temp/".
    if (!ImGuiLua::IsScriptFilePath(fileSystemPath.c_str(), fileSystemPath.size()))
    {
        Log(LogLevel::Error, "Refused to write lua bindings to '%s': only relative paths under temp/ without '..' are allowed",
            fileSystemPath.c_str());
        return false;
    }
    // Binary mode keeps the newlines as built on each platform. An existing file is replaced, and
    // a missing directory is not created but ends in the error below.
    FILE* file = fopen(fileSystemPath.c_str(), "wb");
    if (!file)
    {
        Log(LogLevel::Error, "Failed to open file to write lua bindings to '%s'", fileSystemPath.c_str());
        return false;
    }
    const bool written = fwrite(text.c_str(), 1, text.size(), file) == text.size();
    // fclose writes out what is still buffered, so a full disk may show up only here. It is a
    // separate statement so that the file is closed even after a failed write.
    const bool closed = fclose(file) == 0;
    if (!written || !closed)
    {
        Log(LogLevel::Error, "Failed to write lua bindings to '%s'", fileSystemPath.c_str());
        return false;
    }
    Log(LogLevel::Log, "lua bindings wrote to '%s'", fileSystemPath.c_str());
    return true;
}
