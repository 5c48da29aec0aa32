/*
 * A component that takes its own game object out of the scene when RenderUpdate runs, and does
 * nothing without an owner or a scene.
 */
#include "KEngine/Physics/RemoveOnRenderUpdate.h"

#include "KEngine/GameObject.h"
#include "KEngine/Scene.h"

ReflectedTypeBase* RemoveOnRenderUpdate::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<RemoveOnRenderUpdate>(staticType, "RemoveOnRenderUpdate", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<RemoveOnRenderUpdate, Component>(type);
        type->AddAttribute<ComponentAttribute>(true, false);
        type->AddAttribute<ExecuteInEditModeAttribute>();
    });
}

void RemoveOnRenderUpdate::RenderUpdate()
{
    // Holding a shared pointer keeps the object alive until this function returns, even once the
    // scene lets go.
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    if (!owner)
        return;
    if (const tinystl::shared_ptr<Scene> scene = owner->GetScene())
        scene->RemoveGameObject(owner);
}
