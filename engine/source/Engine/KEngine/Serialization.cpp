/*
 * Keeps type descriptions by name and asset importers by file extension, and can merge another
 * registry in or take it out again. Registered types sit in both typesByName and allTypes;
 * shared-pointer descriptions made on demand go into allTypes and are owned by
 * runtimeCreatedTypes. The first entry for a name or extension wins, and taking a registry out
 * compares pointers, so an entry that came from elsewhere survives.
 */
#include "KEngine/Serialization.h"

#include <string.h>
#include "KEngine/Resources/AssetImporter.h"
#include "KEngine/Logging.h"
#include "KEngine/Reflect.h"
#include "KEngine/StringConversions.h"
#include "KEngine/StringsStorage.h"

SerializationInfoStorage::SerializationInfoStorage() = default;

SerializationInfoStorage::~SerializationInfoStorage() = default;

void SerializationInfoStorage::Register(ReflectedTypeBase* type)
{
    const ke::string name(type->GetName());
    if (typesByName.find(name) != typesByName.end())
        return;
    typesByName[name] = type;
    allTypes.push_back(type);
}

void SerializationInfoStorage::RegisterImporter(const ke::string& ext, const tinystl::shared_ptr<AssetImporter>& importer)
{
    if (binaryImporters.find(ext) != binaryImporters.end())
    {
        Log(LogLevel::Error, "multiple importers for extention '%s'", ext.c_str());
        return;
    }
    binaryImporters[ext] = importer;
}

void SerializationInfoStorage::Register(ReflectedTypeBase* type, tinystl::shared_ptr<AssetImporter> importer)
{
    Register(type);
    // The type stays registered even without an importer. An extension already taken is refused
    // with an error while the others still go in.
    if (!importer)
        return;
    for (const ke::string& ext : importer->GetListOfAcceptableFileExtentions())
        RegisterImporter(ext, importer);
}

void SerializationInfoStorage::Register(const SerializationInfoStorage& other)
{
    // Extension entries are carried over directly; the first importer wins.
    for (const auto& entry : other.binaryImporters)
    {
        if (binaryImporters.find(entry.first) == binaryImporters.end())
            binaryImporters[entry.first] = entry.second;
    }
    // Only pointers are copied: the other registry still owns the descriptions it made, so it has
    // to outlive their registration here.
    for (ReflectedTypeBase* type : other.allTypes)
        Register(type);
}

void SerializationInfoStorage::UnregisterSimple(ReflectedTypeBase* type)
{
    // The name is read from the type itself, so the description must still be alive when it is
    // unregistered.
    const auto found = typesByName.find(ke::string(type->GetName()));
    if (found == typesByName.end())
        return;
    // Another description of the same name (the engine's) stays registered.
    if (found->second != type)
        return;
    typesByName.erase(found);
    for (auto it = allTypes.begin(); it != allTypes.end(); ++it)
    {
        if (*it == type)
        {
            allTypes.erase(it);
            break;
        }
    }
}

void SerializationInfoStorage::UnregisterBinary(ke::string key)
{
    const auto found = binaryImporters.find(key);
    if (found != binaryImporters.end())
        binaryImporters.erase(found);
}

void SerializationInfoStorage::Unregister(const SerializationInfoStorage& other)
{
    // Only the extensions whose importer came from `other` are removed.
    for (const auto& entry : other.binaryImporters)
    {
        const auto found = binaryImporters.find(entry.first);
        if (found != binaryImporters.end() && found->second == entry.second)
            binaryImporters.erase(found);
    }
    // allTypes also holds the reference descriptions `other` made (and owns).
    for (ReflectedTypeBase* type : other.allTypes)
        UnregisterSimple(type);
}

ReflectedTypeBase* SerializationInfoStorage::GetTypeByName(const ke::string& name)
{
    const auto found = typesByName.find(name);
    if (found != typesByName.end())
        return found->second;

    static const ke::string prefix("shared_ptr<");
    const size_t prefixSize = prefix.size();
    const size_t size = name.size();
    const char* text = name.c_str();
    // For shared_ptr<Scene> the size is 17 and the prefix 11, so the inner name starts at 11 and
    // is 17 - 11 - 1 = 5 long: Scene. An empty shared_ptr<> has size 12 and fails the first test.
    // Nested pointers unwrap one level per call, and an unknown innermost name gives null.
    if (size > prefixSize + 1 && memcmp(text, prefix.c_str(), prefixSize) == 0 && text[size - 1] == '>')
    {
        ReflectedTypeBase* element = GetTypeByName(ke::string_conversions::ToKeString(text + prefixSize, size - prefixSize - 1));
        if (element)
            return GetSharedPtrType(element);
    }
    return nullptr;
}

ReflectedTypeBase* SerializationInfoStorage::GetTypeByName(const ke::string_view& name)
{
    return GetTypeByName(ke::string_conversions::ToKeString(name));
}

tinystl::shared_ptr<AssetImporter> SerializationInfoStorage::GetBinaryImporter(const ke::string& ext) const
{
    const auto found = binaryImporters.find(ext);
    return found != binaryImporters.end() ? found->second : tinystl::shared_ptr<AssetImporter>();
}

tinystl::shared_ptr<AssetImporter> SerializationInfoStorage::GetBinaryImporter(const ke::string_view& ext) const
{
    return GetBinaryImporter(ke::string_conversions::ToKeString(ext));
}

ReflectedTypeSharedPtrBase* SerializationInfoStorage::GetSharedPtrType(ReflectedTypeBase* elementType)
{
    // Matches by the element's address, not by name, so repeated calls for one element return the
    // same description.
    for (ReflectedTypeBase* type : allTypes)
    {
        if (type->IsSharedPtr() && static_cast<ReflectedTypeSharedPtrBase*>(type)->m_elementType == elementType)
            return static_cast<ReflectedTypeSharedPtrBase*>(type);
    }
    const ke::string name = ReflectUtils::MakeSharedPointerTypeName(elementType);
    // The size of a shared_ptr does not depend on what it points to, so Object serves for every
    // element type.
    auto type = tinystl::make_shared<ReflectedTypeSharedPtrBase>(StringsStorage::Get(name), sizeof(tinystl::shared_ptr<Object>));
    type->m_elementType = elementType;
    // This reference keeps the description alive after the local pointer goes; allTypes and the
    // callers hold raw pointers.
    runtimeCreatedTypes.push_back(tinystl::static_pointer_cast<ReflectedTypeBase>(type));
    // Lets the next call for this element find it. The name map gets no entry, so GetTypeByName
    // comes here by unwrapping the name.
    allTypes.push_back(type.get());
    return type.get();
}
