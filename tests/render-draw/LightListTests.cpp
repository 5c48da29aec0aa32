// The clustered light list of a scene draw: the records and cluster texels uploaded to the two
// list textures, read from the Noop layer's capture.
#include "RenderDrawTestSupport.h"

#include <cmath>
#include <cstring>
#include "KEngine/GameObject.h"
#include "KEngine/Render/Light.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"
#include "KEngine/Transform.h"

using draw_test::DrawSceneCaptured;
using draw_test::SceneText;
using render_test::RunningEngine;

namespace
{
    // Both pointers lead into the capture's own update list, so they hold only while that list is
    // left alone. Null means the frame made no such upload.
    struct Uploads
    {
        const kgfx::CapturedUpdate* clusters = nullptr;
        const kgfx::CapturedUpdate* records = nullptr;
    };

    // Updates are matched by bare handle index, so the kind is tested first: an update of another
    // kind with an equal index would otherwise pass for a list texture. If a frame updates one
    // texture twice, the later update wins.
    Uploads UploadsOf(const kgfx::FrameCapture& capture)
    {
        const RenderData& renderData = Render::Get()->GetMainRenderData();
        Uploads uploads;
        for (const kgfx::CapturedUpdate& update : capture.updates)
        {
            if (update.kind != kgfx::CapturedUpdate::Kind::Texture)
                continue;
            if (update.handle == renderData.clustersAndItemsListTex.idx)
                uploads.clusters = &update;
            if (update.handle == renderData.lightsListTex.idx)
                uploads.records = &update;
        }
        return uploads;
    }

    // Headers and items share one texture and one texel type, so the caller picks `.cluster` or
    // `.item` by where the texel lies. `index` counts texels, not bytes, and is not checked
    // against the upload's size.
    RenderData::ClusterOrItemData TexelAt(const kgfx::CapturedUpdate& update, size_t index)
    {
        RenderData::ClusterOrItemData texel;
        memcpy(&texel, update.bytes.data() + index * sizeof(texel), sizeof(texel));
        return texel;
    }

    // The records are copied out, so they outlast the capture. No upload gives an empty vector,
    // which lets the tests check for "no light" through the size alone.
    std::vector<RenderData::LightData> RecordsOf(const Uploads& uploads)
    {
        std::vector<RenderData::LightData> records;
        if (!uploads.records)
            return records;
        records.resize(uploads.records->bytes.size() / sizeof(RenderData::LightData));
        memcpy(records.data(), uploads.records->bytes.data(), records.size() * sizeof(RenderData::LightData));
        return records;
    }

    // The engine loads what this writes, so the tests call it after making the ScratchDir and
    // before constructing RunningEngine.
    void StartWith(const std::string& scene)
    {
        draw_test::WriteTree(draw_test::NoopSettings(), scene);
    }
}

TEST_CASE("Without lights the cluster headers point past themselves and no record is uploaded")
{
    ScratchDir scratch;
    StartWith(SceneText().Camera("[0, 0, 0]", "[0, 0, 0]").Build());
    RunningEngine running({});
    REQUIRE(running.started);
    running.Tick(1);
    const Uploads uploads = UploadsOf(DrawSceneCaptured(Render::DrawSceneParams()));
    REQUIRE(uploads.clusters != nullptr);
    CHECK(uploads.clusters->width == 128);
    CHECK(uploads.clusters->height == 1);
    for (size_t i = 0; i < 128; ++i)
    {
        const RenderData::LightClusterData header = TexelAt(*uploads.clusters, i).cluster;
        // Offsets count from the start of the texture, and 128 is the first texel after the
        // headers. In this 128-texel upload that lies past the end, so only the zero count keeps a
        // reader from following it.
        CHECK(header.offset == 128);
        CHECK(header.numLights == 0);
    }
    CHECK(uploads.records == nullptr);
}

TEST_CASE("A point light in front of the camera gets a record and the items of the clusters it touches")
{
    ScratchDir scratch;
    StartWith(SceneText()
                  .Camera("[0, 0, 0]", "[0, 0, 0]")
                  .PointLight("[4, 3, 10]", 1.0f, 3.0f)
                  .SpotLight("[0, 0, 5]", "[0, 0, 0]", 4.0f, 20.0f, 20.0f)
                  .Build());
    RunningEngine running({});
    REQUIRE(running.started);
    running.Tick(1);
    const Uploads uploads = UploadsOf(DrawSceneCaptured(Render::DrawSceneParams()));
    const std::vector<RenderData::LightData> records = RecordsOf(uploads);
    REQUIRE(records.size() == 2);
    // The point light comes before the spot in the records. The item checks below rely on this:
    // index 0 means the point light.
    const RenderData::LightData& point = records[0];
    CHECK(point.pos[0] == Approx(4.0f));
    CHECK(point.pos[2] == Approx(10.0f));
    CHECK(point.radius == 1.0f);
    CHECK(point.color[0] == Approx(3.0f));
    // A point light has no cone but still fills the cone fields, with fixed values that are
    // compared exactly.
    CHECK(point.halfDeltaAngleInv == 100.0f);
    CHECK(point.halfInnerAngle == 100.0f);
    CHECK(point.dir[2] == 1.0f);
    const RenderData::LightData& spot = records[1];
    // Both angles of the spot are 20 degrees, so their difference is zero; the expected inverse is
    // a finite value near 1000, not infinity. Half of 20 degrees gives the 10 in the next check.
    CHECK(spot.halfDeltaAngleInv == 999.99994f);
    CHECK(spot.halfInnerAngle == Approx(10.0f * 3.1415927f / 180.0f));
    CHECK(spot.dir[2] == Approx(1.0f));
    CHECK(spot.color[1] == Approx(1.0f));

    // The point light lies right of and above the centre: only some clusters list it, each once,
    // with its kind; the spot light ahead covers the middle.
    REQUIRE(uploads.clusters != nullptr);
    int clustersWithPoint = 0;
    for (int x = 0; x < Render::clusterWidth; ++x)
    {
        for (int y = 0; y < Render::clusterHeight; ++y)
        {
            // Headers run column by column, 8 to a column: cluster (9, 5) is texel 9 * 8 + 5 = 77.
            const RenderData::LightClusterData header = TexelAt(*uploads.clusters, size_t(x * 8 + y)).cluster;
            for (uint32_t i = 0; i < header.numLights; ++i)
            {
                const RenderData::LightItemData item = TexelAt(*uploads.clusters, header.offset + i).item;
                if (item.lightIdx == 0)
                {
                    CHECK(item.lightType == uint32_t(RenderData::LightType::Point));
                    CHECK(x >= 8);
                    CHECK(y >= 4);
                    ++clustersWithPoint;
                }
                else
                {
                    CHECK(item.lightType == uint32_t(RenderData::LightType::Spot));
                }
            }
        }
    }
    CHECK(clustersWithPoint > 0);
    // The quarter right of and above the centre has 8 * 4 = 32 clusters, so a light of radius 1
    // must stay under half of them.
    CHECK(clustersWithPoint < 16);
}

TEST_CASE("Lights without range, without colour, behind the camera or with a broken transform get no record")
{
    ScratchDir scratch;
    StartWith(SceneText()
                  .Camera("[0, 0, 0]", "[0, 0, 0]")
                  .PointLight("[0, 0, 5]", 0.0f, 1.0f)
                  .PointLight("[0, 0, -20]", 2.0f, 1.0f)
                  .PointLight("[0, 0, 5]", 2.0f, 0.0f)
                  .PointLight("[0, 0, 6]", 2.0f, 1.0f)
                  .Build());
    RunningEngine running({});
    REQUIRE(running.started);
    running.Tick(1);
    const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
    REQUIRE(scene->pointLights.size() == 4);
    // Zero colour is no light, whatever the intensity.
    scene->pointLights[2]->intensity = 1.0f;
    // This light was written with intensity 0, which could keep it out by itself. With the
    // intensity now 1, the black colour is the only reason left.
    scene->pointLights[2]->color = Color(0.0f, 0.0f, 0.0f, 1.0f);
    std::vector<RenderData::LightData> records = RecordsOf(UploadsOf(DrawSceneCaptured(Render::DrawSceneParams())));
    REQUIRE(records.size() == 1);
    CHECK(records[0].pos[2] == Approx(6.0f));

    ke::Matrix4 broken = ke::Matrix4::Identity();
    // One NaN element is enough. This light gave the single record of the draw before, so an empty
    // list now can only come from its matrix.
    broken(0, 3) = NAN;
    scene->pointLights[3]->gameObject()->transform()->SetMatrix(broken);
    records = RecordsOf(UploadsOf(DrawSceneCaptured(Render::DrawSceneParams())));
    CHECK(records.empty());
}

TEST_CASE("More lights than the lists hold: the excess is dropped with one warning")
{
    ScratchDir scratch;
    SceneText scene;
    scene.Camera("[0, 0, 0]", "[0, 0, 0]");
    // With range 50 and a distance of 10, the camera stands inside every light's sphere, so no
    // cluster can miss one.
    for (int i = 0; i < 1100; ++i)
        scene.PointLight("[0, 0, 10]", 50.0f, 1.0f);
    StartWith(scene.Build());
    LogCapture log;
    RunningEngine running({});
    REQUIRE(running.started);
    running.Tick(1);
    const Uploads uploads = UploadsOf(DrawSceneCaptured(Render::DrawSceneParams()));
    CHECK(RecordsOf(uploads).size() == size_t(Render::maxLightsCount));
    REQUIRE(uploads.clusters != nullptr);
    // Every cluster sees every light, but counts stop at 255.
    const RenderData::LightClusterData header = TexelAt(*uploads.clusters, 0).cluster;
    CHECK(header.numLights == 255);
    CHECK(uploads.clusters->width == 1024);
    // Headers and items make 128 + 32640 = 32768 texels. The division rounds up to whole rows of
    // 1024: 32767 / 1024 + 1 = 32, with the last row exactly full.
    CHECK(uploads.clusters->height == (128 + 128 * 255 - 1) / 1024 + 1);
    // This frame overflows the lists again, so a warning given per frame would be counted twice
    // below.
    DrawSceneCaptured(Render::DrawSceneParams());
    CHECK(log.LinesStartingWith({"Too many lights"}).size() == 1);
}
