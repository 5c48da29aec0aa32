/*
 * Builds what the render-system tests share: a scratch asset tree with its configuration, an
 * engine driven frame by frame, blit materials made in code and access to the Noop capture.
 * MakeBlitMaterial creates layer objects and registers the shader with the asset database, so it
 * is called once an engine is running. LastCapture is read after a frame has been submitted.
 */
#include "RenderSystemTestSupport.h"

#include <filesystem>
#include <SDL.h>
#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/Shader.h"

namespace render_test
{
    void WriteAssetTree(const std::string& settingsYaml, const std::string& extraConfig)
    {
        std::filesystem::create_directories("assets/resources");
        if (!settingsYaml.empty())
            ScratchDir::WriteFile("assets/resources/settings.asset", settingsYaml);
        const std::string assets = (std::filesystem::current_path() / "assets").string();
        // The mounted path is absolute, so it does not depend on the folder the engine resolves
        // paths from. The extra lines are appended at the top level of the YAML, after the fixed
        // keys.
        ScratchDir::WriteFile("config.yaml", "mountAssets:\n  - " + assets + "\nenableSettingsSave: true\n" + extraConfig);
    }

    void KeepGlDriverLoaded()
    {
        // The static runs this once per process and keeps the result, so a failed first attempt
        // fails each later call too. The driver is loaded only if the video subsystem started, and
        // a null path selects the default GL library.
        static const bool loaded = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
        REQUIRE(loaded);
    }

    RunningEngine::RunningEngine(std::vector<std::string> args) : texts(std::move(args))
    {
        texts.insert(texts.begin(), "render-system-tests");
        // The pointers are taken only once texts is complete, because inserting into it could move
        // the strings and leave them dangling. Both vectors are declared before the engine and so
        // outlive it.
        for (const std::string& text : texts)
            argv.push_back(text.c_str());
        started = engine.Initialize(int(argv.size()), argv.data());
    }

    RunningEngine::~RunningEngine()
    {
        // This runs whether or not Initialize succeeded, so a test that stops at
        // REQUIRE(running.started) still passes through it.
        engine.Terminate();
    }

    void RunningEngine::Tick(int frames)
    {
        for (int i = 0; i < frames; ++i)
            engine.MainLoopTick(true);
    }

    // The factor of 2 maps positions from -0.5..0.5 to the -1..1 of clip space, so a unit quad
    // around the origin fills the viewport.
    static const char* const blitVertexSource = R"(#version 330 core
in vec3 a_position;
in vec2 a_texcoord0;
out vec2 v_texcoord0;
void main() { v_texcoord0 = a_texcoord0; gl_Position = vec4(a_position.xy * 2.0, 0.0, 1.0); }
)";

    static kgfx::ShaderHandle MakeShader(kgfx::ShaderStage stage, const char* name, const char* source,
                                         std::vector<kgfx::ShaderUniformDesc> uniforms)
    {
        kgfx::ShaderBinary binary;
        binary.stage = stage;
        binary.name = name;
        binary.uniforms = std::move(uniforms);
        if (stage == kgfx::ShaderStage::Vertex)
            binary.attributes = {kgfx::Attrib::Position, kgfx::Attrib::TexCoord0};
        // On Noop the source is left out, but the uniform table is still written, so draws can set
        // the uniforms and captures can show them.
        if (source && kgfx::getRendererType() != kgfx::RendererType::Noop)
            binary.source = source;
        const std::vector<uint8_t> bytes = kgfx::writeShaderBinary(binary);
        return kgfx::createShader(kgfx::copy(bytes.data(), uint32_t(bytes.size())));
    }

    tinystl::shared_ptr<Material> MakeBlitMaterial(const char* name, const char* fragmentSource,
                                                   const std::vector<kgfx::ShaderUniformDesc>& extraUniforms)
    {
        std::vector<kgfx::ShaderUniformDesc> uniforms = {{"s_texColor", kgfx::UniformType::Sampler, 1},
                                                         {"u_tint", kgfx::UniformType::Vec4, 1}};
        uniforms.insert(uniforms.end(), extraUniforms.begin(), extraUniforms.end());
        tinystl::shared_ptr<Shader> shader = tinystl::make_shared<Shader>();
        shader->vsHandle = MakeShader(kgfx::ShaderStage::Vertex, name, blitVertexSource, {});
        shader->fsHandle = MakeShader(kgfx::ShaderStage::Fragment, name, fragmentSource, uniforms);
        shader->program = kgfx::createProgram(shader->vsHandle, shader->fsHandle, false);
        const std::string path = std::string("shaders/") + name + ".asset";
        AssetDatabase::Get()->AddRuntimeObject(ke::string_view(path.c_str()), shader);

        tinystl::shared_ptr<Material> material = tinystl::make_shared<Material>();
        material->shader = shader;
        return material;
    }

    const kgfx::FrameCapture& LastCapture()
    {
        const kgfx::FrameCapture* capture = kgfx::getNoopCapture();
        // REQUIRE ends the test here, before a null capture could be dereferenced.
        REQUIRE(capture != nullptr);
        return *capture;
    }
}
