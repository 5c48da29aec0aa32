#pragma once
// Fixtures of the scene drawing tests: an engine started on a scratch asset tree in front of the
// game's converted render assets, scenes written as YAML text, and the back buffer of a drawn
// frame as an image.

#include <string>
#include <utility>
#include <vector>
#include "RenderSystemTestSupport.h"
#include "KEngine/Render/Render.h"

namespace draw_test
{
    // Settings for an OpenGL frame at a fixed game resolution of width x height.
    std::string GlSettings(int width, int height, const std::string& extra = "");
    // Settings for the Noop layer.
    std::string NoopSettings(const std::string& extra = "");

    // Writes the scratch tree: its settings and, when given, "scenes/test.asset" as the start
    // scene (else startScene, a path of either tree); the game's converted tree is mounted behind
    // it. The window opens at width x height.
    void WriteTree(const std::string& settings, const std::string& sceneYaml, int width = 160, int height = 90,
                   const std::string& startScene = "");

    // A scene document built object by object; every object gets a Transform.
    class SceneText
    {
    public:
        // A unit cube drawn with the game's default material, static unless told otherwise.
        SceneText& Box(const std::string& pos, const std::string& scale, const std::string& tag = "box",
                       const std::string& material = "resources/materials/default.asset$0", bool isStatic = true);
        SceneText& Camera(const std::string& pos, const std::string& euler);
        SceneText& DirLight(const std::string& euler, float intensity);
        // A directional light that casts shadows in the given mode (its stored value).
        SceneText& ShadowedDirLight(const std::string& euler, float intensity, int mode = 3, bool isStatic = false);
        SceneText& PointLight(const std::string& pos, float radius, float intensity);
        SceneText& SpotLight(const std::string& pos, const std::string& euler, float radius, float innerAngle,
                             float outerAngle);
        // A particle emitter; fields are more YAML lines of the component ("  key: value\n").
        SceneText& Emitter(const std::string& pos, const std::string& material, const std::string& fields = "");
        // A decal box at pos, projecting along its local z.
        SceneText& Decal(const std::string& pos, const std::string& euler, const std::string& scale,
                         const std::string& fields);
        SceneText& RenderDebugging();
        SceneText& Environment(const std::string& reference);
        // An object with a Transform and one component of the type, given its fields as YAML lines.
        SceneText& Object(const std::string& tag, const std::string& transform, const std::string& componentType,
                          const std::string& componentFields, bool isStatic = false);
        // The same with several components, each a type and its YAML lines, in order.
        SceneText& Object(const std::string& tag, const std::string& transform,
                          const std::vector<std::pair<std::string, std::string>>& components, bool isStatic = false);
        std::string Build() const;

    private:

        std::string objects;
        std::string environment;
        std::vector<int> roots;
        int nextId = 1;
    };

    struct Image
    {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba;

        // Rec. 601 luma of a pixel, 0..255; y counts from the top.
        float Luma(int x, int y) const;
        float MeanLuma(int x0, int y0, int x1, int y1) const;
        // Pixels of the rectangle that differ from the other image by more than the tolerance on a channel.
        int CountDifferent(const Image& other, int x0, int y0, int x1, int y1, int tolerance) const;
    };

    bool LoadPng(const std::string& path, Image& image);
    // Activates or deactivates the current scene's first object with the tag.
    void SetActive(const char* tag, bool active);
    // One frame that draws the current scene with the parameters into the main render data, on
    // the Noop layer; its capture.
    const kgfx::FrameCapture& DrawSceneCaptured(Render::DrawSceneParams params);
    // The captured view whose name is given, null when none ran.
    const kgfx::CapturedView* FindView(const kgfx::FrameCapture& capture, const std::string& name);
    // Runs the fixed steps of frames, then draws one frame as the main loop does (without the
    // debug UI) and returns its back buffer.
    Image DrawFrame(render_test::RunningEngine& running, int frames = 1);
}
