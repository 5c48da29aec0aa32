// Decals on the Noop layer: use counts and packing of the decal atlases, the baked pbr tint,
// atlases that are full, and the decal records and items of the clustered lists.
#include "RenderDrawTestSupport.h"

#include <cstring>
#include "KEngine/GameObject.h"
#include "KEngine/Render/Decal.h"
#include "KEngine/Render/DecalSystem.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"
#include "KEngine/Transform.h"

using draw_test::DrawSceneCaptured;
using draw_test::SceneText;
using render_test::RunningEngine;

namespace
{
    // Starts the engine on the Noop layer with the given scene and hands out its decal system.
    // Members are destroyed in reverse order, so the engine in `running` goes before the log
    // capture and the scratch directory that it works with. Keep `running` below both of them.
    struct DecalEngine
    {
        explicit DecalEngine(const std::string& scene = SceneText().Camera("[0, 0, 0]", "[0, 0, 0]").Build())
        {
            draw_test::WriteTree(draw_test::NoopSettings(), scene);
            // The engine is created in the body, after WriteTree, because it reads its settings
            // and scene from the tree on disk.
            running = std::make_unique<RunningEngine>(std::vector<std::string>{});
            REQUIRE(running->started);
            running->Tick(1);
            // The cast gives the tests the fields of the implementation, such as decalInfos and
            // the two texture packers. The pointer is borrowed and is not deleted here.
            system = static_cast<DecalSystemImpl*>(DecalSystem::Get());
            REQUIRE(system != nullptr);
        }
        ScratchDir scratch;
        LogCapture log;
        std::unique_ptr<RunningEngine> running;
        DecalSystemImpl* system = nullptr;
    };

    // Builds a texture with a real handle but without pixel contents. Handle and size are filled
    // in by hand because no asset is loaded, and the two must agree. Sizes are narrowed to 16
    // bits, so they have to stay below 65536; the largest used here is 2048.
    tinystl::shared_ptr<Texture> MakeTexture(int width, int height)
    {
        tinystl::shared_ptr<Texture> texture = tinystl::make_shared<Texture>();
        texture->handle = kgfx::createTexture2D(uint16_t(width), uint16_t(height), false, 1, kgfx::TextureFormat::RGBA8);
        texture->size = ke::Vector2Int(width, height);
        return texture;
    }

    // The pbr texture may have another size than the albedo, which lets a test see that its copy
    // is resized. No name is set, so messages about these parameters call them '(unnamed)'.
    tinystl::shared_ptr<DecalParameters> MakeParameters(int width, int height, int pbrWidth, int pbrHeight)
    {
        tinystl::shared_ptr<DecalParameters> parameters = tinystl::make_shared<DecalParameters>();
        parameters->textureAlbedo = MakeTexture(width, height);
        parameters->texturePbr = MakeTexture(pbrWidth, pbrHeight);
        return parameters;
    }

    // Finds the upload to the lights list texture in the capture and copies its bytes into typed
    // records. If a frame uploads the texture more than once, each match overwrites the one
    // before, so the last upload is returned. Without any upload the result is empty, which
    // callers must rule out before they index it.
    std::vector<RenderData::DecalOrLightData> UploadedRecords(const kgfx::FrameCapture& capture)
    {
        std::vector<RenderData::DecalOrLightData> records;
        const RenderData& renderData = Render::Get()->GetMainRenderData();
        for (const kgfx::CapturedUpdate& update : capture.updates)
            if (update.kind == kgfx::CapturedUpdate::Kind::Texture && update.handle == renderData.lightsListTex.idx)
            {
                records.resize(update.bytes.size() / sizeof(RenderData::DecalOrLightData));
                memcpy(records.data(), update.bytes.data(), records.size() * sizeof(RenderData::DecalOrLightData));
            }
        return records;
    }

    // Works like UploadedRecords for the texture that holds clusters and items together. A texel
    // carries no mark of its kind: the caller decides by position whether to read it as `cluster`
    // or as `item`.
    std::vector<RenderData::ClusterOrItemData> UploadedTexels(const kgfx::FrameCapture& capture)
    {
        std::vector<RenderData::ClusterOrItemData> texels;
        const RenderData& renderData = Render::Get()->GetMainRenderData();
        for (const kgfx::CapturedUpdate& update : capture.updates)
            if (update.kind == kgfx::CapturedUpdate::Kind::Texture &&
                update.handle == renderData.clustersAndItemsListTex.idx)
            {
                texels.resize(update.bytes.size() / sizeof(RenderData::ClusterOrItemData));
                memcpy(texels.data(), update.bytes.data(), texels.size() * sizeof(RenderData::ClusterOrItemData));
            }
        return texels;
    }

    // The two leading spaces make the lines fields of the decal component in the scene text.
    // std::to_string writes six decimals, so 0.5 becomes 0.500000.
    std::string DecalFields(float alpha)
    {
        return "  parameters: resources/decals/bulletHole.asset$0\n  alpha: " + std::to_string(alpha) + "\n";
    }
}

TEST_CASE("Decal parameters are packed once however many decals use them, and freed with the last")
{
    DecalEngine engine;
    DecalSystemImpl& system = *engine.system;
    const tinystl::shared_ptr<DecalParameters> parameters = MakeParameters(256, 128, 64, 64);
    system.AddUsed(parameters);
    system.AddUsed(parameters);
    // Two users of one object share a single entry that counts them. Note that operator[] adds an
    // empty entry for an unknown key, so it suits only keys that are expected to be there.
    CHECK(system.decalInfos[parameters].useCount == 2);
    // Packing happens here and not in AddUsed, so the indices and the rectangle are read only
    // after this call.
    system.OnBeforeRender();
    const DecalSystemImpl::RuntimeDecalInfo packed = system.decalInfos[parameters];
    REQUIRE(packed.albedoIndex != -1);
    // One index has to serve both atlases, so the two packers must hand out their rectangles in
    // step.
    CHECK(packed.pbrIndex == packed.albedoIndex);
    // The pbr copy takes the albedo's size and place.
    CHECK(system.texturePackerAlbedo.rectPacker.GetRectOffsetSize(packed.albedoIndex) ==
          system.texturePackerPbr.rectPacker.GetRectOffsetSize(packed.pbrIndex));
    // The pbr source is 64 x 64, yet its rectangle is 256 x 128 like the albedo's: the copy is
    // stretched, and one set of coordinates fits both atlases.
    CHECK(system.texturePackerPbr.rectPacker.GetRectOffsetSize(packed.pbrIndex).width == 256);
    CHECK(system.texturePackerPbr.rectPacker.GetRectOffsetSize(packed.pbrIndex).height == 128);
    const ke::Vector4 rect = system.GetOffsetAndSize(parameters);
    // The size is given as a share of the atlas, which is 1024 on a side: 256 / 1024 = 0.25 and
    // 128 / 1024 = 0.125. Both are exact in a float, so comparing with == works.
    CHECK(rect.z == 256.0f / 1024.0f);
    CHECK(rect.w == 128.0f / 1024.0f);

    system.RemoveUsed(parameters);
    CHECK(system.decalInfos[parameters].useCount == 1);
    system.RemoveUsed(parameters);
    // Uses find because operator[] would insert the very entry whose absence is checked.
    CHECK(system.decalInfos.find(parameters) == system.decalInfos.end());
    CHECK(system.GetOffsetAndSize(parameters).z == 0.0f);
    // Releasing an object that is not in use counts no user below zero.
    system.RemoveUsed(parameters);
    system.AddUsed(parameters);
    // Had the surplus release counted down to -1, this use would bring the count to 0 and not to
    // 1.
    CHECK(system.decalInfos[parameters].useCount == 1);
    CHECK(system.issuedNewDecals.size() == 1);
}

TEST_CASE("Changed parameters are repacked, released ones are not, and missing textures give no rectangle")
{
    DecalEngine engine;
    DecalSystemImpl& system = *engine.system;
    const tinystl::shared_ptr<DecalParameters> first = MakeParameters(64, 64, 64, 64);
    const tinystl::shared_ptr<DecalParameters> second = MakeParameters(64, 64, 64, 64);
    system.AddUsed(first);
    system.OnBeforeRender();
    const int32_t before = system.decalInfos[first].albedoIndex;
    // Calls by hand what runs after parameters are deserialized. An object in use is queued again
    // by it, with no further AddUsed.
    first->OnAfterDeserializeCallback();
    CHECK(system.issuedNewDecals.size() == 1);
    system.OnBeforeRender();
    CHECK(system.decalInfos[first].albedoIndex != -1);
    // The index stays the same, so repeated changes to one object do not eat up the atlas.
    CHECK(system.decalInfos[first].albedoIndex == before);

    // Queued and released before packing: nothing is packed and no rectangle is kept.
    system.AddUsed(second);
    system.RemoveUsed(second);
    system.OnBeforeRender();
    CHECK(system.decalInfos.find(second) == system.decalInfos.end());
    // The check takes index 1 as the one `second` would have received after `first`. A width of 0
    // is the packer's answer for an index that holds no rectangle.
    CHECK(system.texturePackerAlbedo.rectPacker.GetRectOffsetSize(1).width == 0);

    const tinystl::shared_ptr<DecalParameters> noPbr = MakeParameters(32, 32, 32, 32);
    noPbr->texturePbr.reset();
    system.AddUsed(noPbr);
    system.OnBeforeRender();
    // The object is in use but stays unpacked, which the index -1 and a rectangle of zero width
    // both express.
    CHECK(system.decalInfos[noPbr].albedoIndex == -1);
    CHECK(system.GetOffsetAndSize(noPbr).z == 0.0f);
    CHECK(engine.log.Contains("DecalSystem: decal parameters '(unnamed)' lack their pbr texture: their decals are not drawn"));
    // The atlases stay in step for the next object.
    const tinystl::shared_ptr<DecalParameters> after = MakeParameters(32, 32, 16, 16);
    system.AddUsed(after);
    system.OnBeforeRender();
    // If the albedo of the object without pbr had been packed alone, the albedo packer would be
    // one rectangle ahead and the indices would differ from here on.
    CHECK(system.decalInfos[after].albedoIndex == system.decalInfos[after].pbrIndex);
}

TEST_CASE("A full decal atlas reports once and keeps drawing what it holds")
{
    DecalEngine engine;
    DecalSystemImpl& system = *engine.system;
    std::vector<tinystl::shared_ptr<DecalParameters>> all;
    for (int i = 0; i < 6; ++i)
    {
        all.push_back(MakeParameters(512, 512, 8, 8));
        system.AddUsed(all.back());
    }
    // Wider than the atlas itself, so this one could not fit even if the atlas were empty.
    const tinystl::shared_ptr<DecalParameters> huge = MakeParameters(2048, 2048, 8, 8);
    system.AddUsed(huge);
    system.OnBeforeRender();
    int packed = 0;
    for (const auto& parameters : all)
        packed += system.GetOffsetAndSize(parameters).z > 0.0f ? 1 : 0;
    // An atlas of 1024 x 1024 holds 2 x 2 rectangles of 512 x 512, so four of the six find room,
    // and those four keep their rectangles after the failures.
    CHECK(packed == 4);
    CHECK(system.GetOffsetAndSize(huge).z == 0.0f);
    int reports = 0;
    for (const std::string& line : engine.log.lines)
        reports += line.find("no room in the decal atlases") != std::string::npos ? 1 : 0;
    // Three objects fail, two of the six and the huge one, but the log gets a single line.
    CHECK(reports == 1);
}

TEST_CASE("The pbr copy is tinted by the metallic and roughness multipliers")
{
    DecalEngine engine;
    const tinystl::shared_ptr<DecalParameters> parameters = MakeParameters(16, 16, 16, 16);
    parameters->metalicMultiplier = 0.5f;
    parameters->roughnessMultiplier = 0.25f;
    engine.system->AddUsed(parameters);
    Render* render = Render::Get();
    // Packing draws into the atlases, so it runs between BeginFrame and SubmitFrame here; its
    // draws then belong to the frame that LastCapture returns.
    render->BeginFrame();
    engine.system->OnBeforeRender();
    render->SubmitFrame();
    bool found = false;
    for (const kgfx::CapturedView& view : render_test::LastCapture().views)
    {
        // Only views that render into the pbr atlas count, since the tint of the albedo copy is
        // another matter.
        if (view.frameBuffer.idx != engine.system->texturePackerPbr.frameBuffer.idx)
            continue;
        for (const kgfx::CapturedDraw& draw : view.draws)
            if (const kgfx::CapturedUniform* tint = draw.findUniform("u_tint"))
            {
                found = true;
                // Green carries the metallic multiplier and blue the roughness multiplier, while
                // red and alpha pass unchanged.
                CHECK(tint->value == std::vector<float>{1.0f, 0.5f, 0.25f, 1.0f});
            }
    }
    // Without this the test would pass when no draw with a tint was captured at all.
    CHECK(found);
}

TEST_CASE("Visible decals become records after the lights and items after each cluster's lights")
{
    DecalEngine engine(SceneText()
                           .Camera("[0, 0, 0]", "[0, 0, 0]")
                           .PointLight("[0, 0, 5]", 3.0f, 1.0f)
                           .Decal("[0, 0, 5]", "[0, 0, 0]", "[2, 2, 2]", DecalFields(0.5f))
                           .Decal("[1, 0, 5]", "[0, 0, 0]", "[1, 1, 1]", DecalFields(0.0f))
                           .Decal("[0, 0, -5]", "[0, 0, 0]", "[1, 1, 1]", DecalFields(1.0f))
                           .Build());
    const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
    // All three decals are listed by the scene, also the one with alpha 0 and the one behind the
    // camera. They are dropped later, when the records are built.
    REQUIRE(scene->decals.size() == 3);
    const kgfx::FrameCapture& capture = DrawSceneCaptured(Render::DrawSceneParams());
    const std::vector<RenderData::DecalOrLightData> records = UploadedRecords(capture);
    // The light, then the one decal in view with alpha above 0.
    REQUIRE(records.size() == 2);
    const RenderData::DecalData& decal = records[1].decal;
    // 0.5 * 255 = 127.5, and the fraction is cut off, not rounded.
    CHECK(decal.alpha == 127);
    // The scene text sets no mask, so this is the default with every bit set.
    CHECK(decal.mask == 0xFFFFFFFFu);
    CHECK(decal.textureSizeU > 0);
    // World to decal space: the decal's centre maps to the origin, its scale to the unit box.
    CHECK(decal.worldAffineMatrix1[0] == 0.5f);
    // The centre lies at z = 5 and the scale is 2, so the offset is -5 * 0.5 = -2.5, which brings
    // the centre to 0.
    CHECK(decal.worldAffineMatrix3[3] == -2.5f);

    const std::vector<RenderData::ClusterOrItemData> texels = UploadedTexels(capture);
    int clustersWithDecal = 0;
    // The first 128 texels are the cluster headers; the items come in the same array.
    for (int cluster = 0; cluster < 128; ++cluster)
    {
        const RenderData::LightClusterData header = texels[size_t(cluster)].cluster;
        if (header.numDecals == 0)
            continue;
        ++clustersWithDecal;
        // `offset` counts from the start of the whole array. A cluster's lights come first there,
        // so its first decal item lies numLights further on.
        const RenderData::LightItemData item = texels[header.offset + header.numLights].item;
        // The index refers to the shared record list, where the light has taken place 0.
        CHECK(item.lightIdx == 1);
        CHECK(item.lightType == 0);
    }
    CHECK(clustersWithDecal > 0);
    // Together with the check above, this catches a build that puts the decal into no cluster and
    // one that puts it into all of them.
    CHECK(clustersWithDecal < 128);
}

TEST_CASE("Every material draw binds the decal atlases at stages 14 and 15")
{
    // The scene has a box and no decal, so the atlases must be bound even when nothing is packed
    // in them.
    DecalEngine engine(SceneText().Box("[0, 0, 5]", "[1, 1, 1]").Camera("[0, 0, 0]", "[0, 0, 0]").Build());
    Render::DrawSceneParams params;
    params.applyPostProcessing = false;
    const kgfx::CapturedView* geometry = draw_test::FindView(DrawSceneCaptured(params), "DrawSceneToTexture_Geometry");
    REQUIRE(geometry != nullptr);
    REQUIRE_FALSE(geometry->draws.empty());
    const kgfx::CapturedDraw& draw = geometry->draws[0];
    bool albedo = false, pbr = false;
    for (const kgfx::CapturedBinding& binding : draw.bindings)
    {
        albedo |= binding.stage == 14 && binding.texture.idx == engine.system->GetDecalsTextureAlbedo()->handle.idx;
        pbr |= binding.stage == 15 && binding.texture.idx == engine.system->GetDecalsTexturePbr()->handle.idx;
    }
    CHECK(albedo);
    CHECK(pbr);
}

TEST_CASE("A decal whose parameters change while it is enabled moves its use to the new ones")
{
    DecalEngine engine(SceneText()
                           .Camera("[0, 0, 0]", "[0, 0, 0]")
                           .Decal("[0, 0, 5]", "[0, 0, 0]", "[1, 1, 1]", DecalFields(1.0f))
                           .Build());
    const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
    REQUIRE(scene->decals.size() == 1);
    Decal& decal = *scene->decals[0];
    // This pointer keeps the old parameters alive after the decal lets go of them, so they can
    // still serve as a key for the lookups below.
    const tinystl::shared_ptr<DecalParameters> old = decal.parameters;
    REQUIRE(old);
    CHECK(engine.system->decalInfos[old].useCount == 1);
    decal.parameters = MakeParameters(16, 16, 16, 16);
    // Assigning the field does not tell the system anything by itself; the checks that follow
    // expect the move after a scene has been drawn.
    DrawSceneCaptured(Render::DrawSceneParams());
    CHECK(engine.system->decalInfos.find(old) == engine.system->decalInfos.end());
    CHECK(engine.system->decalInfos[decal.parameters].useCount == 1);
    // Disabling gives back the use of the new parameters, not of the old ones, and takes the decal
    // off the scene's list.
    decal.SetEnabled(false);
    CHECK(engine.system->decalInfos.empty());
    CHECK(scene->decals.empty());
}
