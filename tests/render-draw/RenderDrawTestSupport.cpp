/*
 * Prepares the files an engine starts from and turns what it draws into something a test can
 * check. A scene is gathered as text by chained SceneText calls, Build joins it, and WriteTree
 * stores it with the settings and config.yaml; only then can the engine be started on them. After
 * that DrawFrame gives the pixels of a frame, while DrawSceneCaptured gives the record of its
 * views for FindView. Paths are relative to the current directory, so the calls of one test depend
 * on it staying the same.
 */
#include "RenderDrawTestSupport.h"

#include <filesystem>
#include <stb_image.h>
#include "KEngine/GameObject.h"
#include "KEngine/Render/Render.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"

namespace draw_test
{
    // The extra text lands inside the RenderSettings entry, so each of its lines needs two leading
    // spaces and a line end, as in "  ssao: true\n".
    std::string GlSettings(int width, int height, const std::string& extra)
    {
        return "RenderSettings$0:\n  backend: 8\n  backBufferFormat: 3\n  fixGameResolution: true\n  fixedGameResolution: [" +
               std::to_string(width) + ", " + std::to_string(height) + "]\n" + extra;
    }

    std::string NoopSettings(const std::string& extra)
    {
        return "RenderSettings$0:\n  backend: 0\n" + extra;
    }

    // Scene text wins over startScene; when both are empty, the config names no scene at all. The
    // directories may exist already, and files of an earlier call are written anew.
    void WriteTree(const std::string& settings, const std::string& sceneYaml, int width, int height,
                   const std::string& startScene)
    {
        std::filesystem::create_directories("assets/resources");
        std::filesystem::create_directories("assets/scenes");
        ScratchDir::WriteFile("assets/resources/settings.asset", settings);
        // Later mounts are searched first: the scratch tree wins over the game's.
        std::string config = "mountAssets:\n  - " RENDER_DRAW_GAME_TREE "\n  - " +
                             (std::filesystem::current_path() / "assets").string() +
                             "\nmountLibraries:\n  - " RENDER_DRAW_GAME_TREE "/library\n";
        // The window gets the same size that callers pass to GlSettings, but nothing ties the two
        // together: a test that changes one has to change the other.
        config += "enableSettingsSave: false\nforcedInitialScreenWidth: " + std::to_string(width) +
                  "\nforcedInitialScreenHeight: " + std::to_string(height) + "\n";
        if (!sceneYaml.empty())
        {
            ScratchDir::WriteFile("assets/scenes/test.asset", sceneYaml);
            config += "scene: scenes/test.asset\n";
        }
        else if (!startScene.empty())
        {
            config += "scene: " + startScene + "\n";
        }
        // Written last, once the scene line is settled.
        ScratchDir::WriteFile("config.yaml", config);
    }

    SceneText& SceneText::Object(const std::string& tag, const std::string& transform, const std::string& componentType,
                                 const std::string& componentFields, bool isStatic)
    {
        return Object(tag, transform, {{componentType, componentFields}}, isStatic);
    }

    // Each object takes consecutive ids: itself, its Transform, then its components. A camera
    // added first becomes GameObject$1, Transform$2 and Camera$3, and the next object starts at
    // $4. Ids start at 1 because Build gives 0 to the scene.
    SceneText& SceneText::Object(const std::string& tag, const std::string& transform,
                                 const std::vector<std::pair<std::string, std::string>>& components, bool isStatic)
    {
        const int object = nextId++;
        const int transformId = nextId++;
        roots.push_back(object);
        // The Transform heads the component list, followed by the components in the order given.
        std::string list = "$" + std::to_string(transformId);
        std::string componentsText;
        for (const auto& [type, fields] : components)
        {
            const int component = nextId++;
            list += ", $" + std::to_string(component);
            // The fields are pasted as they are and the next entry's header follows directly, so
            // non-empty fields must end with a line end.
            componentsText += type + "$" + std::to_string(component) + ":\n" + fields;
        }
        objects += "GameObject$" + std::to_string(object) + ":\n  tag: " + tag + "\n" + (isStatic ? "  isStatic: true\n" : "") +
                   "  components: [" + list + "]\n";
        objects += "Transform$" + std::to_string(transformId) + ":\n" + transform + componentsText;
        return *this;
    }

    SceneText& SceneText::Box(const std::string& pos, const std::string& scale, const std::string& tag,
                              const std::string& material, bool isStatic)
    {
        return Object(tag, "  pos: " + pos + "\n  scale: " + scale + "\n", "MeshRenderer",
                      "  mesh: models/unitCube.glb$UnitCube\n  material: " + material + "\n", isStatic);
    }

    SceneText& SceneText::Camera(const std::string& pos, const std::string& euler)
    {
        return Object("MainCamera", "  pos: " + pos + "\n  euler: " + euler + "\n", "Camera",
                      "  clearColor: {r: 0, g: 0, b: 0, a: 1}\n  fov: 60\n  nearPlane: 0.1\n  farPlane: 100\n");
    }

    SceneText& SceneText::DirLight(const std::string& euler, float intensity)
    {
        // Writes no drawShadows line, so whether this light casts shadows is left to the
        // component's default. It shares the tag "Sun" with ShadowedDirLight, so a lookup by tag
        // does not tell the two apart.
        return Object("Sun", "  euler: " + euler + "\n", "DirLight",
                      "  color: {r: 1, g: 1, b: 1, a: 1}\n  intensity: " + std::to_string(intensity) + "\n");
    }

    SceneText& SceneText::ShadowedDirLight(const std::string& euler, float intensity, int mode, bool isStatic)
    {
        return Object("Sun", "  euler: " + euler + "\n", "DirLight",
                      "  color: {r: 1, g: 1, b: 1, a: 1}\n  intensity: " + std::to_string(intensity) +
                          "\n  drawShadows: true\n  shadowDrawingMode: " + std::to_string(mode) + "\n",
                      isStatic);
    }

    SceneText& SceneText::PointLight(const std::string& pos, float radius, float intensity)
    {
        // std::to_string writes six decimals, so a radius of 3 becomes 3.000000 and finer digits
        // are lost.
        return Object("Lamp", "  pos: " + pos + "\n", "PointLight",
                      "  color: {r: 1, g: 1, b: 1, a: 1}\n  intensity: " + std::to_string(intensity) +
                          "\n  radius: " + std::to_string(radius) + "\n");
    }

    SceneText& SceneText::SpotLight(const std::string& pos, const std::string& euler, float radius, float innerAngle,
                                    float outerAngle)
    {
        return Object("Spot", "  pos: " + pos + "\n  euler: " + euler + "\n", "SpotLight",
                      "  color: {r: 1, g: 0.5, b: 0.25, a: 1}\n  intensity: 2\n  radius: " + std::to_string(radius) +
                          "\n  innerAngle: " + std::to_string(innerAngle) + "\n  outerAngle: " +
                          std::to_string(outerAngle) + "\n");
    }

    SceneText& SceneText::Emitter(const std::string& pos, const std::string& material, const std::string& fields)
    {
        // An empty material leaves the key out instead of writing an empty reference.
        return Object("Emitter", "  pos: " + pos + "\n", "ParticleEmitter",
                      (material.empty() ? std::string() : "  material: " + material + "\n") + fields);
    }

    SceneText& SceneText::Decal(const std::string& pos, const std::string& euler, const std::string& scale,
                                const std::string& fields)
    {
        return Object("Decal", "  pos: " + pos + "\n  euler: " + euler + "\n  scale: " + scale + "\n", "Decal", fields);
    }

    // Both texts are empty, so the Transform and the component appear as headers without fields.
    SceneText& SceneText::RenderDebugging() { return Object("Debugging", "", "RenderDebugging", ""); }

    SceneText& SceneText::Environment(const std::string& reference)
    {
        // A scene has one environment, so a second call replaces the first.
        environment = reference;
        return *this;
    }

    // Changes nothing in the builder, so more objects can be added and Build called again. Roots 1
    // and 4 give the line "gameObjects: [$1, $4]"; the objects' own text follows the scene entry.
    std::string SceneText::Build() const
    {
        std::string text = "Scene$0:\n  gameObjects: [";
        for (size_t i = 0; i < roots.size(); ++i)
            text += (i ? ", $" : "$") + std::to_string(roots[i]);
        text += "]\n";
        if (!environment.empty())
            text += "  environment: " + environment + "\n";
        return text + objects;
    }

    float Image::Luma(int x, int y) const
    {
        // Pixels lie row by row with four bytes each: at width 160, pixel (2, 1) starts at byte
        // (160 + 2) * 4 = 648. The coordinates are not checked, so they must lie inside the image.
        const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
    }

    // x1 and y1 are exclusive. The rectangle must hold at least one pixel, because the sum is
    // divided by its area.
    float Image::MeanLuma(int x0, int y0, int x1, int y1) const
    {
        float sum = 0.0f;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                sum += Luma(x, y);
        return sum / float((x1 - x0) * (y1 - y0));
    }

    int Image::CountDifferent(const Image& other, int x0, int y0, int x1, int y1, int tolerance) const
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
        {
            for (int x = x0; x < x1; ++x)
            {
                // One offset serves both images, so they must have the same width and both cover
                // the rectangle.
                const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
                // Only red, green and blue are compared; a difference in alpha does not count.
                for (int c = 0; c < 3; ++c)
                {
                    // The bytes are widened to int so that the difference can be negative. The
                    // tolerance itself still passes: with 2, 100 against 102 is equal and 103 is
                    // different.
                    if (std::abs(int(rgba[at + c]) - int(other.rgba[at + c])) > tolerance)
                    {
                        ++count;
                        // One differing channel is enough; leaving the loop keeps a pixel from
                        // being counted up to three times.
                        break;
                    }
                }
            }
        }
        return count;
    }

    bool LoadPng(const std::string& path, Image& image)
    {
        int channels = 0;
        // The last argument makes stb_image deliver four channels whatever the file holds, which
        // the offsets in Luma and CountDifferent rely on; channels only receives the file's own
        // count.
        uint8_t* pixels = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
        if (!pixels)
            return false;
        // The pixels are copied into the vector first, since stb_image's buffer has to be given
        // back with stbi_image_free.
        image.rgba.assign(pixels, pixels + size_t(image.width) * size_t(image.height) * 4);
        stbi_image_free(pixels);
        return true;
    }

    // A missing scene or tag fails the test here, so a mistyped tag cannot pass for a switched
    // object.
    void SetActive(const char* tag, bool active)
    {
        const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
        REQUIRE(scene);
        const tinystl::shared_ptr<GameObject> object = scene->FindGameObjectByTag(tag);
        REQUIRE(object);
        scene->SetGameObjectActive(object, active);
    }

    // The capture is read after SubmitFrame, once the frame is complete. Noop capturing must be
    // on, which the CPU benchmarks turn off for their timed part.
    const kgfx::FrameCapture& DrawSceneCaptured(Render::DrawSceneParams params)
    {
        Render* render = Render::Get();
        render->BeginFrame();
        render->DrawSceneToTexture(render->GetMainRenderData(), params);
        render->SubmitFrame();
        return render_test::LastCapture();
    }

    // Views are searched in order and the first match is returned. The pointer leads into the
    // given capture, so it must not outlive it.
    const kgfx::CapturedView* FindView(const kgfx::FrameCapture& capture, const std::string& name)
    {
        for (const kgfx::CapturedView& view : capture.views)
        {
            if (view.name == name)
                return &view;
        }
        return nullptr;
    }

    Image DrawFrame(render_test::RunningEngine& running, int frames)
    {
        running.Tick(frames);
        Render* render = Render::Get();
        render->BeginFrame();
        render->DrawMain();
        // Requested before SubmitFrame so that it belongs to the frame just drawn. The name comes
        // without an extension, and the picture is read back as frame.png.
        kgfx::requestScreenShot(kgfx::invalidHandle<kgfx::FrameBufferHandle>(), "frame");
        render->SubmitFrame();
        Image image;
        // Each call reads the same file name, so the image is loaded at once, before another frame
        // can replace it.
        REQUIRE(LoadPng("frame.png", image));
        return image;
    }
}
