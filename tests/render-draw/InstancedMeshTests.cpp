// Instanced mesh renderers: the id table, the packed instance data, culling, and their draws in
// the scene and shadow views of the Noop capture.
#include "RenderDrawTestSupport.h"

#include <cstring>
#include "KEngine/Math/Quaternion.h"
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/InstancedMeshRenderer.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"

using draw_test::DrawSceneCaptured;
using draw_test::SceneText;
using render_test::RunningEngine;
using Instance = InstancedMeshRenderer::InstanceInfo;

namespace
{
    // Makes an instance with no rotation, so the x position is the only thing that tells most of
    // the test instances apart.
    Instance At(float x, float y, float z)
    {
        Instance info;
        info.transform = ke::AffineTransform(ke::Quaternion(0.0f, 0.0f, 0.0f, 1.0f).ToMatrix(), ke::Vector3(x, y, z));
        info.color = Color(1.0f, 1.0f, 1.0f, 1.0f);
        return info;
    }

    // The transform is kept as three rows of four, and the last value of each row is the
    // translation along that axis.
    float XOf(const Instance& info) { return info.transform.data_[0].w; }

    // Every live id maps to a position that maps back to it.
    bool TablesAgree(const InstancedMeshRenderer& renderer)
    {
        // instancesIndices leads from id to position and instancesIndices2 from position to id.
        // The position is checked against the list and the reverse entry against end() before it
        // is dereferenced.
        for (const auto& entry : renderer.instancesIndices)
        {
            const auto back = renderer.instancesIndices2.find(entry.second);
            if (entry.second < 0 || size_t(entry.second) >= renderer.instances.size() ||
                back == renderer.instancesIndices2.end() || back->second != entry.first)
                return false;
        }
        // The loop has shown that no two ids share a position, so equal counts mean that each
        // instance has an id. An instance missing from the table would show up here.
        return renderer.instancesIndices.size() == renderer.instances.size();
    }

    // A view that was not found counts as one without draws.
    size_t DrawsOf(const kgfx::CapturedView* view) { return view ? view->draws.size() : 0; }
}

TEST_CASE("Instance ids survive removals, clearing keeps counting, and ids that are not live are refused")
{
    LogCapture log;
    InstancedMeshRenderer renderer;
    int ids[3];
    for (int i = 0; i < 3; ++i)
        renderer.EmplaceBackOutIndex(ids[i], At(float(i), 0.0f, 0.0f));
    CHECK(ids[0] == 0);
    CHECK(ids[2] == 2);
    // The last instance moves into the gap, so the list stays dense but changes its order. Id 2 is
    // now at position 0, which the next two checks see once by position and once by id.
    renderer.RemoveInstance(0);
    CHECK(XOf(renderer.instances[0]) == 2.0f);
    CHECK(XOf(renderer.GetInstanceByIndex(2)) == 2.0f);
    CHECK(XOf(renderer.GetInstanceByIndex(1)) == 1.0f);
    CHECK(TablesAgree(renderer));

    // Not live: removing, reading and writing leave the list as it is.
    renderer.RemoveInstance(0);
    renderer.RemoveInstance(42);
    renderer.SetInstanceByIndex(0, At(9.0f, 0.0f, 0.0f));
    // An id that is not live yields a default instance with x = 0, not an arbitrary element.
    CHECK(XOf(renderer.GetInstanceByIndex(-1)) == 0.0f);
    CHECK(renderer.instances.size() == 2);
    CHECK(XOf(renderer.instances[0]) == 2.0f);
    CHECK(TablesAgree(renderer));
    // Two removals, one write and one read were refused, and each left a line in the log.
    CHECK(log.LinesStartingWith({"Instanced mesh renderer: instance id"}).size() == 4);

    renderer.Clear();
    // Id 1 was live until Clear, which must have dropped it from the table together with its
    // instance.
    renderer.RemoveInstance(1);
    CHECK(renderer.instances.empty());
    int next = -1;
    renderer.EmplaceBackOutIndex(next, At(5.0f, 0.0f, 0.0f));
    // Ids 0 to 2 were given out before Clear, and the counter goes on from there. An id kept from
    // before therefore cannot name a new instance.
    CHECK(next == 3);
    renderer.EmplaceBack(At(6.0f, 0.0f, 0.0f));
    CHECK(TablesAgree(renderer));

    // A list taken over has no ids; ids start again at 0.
    ke::vector<Instance> list;
    list.push_back(At(7.0f, 0.0f, 0.0f));
    // The cast does what std::move would do: the list is taken over, and the caller's vector is
    // left empty.
    renderer.SetInstances(static_cast<ke::vector<Instance>&&>(list));
    CHECK(list.empty());
    CHECK(renderer.instances.size() == 1);
    CHECK(renderer.nextFreeIndex == 0);
    // There is an instance at position 0 but no id for it, so position and id must not be mixed up
    // after a takeover.
    CHECK_FALSE(renderer.IsLive(0));
}

TEST_CASE("A hundred thousand instances added and removed keep the id table consistent")
{
    InstancedMeshRenderer renderer;
    for (int i = 0; i < 100000; ++i)
        renderer.EmplaceBack(At(float(i), 0.0f, 0.0f));
    // Removes ids 0, 3, 6 up to 99999, which are 33,334 of them.
    for (int id = 0; id < 100000; id += 3)
        renderer.RemoveInstance(id);
    CHECK(renderer.instances.size() == 100000 - 33334);
    CHECK(TablesAgree(renderer));
    // Each x was set equal to its id, so this shows that an id still finds its own instance after
    // all the moves. Ids 1, 4, 7 and so on were never removed.
    for (int id = 1; id < 100000; id += 3)
        CHECK(XOf(renderer.GetInstanceByIndex(id)) == float(id));
    // Removed positions are filled again by new instances.
    for (int i = 0; i < 33334; ++i)
        renderer.EmplaceBack(At(-1.0f, 0.0f, 0.0f));
    CHECK(renderer.instances.size() == 100000);
    // The list is back at 100,000, but the counter has reached 100,000 + 33,334 because ids are
    // not reused.
    CHECK(renderer.nextFreeIndex == 133334);
    CHECK(TablesAgree(renderer));
}

TEST_CASE("Instance records are packed as their layout says, and draws cull and blend as their shader asks")
{
    InstancedMeshRenderer renderer;
    Instance info = At(1.0f, 2.0f, 3.0f);
    info.color = Color(0.25f, 0.5f, 0.75f, 1.0f);
    ke::vector<Instance> one;
    one.push_back(info);
    struct Case
    {
        bool transform, color;
        uint32_t stride;
    };
    // A transform takes three rows of 16 bytes, 48 in all, and a colour takes 16, so both together
    // make 64.
    for (const Case c : {Case{true, true, 64}, Case{true, false, 48}, Case{false, true, 16}})
    {
        renderer.hasTransform = c.transform;
        renderer.hasColor = c.color;
        renderer.PackInstances(one);
        REQUIRE(renderer.indexedVertexBufferMemory.size() == c.stride);
        float first[4];
        memcpy(first, renderer.indexedVertexBufferMemory.data(), sizeof(first));
        // The record begins with the transform if it has one, and its first value is then the 1 of
        // an unrotated matrix. With colour alone the record begins with red, 0.25.
        CHECK(first[0] == (c.transform ? 1.0f : 0.25f));
        CHECK(first[3] == (c.transform ? 1.0f : 1.0f));
        if (c.transform)
        {
            float translation[3];
            // Each row is 16 bytes long with its translation in the last four, so the z value of
            // row 2 is at byte 2 * 16 + 12 = 44.
            for (int row = 0; row < 3; ++row)
                memcpy(&translation[row], renderer.indexedVertexBufferMemory.data() + row * 16 + 12, 4);
            CHECK(translation[0] == 1.0f);
            CHECK(translation[2] == 3.0f);
        }
    }

    Shader opaque;
    CHECK(InstancedMeshRenderer::DrawState(opaque, RenderDebugDrawType::None, true) == UINT64_C(0x10000600000002f));
    // Passing false changes nothing but the low four bits: 2f becomes 20.
    CHECK(InstancedMeshRenderer::DrawState(opaque, RenderDebugDrawType::None, false) == UINT64_C(0x100006000000020));
    Shader blending;
    blending.isAlphaBlending = true;
    CHECK(InstancedMeshRenderer::DrawState(blending, RenderDebugDrawType::None, true) == UINT64_C(0x10000200656502f));
}

TEST_CASE("Instanced renderers draw once per view with all their instances, and shadow views only when they cast")
{
    ScratchDir scratch;
    // Drawing static shadows every frame makes sure that the captured frame contains the static
    // shadow view as well as the dynamic one.
    draw_test::WriteTree(draw_test::NoopSettings("  drawStaticShadowsEveryFrame: true\n"),
                         SceneText()
                             .Box("[0, -0.5, 10]", "[40, 1, 40]", "ground")
                             .Camera("[0, 5, 0]", "[30, 0, 0]")
                             .ShadowedDirLight("[60, 20, 0]", 1.0f)
                             .Build());
    LogCapture log;
    RunningEngine running({});
    REQUIRE(running.started);
    running.Tick(1);
    const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
    const DefaultRenderAssets& assets = *Render::Get()->defaultAssets;
    REQUIRE(assets.mainInstancedMaterial);
    REQUIRE(assets.unitCube);

    // The game's bullet pools are listed already.
    const size_t listedBefore = scene->enabledInstancedMeshRenderers.size();
    InstancedMeshRenderer crowd;
    crowd.mesh = assets.unitCube;
    crowd.material = assets.mainInstancedMaterial;
    REQUIRE(crowd.Init(scene));
    // The second Init succeeds without listing the renderer again, as the count below shows.
    REQUIRE(crowd.Init(scene));
    CHECK(scene->enabledInstancedMeshRenderers.size() == listedBefore + 1);
    // Fills a square of 100 by 100 with a spacing of 0.2; instance 250, for example, stands at x =
    // 50 * 0.2 - 10 = 0 and z = 5 + 2 * 0.2 = 5.4.
    for (int i = 0; i < 10000; ++i)
        crowd.EmplaceBack(At(float(i % 100) * 0.2f - 10.0f, 0.5f, 5.0f + float(i / 100) * 0.2f));

    // Recognises the crowd's draw by its instance count and by a stride of 48, which is a
    // transform without colour. Counting all draws of a view would mix it up with the ground.
    const auto drawsOfCrowd = [](const kgfx::CapturedView* view) {
        size_t found = 0;
        for (const kgfx::CapturedDraw& draw : view ? view->draws : std::vector<kgfx::CapturedDraw>())
        {
            if (draw.numInstances == 10000 && draw.instanceStride == 48)
                ++found;
        }
        return found;
    };
    const kgfx::FrameCapture& frame = DrawSceneCaptured(Render::DrawSceneParams());
    // The static shadow view draws the ground only; the dynamic one the crowd.
    std::vector<const kgfx::CapturedView*> splitViews;
    for (const kgfx::CapturedView& view : frame.views)
    {
        if (view.name == "Shadowmap view 1")
            splitViews.push_back(&view);
    }
    // Both views have the same name and are told apart only by their order in the frame, so there
    // must be exactly two before they are indexed.
    REQUIRE(splitViews.size() == 2);
    CHECK(drawsOfCrowd(splitViews[0]) == 0);
    CHECK(DrawsOf(splitViews[1]) == 1);
    CHECK(drawsOfCrowd(splitViews[1]) == 1);
    CHECK(drawsOfCrowd(draw_test::FindView(frame, "DrawSceneToTexture_Geometry")) == 1);

    // The crowd joins the scene bounds.
    const AABB bounds = Render::Get()->CalcRenderAABB(scene, false);
    // The ground's top is at y = 0, while the cubes are centred at 0.5 and reach up to 1, so this
    // height comes from the crowd.
    CHECK(bounds.max.y >= 1.0f);

    crowd.SetCastShadowsEnabled(false);
    const kgfx::FrameCapture& noCast = DrawSceneCaptured(Render::DrawSceneParams());
    for (const kgfx::CapturedView& view : noCast.views)
    {
        if (view.name == "Shadowmap view 1")
            CHECK(drawsOfCrowd(&view) == 0);
    }
    // Turning shadows off must not affect the draw in the scene view.
    CHECK(drawsOfCrowd(draw_test::FindView(noCast, "DrawSceneToTexture_Geometry")) == 1);

    // Culled against the scene camera: a set in view whole, one behind it not at all, one across
    // its planes instance by instance.
    ICamera& camera = *scene->cameras[0];
    // Prepares the camera for a target of 160 x 90 before it is used for culling.
    camera.OnBeforeRender(ke::Vector2Int(160, 90));
    crowd.SetFrustumCullingEnabled(true);
    crowd.Clear();
    crowd.EmplaceBack(At(0.0f, 0.5f, 10.0f));
    crowd.EmplaceBack(At(0.5f, 0.5f, 10.0f));
    // Comparing addresses shows that the renderer's own list is returned without a copy when
    // everything is in view.
    CHECK(crowd.VisibleInstances(camera) == &crowd.instances);
    crowd.Clear();
    crowd.EmplaceBack(At(0.0f, 0.0f, -50.0f));
    crowd.EmplaceBack(At(1.0f, 0.0f, -60.0f));
    // Null means that nothing is visible, so callers must test the pointer before they use it.
    CHECK(crowd.VisibleInstances(camera) == nullptr);
    crowd.EmplaceBack(At(0.0f, 0.0f, 10.0f));
    const ke::vector<Instance>* visible = crowd.VisibleInstances(camera);
    // Now the set reaches from behind the camera to in front of it, so it is sorted out one by one
    // into instancesTemp. That list belongs to the renderer, and the pointer is only borrowed.
    REQUIRE(visible == &crowd.instancesTemp);
    REQUIRE(visible->size() == 1);
    // The survivor is the instance at z = 10, not one of the two behind the camera.
    CHECK(visible->front().transform.data_[2].w == 10.0f);

    // Neither transform nor colour: refused and not listed.
    InstancedMeshRenderer empty;
    // Colour is off by default, so dropping the transform leaves a record with no contents.
    empty.hasTransform = false;
    CHECK_FALSE(empty.Init(scene));
    CHECK(scene->enabledInstancedMeshRenderers.size() == listedBefore + 1);
    CHECK(log.LinesStartingWith({"Instanced mesh renderer: neither transform nor colour"}).size() == 1);
    crowd.Term();
    // A second Term changes nothing, and the list is back to the length it had before the crowd.
    crowd.Term();
    CHECK(scene->enabledInstancedMeshRenderers.size() == listedBefore);
}
