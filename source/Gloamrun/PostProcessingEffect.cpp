/*
 * Feeds the player's health, hit and win values into a material and blits the game view through
 * it. OnEnable subscribes Draw to the game view event and makes a private material copy; Draw runs
 * from that event, and OnDisable undoes both steps. A null materialInstance is the shared signal
 * that there is nothing to draw.
 */
#include "Gloamrun/PostProcessingEffect.h"

#include "KEngine/Engine.h"
#include "KEngine/Logging.h"
#include "KEngine/Render/Graphics.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/Render.h"
#include "KEngine/Render/RenderEvents.h"

static TypeRegistrator postProcessingEffectTypeRegistrator(PostProcessingEffect::TypeOf());

ReflectedTypeBase* PostProcessingEffect::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<PostProcessingEffect>(staticType, "PostProcessingEffect", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<PostProcessingEffect, Component>(type);
        type->AddAttribute<ComponentAttribute>(false, false);
        ReflectUtils::AddVar(type, "enabled", &PostProcessingEffect::enabled);
        ReflectUtils::AddVar(type, "enabledInEditMode", &PostProcessingEffect::enabledInEditMode);
        ReflectUtils::AddVar(type, "material", &PostProcessingEffect::material);
        ReflectUtils::AddVar(type, "f1", &PostProcessingEffect::f1);
        ReflectUtils::AddVar(type, "f2", &PostProcessingEffect::f2);
    });
}

void PostProcessingEffect::OnEnable()
{
    // The callback captures the raw this pointer, so OnDisable has to drop the subscription before
    // the component goes away.
    if (RenderEvents* events = RenderEvents::Get())
        handle = events->onGameViewRendered.Subscribe([this](Render& render) { Draw(render); });
    materialInstance = Object::Instantiate(material);
    if (materialInstance && materialInstance->params.vectors.empty())
    {
        Log(LogLevel::Warning, "PostProcessingEffect: material '%s' has no vector property to take the effect's values",
            material->GetDbgName().c_str());
        materialInstance = nullptr;
    }
}

void PostProcessingEffect::OnDisable()
{
    if (RenderEvents* events = RenderEvents::Get())
        events->onGameViewRendered.Unsubscribe(handle);
    handle = GameEventHandle{-1};
    materialInstance = nullptr;
}

void PostProcessingEffect::Draw(Render&)
{
    if (!materialInstance || !enabled)
        return;
    const Engine* engine = Engine::Get();
    if (engine && engine->IsEditorMode() && !enabledInEditMode)
        return;
    if (!Render::ShouldDoPostProcessing())
        return;
    // Index 0 exists because OnEnable discards a copy without vectors. With intensity 0.4 and a
    // hit flash of 0.6, x becomes 0.4 + 0.5 * 0.6 = 0.7; the sum is not clamped, so both at 1 give
    // 1.5.
    materialInstance->params.vectors[0].value = ke::Vector4(intensity + 0.5f * intensityFromLastHit, f1, winScreenFade, f2);
    // Cleared between the write and the blit, so that the blit does not find isBaked still set
    // over changed values.
    materialInstance->backedParams.isBaked = false;
    Graphics::BlitGameView(materialInstance);
}
