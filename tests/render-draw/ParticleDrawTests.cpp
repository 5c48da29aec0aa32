// Particle drawing on the Noop layer's capture: one draw per particle shader, back-to-front order
// within a batch, culling, emitters without material, and copies of the system.
#include "RenderDrawTestSupport.h"

#include <cstring>
#include "KEngine/GameObject.h"
#include "KEngine/Render/DecalSystem.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/RenderDebugging.h"
#include "KEngine/Render/ParticleSystem.h"
#include "KEngine/Render/Shader.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"

using draw_test::DrawSceneCaptured;
using draw_test::FindView;
using draw_test::SceneText;
using render_test::RunningEngine;

namespace
{
    // The tests count on these two materials using different shaders: a scene with both is
    // expected to give two particle draws and two combined materials, one for each shader.
    const char* smoke = "resources/materials/smoke.asset$0";
    const char* sparks = "resources/materials/sparks.asset$0";

    // Still particles that stay: a burst, no emission, a long life.
    std::string Burst(int count, float spread)
    {
        // Each line ends in a newline, so a caller can append more properties of the same emitter,
        // as the subdivision test does. A spread of 0 keeps the whole burst at the emitter's
        // position, which the tests need where they compare positions exactly or expect a whole
        // burst to be culled.
        return "  initialBurst: " + std::to_string(count) +
               "\n  emissionPerSecond: 0\n  lifetime: 1000\n  initialSize: 0.2\n  sourceType: 1\n  sourceSizeA: " +
               std::to_string(spread) + "\n  sourceSizeB: " + std::to_string(spread) + "\n";
    }

    // Writes the settings and the scene before starting the engine, then ticks once so that a test
    // finds a running scene. Members are destroyed in reverse order, so the engine is gone before
    // the scratch directory: keep scratch declared first.
    struct ParticleEngine
    {
        explicit ParticleEngine(const std::string& scene)
        {
            draw_test::WriteTree(draw_test::NoopSettings(), scene);
            running = std::make_unique<RunningEngine>(std::vector<std::string>{});
            REQUIRE(running->started);
            running->Tick(1);
        }
        ScratchDir scratch;
        std::unique_ptr<RunningEngine> running;
    };

    ParticleSystem& SceneParticles()
    {
        // The local pointer ends with this call and the returned reference owns nothing, so it
        // must not be kept beyond the life of the current scene. The cast is unchecked and relies
        // on the type passed to GetSystem.
        const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
        return *static_cast<ParticleSystem*>(scene->GetSystem(ParticleSystem::TypeOf()));
    }

    bool IsParticleDraw(const kgfx::CapturedDraw& draw)
    {
        // A draw is recognised by its shader program alone, compared with the shaders that key the
        // combined materials. Without an entry for its shader a particle draw goes unnoticed, so
        // this is asked only after a scene has been drawn.
        for (const auto& entry : SceneParticles().combinedMaterials)
            if (entry.first->program.idx == draw.program.idx)
                return true;
        return false;
    }

    std::vector<kgfx::CapturedDraw> ParticleDraws(const kgfx::FrameCapture& capture)
    {
        // The draws are copied in the order the view recorded them. Tests may therefore pass a
        // temporary result straight in and still read draws[0] as the first batch.
        std::vector<kgfx::CapturedDraw> draws;
        const kgfx::CapturedView* geometry = FindView(capture, "DrawSceneToTexture_Geometry");
        REQUIRE(geometry != nullptr);
        for (const kgfx::CapturedDraw& draw : geometry->draws)
            if (IsParticleDraw(draw))
                draws.push_back(draw);
        return draws;
    }

    // The vertices uploaded this frame into the particle vertex buffer, by vertex number.
    std::vector<float> UploadedVertices(const kgfx::FrameCapture& capture)
    {
        std::vector<float> floats;
        for (const kgfx::CapturedUpdate& update : capture.updates)
        {
            // Kind and handle must both match, which leaves out updates of other buffers and of
            // the particle index buffer.
            if (update.kind != kgfx::CapturedUpdate::Kind::DynamicVertexBuffer ||
                update.handle != SceneParticles().vertexBufferHandle.idx)
                continue;
            // Offsets are in bytes, the result in floats. An update of 1040 bytes at offset 520
            // ends at float 390 and is copied to float 130 on, which is vertex 10 at 13 floats per
            // vertex. The vector only grows, so updates may come in any order, and a range nobody
            // wrote stays zero.
            const size_t end = (update.offset + update.bytes.size()) / sizeof(float);
            if (floats.size() < end)
                floats.resize(end);
            memcpy(floats.data() + update.offset / sizeof(float), update.bytes.data(), update.bytes.size());
        }
        return floats;
    }

    // Squared distance from the origin (the camera) of the centre of quad q from vertex `first` on.
    float QuadDistance(const std::vector<float>& floats, uint32_t vertex)
    {
        // Each vertex takes 13 floats and starts with its position. The mean of the four corners
        // is the centre, so a quad centred at (0, 0, 5) gives 25. Leaving out the square root does
        // not change which quad is farther.
        float centre[3] = {0, 0, 0};
        for (uint32_t corner = 0; corner < 4; ++corner)
            for (int axis = 0; axis < 3; ++axis)
                centre[axis] += floats[(vertex + corner) * 13 + axis] / 4.0f;
        return centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2];
    }
}

TEST_CASE("2,000 particles of 20 emitters and two shaders are drawn in two batches, each far to near")
{
    SceneText scene;
    scene.Camera("[0, 0, 0]", "[0, 0, 0]");
    // The emitters form a grid of five columns and four rows, each one unit deeper than the last:
    // number 0 is at (-2, -2, 6), number 19 at (2, 1, 25). Materials alternate, so both batches
    // have particles spread over the whole depth and sorting by emitter alone would not do.
    for (int i = 0; i < 20; ++i)
        scene.Emitter("[" + std::to_string(i % 5 - 2) + ", " + std::to_string(i / 5 - 2) + ", " + std::to_string(6 + i) + "]",
                      i % 2 ? smoke : sparks, Burst(100, 1.0f));
    ParticleEngine engine(scene.Build());
    REQUIRE(SceneParticles().emitters.size() == 20);
    Render::DrawSceneParams params;
    params.applyPostProcessing = false;
    const kgfx::FrameCapture& capture = DrawSceneCaptured(params);
    const std::vector<kgfx::CapturedDraw> draws = ParticleDraws(capture);
    REQUIRE(draws.size() == 2);
    CHECK(SceneParticles().combinedMaterials.size() == 2);
    // Only the sum is checked, which leaves open which shader is drawn first.
    CHECK(draws[0].numIndices + draws[1].numIndices == 2000 * 6);
    CHECK(draws[0].state == ParticleSystem::alphaBlendedState);

    const std::vector<float> vertices = UploadedVertices(capture);
    REQUIRE(vertices.size() == size_t(2000 * 4 * 13));
    uint32_t vertex = 0;
    for (const kgfx::CapturedDraw& draw : draws)
    {
        const uint32_t quads = draw.numIndices / 6;
        // Both batches lie one after the other in the same vertex buffer, in draw order. With 6000
        // indices the first has 1000 quads and the second starts at vertex 4000. Neighbours are
        // compared from the second quad on, never across the border, where the distance may rise
        // again.
        for (uint32_t q = 1; q < quads; ++q)
            REQUIRE(QuadDistance(vertices, vertex + (q - 1) * 4) >= QuadDistance(vertices, vertex + q * 4));
        vertex += quads * 4;
    }
}

TEST_CASE("Particles outside the view, emitters without material and scenes without particles draw nothing")
{
    SECTION("culled by the frustum with their size as radius")
    {
        // Behind the camera; the second emitter's particles are in front.
        ParticleEngine engine(SceneText()
                                  .Camera("[0, 0, 0]", "[0, 0, 0]")
                                  .Emitter("[0, 0, -5]", smoke, Burst(10, 0.0f))
                                  .Emitter("[0, 0, 5]", smoke, Burst(3, 0.0f))
                                  .Build());
        Render::DrawSceneParams params;
        params.applyPostProcessing = false;
        const std::vector<kgfx::CapturedDraw> draws = ParticleDraws(DrawSceneCaptured(params));
        REQUIRE(draws.size() == 1);
        // Both emitters share a material and would share a batch, so particles behind the camera
        // would show up here as 78 indices instead of 18.
        CHECK(draws[0].numIndices == 3 * 6);
    }
    SECTION("an emitter without material is skipped")
    {
        ParticleEngine engine(SceneText()
                                  .Camera("[0, 0, 0]", "[0, 0, 0]")
                                  .Emitter("[0, 0, 5]", "", Burst(10, 0.0f))
                                  .Emitter("[0, 0, 6]", sparks, Burst(4, 0.0f))
                                  .Build());
        Render::DrawSceneParams params;
        params.applyPostProcessing = false;
        const std::vector<kgfx::CapturedDraw> draws = ParticleDraws(DrawSceneCaptured(params));
        REQUIRE(draws.size() == 1);
        // The bursts differ in size so that the count tells which emitter was drawn: 24 indices
        // are the four sparks.
        CHECK(draws[0].numIndices == 4 * 6);
    }
    SECTION("emitters without particles get their combined material only")
    {
        ParticleEngine engine(
            SceneText().Camera("[0, 0, 0]", "[0, 0, 0]").Emitter("[0, 0, 5]", smoke, "  emissionPerSecond: 0\n").Build());
        Render::DrawSceneParams params;
        params.applyPostProcessing = false;
        // The emitter's shader is among the combined materials, as checked next, so a draw with it
        // would be recognised. The empty result therefore means that nothing was drawn.
        CHECK(ParticleDraws(DrawSceneCaptured(params)).empty());
        CHECK(SceneParticles().combinedMaterials.size() == 1);
    }
}

TEST_CASE("A subdivided particle is a fan of eight triangles around its centre")
{
    ParticleEngine engine(SceneText()
                              .Camera("[0, 0, 0]", "[0, 0, 0]")
                              .Emitter("[0, 0, 5]", smoke, Burst(2, 0.0f) + "  subdivideParticleQuad: true\n")
                              .Build());
    Render::DrawSceneParams params;
    params.applyPostProcessing = false;
    const kgfx::FrameCapture& capture = DrawSceneCaptured(params);
    const std::vector<kgfx::CapturedDraw> draws = ParticleDraws(capture);
    REQUIRE(draws.size() == 1);
    // Eight triangles of three indices make 24 for each particle, against 6 for a plain quad.
    CHECK(draws[0].numIndices == 2 * 24);
    const std::vector<float> vertices = UploadedVertices(capture);
    // Each particle has eight outer vertices and the centre, so two of them take 234 floats. The
    // value read below is float 106, the z of the ninth vertex.
    REQUIRE(vertices.size() == size_t(2 * 9 * 13));
    // Vertex 8 is the centre: the particle's position.
    CHECK(vertices[8 * 13 + 2] == 5.0f);
}

TEST_CASE("A copy of the particle system shares the atlas but makes its own buffers")
{
    ParticleEngine engine(SceneText().Camera("[0, 0, 0]", "[0, 0, 0]").Emitter("[0, 0, 5]", smoke, Burst(5, 0.0f)).Build());
    Render::DrawSceneParams params;
    params.applyPostProcessing = false;
    // The first draw creates the buffers. Without it the original would have no valid handles and
    // the copies' invalid ones would prove nothing.
    DrawSceneCaptured(params);
    ParticleSystem& original = SceneParticles();
    REQUIRE(kgfx::isValid(original.vertexBufferHandle));
    {
        ParticleSystem copy(original);
        CHECK_FALSE(kgfx::isValid(copy.vertexBufferHandle));
        CHECK_FALSE(kgfx::isValid(copy.indexBufferHandle));
        CHECK(copy.combinedAlbedoPacker.texture == original.combinedAlbedoPacker.texture);
        // Assignment is tested apart from the copy constructor, since each has to leave the buffer
        // handles behind.
        ParticleSystem assigned;
        assigned = original;
        CHECK_FALSE(kgfx::isValid(assigned.vertexBufferHandle));
        // Both copies are terminated and destroyed before the original draws again, so a buffer
        // they wrongly shared would be released by then.
        copy.Term();
        assigned.Term();
    }
    // The original's buffers survive the copies and still draw.
    const std::vector<kgfx::CapturedDraw> draws = ParticleDraws(DrawSceneCaptured(params));
    REQUIRE(draws.size() == 1);
    CHECK(draws[0].numIndices == 5 * 6);
}

TEST_CASE("The render debugging component lists the decal atlases and the combined particle materials")
{
    ParticleEngine engine(SceneText()
                              .Camera("[0, 0, 0]", "[0, 0, 0]")
                              .Emitter("[0, 0, 5]", smoke, Burst(1, 0.0f))
                              .Emitter("[0, 0, 5]", sparks, Burst(1, 0.0f))
                              .RenderDebugging()
                              .Build());
    Render::DrawSceneParams params;
    params.applyPostProcessing = false;
    DrawSceneCaptured(params);
    // The combined materials come from the draw, so the component gets another tick after it
    // before its lists are read.
    engine.running->Tick(1);
    const tinystl::shared_ptr<GameObject> object = SceneManager::GetCurrentScene()->FindGameObjectByTag("Debugging");
    REQUIRE(object);
    const tinystl::shared_ptr<RenderDebugging> debugging = object->GetComponent<RenderDebugging>();
    REQUIRE(debugging);
    CHECK(debugging->decalsAlbedo == DecalSystem::Get()->GetDecalsTextureAlbedo());
    CHECK(debugging->decalsPbr == DecalSystem::Get()->GetDecalsTexturePbr());
    REQUIRE(debugging->particlesCombinedMaterials.size() == 2);
    // Each material is looked up by its own shader, so the order of the list does not matter.
    for (const tinystl::shared_ptr<Material>& material : debugging->particlesCombinedMaterials)
        CHECK(SceneParticles().combinedMaterials[material->shader] == material);
}
