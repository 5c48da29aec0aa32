#pragma once
// What serialization needs of the asset database, as two small interfaces the
// database implements: naming loaded objects (writing references to objects of
// other files, debug names, Object::Instantiate) and the loading handle through
// which reading requests references to be resolved at the end of a load.

#include <stddef.h>
#include <TINYSTL/shared_ptr.h>
#include "KEngine/Types/StringView.h"

class Object;
class ReflectedTypeBase;

namespace kyaml
{
    class NodeRef;
}

class AssetNameService
{
public:
    // The interned full name ("path$id") of a loaded object; empty when unknown.
    virtual ke::string_view GetAssetUID(tinystl::shared_ptr<Object> object) const = 0;
    // The owning pointer of a loaded object given its address; empty when unknown.
    virtual tinystl::shared_ptr<Object> FindSharedPtrFromRaw(const Object* object) = 0;
    // The asset file path of a loaded object (without id); empty when unknown.
    virtual ke::string_view GetAssetFilePath(tinystl::shared_ptr<Object> object) = 0;
    // Loads the document under node as a temporary asset and returns its main
    // object (its first entry), with references resolved and callbacks run.
    virtual tinystl::shared_ptr<Object> DeserializeFromYAMLInternal(const kyaml::NodeRef& node) = 0;

    // The engine's database; null before it is created and after it is gone.
    static AssetNameService* Get();
    static void Set(AssetNameService* service);

protected:
    ~AssetNameService() = default;
};

// The loading handle of one document being read.
class AssetLoadingHandle
{
public:
    // Store into *target, once the load resolves references, the object named
    // by text ("$id" for this file, otherwise "path$id" or a bare path).
    virtual void RequestObjectPtr(tinystl::shared_ptr<Object>* target, ReflectedTypeBase* type, const ke::string_view& text) = 0;
    // The named object is owned by the object being read.
    virtual void MarkObjectAsOwned(const ke::string_view& text) = 0;
    // Requests aimed into [from, from + size) now aim at the same offset from `to`.
    virtual void MoveRequestedPointers(void* from, size_t size, void* to) = 0;
    // Requests aimed into [from, from + size) are dropped.
    virtual void IgnoreRequestedPointers(void* from, size_t size) = 0;

protected:
    ~AssetLoadingHandle() = default;
};
