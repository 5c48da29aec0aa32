/*
 * Tests the Dear ImGui renderer from its built-in shaders to finished pixels. The embedded
 * programs are compared with a fresh compile of their sources. Frames built between
 * imguiBeginFrame and imguiEndFrame are then examined in the Noop capture for view, state, texture
 * and clip values, and one frame is read back from the GL backend. The last test starves the
 * transient buffers to see both this renderer and the debug-draw encoder drop their geometry. A
 * session needs a running layer and has to end before the layer does.
 */
#include <imgui.h>

#include <cstring>

#include <kgfx/DebugDraw.h>
#include <kgfx/ImguiRenderer.h>

#include "EmbeddedShaders.h"
#include "GlFixture.h"
#include "ShaderCompiler.h"
#include "TestSupport.h"

using kgfx::test::bgra;
using kgfx::test::GlFixture;
using kgfx::test::NoopFixture;

namespace
{
    const kgfx::CapturedView& requireView(const kgfx::FrameCapture& capture, kgfx::ViewId id)
    {
        // A view missing from the capture fails the test here instead of being dereferenced as
        // null.
        const kgfx::CapturedView* view = capture.findView(id);
        REQUIRE(view != nullptr);
        return *view;
    }

    // The colour is written as 0xAABBGGRR: on a little-endian machine its bytes lie in memory as
    // R, G, B, A, the order of RGBA8. So 0xff0000ff is opaque red and 0xffff0000 opaque blue.
    kgfx::TextureHandle solidTexture(uint32_t abgr)
    {
        return kgfx::createTexture2D(1, 1, false, 1, kgfx::TextureFormat::RGBA8, KGFX_TEXTURE_NONE,
                                     kgfx::copy(&abgr, 4));
    }

    struct ImguiSession
    {
        explicit ImguiSession(float fontSize = 18.0f) { REQUIRE(imguiCreate(fontSize)); }
        ~ImguiSession() { imguiDestroy(); }
    };

    // Keeps only the names, in order, so the comparison below does not look at other fields of a
    // uniform.
    std::vector<std::string> uniformNames(const std::vector<kgfx::ShaderUniformDesc>& uniforms)
    {
        std::vector<std::string> names;
        for (const kgfx::ShaderUniformDesc& u : uniforms)
            names.push_back(u.name);
        return names;
    }
}

TEST_CASE("The built-in programs match what the shader compiler reads from their sources", "[imgui][debugdraw]")
{
    const std::pair<kgfx::extras::EmbeddedProgram, const char*> programs[] = {
        {kgfx::extras::EmbeddedProgram::DebugDraw, "debugdraw"}, {kgfx::extras::EmbeddedProgram::Imgui, "imgui"}};
    // Relative to the working directory, so the test only finds the sources when run from a folder
    // two levels below the root that holds engine.
    const std::string folder = "../../engine/source/libs/kgfx/extras/shaders/";
    for (const auto& [program, file] : programs)
    {
        const kgfx::ShaderBinary embedded[2] = {kgfx::extras::embeddedVertexShader(program),
                                                kgfx::extras::embeddedFragmentShader(program)};
        for (const kgfx::ShaderBinary& stage : embedded)
        {
            shaderc::ShaderCompileOptions options;
            // The stage picks the source file: debugdraw.vs for the vertex half, debugdraw.fs for
            // the fragment half.
            options.sourcePath = folder + file + (stage.stage == kgfx::ShaderStage::Vertex ? ".vs" : ".fs");
            shaderc::CompiledShader compiled;
            std::string error;
            INFO(options.sourcePath << ": " << error);
            REQUIRE(shaderc::compileShader(options, compiled, error));
            // The vectors are compared element by element, so a uniform that was added, renamed or
            // moved in the source fails here until the embedded binary follows.
            CHECK(uniformNames(compiled.binary.uniforms) == uniformNames(stage.uniforms));
            CHECK(compiled.binary.attributes == stage.attributes);
        }
    }
}

TEST_CASE("Dear ImGui frames as the Noop capture sees them", "[imgui]")
{
    NoopFixture layer;
    // Catch runs the test body anew for each section, so each one starts with its own layer,
    // session and texture.
    ImguiSession session;
    REQUIRE(ImGui::GetIO().Fonts->Fonts.Size == 3);
    const kgfx::TextureHandle red = solidTexture(0xff0000ffu);

    SECTION("the main view: name, mode, projection, rectangle, textures and blending")
    {
        imguiBeginFrame(0, 0, 0, 0, 200, 100, -1, 255);
        ImDrawList* draw = ImGui::GetForegroundDrawList();
        // A filled rectangle samples the font atlas, which is why the first draw is expected to
        // bind it.
        draw->AddRectFilled(ImVec2(10, 10), ImVec2(20, 20), IM_COL32(255, 255, 255, 255));
        // IMGUI_FLAGS_NONE asks for no blending, and the second draw's blend bits must therefore
        // be zero.
        draw->AddImage(imguiTextureId(red, IMGUI_FLAGS_NONE), ImVec2(30, 30), ImVec2(40, 40));
        // An id that imguiTextureId did not make. The renderer must fall back to its white
        // texture, with alpha blending, rather than bind it.
        draw->AddImage(reinterpret_cast<ImTextureID>(uintptr_t(0x1ffff)), ImVec2(50, 30), ImVec2(60, 40));
        imguiEndFrame();
        const kgfx::CapturedView& view = requireView(layer.runFrame(), 255);
        CHECK(view.name == "ImGui");
        CHECK(view.mode == kgfx::ViewMode::Sequential);
        CHECK(view.rect[2] == 200);
        CHECK(view.rect[3] == 100);
        // Display (0, 0) maps to the top left, (200, 100) to the bottom right.
        CHECK(view.proj[0] == Approx(0.01f));
        // x scales by 2 / 200 = 0.01 and y by -2 / 100 = -0.02, negative because y runs down the
        // display. With the offsets, x = 200 gives 2 - 1 = 1 and y = 100 gives -2 + 1 = -1.
        CHECK(view.proj[5] == Approx(-0.02f));
        CHECK(view.proj[12] == Approx(-1.0f));
        CHECK(view.proj[13] == Approx(1.0f));
        // Three different textures, so the shapes cannot share a draw.
        REQUIRE(view.draws.size() == 3);
        CHECK(view.draws[0].programName == "kgfx imgui");
        CHECK(view.draws[0].bindings.at(0).textureName == "imgui font atlas");
        CHECK(view.draws[0].state == (KGFX_STATE_WRITE_RGB | KGFX_STATE_WRITE_A | KGFX_STATE_MSAA | KGFX_STATE_BLEND_ALPHA));
        CHECK(view.draws[1].bindings.at(0).texture.idx == red.idx);
        CHECK((view.draws[1].state & KGFX_STATE_BLEND_MASK) == 0);
        CHECK(view.draws[2].bindings.at(0).textureName == "imgui white");
        CHECK((view.draws[2].state & KGFX_STATE_BLEND_MASK) == KGFX_STATE_BLEND_ALPHA);
        const kgfx::CapturedUniform* clip = view.draws[0].findUniform("u_imguiClip");
        REQUIRE(clip != nullptr);
        // With no clip rectangle pushed, the clip is the whole display.
        CHECK(clip->value == std::vector<float>{0, 0, 200, 100});
    }
    SECTION("a world view keeps its transform, tests depth and uses the model matrix")
    {
        const float view3d[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1};
        // Rectangle and transform are set by the caller before the frame begins. They differ from
        // the 64 by 64 display, so an overwrite would show in the checks below.
        kgfx::setViewRect(40, 1, 2, 30, 40);
        kgfx::setViewTransform(40, view3d, nullptr);
        imguiBeginFrame(0, 0, 0, 0, 64, 64, -1, 40);
        ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(8, 8), IM_COL32(255, 0, 0, 255));
        const float model[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 3, 4, 5, 1};
        imguiEndFrame(false, model);
        const kgfx::CapturedView& view = requireView(layer.runFrame(), 40);
        CHECK(view.name == "ImGui");
        CHECK(view.rect[2] == 30);
        CHECK(view.view[14] == 5.0f);
        REQUIRE(view.draws.size() == 1);
        CHECK(std::memcmp(view.draws[0].model, model, sizeof(model)) == 0);
        CHECK((view.draws[0].state & KGFX_STATE_DEPTH_TEST_MASK) == KGFX_STATE_DEPTH_TEST_LEQUAL);
        // Depth is tested but not written: the scene can hide the panel, while the panel leaves
        // the depth buffer as it was.
        CHECK((view.draws[0].state & KGFX_STATE_WRITE_Z) == 0);
        const kgfx::CapturedUniform* clip = view.draws[0].findUniform("u_imguiClip");
        REQUIRE(clip != nullptr);
        // The clip is opened to huge bounds in both directions, so in a world view it cuts nothing
        // off.
        CHECK(clip->value[0] < -1e29f);
        CHECK(clip->value[2] > 1e29f);
    }
    SECTION("imguiSetViewId picks the view of the next frame; an empty display submits nothing")
    {
        imguiBeginFrame(0, 0, 0, 0, 64, 64);
        // Called after imguiBeginFrame and still effective: the frame being built ends up in view
        // 50.
        imguiSetViewId(50);
        ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(8, 8), IM_COL32(255, 0, 0, 255));
        imguiEndFrame();
        CHECK(requireView(layer.runFrame(), 50).draws.size() == 1);

        // The display is 0 wide. A rectangle is queued all the same, so the missing view comes
        // from the empty size and not from an empty draw list.
        imguiBeginFrame(0, 0, 0, 0, 0, 64, -1, 60);
        ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(8, 8), IM_COL32(255, 0, 0, 255));
        imguiEndFrame();
        CHECK(layer.runFrame().findView(60) == nullptr);
    }
    SECTION("without a platform backend the frame's input reaches Dear ImGui")
    {
        imguiBeginFrame(12, 34, IMGUI_MBUT_LEFT | IMGUI_MBUT_MIDDLE, 0, 64, 64, 'k');
        const ImGuiIO& io = ImGui::GetIO();
        CHECK(io.MousePos.x == 12.0f);
        CHECK(io.MousePos.y == 34.0f);
        CHECK(io.MouseDown[0]);
        // Dear ImGui orders its buttons left, right, middle, so the two that were passed appear at
        // 0 and 2, and 1 stays up.
        CHECK_FALSE(io.MouseDown[1]);
        CHECK(io.MouseDown[2]);
        CHECK(io.DisplaySize.x == 64.0f);
        imguiEndFrame();
        imguiBeginFrame(0, 0, 0, 3, 64, 64);
        // The scroll value was 0 in the frame before and is 3 now, which arrives as a wheel
        // movement of 3.
        CHECK(ImGui::GetIO().MouseWheel == 3.0f);
        imguiEndFrame();
    }
    // Released while the layer is still running; session and layer end after this, in that order.
    kgfx::destroy(red);
}

TEST_CASE("imguiCreate needs a running layer, the headless font size of 1 works", "[imgui]")
{
    {
        // The block ends this collector before the fixture below starts a layer with a log of its
        // own.
        kgfx::test::LogCollector log;
        CHECK_FALSE(imguiCreate(18.0f));
        CHECK(log.hasError("imguiCreate: the layer is not initialised"));
    }
    NoopFixture layer;
    ImguiSession session(1.0f);
    // The third font is the one expected to have exactly the size passed to imguiCreate.
    CHECK(ImGui::GetIO().Fonts->Fonts[2]->FontSize == 1.0f);
    imguiBeginFrame(0, 0, 0, 0, 640, 480);
    ImGui::Text("headless");
    imguiEndFrame();
    // Drawing text at this size must finish without a single logged error.
    CHECK(layer.log.errorCount() == 0);
}

TEST_CASE("A Dear ImGui frame drawn on the GL backend, clipped and textured", "[imgui][gl]")
{
    GlFixture gl(64, 64);
    ImguiSession session;
    kgfx::setViewClear(255, KGFX_CLEAR_COLOR, 0x000000ff);
    const kgfx::TextureHandle blue = solidTexture(0xffff0000u);

    imguiBeginFrame(0, 0, 0, 0, 64, 64);
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    draw->AddRectFilled(ImVec2(8, 8), ImVec2(24, 24), IM_COL32(255, 0, 0, 255));
    draw->PushClipRect(ImVec2(40, 0), ImVec2(48, 64));
    // The rectangle spans x 32 to 56 but the clip only 40 to 48, so columns 40 to 47 remain. The
    // checks probe both sides of each edge: 39 and 40, 47 and 48.
    draw->AddRectFilled(ImVec2(32, 32), ImVec2(56, 56), IM_COL32(0, 255, 0, 255));
    draw->PopClipRect();
    draw->AddImage(imguiTextureId(blue, IMGUI_FLAGS_NONE), ImVec2(8, 40), ImVec2(16, 48));
    draw->AddRectFilled(ImVec2(40, 8), ImVec2(56, 24), IM_COL32(255, 255, 255, 128));
    imguiEndFrame();
    const kgfx::test::ScreenShotCatcher& shot = gl.capture();

    CHECK(shot.pixel(16, 16) == bgra(255, 0, 0));
    CHECK(shot.pixel(40, 40) == bgra(0, 255, 0));    // first column inside the clip
    CHECK(shot.pixel(47, 50) == bgra(0, 255, 0));    // last column inside the clip
    CHECK(shot.pixel(39, 40) == bgra(0, 0, 0));      // clipped
    CHECK(shot.pixel(48, 40) == bgra(0, 0, 0));      // clipped
    CHECK(shot.pixel(12, 44) == bgra(0, 0, 255));    // textured
    const uint32_t halfWhite = shot.pixel(48, 16);   // alpha-blended over black
    // White at alpha 128 over black gives 255 * 128 / 255 = 128; the margin allows for rounding in
    // the blend.
    CHECK(((halfWhite >> 16) & 0xff) == Approx(128).margin(2));
    CHECK(shot.pixel(2, 2) == bgra(0, 0, 0));
    kgfx::destroy(blue);
}

TEST_CASE("Draw lists beyond the transient buffers are dropped with a logged error", "[imgui][debugdraw]")
{
    kgfx::test::LogCollector log;
    // The layer is started by hand because the small buffer limits have to be set before init.
    kgfx::Init init;
    init.type = kgfx::RendererType::Noop;
    init.limits.transientVbSize = 4096;
    init.limits.transientIbSize = 4096;
    REQUIRE(kgfx::init(init));
    {
        // Lives in an inner block so that it is destroyed before kgfx::shutdown.
        ImguiSession session;
        imguiBeginFrame(0, 0, 0, 0, 64, 64);
        for (int i = 0; i < 200; ++i)
            ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(8, 8), IM_COL32(255, 0, 0, 255));
        imguiEndFrame();
        // 200 rectangles of 4 vertices make 800. At Dear ImGui's default 20 bytes each that is
        // 16000 bytes, far over 4096, while 1200 16-bit indices would fit in 2400. The list is
        // dropped whole, not cut short.
        CHECK(log.hasError("imguiEndFrame: transient buffers are full, 800 vertices dropped"));

        REQUIRE(ddInit());
        DebugDrawEncoder dde;
        dde.begin(70);
        const float normal[3] = {0, 0, 1}, center[3] = {0, 0, 0};
        for (int i = 0; i < 10; ++i)
            dde.drawCircle(normal, center, 1.0f);
        dde.end();
        // 10 circles of 64 segments with 2 vertices each make 1280. They share one batch, so all
        // of them are lost together.
        CHECK(log.hasError("debug draw: transient buffers are full, 1280 vertices dropped"));
        ddShutdown();
        kgfx::frame();
        // Neither view may appear in the capture, which shows that no partial draw was submitted.
        CHECK(kgfx::getNoopCapture()->findView(255) == nullptr);
        CHECK(kgfx::getNoopCapture()->findView(70) == nullptr);
    }
    kgfx::shutdown();
}
