// The game's screen effect: its blit of the game view on the Noop layer's capture, and what it
// draws on OpenGL.
#include "RenderDrawTestSupport.h"

#include "Gloamrun/PostProcessingEffect.h"
#include <cstdlib>
#include "KEngine/GameObject.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/RenderSettings.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"

using draw_test::DrawFrame;
using draw_test::DrawSceneCaptured;
using draw_test::FindView;
using draw_test::Image;
using draw_test::SceneText;
using render_test::RunningEngine;

namespace
{
    const char* const kEffectMaterial = "resources/materials/postProcessingEffect.asset$0";

    // A lit grey wall filling the view, and the effect with the given material.
    std::string EffectScene(const std::string& material, bool enabled)
    {
        // An empty material leaves the property out of the scene text altogether. The values of f1
        // and f2 differ, so a swap of the two would show in the uniform.
        return SceneText()
            .Box("[0, 0, 5]", "[20, 20, 1]")
            .Camera("[0, 0, 0]", "[0, 0, 0]")
            .DirLight("[0, 0, 0]", 1.0f)
            .Object("effect", "  pos: [0, 0, 0]\n", "PostProcessingEffect",
                    std::string("  enabled: ") + (enabled ? "true" : "false") + "\n  f1: 0.25\n  f2: 0.75\n" +
                        (material.empty() ? "" : "  material: " + material + "\n"))
            .Build();
    }

    // Finds the effect by its object's tag and fails the test at the first missing link instead of
    // following a null pointer. The scene keeps ownership, so the reference is good only while the
    // scene holds the component.
    PostProcessingEffect& SceneEffect()
    {
        const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
        REQUIRE(scene);
        const tinystl::shared_ptr<GameObject> object = scene->FindGameObjectByTag("effect");
        REQUIRE(object);
        const tinystl::shared_ptr<PostProcessingEffect> effect = object->GetComponent<PostProcessingEffect>();
        REQUIRE(effect);
        return *effect;
    }

    size_t EffectBlits(const kgfx::FrameCapture& capture)
    {
        // A frame without the blit may have no such view at all, so a missing view counts as zero
        // draws and is no failure.
        const kgfx::CapturedView* view = FindView(capture, "Blit postProcessingEffect");
        return view ? view->draws.size() : 0;
    }

    // Keeps the level of each message at the same index as its text in the base class's lines.
    // That pairing needs the base to add exactly one line per call.
    class LevelCapture : public LogCapture
    {
    public:
        void Log(LogLevel level, const char* text) override
        {
            LogCapture::Log(level, text);
            levels.push_back(level);
        }
        std::vector<LogLevel> levels;
    };
}

TEST_CASE("The screen effect blits the game view with its values only when enabled with a material that takes them")
{
    struct Case
    {
        const char* what;
        std::string material;
        bool enabled;
        // Expected draws in the effect's view; a 1 also turns on the checks of the uniform's
        // values.
        size_t blits;
    };
    const Case cases[] = {
        {"enabled, effect material", kEffectMaterial, true, 1},
        {"disabled", kEffectMaterial, false, 0},
        {"no material", "", true, 0},
        {"material without a vector property", "resources/materials/simpleBlit.asset$0", true, 0},
    };
    for (const Case& c : cases)
    {
        INFO(c.what);
        ScratchDir scratch;
        // Declared before the engine, so it is there for warnings given while the scene starts and
        // outlives the engine at the end of each case.
        LevelCapture log;
        draw_test::WriteTree(draw_test::NoopSettings(), EffectScene(c.material, c.enabled));
        RunningEngine running({});
        REQUIRE(running.started);
        running.Tick(1);
        PostProcessingEffect& effect = SceneEffect();
        // Set after the tick and directly before the draw, so the draw sees exactly these numbers.
        effect.intensity = 0.5f;
        effect.intensityFromLastHit = 0.5f;
        effect.winScreenFade = 0.125f;
        const kgfx::FrameCapture& capture = DrawSceneCaptured(Render::DrawSceneParams());
        CHECK(EffectBlits(capture) == c.blits);
        if (c.blits == 1)
        {
            // The second and fourth values equal f1 and f2 from the scene, the third is the win
            // fade. The first comes from the two intensities of 0.5: 0.75 is neither one of them
            // alone nor their sum of 1.
            const kgfx::CapturedUniform* values =
                FindView(capture, "Blit postProcessingEffect")->draws[0].findUniform("uparam_effect");
            REQUIRE(values != nullptr);
            CHECK(values->value[0] == Approx(0.75f));
            CHECK(values->value[1] == Approx(0.25f));
            CHECK(values->value[2] == Approx(0.125f));
            CHECK(values->value[3] == Approx(0.75f));
            // The shared asset keeps its own values.
            CHECK(effect.material->params.vectors[0].value.x == 0.0f);
            // The blit's image is the one the frame shows.
            CHECK(Render::Get()->GetMainRenderData().gBuffer.flippedBuffer);
        }
        // Each enable warns once about a material that cannot take the values, naming it.
        const std::vector<std::string> warnings = log.LinesStartingWith({"PostProcessingEffect: material"});
        // Only the material without a vector property may warn. Being disabled or having no
        // material stays silent.
        const bool unusable = c.material.find("simpleBlit") != std::string::npos;
        REQUIRE(warnings.size() == (unusable ? 1u : 0u));
        if (unusable)
        {
            CHECK(warnings[0].find("'simpleBlit'") != std::string::npos);
            // The text has to be found again among all lines, because its index there is also the
            // index of its level.
            for (size_t i = 0; i < log.lines.size(); ++i)
            {
                if (log.lines[i] == warnings[0])
                    CHECK(log.levels[i] == LogLevel::Warning);
            }
            // A second frame with the same enabled component must not repeat the warning, so the
            // count stays at one.
            DrawSceneCaptured(Render::DrawSceneParams());
            CHECK(log.LinesStartingWith({"PostProcessingEffect: material"}).size() == 1);
        }
    }
}

TEST_CASE("Disabling the screen effect's component stops its blits and enabling brings them back")
{
    ScratchDir scratch;
    draw_test::WriteTree(draw_test::NoopSettings(), EffectScene(kEffectMaterial, true));
    RunningEngine running({});
    REQUIRE(running.started);
    running.Tick(1);
    const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
    const tinystl::shared_ptr<GameObject> object = scene->FindGameObjectByTag("effect");
    REQUIRE(object);
    // This switches the whole object, not the component's own enabled property. No tick comes
    // between the switch and the draw, so the change has to act at once, in both directions.
    scene->SetGameObjectActive(object, false);
    CHECK(EffectBlits(DrawSceneCaptured(Render::DrawSceneParams())) == 0);
    scene->SetGameObjectActive(object, true);
    CHECK(EffectBlits(DrawSceneCaptured(Render::DrawSceneParams())) == 1);
    // A debug view skips it.
    Render::Get()->renderSettings->debugType = RenderDebugDrawType::Albedo;
    CHECK(EffectBlits(DrawSceneCaptured(Render::DrawSceneParams())) == 0);
    // Puts the setting back, so the debug view does not outlast the check that needed it.
    Render::Get()->renderSettings->debugType = RenderDebugDrawType::None;
}

TEST_CASE("On OpenGL the screen effect reddens the corners with its intensity and fades to dawn with the win fade", "[gl]")
{
    render_test::KeepGlDriverLoaded();
    ScratchDir scratch;
    draw_test::WriteTree(draw_test::GlSettings(160, 90), EffectScene(kEffectMaterial, true));
    RunningEngine running({});
    REQUIRE(running.started);
    REQUIRE(kgfx::getRendererType() == kgfx::RendererType::OpenGL);
    // The reference image, drawn before the test changes any value of the effect. The comparisons
    // below are made against it.
    const Image plain = DrawFrame(running, 2);
    PostProcessingEffect& effect = SceneEffect();

    effect.intensity = 1.0f;
    const Image hurt = DrawFrame(running, 0);
    // The centre stays as it was; the corners turn red.
    CHECK(hurt.CountDifferent(plain, 70, 38, 90, 52, 2) == 0);
    // Sample points lie a few pixels inside each corner of the 160 by 90 image: 2 from the left
    // and top edges, 5 from the last column and row.
    for (const int x : {2, 154})
    {
        for (const int y : {2, 84})
        {
            INFO("corner " << x << ", " << y);
            // Pixels are four bytes each, row after row: corner (154, 84) starts at byte (84 * 160
            // + 154) * 4 = 54376.
            const size_t i = (size_t(y) * hurt.width + x) * 4;
            const int r = hurt.rgba[i], g = hurt.rgba[i + 1], b = hurt.rgba[i + 2];
            CHECK(r > g + 60);
            CHECK(r > b + 60);
            // Green must also fall below the plain image, so adding red on top of the wall would
            // not be enough.
            CHECK(g < plain.rgba[i + 1] - 30);
        }
    }

    // The intensity goes back to zero first, so that the fade is judged alone.
    effect.intensity = 0.0f;
    effect.winScreenFade = 1.0f;
    const Image dawn = DrawFrame(running, 0);
    int off = 0;
    for (int y = 0; y < dawn.height; ++y)
    {
        for (int x = 0; x < dawn.width; ++x)
        {
            const size_t i = (size_t(y) * dawn.width + x) * 4;
            // At full fade every pixel has this one colour, which is 1.0, 0.8 and 0.6 of 255, and
            // nothing of the wall is left.
            const int expected[3] = {255, 204, 153};
            for (int k = 0; k < 3; ++k)
                off += std::abs(dawn.rgba[i + k] - expected[k]) > 2 ? 1 : 0;
        }
    }
    // Counts colour channels, not pixels, that are more than 2 away, with alpha left out. One
    // check at the end stands for all 43,200 comparisons.
    CHECK(off == 0);
}
