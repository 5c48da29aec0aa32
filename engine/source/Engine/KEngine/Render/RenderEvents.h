#pragma once
// The renderer's two multicast events. onGameViewRendered is raised by the scene draw of the game
// view after its post-processing blits, so that game effects can add blits of their own;
// onBeforeCameraRender is raised by every camera as it is prepared for a draw.

#include "KEngine/GameEvent.h"
#include "KEngine/Reflect.h"
#include "KEngine/System.h"

class ICamera;
class Render;

class RenderEvents : public System<RenderEvents>
{
public:
    static RenderEvents* Get() { return SystemSlot<RenderEvents>::GetInternal(); }

    ReflectedTypeBase* GetType() override { return TypeOf(); }
    static ReflectedTypeBase* TypeOf();

    GameEvent<Render&> onGameViewRendered;
    GameEvent<const ICamera&> onBeforeCameraRender;
};
