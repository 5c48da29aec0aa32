#pragma once
// Fixtures of the render-system tests: an engine started in the test's scratch folder (with an
// asset tree whose "settings.asset" the test writes), and blit materials made in code.

#include <string>
#include <vector>
#include <TINYSTL/shared_ptr.h>
#include <kgfx/NoopCapture.h>
#include <kgfx/ShaderBinary.h>
#include "EngineTestSupport.h"
#include "KEngine/Engine.h"
#include "TestSupport.h"

class Material;

namespace render_test
{
    // Writes assets/resources/settings.asset (empty text: no file) and a config.yaml mounting
    // "assets" of the current folder, with extra configuration lines.
    void WriteAssetTree(const std::string& settingsYaml, const std::string& extraConfig = "");

    // Keeps SDL's video and the GL driver loaded for the rest of the process: the driver's own
    // start-up allocations would be reported as leaks once it is unloaded. Call before a GL life.
    void KeepGlDriverLoaded();

    // An engine started with the arguments after the program path; terminated at scope end.
    struct RunningEngine
    {
        explicit RunningEngine(std::vector<std::string> args);
        ~RunningEngine();
        // Runs frames with a forced fixed step each.
        void Tick(int frames = 1);

        std::vector<std::string> texts;
        std::vector<const char*> argv;
        Engine engine;
        bool started = false;
    };

    // A material whose shader is registered as "shaders/<name>.asset" (so it is named <name>),
    // drawing a blit program: GLSL fragment source for the OpenGL layer, none for Noop. The
    // fragment stage lists s_texColor, u_tint and then the extra uniforms.
    tinystl::shared_ptr<Material> MakeBlitMaterial(const char* name, const char* fragmentSource = nullptr,
                                                   const std::vector<kgfx::ShaderUniformDesc>& extraUniforms = {});

    // The Noop capture of the last frame; fails the test without one.
    const kgfx::FrameCapture& LastCapture();
}
