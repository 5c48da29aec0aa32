/*
 * Checks the renderer's settings arithmetic and its small services against expected values: reset
 * flags, game resolution, pipeline switches, debug texture names, screenshot requests and the
 * layer's callbacks. Cases that depend only on settings build a bare Render or RenderSettings,
 * while those that need the layer's limits or rendered frames start a headless engine in a scratch
 * folder. The scratch folder is declared before the engine, because locals are destroyed in
 * reverse order and the folder has to outlive the engine.
 */
#include "RenderSystemTestSupport.h"

#include <filesystem>
#include <limits>
#include <stb_image.h>
#include "KEngine/Render/Render.h"
#include "KEngine/Render/RenderCallbacks.h"
#include "KEngine/Render/RenderPreset.h"

using render_test::RunningEngine;

TEST_CASE("Reset flags combine vsync, anisotropy and the clamped MSAA level")
{
    struct Case
    {
        bool vsync;
        bool maxAnisotropy;
        MsaaType msaa;
        uint32_t expected;
    };
    // The settings add up as separate bits: 0x190 is the 0x100 of the first row plus 0x90 for
    // vsync and x2 together. MsaaType(9) gives the same 0x40 as x16, which is the clamp.
    const Case cases[] = {
        {false, true, MsaaType::None, 0x100},
        {false, false, MsaaType::x16, 0x40},
        {true, true, MsaaType::x2, 0x190},
        {false, false, MsaaType(9), 0x40},
        {false, false, MsaaType::None, 0x0},
    };
    for (const Case& c : cases)
    {
        RenderSettings settings;
        settings.vsync = c.vsync;
        settings.maxAnisotropy = c.maxAnisotropy;
        settings.msaa = c.msaa;
        CHECK(Render::CalcResetFlags(settings) == c.expected);
    }
}

TEST_CASE("The game resolution scales the window, a preset's scale wins, a fixed resolution wins over both")
{
    struct Case
    {
        ke::Vector2Int window;
        float scale;
        float presetScale;   // < 0: no preset
        bool fixed;
        ke::Vector2Int expected;
    };
    // With a 1920 x 1080 window, 0.5 gives 960 x 540, and a preset of 0.25 gives 480 x 270 because
    // it replaces the 0.5 instead of multiplying it. A scale of 0 leaves the window size
    // unchanged. The fixed rows give 1920 x 1080 even for a 1000 x 600 window.
    const Case cases[] = {
        {{1920, 1080}, 0.5f, -1.0f, false, {960, 540}},
        {{1920, 1080}, 0.0f, -1.0f, false, {1920, 1080}},
        {{1920, 1080}, 0.5f, 0.25f, false, {480, 270}},
        {{1920, 1080}, 0.5f, 0.25f, true, {1920, 1080}},
        {{1000, 600}, 0.5f, -1.0f, true, {1920, 1080}},
        // A minimised window or a tiny scale still gives one pixel per axis.
        {{1, 1}, 0.1f, -1.0f, false, {1, 1}},
        {{0, 0}, 1.0f, -1.0f, false, {1, 1}},
    };
    for (const Case& c : cases)
    {
        Render render;
        render.renderSettings = tinystl::make_shared<RenderSettings>();
        render.renderSettings->resolutionScale = c.scale;
        render.renderSettings->fixGameResolution = c.fixed;
        // A negative marker leaves the preset null, which is what makes the settings' own scale
        // count.
        if (c.presetScale >= 0.0f)
        {
            render.renderSettings->preset = tinystl::make_shared<RenderPreset>();
            render.renderSettings->preset->resolutionScale = c.presetScale;
        }
        render.windowSizeInPixels = c.window;
        const ke::Vector2Int size = render.CalcGameResolution();
        INFO("window " << c.window.x << "x" << c.window.y << " scale " << c.scale << " preset " << c.presetScale);
        CHECK(size == c.expected);
    }
}

TEST_CASE("A preset decides the pipeline switches over the settings' own, without one shadows are always on")
{
    RenderSettings settings;
    settings.ssao = false;
    settings.zPrepass = false;
    settings.disablePostProcess = true;
    settings.resolutionScale = 0.5f;
    CHECK(settings.HasShadows());
    CHECK_FALSE(settings.HasSSAO());
    CHECK_FALSE(settings.HasZPrepass());
    CHECK_FALSE(settings.HasPostProcess());
    CHECK(settings.GetResolutionScale() == 0.5f);

    // A default preset turns on what the settings turn off.
    settings.preset = tinystl::make_shared<RenderPreset>();
    // The three switches still hold the values set above, so these results can come only from the
    // preset; the scale likewise moves from 0.5 to 1.0.
    CHECK(settings.HasShadows());
    CHECK(settings.HasSSAO());
    CHECK(settings.HasZPrepass());
    CHECK(settings.HasPostProcess());
    CHECK(settings.GetResolutionScale() == 1.0f);

    // The roles are now swapped: the settings ask for everything and the preset refuses. Both
    // directions are needed, since combining the two with OR would pass the first half and
    // combining them with AND would pass this one.
    settings.ssao = true;
    settings.zPrepass = true;
    settings.disablePostProcess = false;
    settings.preset->hasShadows = false;
    settings.preset->hasSSAO = false;
    settings.preset->hasZPrepass = false;
    settings.preset->disablePostProcess = true;
    CHECK_FALSE(settings.HasShadows());
    CHECK_FALSE(settings.HasSSAO());
    CHECK_FALSE(settings.HasZPrepass());
    CHECK_FALSE(settings.HasPostProcess());
}

TEST_CASE("A preset's absurd resolution scale gives the largest targets the layer can create")
{
    ScratchDir scratch;
    RunningEngine running({"headless=true"});
    REQUIRE(running.started);
    Render* render = Render::Get();
    render->renderSettings->preset = tinystl::make_shared<RenderPreset>();
    // The limit is read from the running layer, so the engine must have started before this line.
    const int32_t maxSide = int32_t(kgfx::getCaps()->limits.maxTextureSize);
    // Either scale takes a window side of one pixel or more far beyond int32_t, and converting
    // such a float to an integer is undefined in C++. The clamp therefore has to come before the
    // conversion.
    for (float scale : {1e10f, std::numeric_limits<float>::infinity()})
    {
        render->renderSettings->preset->resolutionScale = scale;
        INFO("scale " << scale);
        CHECK(render->CalcGameResolution() == ke::Vector2Int(maxSide, maxSide));
    }
}

TEST_CASE("Debug texture names stay unique across registrations and removals")
{
    Render render;
    const kgfx::TextureHandle a{1}, b{2}, c{3}, d{4};
    render.DbgRegisterTexture(a, "atlas");
    render.DbgRegisterTexture(b, "atlas");
    render.DbgRegisterTexture(c, "atlas");
    // This name begins with the generated "atlas_1" but is a different name, so it must be kept as
    // it is and must not count as a taken suffix.
    render.DbgRegisterTexture(d, "atlas_1x");
    // Lists the records in registry order as name=handle; the capture by reference makes each call
    // read the current state.
    auto names = [&render] {
        std::vector<std::string> list;
        for (const Render::DbgRegisteredTexture& entry : render.DbgGetAllRegisteredTextures())
            list.push_back(std::string(entry.name.c_str()) + "=" + std::to_string(entry.handle.idx));
        return list;
    };
    CHECK(names() == std::vector<std::string>{"atlas=1", "atlas_1=2", "atlas_2=3", "atlas_1x=4"});

    // Removing b frees "atlas_1" while "atlas_2" stays in use. Registering b again takes the
    // lowest free suffix, and the record goes to the end of the list.
    render.DbgUnregisterTexture(b);
    render.DbgRegisterTexture(b, "atlas");
    CHECK(names() == std::vector<std::string>{"atlas=1", "atlas_2=3", "atlas_1x=4", "atlas_1=2"});

    // The same handle twice: unregistering removes only the first record.
    render.DbgRegisterTexture(a, "atlas");
    render.DbgUnregisterTexture(a);
    // Handle 1 was recorded as "atlas" and then as "atlas_3", since the plain name and the
    // suffixes 1 and 2 were taken. The first of the two records is gone, the second remains.
    CHECK(names() == std::vector<std::string>{"atlas_2=3", "atlas_1x=4", "atlas_1=2", "atlas_3=1"});
    render.DbgUnregisterTexture(kgfx::TextureHandle{99});
    CHECK(names().size() == 4);
}

TEST_CASE("make_screenshot asks for the back buffer after the given number of rendered frames")
{
    struct Case
    {
        std::vector<std::string> args;
        int expectedTick;   // 0: never within the frames run
    };
    // A count that is not a number or is negative falls back to the first frame, and a third
    // argument is ignored. With the count or both arguments missing, no screenshot is requested.
    const Case cases[] = {
        {{"shots/level1", "3"}, 3},
        {{"out", "x"}, 1},
        {{"out", "-2"}, 1},
        {{"out", "2", "ignored"}, 2},
        {{"out"}, 0},
        {{}, 0},
    };
    for (const Case& c : cases)
    {
        ScratchDir scratch;
        // The option comes last in the fixed part so that the case's own arguments follow it
        // directly.
        std::vector<std::string> args = {"headless=true", "--make_screenshot"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunningEngine running(args);
        REQUIRE(running.started);
        int requestedAt = 0;
        std::string path;
        for (int tick = 1; tick <= 5; ++tick)
        {
            running.Tick(1);
            const kgfx::FrameCapture& capture = render_test::LastCapture();
            // Only the first frame that shows the request is kept, so a later one cannot overwrite
            // the tick or the path.
            if (capture.screenShotRequested && requestedAt == 0)
            {
                requestedAt = tick;
                path = capture.screenShotPath;
            }
        }
        INFO("arguments: " << c.args.size());
        CHECK(requestedAt == c.expectedTick);
        if (c.expectedTick != 0)
            CHECK(path == c.args[0]);
    }
}

TEST_CASE("The layer's callbacks write screenshots as PNG and log fatal errors with the layer's text")
{
    ScratchDir scratch;
    LogCapture log;
    // 2 x 2 BGRA, rows top to bottom: blue, green / red, white.
    const uint8_t bgra[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    // The pitch of 8 is two pixels of four bytes each. The path has no extension; the callback
    // adds ".png".
    callbacksForBgfx.screenShot("shot", 2, 2, 8, bgra, sizeof(bgra), false);
    int width = 0, height = 0, channels = 0;
    // Asking for four channels makes a row 2 * 4 = 8 bytes, so index 8 is the first pixel of the
    // second row. The loader returns RGBA, so the blue stored as 255, 0, 0 must come back as 0, 0,
    // 255.
    uint8_t* pixels = stbi_load("shot.png", &width, &height, &channels, 4);
    REQUIRE(pixels != nullptr);
    CHECK(width == 2);
    CHECK(height == 2);
    CHECK((pixels[0] == 0 && pixels[1] == 0 && pixels[2] == 255));    // top-left is blue
    CHECK((pixels[8] == 255 && pixels[9] == 0 && pixels[10] == 0));   // bottom-left is red
    stbi_image_free(pixels);

    // The folder does not exist, so the write fails; the callback has to report that in the log
    // and return.
    callbacksForBgfx.screenShot("missing/folder/shot", 2, 2, 8, bgra, sizeof(bgra), false);
    CHECK_FALSE(std::filesystem::exists("missing/folder/shot.png"));
    CHECK(log.Contains("Failed to write screenshot 'missing/folder/shot.png'"));

    callbacksForBgfx.fatal("Renderer.cpp", 12, kgfx::Fatal::DeviceLost, "device lost");
    callbacksForBgfx.fatal("Renderer.cpp", 13, kgfx::Fatal::DebugCheck, nullptr);
    // Each fatal call adds its text as the last log line, so the first text is now second from the
    // end. A null text is logged as an empty line.
    CHECK(log.lines[log.lines.size() - 2] == "device lost");
    CHECK(log.lines.back().empty());
}
