/*
 * Refreshes the gameplay copy of the game-view rectangle on each Update, from the recorder while
 * it is reading and from the renderer otherwise. Changes to the live value go to the recorder
 * under the same key, so the two paths must keep the name and type in step.
 */
#include "KEngine/Render/GameplayRenderData.h"

#include "KEngine/Input/GlobalInputsState.h"
#include "KEngine/Render/Render.h"

static SceneSystemRegistrator<GameplayRenderData> gameplayRenderDataRegistrator("GameplayRenderData");
static TypeRegistrator gameplayRenderDataTypeRegistrator(GameplayRenderData::TypeOf());

ReflectedTypeBase* GameplayRenderData::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<GameplayRenderData>(staticType, "GameplayRenderData", [](ReflectedTypeBase*) {});
}

void GameplayRenderData::Update()
{
    GlobalInputsState* recorder = SceneSystem<GlobalInputsState>::Get(GetScene());
    if (recorder && recorder->IsReading())
    {
        recorder->ReadOrWrite(ke::string_view("windowRect"), &data->windowRect, RectInt::TypeOf());
        // Returning here keeps the live rectangle from overwriting the one that was read.
        return;
    }
    const Render* render = Render::Get();
    // Without a renderer the last rectangle stays in place.
    if (!render)
        return;
    const RectInt previous = data->windowRect;
    data->windowRect = RectInt(render->gameViewMin, render->gameViewMax);
    const bool changed = previous.min.x != data->windowRect.min.x || previous.min.y != data->windowRect.min.y ||
                         previous.max.x != data->windowRect.max.x || previous.max.y != data->windowRect.max.y;
    // Recorded only in the steps it changes in.
    if (recorder && changed)
        recorder->ReadOrWrite(ke::string_view("windowRect"), &data->windowRect, RectInt::TypeOf());
}
