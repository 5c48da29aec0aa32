#pragma once
// Makes its environment the scene's environment each time it is enabled; a null one clears the
// scene's. Disabling leaves the scene's environment as it is.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Component.h"
#include "KEngine/Reflect.h"

class SceneEnvironment;

class EnvironmentSetter : public Component
{
    KE_REFLECTED_OBJECT()

public:
    tinystl::shared_ptr<SceneEnvironment> environment;

    void OnEnable() override;
};
