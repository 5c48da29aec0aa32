#pragma once
// The rectangle of the window in which the game image is shown, as gameplay code sees it: taken
// from the renderer once per fixed step, so that every reader within a step (screen rays, touch
// sticks, the game UI) agrees on it. Readers reach it through SceneSystem<GameplayRenderData>::Get.

#include <TINYSTL/unique_ptr.h>
#include "KEngine/Math/Geometry.h"
#include "KEngine/Reflect.h"
#include "KEngine/SceneSystem.h"

struct GameplayRenderDataData
{
    RectInt windowRect{{0, 0}, {0, 0}};
};

class GameplayRenderData : public SceneSystem<GameplayRenderData>
{
public:

    // Takes the renderer's game-view rectangle (window pixels, y down).
    void Update() override;
    RectInt GetWindowRect() const { return data->windowRect; }

    ReflectedTypeBase* GetType() override { return TypeOf(); }
    static ReflectedTypeBase* TypeOf();

private:
    tinystl::unique_ptr<GameplayRenderDataData> data{new GameplayRenderDataData()};
};
