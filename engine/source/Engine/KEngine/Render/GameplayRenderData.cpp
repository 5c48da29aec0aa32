#include "KEngine/Render/GameplayRenderData.h"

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
    if (const Render* render = Render::Get())
        data->windowRect = RectInt(render->gameViewMin, render->gameViewMax);
}
