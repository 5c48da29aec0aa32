/*
 * Adds each registrator to the game library's registry as it is constructed and describes
 * SystemBase for reflection.
 */
#include "KEngine/System.h"

#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Reflect.h"

static TypeRegistrator systemBaseTypeRegistrator(SystemBase::TypeOf());

SystemRegistratorBase::SystemRegistratorBase(const char* name) : systemName(name)
{
    // Only the address is passed on: the derived part is not built yet, so CreateSystem cannot be
    // called here.
    GameLibraryStaticStorage::Get().AddSystemRegistrator(this);
}

SceneSystemRegistratorBase::SceneSystemRegistratorBase(const char* name) : systemName(name)
{
    GameLibraryStaticStorage::Get().AddSceneSystemRegistrator(this);
}

ReflectedTypeBase* SystemBase::GetType()
{
    return TypeOf();
}

ReflectedTypeBase* SystemBase::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<SystemBase>(staticType, "SystemBase", [](ReflectedTypeBase*) {});
}
