#pragma once
// A game object built up in layers: the node it extends (merged first by the asset database)
// and then its own node, each adding components and children. After loading, the components
// and children are all layers concatenated, parent layers first. Writing writes only the own
// layer (what this document adds, reconciled with the live lists), except when the object is
// copied with Object::Instantiate, where the copy gets everything in one layer.

#include "KEngine/GameObject.h"

class Prefab : public GameObject, public ISerializable
{
    KE_REFLECTED_OBJECT()

    // One list per layer; the last list is the prefab's own document.
    ke::vector<ke::vector<tinystl::shared_ptr<Component>>> addedComponents;
    ke::vector<ke::vector<tinystl::shared_ptr<GameObject>>> addedChildren;

    ~Prefab() override;

    // Reads one layer.
    void Deserialize(const SerializationContext& ctx) override;
    void Serialize(SerializationContext& ctx) const override;
    // Own components and children added or removed at run time enter or leave the own layer;
    // children flagged DontSerialize stay out of it.
    void OnBeforeSerializeCallback() override;
    // Rebuilds the lists from the layers, then repairs as a game object does.
    void OnAfterDeserializeCallback() override;

    // Whether the own layer holds `c`.
    bool OwnsComponent(const tinystl::shared_ptr<Component>& c) const;
    bool OwnsChild(const tinystl::shared_ptr<GameObject>& c) const;

private:
    void ResetLayers();
};
