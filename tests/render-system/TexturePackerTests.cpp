/*
 * Runs TexturePacker in a headless engine and checks where regions are placed, what the blit draws
 * contain, how failures are reported and who owns the atlas after a copy. PackerFixture starts the
 * engine, installs a blit material, makes a 32 x 16 source and opens a frame, so that AddTexture
 * can record draws at once. To see those draws a test calls SubmitFrame and reads the capture,
 * while the debug registry shows which atlases are still alive.
 */
#include "RenderSystemTestSupport.h"

#include "KEngine/Render/DecalSystem.h"
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/Render.h"
#include "KEngine/Resources/TexturePacker.h"

using render_test::RunningEngine;

namespace
{
    // The member order matters: source is released before the engine terminates, and the log and
    // scratch folder outlive both.
    struct PackerFixture
    {
        ScratchDir scratch;
        LogCapture log;
        RunningEngine running{{"headless=true"}};
        Render* render = nullptr;
        tinystl::shared_ptr<Texture> source;

        PackerFixture()
        {
            REQUIRE(running.started);
            render = Render::Get();
            // The packer draws with this material, so its name turns up in the captured view as
            // "Blit atlasBlit", and resetting it makes AddTexture fail.
            render->defaultAssets->simpleBlitMat = render_test::MakeBlitMaterial("atlasBlit");
            source = tinystl::make_shared<Texture>();
            source->handle = kgfx::createTexture2D(32, 16, false, 1, kgfx::TextureFormat::RGBA8);
            source->size = ke::Vector2Int(32, 16);
            // The frame is begun by hand, not by a tick, so a test can add textures and then
            // submit the frame itself.
            render->BeginFrame();
        }

        // The registered names of every texture but the main render data's shadow-map atlas and the
        // decal atlases (which the engine's own draws create), without the suffix that makes them unique.
        std::vector<std::string> RegisteredNames() const
        {
            const DecalSystemImpl* decals = static_cast<const DecalSystemImpl*>(DecalSystem::Get());
            const auto isDecalAtlas = [decals](kgfx::TextureHandle handle) {
                // An atlas may not have been created yet, so its texture is checked for null
                // before the handles are compared.
                for (const TexturePacker* atlas : {&decals->texturePackerAlbedo, &decals->texturePackerPbr})
                    if (atlas->texture && atlas->texture->handle.idx == handle.idx)
                        return true;
                return false;
            };
            std::vector<std::string> names;
            // The null check on decals comes before the lambda call, which dereferences it.
            for (const Render::DbgRegisteredTexture& entry : render->DbgGetAllRegisteredTextures())
                if (entry.name != "shadowmap" && (!decals || !isDecalAtlas(entry.handle)))
                {
                    const std::string name = entry.name.c_str();
                    // Cuts at the first underscore, so "unknown_2" becomes "unknown". Without an
                    // underscore find returns npos and the whole name is kept.
                    names.push_back(name.substr(0, name.find('_')));
                }
            return names;
        }
    };
}

TEST_CASE("A texture packer blits each texture, tinted, into its own region of the atlas")
{
    PackerFixture fixture;
    TexturePacker packer(256, TextureFormat::RGBA8);
    CHECK(packer.AddTexture(tinystl::shared_ptr<Texture>(), Color(1, 1, 1, 1), ke::Vector2Int(8, 8)) == -1);
    // The atlas is created on first real use, so a rejected null texture leaves no frame buffer
    // behind.
    CHECK_FALSE(kgfx::isValid(packer.frameBuffer));

    CHECK(packer.AddTexture(fixture.source, Color(1.0f, 0.5f, 0.25f, 1.0f), ke::Vector2Int(0, 0)) == 0);
    CHECK(packer.AddTexture(fixture.source, Color(1, 1, 1, 1), ke::Vector2Int(64, 64)) == 1);
    // A requested size of 0 x 0 takes the source's own 32 x 16. The second region starts at y =
    // 64, not directly below the first at y = 16.
    CHECK(packer.rectPacker.GetRectOffsetSize(0) == TextureRectPacker::OffsetSize{0, 0, 32, 16});
    CHECK(packer.rectPacker.GetRectOffsetSize(1) == TextureRectPacker::OffsetSize{0, 64, 64, 64});
    REQUIRE(packer.GetTexture());
    CHECK(packer.GetTexture()->size == ke::Vector2Int(256, 256));
    // Two textures were packed but one name is registered, so both went into the same atlas. The
    // source was created directly on the layer and is not in the registry.
    CHECK(fixture.RegisteredNames() == std::vector<std::string>{"unknown"});

    fixture.render->SubmitFrame();
    const kgfx::FrameCapture& capture = render_test::LastCapture();
    const kgfx::CapturedView* first = capture.findView(Render::firstFrameViewId);
    REQUIRE(first != nullptr);
    CHECK(first->name == "Blit atlasBlit");
    CHECK(first->frameBuffer.idx == packer.frameBuffer.idx);
    // The view covers the whole 256 x 256 atlas, so the 32 x 16 region is not expressed by the
    // view's rectangle.
    CHECK((first->rect[2] == 256 && first->rect[3] == 256));
    REQUIRE(first->draws.size() == 1);
    CHECK(first->draws[0].findUniform("u_tint")->value == std::vector<float>{1.0f, 0.5f, 0.25f, 1.0f});
    CHECK(first->draws[0].bindings[0].texture.idx == fixture.source->handle.idx);
    CHECK((first->draws[0].state & KGFX_STATE_WRITE_Z) != 0);

    // A region larger than the atlas: nothing is drawn and no region is taken.
    CHECK(packer.AddTexture(fixture.source, Color(1, 1, 1, 1), ke::Vector2Int(512, 8)) == -1);
    packer.RemoveTexture(0);
    // Index 0 was freed by the removal and is handed out again, while index 1 is still in use.
    CHECK(packer.AddTexture(fixture.source, Color(1, 1, 1, 1), ke::Vector2Int(16, 16)) == 0);
}

TEST_CASE("A texture packer of side 0 takes the largest atlas the GPU allows")
{
    PackerFixture fixture;
    TexturePacker packer;
    REQUIRE(packer.GetTexture());
    CHECK(packer.rectPacker.fullRectSize == ke::Vector2Int(16384, 16384));
    CHECK(packer.GetTexture()->size == ke::Vector2Int(16384, 16384));
}

TEST_CASE("A texture packer reports a texture it could not draw as not packed")
{
    PackerFixture fixture;
    fixture.render->defaultAssets->simpleBlitMat.reset();
    TexturePacker packer(64, TextureFormat::RGBA8);
    CHECK(packer.AddTexture(fixture.source, Color(1, 1, 1, 1), ke::Vector2Int(8, 8)) == -1);
    // The region must not stay reserved after a failed draw, or each failure would use up atlas
    // space.
    CHECK(packer.rectPacker.usedRects.empty());
}

TEST_CASE("Copies of a texture packer share the atlas texture, each with its own frame buffer")
{
    PackerFixture fixture;
    {
        TexturePacker original(64, TextureFormat::RGBA8);
        REQUIRE(original.AddTexture(fixture.source, Color(1, 1, 1, 1), ke::Vector2Int(8, 8)) == 0);
        // The target starts with another size and format and an atlas of its own, so the
        // assignment has to replace existing state, not just fill an empty packer.
        TexturePacker copy(32, TextureFormat::BGRA8);
        copy.GetTexture();
        copy = original;
        CHECK(copy.texture == original.texture);
        CHECK(kgfx::isValid(copy.frameBuffer));
        // If both packers held the same frame buffer handle, each would destroy it; a second frame
        // buffer over the shared texture avoids that.
        CHECK(copy.frameBuffer.idx != original.frameBuffer.idx);
        CHECK(copy.rectPacker.usedRects.size() == 1);
        CHECK(copy.textureFormat == TextureFormat::RGBA8);
        // A reset by assignment from a fresh packer drops the atlas.
        copy = TexturePacker(16, TextureFormat::RGBA8);
        CHECK_FALSE(kgfx::isValid(copy.frameBuffer));
        CHECK_FALSE(copy.texture);
    }
    // Both packers were destroyed at the end of the inner scope; a full frame runs before the
    // registry and the log are read.
    fixture.running.Tick(1);
    // The atlases left the debug registry with their textures, and nothing was destroyed twice.
    CHECK(fixture.RegisteredNames().empty());
    for (const std::string& line : fixture.log.lines)
        CHECK(line.find("invalid") == std::string::npos);
}
