// The game's bullets drawn on OpenGL with its shipped bullet settings: a tracer where its bullet
// is, the hole a hit leaves on a wall, and the arena frame with tracers, sparks, holes and blood
// (written beside the converted game tree for a look).
#include "RenderDrawTestSupport.h"

#include <algorithm>
#include <kgfx/Png.h>
#include "Gloamrun/BulletSystem.h"
#include "KEngine/KTime.h"
#include "KEngine/Render/SceneEnvironment.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"

using draw_test::DrawFrame;
using draw_test::Image;
using draw_test::SceneText;
using render_test::RunningEngine;

namespace
{
    // The layers the bullets need, named on both sides.
    const char* const kLayers = "PhysicsSettings$1:\n"
                                "  layers:\n"
                                "    - name: default\n"
                                "    - name: staticGeom\n"
                                "      isStatic: true\n"
                                "      collideWith: [enemy, playerBullet]\n"
                                "    - name: enemy\n"
                                "      collideWith: [staticGeom, enemy, playerBullet]\n"
                                "    - name: playerBullet\n"
                                "      collideWith: [staticGeom, enemy]\n";
    const char* const kDefaultMaterial = "resources/materials/default.asset$0";

    // A lit box on "staticGeom" the size of its scale.
    SceneText& Wall(SceneText& scene, const std::string& pos, const std::string& scale)
    {
        return scene.Object("wall", "  pos: " + pos + "\n  scale: " + scale + "\n",
                            {{"MeshRenderer", "  mesh: models/unitCube.glb$UnitCube\n  material: " + std::string(kDefaultMaterial) + "\n"},
                             {"BoxCollider", "  size: [1, 1, 1]\n"},
                             {"RigidBody", "  isStatic: true\n  layer: staticGeom\n"}},
                            true);
    }

    BulletSystem& Bullets()
    {
        BulletSystem* system = SceneSystem<BulletSystem>::Get(SceneManager::GetCurrentScene());
        REQUIRE(system);
        REQUIRE(system->bullets.size() == 3);
        return *system;
    }

    struct Rgb
    {
        int r, g, b;
    };

    Rgb At(const Image& image, int x, int y)
    {
        const size_t i = (size_t(y) * size_t(image.width) + size_t(x)) * 4;
        return Rgb{image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
    }

    // The brightest pixel of the square around (x, y), by red.
    Rgb Reddest(const Image& image, int x, int y, int half)
    {
        Rgb best{0, 0, 0};
        for (int py = y - half; py <= y + half; ++py)
            for (int px = x - half; px <= x + half; ++px)
            {
                const Rgb c = At(image, px, py);
                if (c.r > best.r)
                    best = c;
            }
        return best;
    }

    // Real time stands still while it lives: each tick runs exactly its one forced fixed step,
    // however long the frames take.
    struct FrozenRealTime
    {
        FrozenRealTime() { TimeClock::setRenderTimeScale(0.0); }
        ~FrozenRealTime() { TimeClock::setRenderTimeScale(1.0); }
    };

    void WritePng(const Image& image, const std::string& path)
    {
        std::vector<uint8_t> bgra(image.rgba);
        for (size_t i = 0; i < bgra.size(); i += 4)
            std::swap(bgra[i], bgra[i + 2]);
        CHECK(kgfx::writePngBgra8(path.c_str(), uint32_t(image.width), uint32_t(image.height), uint32_t(image.width) * 4,
                                  bgra.data(), uint32_t(bgra.size()), false));
    }
}

TEST_CASE("On OpenGL a player bullet is drawn as a glowing tracer where the bullet is", "[gl]")
{
    render_test::KeepGlDriverLoaded();
    ScratchDir scratch;
    // 2 units ahead, 90 pixels span 2.31 units: the bullet is 4 pixels wide, 0.5 to the right is 19.5 pixels.
    SceneText scene;
    scene.Box("[0, 0, 5]", "[20, 20, 1]").Camera("[0, 0, 0]", "[0, 0, 0]").DirLight("[0, 0, 0]", 1.0f);
    draw_test::WriteTree(draw_test::GlSettings(160, 90, kLayers), scene.Build());
    RunningEngine running({});
    REQUIRE(running.started);
    const Image plain = DrawFrame(running, 2);

    Bullets().CreateBullet({0.5f, 0.0f, 2.0f}, {0.0f, 0.3f, 0.0f}, Color(1.0f, 0.3f, 0.1f, 1.0f));
    DrawFrame(running, 1);
    const Image shot = DrawFrame(running, 0);
    const Rgb tracer = Reddest(shot, 99, 45, 3);
    INFO("tracer " << tracer.r << ", " << tracer.g << ", " << tracer.b << "; wall " << At(plain, 99, 45).r);
    CHECK(tracer.r > 220);
    CHECK(tracer.r > tracer.b + 80);
    // Nowhere else: not at the centre, not in the corners.
    CHECK(shot.CountDifferent(plain, 70, 35, 85, 55, 4) == 0);
    CHECK(shot.CountDifferent(plain, 0, 0, 40, 90, 2) == 0);
    CHECK(shot.CountDifferent(plain, 130, 0, 160, 90, 2) == 0);
}

TEST_CASE("On OpenGL a bullet that hits a wall leaves a hole that darkens it, and only there", "[gl]")
{
    render_test::KeepGlDriverLoaded();
    ScratchDir scratch;
    // The wall's face is 1.5 units ahead: 90 pixels span 1.73 units, the hole's 0.22 about 11.
    SceneText scene;
    Wall(scene, "[0, 0, 2]", "[20, 20, 1]").Camera("[0, 0, 0]", "[0, 0, 0]").DirLight("[0, 0, 0]", 1.0f);
    draw_test::WriteTree(draw_test::GlSettings(160, 90, kLayers), scene.Build());
    RunningEngine running({});
    REQUIRE(running.started);
    const Image before = DrawFrame(running, 2);

    Bullets().CreateBullet({0.0f, 0.0f, 0.2f}, {0.0f, 0.0f, 20.0f}, Color(1.0f, 0.8f, 0.3f, 1.0f));
    // The sparks live 0.6 s.
    DrawFrame(running, 45);
    const Image after = DrawFrame(running, 0);
    CHECK(SceneManager::GetCurrentScene()->FindAllGameObjectByTag("bulletHole").size() == 1);
    const float holeBefore = before.MeanLuma(77, 42, 83, 48);
    const float holeAfter = after.MeanLuma(77, 42, 83, 48);
    INFO("hole " << holeBefore << " -> " << holeAfter);
    CHECK(holeBefore > 30.0f);
    CHECK(holeAfter < holeBefore * 0.5f);
    CHECK(after.CountDifferent(before, 0, 0, 50, 90, 2) == 0);
    CHECK(after.CountDifferent(before, 110, 0, 160, 90, 2) == 0);
}

TEST_CASE("On OpenGL the arena shows tracers in flight, sparks and holes on the wall and blood at the dummy", "[gl]")
{
    render_test::KeepGlDriverLoaded();
    ScratchDir scratch;
    SceneText scene;
    scene.Box("[0, -0.5, 4]", "[14, 1, 14]", "ground")
        .Camera("[0, 4.5, -1.5]", "[45, 0, 0]")
        .DirLight("[50, -30, 0]", 0.6f)
        .Environment("environments/dusk.asset$0")
        .Object("dummy", "  pos: [2, 0.7, 5]\n  scale: [0.7, 0.7, 0.7]\n",
                {{"MeshRenderer", "  mesh: models/unitSphere.glb$UnitSphere\n  material: " + std::string(kDefaultMaterial) + "\n"},
                 {"SphereCollider", "  radius: 1\n"},
                 {"RigidBody", "  layer: enemy\n  gravityFactor: 0\n  mass: 70\n"},
                 {"Health", "  amount: 100000\n"}});
    Wall(scene, "[-2, 1, 6]", "[5, 2, 0.5]");
    draw_test::WriteTree(draw_test::GlSettings(640, 360, kLayers), scene.Build(), 640, 360);
    const FrozenRealTime frozen;
    RunningEngine running({});
    REQUIRE(running.started);
    DrawFrame(running, 2);

    // Volleys at the wall and the dummy; the last ones are still in flight when the frame is drawn.
    const Color tracerColor(1.0f, 0.75f, 0.3f, 1.0f);
    for (int frame = 0; frame < 44; ++frame)
    {
        if (frame % 6 == 0 && frame != 36)
        {
            const float x = -3.5f + float(frame / 6) * 0.6f;
            Bullets().CreateBullet({x, 1.0f, 0.0f}, {0.0f, 0.0f, 20.0f}, tracerColor);
            Bullets().CreateBullet({2.0f, 0.7f, 0.5f}, {0.0f, 0.0f, 20.0f}, tracerColor);
        }
        running.Tick(1);
    }
    DrawFrame(running, 0);
    const Image frame = DrawFrame(running, 0);
    WritePng(frame, RENDER_DRAW_GAME_TREE "/../bullet-arena.png");

    // The generated dusk: its ambient is the sky colour straight up.
    const tinystl::shared_ptr<SceneEnvironment> dusk = SceneManager::GetCurrentScene()->environment;
    REQUIRE(dusk);
    REQUIRE(dusk->shField);
    CHECK(dusk->shField->forceUseFallback);
    CHECK(dusk->shField->fallback.cAb.y + dusk->shField->fallback.cAb.w == Approx(0.26f));

    BulletSystem& bullets = Bullets();
    CHECK(bullets.bullets[BulletSystem::kPlayerBulletsPool].bullets.size() >= 2);
    CHECK(bullets.bullets[BulletSystem::kDamageParticlesPool].bullets.size() >= 3);
    CHECK(bullets.bullets[BulletSystem::kBloodParticlesPool].bullets.size() >= 3);
    CHECK(SceneManager::GetCurrentScene()->FindAllGameObjectByTag("bulletHole").size() == 5);
    CHECK(bullets.bullets[BulletSystem::kPlayerBulletsPool].lights.size() ==
          bullets.bullets[BulletSystem::kPlayerBulletsPool].bullets.size());
    // Somewhere the tracers glow and the blood is red.
    int glowing = 0, bloody = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
        {
            const Rgb c = At(frame, x, y);
            glowing += c.r > 230 && c.g > 150;
            bloody += c.r > 40 && c.r > 3 * c.g && c.r > 3 * c.b;
        }
    CHECK(glowing > 4);
    CHECK(bloody > 4);
}
