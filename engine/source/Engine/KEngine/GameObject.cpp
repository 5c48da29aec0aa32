/*
 * Implements the scene tree's objects: their components, their parent and child links, and the
 * callbacks around loading and saving. A parent holds its children by shared pointer while a child
 * refers back weakly, so ownership runs downwards and the tree must stay free of cycles. When the
 * object belongs to a scene, adding or removing components and changing the active state go
 * through that scene; without one, components are edited directly. Loading restores the lists
 * first, and OnAfterDeserializeCallback then rebuilds the back links.
 */
#include "KEngine/GameObject.h"

#include <algorithm>
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Logging.h"
#include "KEngine/ReflectEnum.h"
#include "KEngine/Scene.h"
#include "KEngine/Serialization.h"
#include "KEngine/Transform.h"

template <>
ReflectedTypeBase* GetReflectedType<GameObject::Flags>()
{
    return GetEnumDescription<GameObject::Flags, true>("GameObject::Flags");
}

ReflectedTypeBase* GameObject::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<GameObject>(staticType, "GameObject", [](ReflectedTypeBase* type) {
        using ComponentPtr = tinystl::shared_ptr<Component>;
        ReflectUtils::AddVar(type, "tag", &GameObject::tag);
        ReflectUtils::AddVar(type, "flags", &GameObject::flags);
        ReflectUtils::AddVar(type, "isStatic", &GameObject::isStatic);
        ReflectUtils::AddVar(type, "components", &GameObject::components).AddAttribute<OwnedObjectFieldAttribute>();
        ReflectUtils::AddVar(type, "children", &GameObject::children).AddAttribute<OwnedObjectFieldAttribute>();
        // The cast picks the overload that takes a type name; the bare name AddComponent would be
        // ambiguous. GetComponent below needs the same.
        ReflectUtils::AddMethod(type, GenerateMethodBinding("AddComponent", types<ComponentPtr, GameObject, const ke::string&>{},
                                                            static_cast<ComponentPtr (GameObject::*)(const ke::string&)>(
                                                                &GameObject::AddComponent)));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("GetComponent", types<ComponentPtr, GameObject, const ke::string&>{},
                                                            static_cast<ComponentPtr (GameObject::*)(const ke::string&) const>(
                                                                &GameObject::GetComponent)));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("RemoveComponent", types<void, GameObject, const ComponentPtr&>{},
                                                            &GameObject::RemoveComponent));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("GetScene", types<tinystl::shared_ptr<Scene>, GameObject>{},
                                                            &GameObject::GetScene));
    });
}

GameObject::~GameObject() = default;

ke::string GameObject::GetDbgName() const
{
    ke::string name("GameObject '");
    name.append(tag.c_str());
    name.append("'");
    return name;
}

// Looks in the engine's registry by name and logs a warning for an unknown name, so callers only
// have to handle null.
static ReflectedTypeBase* FindRegisteredType(const ke::string& typeName)
{
    ReflectedTypeBase* type = GameLibraryStaticStorage::Get().GetSerializationInfoStorage().GetTypeByName(typeName);
    if (!type)
        Log(LogLevel::Warning, "Unknown type %s", typeName.c_str());
    return type;
}

void GameObject::AddComponent(tinystl::shared_ptr<Component> c)
{
    if (!c)
        return;
    // The scene does the whole attachment, hence the return: falling through would add the
    // component a second time.
    if (const tinystl::shared_ptr<Scene> scene = GetScene())
    {
        scene->AddComponent(GetShared(), c);
        return;
    }
    components.push_back(c);
    c->m_gameObject = GetShared();
}

tinystl::shared_ptr<Component> GameObject::AddComponent(const ke::string& typeName)
{
    ReflectedTypeBase* type = FindRegisteredType(typeName);
    if (!type)
        return tinystl::shared_ptr<Component>();
    // Must come before the pointer cast below, which reinterprets the object without checking its
    // type.
    if (!ReflectedTypeBase::IsAssignable(Component::TypeOf(), type))
    {
        Log(LogLevel::Warning, "Type %s is not a component", typeName.c_str());
        return tinystl::shared_ptr<Component>();
    }
    tinystl::shared_ptr<Component> component = tinystl::reinterpret_pointer_cast<Component>(type->MakeShared());
    if (!component)
    {
        Log(LogLevel::Error, "Failed to create component %s", typeName.c_str());
        return component;
    }
    AddComponent(component);
    return component;
}

// Returns the first match in list order; a component of a type derived from `type` matches too,
// and empty entries are skipped.
tinystl::shared_ptr<Component> GameObject::GetComponent(const ReflectedTypeBase* type) const
{
    if (!type)
        return tinystl::shared_ptr<Component>();
    for (const tinystl::shared_ptr<Component>& c : components)
    {
        if (c && ReflectedTypeBase::IsAssignable(type, c->GetType()))
            return c;
    }
    return tinystl::shared_ptr<Component>();
}

tinystl::shared_ptr<Component> GameObject::GetComponent(const ke::string& typeName) const
{
    ReflectedTypeBase* type = FindRegisteredType(typeName);
    return type ? GetComponent(type) : tinystl::shared_ptr<Component>();
}

// Starts with the object's own components, then climbs parent by parent, so the nearest match
// wins. The result is empty when the root has been passed.
tinystl::shared_ptr<Component> GameObject::GetComponentInParent(const ReflectedTypeBase* type) const
{
    if (!type)
        return tinystl::shared_ptr<Component>();
    tinystl::shared_ptr<Component> found = GetComponent(type);
    for (tinystl::shared_ptr<GameObject> ancestor = GetParent(); !found && ancestor; ancestor = ancestor->GetParent())
        found = ancestor->GetComponent(type);
    return found;
}

void GameObject::RemoveComponent(const tinystl::shared_ptr<Component>& c)
{
    // `c` may be an entry of the list it is erased from.
    const tinystl::shared_ptr<Component> removed = c;
    if (const tinystl::shared_ptr<Scene> scene = GetScene())
    {
        scene->RemoveComponent(GetShared(), removed);
        return;
    }
    EraseComponentEntry(removed);
}

// Compares addresses and removes the first match only. It returns straight after the erase, since
// the iterator is no longer valid.
bool GameObject::EraseComponentEntry(const tinystl::shared_ptr<Component>& c)
{
    for (auto it = components.begin(); it != components.end(); ++it)
    {
        if (it->get() == c.get())
        {
            components.erase(it);
            return true;
        }
    }
    return false;
}

// The static cast holds because GetComponent returns only components assignable to Transform. The
// result is empty when there is none.
tinystl::shared_ptr<Transform> GameObject::transform() const
{
    return tinystl::static_pointer_cast<Transform>(GetComponent(Transform::TypeOf()));
}

static void EraseChild(ke::vector<tinystl::shared_ptr<GameObject>>& children, const GameObject* child)
{
    for (auto it = children.begin(); it != children.end(); ++it)
    {
        if (it->get() == child)
        {
            children.erase(it);
            return;
        }
    }
}

// Climbs from `go` to its root looking for this object. With A above B above C, A asked about C
// visits C, B and A and returns true; C asked about A visits only A and returns false. Null gives
// false.
bool GameObject::IsSelfOrAncestorOf(const GameObject* go) const
{
    tinystl::shared_ptr<GameObject> step;  // keeps each ancestor alive while it is looked at
    while (go)
    {
        if (go == this)
            return true;
        // GetParent runs on the old `go` before the assignment releases it.
        step = go->GetParent();
        go = step.get();
    }
    return false;
}

// A new parent changes the world placement of the object and of everything below it.
static void MarkTransformsStale(const tinystl::shared_ptr<GameObject>& go)
{
    if (!go)
        return;
    // The own transform is optional: the children are marked even when this object has none.
    if (const tinystl::shared_ptr<Transform> own = go->transform())
        own->isWorldMatrixDirty = 1;
    Transform::SetChildrenDirty(go);
}

// Refuses a parent that lies in this object's own subtree, as the shared child pointers would then
// form a loop. Null passes, because IsSelfOrAncestorOf returns false for it, so detaching is not
// refused.
bool GameObject::MayBecomeChildOf(const GameObject* p) const
{
    if (!IsSelfOrAncestorOf(p))
        return true;
    Log(LogLevel::Error, "Cannot make %s a child of itself or of its own descendant %s", GetDbgName().c_str(),
        p->GetDbgName().c_str());
    return false;
}

// Moves the object under `p`, or detaches it when `p` is null; a refused parent leaves everything
// as it was. Giving the current parent again within one scene moves the object to the end of the
// list: for children x, y, z, setting it on x leaves y, z, x.
void GameObject::SetParent(const tinystl::shared_ptr<GameObject>& p)
{
    if (!MayBecomeChildOf(p.get()))
        return;
    // Keeps the object alive while the old parent lets go of it.
    const tinystl::shared_ptr<GameObject> self = GetShared();
    if (const tinystl::shared_ptr<GameObject> oldParent = GetParent())
        EraseChild(oldParent->children, this);
    parent = p ? tinystl::weak_ptr<GameObject>(p) : tinystl::weak_ptr<GameObject>();
    MarkTransformsStale(self);
    if (!p)
        return;
    p->children.push_back(self);
    // Equality alone is not enough, since two objects without a scene also compare equal. Those go
    // on, but both GetScene calls below then come back empty and nothing more happens.
    if (sceneWeak == p->sceneWeak && sceneWeak.mRefCount)
        return;
    // Into another scene (or into one from none, or out of one): the subtree moves with the object.
    // The removal detaches the object, so the new link is made again afterwards.
    if (const tinystl::shared_ptr<Scene> oldScene = GetScene())
    {
        oldScene->RemoveGameObject(self);
        // Links again only if the removal really cut the link; otherwise `p` would list the object
        // twice.
        if (GetParent() != p)
        {
            parent = p;
            p->children.push_back(self);
        }
    }
    // Comes last, so that the new scene receives the object with its parent already set. If `p`
    // has no scene, the object ends up in none.
    if (const tinystl::shared_ptr<Scene> newScene = p->GetScene())
        newScene->AddGameObject(self);
}

// Does nothing for an object without a scene, not even to the flag; SetActiveSelfFlag changes the
// flag alone.
void GameObject::SetActive(bool active)
{
    if (const tinystl::shared_ptr<Scene> scene = GetScene())
        scene->SetGameObjectActive(GetShared(), active);
}

void GameObject::SetRuntimeFlag(RuntimeFlags flag, bool value)
{
    // Clearing bit 0100 in 0101 leaves 0001. The complement is computed as an int, but the AND
    // with an 8-bit value clears the upper bits again.
    runtimeFlags = value ? RuntimeFlags(uint8_t(runtimeFlags) | uint8_t(flag)) : RuntimeFlags(uint8_t(runtimeFlags) & ~uint8_t(flag));
}

void GameObject::SetActiveSelfFlag(bool value)
{
    flags = value ? Flags(uint8_t(flags) | uint8_t(Flags::IsActiveSelf)) : Flags(uint8_t(flags) & ~uint8_t(Flags::IsActiveSelf));
}

template <class T>
static void DropEmptyEntriesOf(ke::vector<tinystl::shared_ptr<T>>& list)
{
    // Runs from the back so that an erase shifts only entries already checked. For a, empty, b,
    // empty it erases index 3, keeps b, erases index 1 and ends with a, b. Counting `i` from the
    // size down to 1 avoids an unsigned wrap below zero.
    for (size_t i = list.size(); i > 0; --i)
    {
        if (!list[i - 1])
            list.erase(list.begin() + (i - 1));
    }
}

void GameObject::DropEmptyEntries(ke::vector<tinystl::shared_ptr<Component>>& list)
{
    DropEmptyEntriesOf(list);
}

void GameObject::DropEmptyEntries(ke::vector<tinystl::shared_ptr<GameObject>>& list)
{
    DropEmptyEntriesOf(list);
}

// Cuts the back links of the present children before loading, so a child absent from the loaded
// list does not go on naming this object as its parent. OnAfterDeserializeCallback links those
// that are in the list.
void GameObject::OnBeforeDeserializeCallback()
{
    for (const tinystl::shared_ptr<GameObject>& child : children)
    {
        if (child)
            child->parent.reset();
    }
}

// Hides children flagged DontSerialize while the object is written. For A, B, C with B flagged,
// `children` becomes A, C and the full list waits in childrenWhileWritten. With nothing to hide,
// the list is left untouched and not copied.
void GameObject::OnBeforeSerializeCallback()
{
    const auto isWritten = [](const tinystl::shared_ptr<GameObject>& child) {
        return !child || !child->HasRuntimeFlag(RuntimeFlags::DontSerialize);
    };
    if (std::all_of(children.begin(), children.end(), isWritten))
        return;
    ke::vector<tinystl::shared_ptr<GameObject>> written;
    for (const tinystl::shared_ptr<GameObject>& child : children)
    {
        if (isWritten(child))
            written.push_back(child);
    }
    childrenWhileWritten.swap(children);
    children.swap(written);
}

// Must follow each OnBeforeSerializeCallback, or the hidden children stay missing. An empty
// childrenWhileWritten means nothing was hidden, because a list with a hidden child has at least
// one entry.
void GameObject::OnAfterSerializeCallback()
{
    if (childrenWhileWritten.empty())
        return;
    children.swap(childrenWhileWritten);
    childrenWhileWritten.clear();
}

void GameObject::OnAfterDeserializeCallback()
{
    // Remembers the loaded state, because the object is switched off while its lists are rebuilt
    // and gets this state back at the end.
    const bool wasActive = IsActiveSelf();
    SetActive(false);
    DropEmptyEntries(components);
    const tinystl::shared_ptr<GameObject> self = GetShared();
    for (const tinystl::shared_ptr<Component>& c : components)
        c->m_gameObject = self;
    if (GetScene())
    {
        // The entries are moved out first because AddComponent passes them to the scene one by
        // one; looping over `components` itself would depend on a list that may change meanwhile.
        ke::vector<tinystl::shared_ptr<Component>> list;
        list.swap(components);
        for (const tinystl::shared_ptr<Component>& c : list)
            AddComponent(c);
    }
    DropEmptyEntries(children);
    // Stored lists can name this object or one of its ancestors as a child: such a link is
    // refused as SetParent refuses it, so that no two objects hold each other.
    for (size_t i = 0; i < children.size();)
    {
        // The index advances only for an accepted child. For B, this object, C: B is kept, the
        // object itself is erased at index 1, C slides into index 1 and is checked next.
        if (children[i]->MayBecomeChildOf(this))
            children[i++]->parent = self;
        else
            children.erase(children.begin() + i);
    }
    SetActive(wasActive);
}

static TypeRegistrator gameObjectRegistrator(GameObject::TypeOf());
static TypeRegistrator gameObjectFlagsRegistrator(GetReflectedType<GameObject::Flags>());
