/*
 * Describes Component and two attribute types to the reflection system and passes enable requests
 * on to the scene. Each TypeOf gives DescribeType its own static pointer and a callback that adds
 * the type's methods, if it has some. The registrators at the end call these functions during
 * static initialization.
 */
#include "KEngine/Component.h"

#include "KEngine/GameObject.h"
#include "KEngine/Scene.h"

ReflectedTypeBase* Component::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Component>(staticType, "Component", [](ReflectedTypeBase* type) {
        ReflectUtils::AddMethod(type, GenerateMethodBinding("SetEnabled", types<void, Component, bool>{}, &Component::SetEnabled,
                                                            "isEnabled"));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("gameObject", types<tinystl::shared_ptr<GameObject>, Component>{},
                                                            &Component::gameObject));
    });
}

tinystl::shared_ptr<Scene> Component::GetScene() const
{
    // Holding the locked pointer keeps the game object alive while its scene is fetched.
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    return owner ? owner->GetScene() : tinystl::shared_ptr<Scene>();
}

void Component::SetEnabled(bool isEnabled)
{
    // The flags are not touched here; the scene pointer is held until the call returns.
    if (const tinystl::shared_ptr<Scene> scene = GetScene())
        scene->SetComponentEnabledInternal(this, isEnabled);
}

ReflectedTypeBase* ComponentAttribute::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<ComponentAttribute>(staticType, "ComponentAttribute", [](ReflectedTypeBase*) {});
}

ReflectedTypeBase* ExecuteInEditModeAttribute::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<ExecuteInEditModeAttribute>(staticType, "ExecuteInEditModeAttribute", [](ReflectedTypeBase*) {});
}

// The null staticType inside each TypeOf is set before dynamic initialization starts, so
// initializers in other files may call TypeOf earlier than these lines.
static TypeRegistrator componentRegistrator(Component::TypeOf());
static TypeRegistrator componentAttributeRegistrator(ComponentAttribute::TypeOf());
static TypeRegistrator executeInEditModeAttributeRegistrator(ExecuteInEditModeAttribute::TypeOf());
