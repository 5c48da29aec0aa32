#pragma once
// Polymorphic base of every class whose instances are objects of their own.
// Objects are held by tinystl::shared_ptr and copied only through YAML
// (Instantiate), never by assignment through their description.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Types/String.h"

class ReflectedTypeBase;
class SerializationContext;

class Object
{
public:
    Object() = default;
    virtual ~Object();

    // The most derived description; every reflected subclass overrides it.
    virtual ReflectedTypeBase* GetType() const;
    // The asset file name without directory and extension, else the type name.
    virtual ke::string GetDbgName() const;

    static ReflectedTypeBase* TypeOf();

    // "nullptr (TypeName)" / "nullptr" for an empty pointer.
    static ke::string GetDbgName(const tinystl::shared_ptr<Object>& object, ReflectedTypeBase* type);

    // Writes `original` and every object it owns into a new document.
    static SerializationContext Serialize(tinystl::shared_ptr<Object> original);
    // Loads the document through the asset database; the main object, or empty.
    static tinystl::shared_ptr<Object> Instantiate(SerializationContext& serializedOriginal);
    // A deep copy of `original` and the objects it owns.
    static tinystl::shared_ptr<Object> Instantiate(tinystl::shared_ptr<Object> original);

    template <class T>
    static tinystl::shared_ptr<T> Instantiate(tinystl::shared_ptr<T> original)
    {
        return tinystl::static_pointer_cast<T>(Instantiate(tinystl::static_pointer_cast<Object>(original)));
    }
};
