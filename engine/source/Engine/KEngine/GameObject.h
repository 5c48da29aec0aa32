#pragma once
// A node of a scene's hierarchy: an ordered list of components, an ordered list of children, a
// tag, a static mark and an active switch. It owns its components and children; it refers to
// its parent and its scene through weak pointers. Everything that concerns a scene (enabling
// components, the active state, entering and leaving) is handed to the object's scene; an object
// in no scene is a plain container. Always made through a shared pointer (tinystl::make_shared or
// the reflected type's MakeShared), because it hands itself to its scene through GetShared().

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include "KEngine/Component.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

class Scene;
class Transform;

class GameObject : public Object,
                   public IOnBeforeDeserializeCallback,
                   public IOnAfterDeserializeCallback,
                   public IOnBeforeSerializeCallback,
                   public IOnAfterSerializeCallback,
                   public tinystl::enable_shared_from_this<GameObject>
{
    KE_REFLECTED_OBJECT()

    enum class Flags : uint8_t
    {
        None = 0,
        IsActiveSelf = 1,
    };

    enum class RuntimeFlags : uint8_t
    {
        None = 0,
        IsActiveInHierarchy = 1,
        IsHiddenInInspector = 2,
        DontSerialize = 4,
        IsInActiveScene = 8,
    };

    static constexpr uint32_t NO_SLOT = 0xFFFFFFFFu;

    bool isStatic = false;
    Flags flags = Flags::IsActiveSelf;
    RuntimeFlags runtimeFlags = RuntimeFlags::None;
    uint8_t layer = 0;
    ke::string tag;
    // Slots in the scene's gameObjectsSet (0) and activeGameObjectsSet (1); written only by those sets.
    uint32_t sparseIndex[2] = {NO_SLOT, NO_SLOT};
    ke::vector<tinystl::shared_ptr<Component>> components;
    tinystl::weak_ptr<Scene> sceneWeak;
    tinystl::weak_ptr<GameObject> parent;
    ke::vector<tinystl::shared_ptr<GameObject>> children;

    ~GameObject() override;

    // "GameObject '<tag>'".
    ke::string GetDbgName() const override;

    // A null component is ignored; no duplicate check. In a scene, the scene enables it when the
    // object is active there.
    void AddComponent(tinystl::shared_ptr<Component> c);
    // A new component of a registered type; Warning "Unknown type %s" and empty otherwise.
    tinystl::shared_ptr<Component> AddComponent(const ke::string& typeName);
    // The first component whose type is `type` or derives from it.
    tinystl::shared_ptr<Component> GetComponent(const ReflectedTypeBase* type) const;
    tinystl::shared_ptr<Component> GetComponent(const ke::string& typeName) const;
    template <class T>
    tinystl::shared_ptr<T> GetComponent() const
    {
        return tinystl::static_pointer_cast<T>(GetComponent(T::TypeOf()));
    }
    // This object first, then up the live parent chain.
    tinystl::shared_ptr<Component> GetComponentInParent(const ReflectedTypeBase* type) const;
    // In a scene, disabled first. A component the object does not hold changes nothing; the
    // removed one keeps its game-object reference.
    void RemoveComponent(const tinystl::shared_ptr<Component>& c);

    const ke::vector<tinystl::shared_ptr<Component>>& GetComponents() const { return components; }
    const ke::vector<tinystl::shared_ptr<GameObject>>& GetDirectChildren() const { return children; }
    tinystl::shared_ptr<Transform> transform() const;

    tinystl::shared_ptr<GameObject> GetParent() const { return parent.lock(); }
    tinystl::shared_ptr<Scene> GetScene() const { return sceneWeak.lock(); }
    tinystl::shared_ptr<GameObject> GetShared() { return shared_from_this(); }

    // Moves the object under `p` (or makes it a root when `p` is null); an object that comes under
    // a parent of another scene moves to that scene with its subtree. Refused, with an Error, when
    // `p` is the object itself or one of its descendants.
    void SetParent(const tinystl::shared_ptr<GameObject>& p);
    // Whether `go` is this object or below it.
    bool IsSelfOrAncestorOf(const GameObject* go) const;
    // False, with an Error, when `p` is this object or one of its descendants.
    bool MayBecomeChildOf(const GameObject* p) const;

    bool IsActiveSelf() const { return (uint8_t(flags) & uint8_t(Flags::IsActiveSelf)) != 0; }
    bool IsActiveInHierarchy() const { return HasRuntimeFlag(RuntimeFlags::IsActiveInHierarchy); }
    // Only in a scene; an object in no scene is left unchanged.
    void SetActive(bool active);

    bool HasRuntimeFlag(RuntimeFlags flag) const { return (uint8_t(runtimeFlags) & uint8_t(flag)) != 0; }
    void SetRuntimeFlag(RuntimeFlags flag, bool value);
    void SetActiveSelfFlag(bool value);

    // The object itself, then each direct child in order; grandchildren are not visited.
    template <class F>
    void ForSelfAndEachChildRecursive(F&& f)
    {
        f(GetShared());
        for (size_t i = 0; i < children.size(); ++i)
            f(children[i]);
    }

    void OnBeforeDeserializeCallback() override;
    // Drops unresolved entries, links components and children back, re-registers with the scene.
    void OnAfterDeserializeCallback() override;
    // Children flagged DontSerialize are rebuilt by whatever made them, so they stay out of the
    // written "children"; the live list is whole again, in its order, once the object is written.
    void OnBeforeSerializeCallback() override;
    void OnAfterSerializeCallback() override;

protected:
    // Erases the first entry holding `c`; false when there is none.
    bool EraseComponentEntry(const tinystl::shared_ptr<Component>& c);
    static void DropEmptyEntries(ke::vector<tinystl::shared_ptr<Component>>& list);
    static void DropEmptyEntries(ke::vector<tinystl::shared_ptr<GameObject>>& list);

    // The whole children list while the object is being written without its DontSerialize ones.
    ke::vector<tinystl::shared_ptr<GameObject>> childrenWhileWritten;

    friend class Scene;
};

template <>
ReflectedTypeBase* GetReflectedType<GameObject::Flags>();

template <class T>
tinystl::shared_ptr<T> Component::ToShared(T* component)
{
    if (!component)
        return tinystl::shared_ptr<T>();
    const tinystl::shared_ptr<GameObject> owner = component->gameObject();
    if (!owner)
        return tinystl::shared_ptr<T>();
    for (const tinystl::shared_ptr<Component>& entry : owner->GetComponents())
    {
        if (entry.get() == component)
            return tinystl::static_pointer_cast<T>(entry);
    }
    return tinystl::shared_ptr<T>();
}
