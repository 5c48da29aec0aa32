/*
 * Times three kinds of work against the no-op layer: debug drawing, an ImGui window and a shader
 * compile. The two drawing bodies end their own frame, so each run starts from an empty one. Debug
 * draw and ImGui are set up once before the timed bodies and torn down after them, while the layer
 * fixture is still alive.
 */
#include <imgui.h>

#include <kgfx/DebugDraw.h>
#include <kgfx/ImguiRenderer.h>

#include "NoopFixture.h"
#include "ShaderCompiler.h"
#include "TestSupport.h"

TEST_CASE("kgfx extras benchmarks", "[!benchmark]")
{
    kgfx::test::NoopFixture layer;
    // Capture is switched off outside the timed bodies and on again at the end, for test cases
    // that follow in the same process.
    kgfx::setNoopCaptureEnabled(false);
    REQUIRE(ddInit());
    REQUIRE(imguiCreate(18.0f));

    KELMIR_BENCHMARK("debug draw: 1000 lines in 100 runs and 100 circles, one frame")
    {
        DebugDrawEncoder dde;
        dde.begin(20);
        DdVertex ends[20];
        for (int i = 0; i < 20; ++i)
            ends[i] = {float(i), 0.0f, float(i & 1)};
        // 20 points make 10 separate segments, so 100 runs give the 1000 lines. The colour changes
        // with each run.
        for (int run = 0; run < 100; ++run)
        {
            dde.setColor(0xff000000u | uint32_t(run));
            dde.drawLineList(20, ends);
        }
        const float normal[3] = {0, 1, 0};
        for (int i = 0; i < 100; ++i)
        {
            const float center[3] = {float(i), 0.0f, 0.0f};
            dde.drawCircle(normal, center, 0.5f);
        }
        dde.end();
        return kgfx::frame();
    };
    KELMIR_BENCHMARK("imgui: a window of 100 labels and buttons, one frame")
    {
        imguiBeginFrame(0, 0, 0, 0, 1280, 720);
        ImGui::Begin("bench");
        for (int i = 0; i < 50; ++i)
        {
            ImGui::Text("label %d", i);
            ImGui::Button("button");
        }
        ImGui::End();
        imguiEndFrame();
        return kgfx::frame();
    };
    KELMIR_BENCHMARK("shader compiler: lit.fs with two includes, no validation")
    {
        shaderc::ShaderCompileOptions options;
        options.sourcePath = "shaders/lit.fs";
        options.includeDirs = {"shaders/include"};
        options.defines = {{"USE_EMISSIVE", 1}, {"SHADOW_TAPS", 4}};
        // Keeps the external validator out of the measured time.
        options.validate = false;
        shaderc::CompiledShader out;
        std::string error;
        return shaderc::compileShader(options, out, error);
    };

    imguiDestroy();
    ddShutdown();
    kgfx::setNoopCaptureEnabled(true);
}
