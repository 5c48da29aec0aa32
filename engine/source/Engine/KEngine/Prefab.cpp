/*
 * Keeps a game object's components and children in layers, one appended for each document read, so
 * that the entries added by the last document can be told from those that came before. Deserialize
 * appends the layers, and OnAfterDeserializeCallback flattens them into the live lists of the game
 * object. OnBeforeSerializeCallback carries later edits of the live lists back into the last
 * layer, the own layer, and has to run before Serialize for those edits to reach the unmerged
 * output. The ownership queries look at the own layer alone.
 */
#include "KEngine/Prefab.h"

#include "KEngine/Scene.h"
#include "KEngine/SerializationContext.h"

namespace
{
    template <class T>
    using Layers = ke::vector<ke::vector<tinystl::shared_ptr<T>>>;

    template <class T>
    bool Holds(const ke::vector<tinystl::shared_ptr<T>>& list, const T* object)
    {
        // Entries match by address, so two objects with equal contents stay distinct.
        for (const tinystl::shared_ptr<T>& entry : list)
        {
            if (entry.get() == object)
                return true;
        }
        return false;
    }

    template <class T>
    bool AnyLayerHolds(const Layers<T>& layers, const T* object)
    {
        for (const auto& layer : layers)
        {
            if (Holds(layer, object))
                return true;
        }
        return false;
    }

    template <class T>
    bool LastLayerHolds(const Layers<T>& layers, const T* object)
    {
        return !layers.empty() && Holds(layers.back(), object);
    }

    // Appends a layer and reads its entries as owned references. The outer vector may reallocate:
    // its inner vectors are moved, so the element addresses of pending references stay valid.
    template <class T>
    void ReadLayer(const SerializationContext& ctx, const char* key, Layers<T>& layers)
    {
        // The layer is added before the key is looked up, so a document without the key still gets
        // an empty one. Otherwise back() would be the previous document's layer, and its entries
        // would count as own.
        layers.emplace_back();
        SerializationContext child = ctx.Child(key);
        if (!child.IsDefined())
            return;
        child.isOwningField = true;
        GetReflectedType<ke::vector<tinystl::shared_ptr<T>>>()->Deserialize(child, &layers.back());
    }

    template <class T>
    void Flatten(const Layers<T>& layers, ke::vector<tinystl::shared_ptr<T>>& out)
    {
        // Clearing first keeps a repeated call from doubling the entries; the earliest layer's
        // entries come first.
        out.clear();
        for (const auto& layer : layers)
        {
            for (const tinystl::shared_ptr<T>& entry : layer)
                out.push_back(entry);
        }
    }

    // Live entries in no layer join the own layer; own entries no longer live leave it.
    template <class T>
    void Reconcile(const ke::vector<tinystl::shared_ptr<T>>& live, Layers<T>& layers)
    {
        // With layers {A}, {B} and live entries A, C: A is found in the first layer and stays
        // there, C joins the last, and B leaves it, giving {A}, {C}. Only the last layer is
        // changed.
        if (layers.empty())
            layers.emplace_back();
        for (const tinystl::shared_ptr<T>& entry : live)
        {
            if (!AnyLayerHolds(layers, entry.get()))
                layers.back().push_back(entry);
        }
        auto& own = layers.back();
        // Walking backwards means an erase shifts only entries already checked.
        for (size_t i = own.size(); i > 0; --i)
        {
            if (!Holds(live, own[i - 1].get()))
                own.erase(own.begin() + (i - 1));
        }
    }

    template <class T>
    void WriteOwned(SerializationContext& ctx, const char* key, const ke::vector<tinystl::shared_ptr<T>>& list)
    {
        SerializationContext child = ctx.Child(key);
        child.isOwningField = true;
        GetReflectedType<ke::vector<tinystl::shared_ptr<T>>>()->Serialize(child, &list);
    }

    template <class F>
    void WriteUnlessSkipped(SerializationContext& ctx, const char* key, const F& value)
    {
        if (ctx.IsSkipSerialization(key))
            return;
        SerializationContext child = ctx.Child(key);
        GetReflectedType<F>()->Serialize(child, &value);
    }

    template <class F>
    void ReadIfPresent(const SerializationContext& ctx, const char* key, F& value)
    {
        // A missing key leaves the value as it was, so a later document overrides only the fields
        // it names.
        const SerializationContext child = ctx.Child(key);
        if (child.IsDefined())
            GetReflectedType<F>()->Deserialize(child, &value);
    }
}

ReflectedTypeBase* Prefab::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Prefab>(staticType, "Prefab", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<Prefab, GameObject>(type);
        ReflectUtils::AddVar(type, "addedComponents", &Prefab::addedComponents).AddAttribute<OwnedObjectFieldAttribute>();
        ReflectUtils::AddVar(type, "addedChildren", &Prefab::addedChildren).AddAttribute<OwnedObjectFieldAttribute>();
    });
}

Prefab::~Prefab() = default;

void Prefab::ResetLayers()
{
    const tinystl::shared_ptr<Scene> scene = GetScene();
    // Holding a reference here keeps this object alive while the scene lets go of it.
    const tinystl::shared_ptr<GameObject> self = GetShared();
    if (scene)
        scene->RemoveGameObject(self);
    // The layers and the live lists are emptied together; entries left in the layers would return
    // at the next flatten.
    addedComponents.clear();
    addedChildren.clear();
    components.clear();
    children.clear();
    if (scene)
        scene->AddGameObject(self);
}

void Prefab::Deserialize(const SerializationContext& ctx)
{
    if (ctx.IsResetting())
    {
        ResetLayers();
        return;
    }
    ReadLayer(ctx, "components", addedComponents);
    ReadLayer(ctx, "children", addedChildren);
    ReadIfPresent(ctx, "tag", tag);
    ReadIfPresent(ctx, "isStatic", isStatic);
    ReadIfPresent(ctx, "flags", flags);
}

void Prefab::OnAfterDeserializeCallback()
{
    Flatten(addedComponents, components);
    Flatten(addedChildren, children);
    GameObject::OnAfterDeserializeCallback();
    // Children the game object refused (this object or its ancestors) leave their layers too.
    size_t layered = 0;
    for (const auto& layer : addedChildren)
        layered += layer.size();
    // Flattening made one child per layer entry, so equal counts mean none was refused: layers of
    // 2 and 1 entries with 3 children need no pruning, with 2 children they do.
    if (layered == children.size())
        return;
    for (auto& layer : addedChildren)
    {
        for (size_t i = layer.size(); i > 0; --i)
        {
            if (!Holds(children, layer[i - 1].get()))
                layer.erase(layer.begin() + (i - 1));
        }
    }
}

void Prefab::OnBeforeSerializeCallback()
{
    GameObject::OnBeforeSerializeCallback();
    Reconcile(components, addedComponents);
    Reconcile(children, addedChildren);
}

void Prefab::Serialize(SerializationContext& ctx) const
{
    ctx.SetType(SerializationContextType::Map);
    if (ctx.IsMergeParentWhenSerializing())
    {
        // A merged write takes the flattened lists, with the entries of every layer.
        WriteOwned(ctx, "components", components);
        WriteOwned(ctx, "children", children);
    }
    else
    {
        // Otherwise only the own layer is written, and an empty one leaves its key out, which
        // ReadLayer turns back into an empty layer.
        if (!addedComponents.empty() && !addedComponents.back().empty())
            WriteOwned(ctx, "components", addedComponents.back());
        if (!addedChildren.empty() && !addedChildren.back().empty())
            WriteOwned(ctx, "children", addedChildren.back());
    }
    WriteUnlessSkipped(ctx, "tag", tag);
    WriteUnlessSkipped(ctx, "flags", flags);
    WriteUnlessSkipped(ctx, "isStatic", isStatic);
}

bool Prefab::OwnsComponent(const tinystl::shared_ptr<Component>& c) const
{
    // False for an entry from an earlier layer, and also for one added live until
    // OnBeforeSerializeCallback has put it in the own layer.
    return LastLayerHolds(addedComponents, c.get());
}

bool Prefab::OwnsChild(const tinystl::shared_ptr<GameObject>& c) const
{
    return LastLayerHolds(addedChildren, c.get());
}

static TypeRegistrator prefabRegistrator(Prefab::TypeOf());
