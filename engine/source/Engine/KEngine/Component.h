#pragma once
// Base of every unit of behaviour or data attached to a game object. The game object owns its
// components; a component refers back through a weak pointer. The scene alone decides when a
// component is enabled, updated and disabled (Scene::SetComponentEnabledInternal); a component
// only offers the hooks and a request to change its state.
//
// A component type declares its per-step work with one ComponentAttribute on its reflected type
// (hasUpdate when it overrides Update, hasRenderUpdate when it overrides RenderUpdate), and adds
// ExecuteInEditModeAttribute when it must also run in scenes opened for editing.

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include "KEngine/Object.h"
#include "KEngine/SimpleFieldAttributes.h"

class GameObject;
class Scene;

class Component : public Object
{
    KE_REFLECTED_OBJECT()

    enum SPARSE_INDEX : uint32_t
    {
        UPDATE = 0,
        RENDER_UPDATE = 1,
        COUNT = 2,
    };

    enum FLAGS : uint32_t
    {
        NONE = 0,
        IS_ENABLED = 1,
        IGNORE_RENDER_UPDATE = 2,
        IGNORE_UPDATE = 4,
    };

    static constexpr uint32_t NO_SLOT = 0xFFFFFFFFu;

    // Slots in the scene's sparse sets; NO_SLOT (read as -1) when in no set. Written only by the sets.
    uint32_t sparseIndex[COUNT] = {NO_SLOT, NO_SLOT};
    FLAGS flags = NONE;
    tinystl::weak_ptr<GameObject> m_gameObject;

    virtual void RenderUpdate() {}
    virtual void Update() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnValidate() {}
    virtual void OnDrawGizmos() {}
    // Kept for the types that declare one; the scene does not order passes by it.
    virtual int GetUpdateOrder() const { return 0; }

    // Empty when there is no game object or it is gone.
    tinystl::shared_ptr<GameObject> gameObject() const { return m_gameObject.lock(); }
    // The game object's scene; empty without a game object or a scene.
    tinystl::shared_ptr<Scene> GetScene() const;

    bool IsEnabled() const { return HasFlag(IS_ENABLED); }
    bool HasFlag(FLAGS flag) const { return (flags & flag) != 0; }
    FLAGS GetFlags() const { return flags; }
    void SetFlags(FLAGS newFlags) { flags = newFlags; }

    // Asks the scene of the game object; outside a scene nothing changes.
    void SetEnabled(bool isEnabled);

    // An owner sharing the game object's entry for `component`; empty when the game object is
    // gone or does not list it. Defined in GameObject.h.
    template <class T>
    static tinystl::shared_ptr<T> ToShared(T* component);
};

inline Component::FLAGS operator|(Component::FLAGS a, Component::FLAGS b)
{
    return Component::FLAGS(uint32_t(a) | uint32_t(b));
}

// Whether a component type has per-step (Update) and per-frame (RenderUpdate) work.
class ComponentAttribute : public ClassAttribute
{
    KE_REFLECTED_OBJECT()

    bool hasRenderUpdate = false;
    bool hasUpdate = false;

    ComponentAttribute() = default;
    ComponentAttribute(bool renderUpdate, bool update) : hasRenderUpdate(renderUpdate), hasUpdate(update) {}
};

// The component type runs in scenes opened for editing.
class ExecuteInEditModeAttribute : public ClassAttribute
{
    KE_REFLECTED_OBJECT()
};
