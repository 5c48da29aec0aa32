/*
 * Runs the whole engine with small configurations and checks the render system over its life:
 * start-up, frames, changes of settings and shutdown. Each test prepares a scratch directory with
 * config and assets before it starts the engine, because these are read during start-up, then
 * ticks frames or calls the renderer directly. Results are read from the renderer, the graphics
 * layer and the captured log. Leaving the scope of the running engine shuts it down.
 */
#include "RenderSystemTestSupport.h"

#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/Dbg.h"
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/Render.h"
#include "KEngine/Render/RenderPreset.h"
#include "KEngine/Render/Shader.h"

using render_test::RunningEngine;

namespace
{
    // Asked once while the engine runs and once after it has gone, to show that the define is
    // added and taken away again.
    bool HasGlobalDefine(const char* name)
    {
        for (const ShaderDefine& define : Shader::GetGlobalDefines())
        {
            if (define.name == name)
                return true;
        }
        return false;
    }

    // Gives a number where Contains gives only yes or no, which is needed to show that a message
    // was logged exactly once.
    size_t CountStartingWith(const LogCapture& log, const std::string& prefix)
    {
        return log.LinesStartingWith({prefix}).size();
    }
}

TEST_CASE("A headless engine runs the render system on the Noop layer and shuts it down cleanly")
{
    ScratchDir scratch;
    // Declared outside the inner scope so that it also records the shutdown and can be searched
    // after the engine is gone.
    LogCapture log;
    {
        RunningEngine running({"headless=true"});
        REQUIRE(running.started);
        Render* render = Render::Get();
        REQUIRE(render != nullptr);

        CHECK(log.Contains("got headless config, switching to noop backend"));
        CHECK(log.Contains("Skipping window creation, running in headless mode"));
        CHECK(log.Contains("Using bgfx renderer 'Noop'"));
        CHECK(log.Contains("no renderSettings settings found"));
        CHECK(log.Contains("Failed to find default assets"));
        CHECK(Render::window == nullptr);
        CHECK(kgfx::getRendererType() == kgfx::RendererType::Noop);
        // Without a window the size is 1 by 1 and not zero.
        CHECK(render->windowSizeInPixels == ke::Vector2Int(1, 1));
        CHECK(render->windowSize == ke::Vector2Int(1, 1));
        CHECK(HasGlobalDefine("SSAO_DOWNSAMPLE"));

        // Without the asset the defaults stand, plus the generated textures, found by path too.
        REQUIRE(render->defaultAssets);
        const DefaultRenderAssets& assets = *render->defaultAssets;
        CHECK_FALSE(assets.simpleBlitMat);
        for (const tinystl::shared_ptr<Texture>& texture :
             {assets.blackTexture, assets.whiteTexture, assets.defaultMetalic, assets.defaultNormalTexture, assets.defaultCubemap})
        {
            REQUIRE(texture);
            CHECK(kgfx::isValid(texture->handle));
        }
        // The emissive default is the very same texture object as the black one, not a second
        // texture that looks alike.
        CHECK(assets.defaultEmissiveTexture == assets.blackTexture);
        CHECK(assets.whiteTexture->size == ke::Vector2Int(1, 1));
        // The size reads 1 by 6, as a flat image would, so the texture info is asked as well
        // whether the layer really made a cube map.
        CHECK(assets.defaultCubemap->size == ke::Vector2Int(1, 6));
        REQUIRE(kgfx::getTextureInfo(assets.defaultCubemap->handle) != nullptr);
        CHECK(kgfx::getTextureInfo(assets.defaultCubemap->handle)->cubeMap);
        // Equality of pointers shows that loading by path hands out the generated object itself.
        CHECK(AssetDatabase::Get()->Load<Texture>(ke::string_view("runtime/textures/normal")) == assets.defaultNormalTexture);

        // Every frame stops before the scene: the game view is the placeholder and the debug
        // drawing of the frame is dropped.
        render->gameViewMax = ke::Vector2Int(7, 7);
        // Queues one line, so that the empty list after the ticks proves the drawing was dropped.
        // The odd view size set above likewise shows that the frame writes the placeholder of 100
        // by 100.
        Dbg::DrawLine(ke::Vector3(0, 0, 0), ke::Vector3(1, 1, 1), Color(1, 0, 0, 1));
        running.Tick(2);
        CHECK(render->gameViewMin == ke::Vector2Int(0, 0));
        CHECK(render->gameViewMax == ke::Vector2Int(100, 100));
        CHECK(Dbg::GetRays().startEnd.empty());
        // The counter is still at its first value after two ticks, so no pass of the frame took a
        // view.
        CHECK(render->currentFreeViewId == Render::firstFrameViewId);
        CHECK(render->m_lastRenderedFrameNum != UINT32_MAX);
    }
    // The engine has left its scope: the renderer, the graphics layer and the global define must
    // all be gone.
    CHECK(Render::Get() == nullptr);
    CHECK(kgfx::getCaps() == nullptr);
    CHECK_FALSE(HasGlobalDefine("SSAO_DOWNSAMPLE"));
    // No uniform or target was destroyed twice.
    for (const std::string& line : log.lines)
        CHECK(line.find("invalid") == std::string::npos);
}

TEST_CASE("Default render assets that name a white texture still get the generated one")
{
    ScratchDir scratch;
    render_test::WriteAssetTree("RenderSettings$0:\n  backend: 0\n");
    // The asset deliberately points the white texture at the path of the black one, so a stored
    // value that won would be visible as the wrong texture.
    ScratchDir::WriteFile("assets/resources/defaultRenderAssets.asset",
                          "DefaultRenderAssets$0:\n  whiteTexture: runtime/textures/black$0\n");
    LogCapture log;
    RunningEngine running({});
    REQUIRE(running.started);
    // Proves that the asset was found, so the white texture checked below is not merely the result
    // of the missing-asset path.
    CHECK_FALSE(log.Contains("Failed to find default assets"));
    const DefaultRenderAssets& assets = *Render::Get()->defaultAssets;
    REQUIRE(assets.whiteTexture);
    CHECK(assets.whiteTexture != assets.blackTexture);
    // The lookup by path agrees with the field, so both routes lead to the generated texture.
    CHECK(AssetDatabase::Get()->Load<Texture>(ke::string_view("runtime/textures/white")) == assets.whiteTexture);
}

TEST_CASE("The settings choose the backend and the headless configuration forces Noop")
{
    struct Case
    {
        const char* settings;
        bool headless;
        kgfx::RendererType::Enum expected;
    };
    // Backend 0 gives Noop by itself, and backend 8 gives OpenGL unless the headless option
    // overrides it. The second and third rows differ only in that option.
    const Case cases[] = {
        {"RenderSettings$0:\n  backend: 0\n", false, kgfx::RendererType::Noop},
        {"RenderSettings$0:\n  backend: 8\n", true, kgfx::RendererType::Noop},
        {"RenderSettings$0:\n  backend: 8\n", false, kgfx::RendererType::OpenGL},
    };
    render_test::KeepGlDriverLoaded();
    for (const Case& c : cases)
    {
        // Every round gets its own directory. It is declared before the engine and so is destroyed
        // after it.
        ScratchDir scratch;
        render_test::WriteAssetTree(c.settings, "forcedInitialScreenWidth: 160\nforcedInitialScreenHeight: 90\n");
        LogCapture log;
        RunningEngine running(c.headless ? std::vector<std::string>{"headless=true"} : std::vector<std::string>{});
        INFO(c.settings << " headless " << c.headless);
        REQUIRE(running.started);
        CHECK(kgfx::getRendererType() == c.expected);
        // A window exists exactly when a real backend runs, also when Noop comes from the settings
        // and not from the headless option.
        CHECK((Render::window != nullptr) == (c.expected != kgfx::RendererType::Noop));
        CHECK_FALSE(log.Contains("no renderSettings settings found"));
        // The switch is logged only when the option forces it: the first row ends on Noop as well,
        // but without this line.
        CHECK(log.Contains("got headless config, switching to noop backend") == c.headless);
        running.Tick(1);
    }
}

TEST_CASE("View ids run upward from 16 per frame and overflow into one shared view")
{
    ScratchDir scratch;
    LogCapture log;
    RunningEngine running({"headless=true"});
    REQUIRE(running.started);
    Render* render = Render::Get();

    render->BeginFrame();
    CHECK(render->GetNextFreeViewId("First") == 16);
    CHECK(render->GetNextFreeViewId("Second") == 17);
    CHECK(std::string(kgfx::getViewName(16)) == "First");
    CHECK(std::string(kgfx::getViewName(17)) == "Second");
    // Uses up the ids from 18 to the last one before overflowViewId, each of which must still be
    // handed out in order. The next request is then the first to overflow.
    for (int id = 18; id < Render::overflowViewId; ++id)
        REQUIRE(render->GetNextFreeViewId("Pass") == id);
    CHECK(render->GetNextFreeViewId("Late") == Render::overflowViewId);
    CHECK(render->GetNextFreeViewId("Later") == Render::overflowViewId);
    // Two requests overflow, but only 'Late', the first of them, is logged; 'Later' gets the
    // shared view silently.
    CHECK(CountStartingWith(log, "Out of views this frame: 'Late'") == 1);
    CHECK(CountStartingWith(log, "Out of views") == 1);

    // A new frame starts counting at 16 again, even after an overflow.
    render->BeginFrame();
    CHECK(render->GetNextFreeViewId("Again") == 16);
}

TEST_CASE("Render targets follow the game resolution and settings, and are rebuilt only when these change")
{
    ScratchDir scratch;
    // A fixed resolution makes the expected sizes independent of the window size.
    render_test::WriteAssetTree("RenderSettings$0:\n  backend: 0\n  fixGameResolution: true\n  fixedGameResolution:\n    x: 320\n    y: 180\n");
    RunningEngine running({});
    REQUIRE(running.started);
    Render* render = Render::Get();
    // Refers to the live settings, so a change made through it is seen by the next tick.
    RenderSettings& settings = *render->renderSettings;
    // The G-buffer is rebuilt in place, so this reference shows the current handles after each
    // change.
    const GBuffer& gBuffer = render->GetMainRenderData().gBuffer;

    running.Tick(1);
    REQUIRE(render->GetMainRenderData().IsValid());
    CHECK(gBuffer.size == ke::Vector2Int(320, 180));
    CHECK(gBuffer.aoSize == ke::Vector2Int(320, 180));
    CHECK(std::string(kgfx::getName(gBuffer.buffer)) == "gbuffer");
    CHECK(std::string(kgfx::getName(gBuffer.albedoTexture2)) == "albedo2");
    // There is no texture at attachment 1, so the second buffer carries only its colour at
    // attachment 0.
    CHECK(kgfx::getTexture(gBuffer.buffer2, 1).idx == UINT16_MAX);
    // A copy of the handle, to show that three further frames with the same settings keep the
    // texture.
    const kgfx::TextureHandle steadyAlbedo = gBuffer.albedoTexture;
    running.Tick(3);
    CHECK(gBuffer.albedoTexture.idx == steadyAlbedo.idx);

    // The lambdas below capture nothing, so each converts to the plain function pointer.
    struct Change
    {
        const char* what;
        void (*apply)(RenderSettings&);
        ke::Vector2Int size;
        ke::Vector2Int aoSize;
        kgfx::TextureFormat::Enum colorFormat;
    };
    // The changes add up, as the settings are not reset between rows. Downsampling set by the
    // first row still halves 64 by 48 to 32 by 24 in the last, and the unlisted format value 9,
    // which falls back to RGBA32F, stays in force for the rows after it.
    const Change changes[] = {
        {"downsampled ambient occlusion", [](RenderSettings& s) { s.ssaoDownsample = 1; }, {320, 180}, {160, 90},
         kgfx::TextureFormat::RGBA8},
        {"packed float colour", [](RenderSettings& s) { s.backBufferFormat = BackBufferFormat::Rg11b10f; }, {320, 180},
         {160, 90}, kgfx::TextureFormat::RG11B10F},
        {"a stored format outside the list", [](RenderSettings& s) { s.backBufferFormat = BackBufferFormat(9); },
         {320, 180}, {160, 90}, kgfx::TextureFormat::RGBA32F},
        {"the reset flags", [](RenderSettings& s) { s.vsync = true; }, {320, 180}, {160, 90}, kgfx::TextureFormat::RGBA32F},
        {"a new fixed resolution", [](RenderSettings& s) { s.fixedGameResolution = ke::Vector2Int(64, 48); }, {64, 48},
         {32, 24}, kgfx::TextureFormat::RGBA32F},
    };
    for (const Change& change : changes)
    {
        INFO(change.what);
        // Has to be a copy taken before the change, since the field itself is overwritten by the
        // rebuild.
        const kgfx::TextureHandle before = gBuffer.albedoTexture;
        change.apply(settings);
        running.Tick(1);
        CHECK(gBuffer.albedoTexture.idx != before.idx);
        CHECK(gBuffer.size == change.size);
        CHECK(gBuffer.aoSize == change.aoSize);
        REQUIRE(kgfx::getTextureInfo(gBuffer.albedoTexture) != nullptr);
        CHECK(kgfx::getTextureInfo(gBuffer.albedoTexture)->format == change.colorFormat);
        CHECK(kgfx::getTextureInfo(gBuffer.ambientOcclusionTexture)->width == change.aoSize.x);
        const kgfx::TextureHandle rebuilt = gBuffer.albedoTexture;
        // Without a further change the new targets must stay, so a change causes one rebuild and
        // not one per frame.
        running.Tick(2);
        CHECK(gBuffer.albedoTexture.idx == rebuilt.idx);
    }
}

TEST_CASE("Shaders of the settings' preset, read before the layer started, are read again with programs")
{
    ScratchDir scratch;
    // Mounts the fixture assets and their library in place of a generated asset tree, so the
    // settings come with a preset that names a shader. Saving of settings is switched off.
    ScratchDir::WriteFile("config.yaml", std::string("mountAssets:\n  - ") + RENDER_SYSTEM_FIXTURE + "\nmountLibraries:\n  - " +
                                             RENDER_SYSTEM_CACHE + "\nenableSettingsSave: false\n");
    LogCapture log;
    RunningEngine running({});
    REQUIRE(running.started);
    Render* render = Render::Get();
    REQUIRE(render->renderSettings->preset);
    CHECK_FALSE(render->renderSettings->HasShadows());
    const tinystl::shared_ptr<Shader>& replacement = render->renderSettings->preset->mainReplacementShader;
    REQUIRE(replacement);
    // A shader object alone would not do: the read before the layer started leaves it without a
    // program, so this shows that the second read took place.
    CHECK(replacement->HasProgram());
    // The first read, before the layer ran, built nothing and reported no failure.
    CHECK_FALSE(log.Contains("fs shader failed"));
    CHECK_FALSE(log.Contains("createShader: the layer is not initialised"));
    // One frame is run with the preset's shaders in place.
    running.Tick(1);
}
