/*
 * Gives objects their description, a readable name for logs, and copying by way of YAML. Copying
 * has two halves that can also be called apart: one fills a context from the original, the other
 * has the asset database build new objects from that context's node. The database is optional for
 * names, which fall back to the type, but without it loading a copy logs an error and gives an
 * empty pointer.
 */
#include "KEngine/Object.h"

#include "KEngine/AssetNameService.h"
#include "KEngine/Logging.h"
#include "KEngine/Profiler.h"
#include "KEngine/Reflect.h"
#include "KEngine/StringConversions.h"
#include "KEngine/SerializationContext.h"

Object::~Object() = default;

ReflectedTypeBase* Object::GetType() const
{
    return TypeOf();
}

ReflectedTypeBase* Object::TypeOf()
{
    // Null from the start and local to the function, so the description can be asked for during
    // static initialisation, as objectRegistrator does.
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Object>(staticType, "Object", [](ReflectedTypeBase*) {});
}

// The file name of the asset path without directory and extension.
static ke::string AssetFileTitle(const ke::string_view& path)
{
    const char* begin = path.data();
    const char* end = path.data() + path.size();
    for (const char* c = end; c != path.data(); --c)
    {
        if (c[-1] == '/')
        {
            begin = c;
            break;
        }
    }
    // Stops at begin, which is already past the last slash, so a dot in a folder name is not taken
    // for the extension: "a.b/tree.tar.gz" gives "tree.tar" and "a.b/tree" gives "tree".
    for (const char* c = end; c != begin; --c)
    {
        if (c[-1] == '.')
        {
            end = c - 1;
            break;
        }
    }
    return ke::string_conversions::ToKeString(begin, size_t(end - begin));
}

ke::string Object::GetDbgName() const
{
    // Without an asset database (tools, tests) objects name themselves by type.
    if (AssetNameService* database = AssetNameService::Get())
    {
        const tinystl::shared_ptr<Object> self = database->FindSharedPtrFromRaw(this);
        if (self)
        {
            const ke::string_view path = database->GetAssetFilePath(self);
            if (!path.empty())
                return AssetFileTitle(path);
        }
    }
    return ke::string(GetType()->GetName());
}

ke::string Object::GetDbgName(const tinystl::shared_ptr<Object>& object, ReflectedTypeBase* type)
{
    if (object)
        return object->GetDbgName();
    if (!type)
        return ke::string("nullptr");
    ke::string name("nullptr (");
    name.append(type->GetName());
    name.append(")");
    return name;
}

SerializationContext Object::Serialize(tinystl::shared_ptr<Object> original)
{
    KPROFILE_FUNCTION();
    SerializationContext context(original);
    context.SetMergeParentWhenSerializing(true);
    context.database = AssetNameService::Get();
    context.FlushRequiestedToSerialize();
    return context;
}

tinystl::shared_ptr<Object> Object::Instantiate(SerializationContext& serializedOriginal)
{
    KPROFILE_FUNCTION();
    AssetNameService* database = AssetNameService::Get();
    if (!database)
    {
        // The list may be empty, so it is checked before its first entry is used for the name.
        Log(LogLevel::Error, "Object::Instantiate: no asset database to load the copy of '%s'",
            serializedOriginal.objectsRequestedToSerialize.empty()
                ? "nullptr"
                : Object::GetDbgName(serializedOriginal.objectsRequestedToSerialize[0], nullptr).c_str());
        return tinystl::shared_ptr<Object>();
    }
    tinystl::shared_ptr<Object> copy = database->DeserializeFromYAMLInternal(serializedOriginal.GetYamlNode());
    // A main object that is not an Object by its description is refused like a failed load.
    if (copy && ReflectedTypeBase::IsAssignable(Object::TypeOf(), copy->GetType()))
        return copy;
    return tinystl::shared_ptr<Object>();
}

tinystl::shared_ptr<Object> Object::Instantiate(tinystl::shared_ptr<Object> original)
{
    SerializationContext context = Serialize(original);
    return Instantiate(context);
}

static TypeRegistrator objectRegistrator(Object::TypeOf());
