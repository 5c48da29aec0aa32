/*
 * Checks the blit helpers by recording a frame on the headless layer and reading back what was
 * submitted. A fixture starts the engine, makes a source texture and a target, and opens a frame;
 * a test then blits, submits, and looks up the captured view by its id. Failure cases also check
 * that the output id, the frame's view counter and the flipped state of the game image stay as
 * they were. Game-view blits need the render data being drawn, which the tests set by hand on the
 * renderer.
 */
#include "RenderSystemTestSupport.h"

#include <cstring>
#include "KEngine/Math/BxMath.h"
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/Graphics.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/Render.h"

using render_test::RunningEngine;

namespace
{
    // Members are destroyed in reverse order and only after the destructor body, so the engine is
    // still running when the two handles are released, and the log and scratch directory outlive
    // the engine.
    struct BlitFixture
    {
        ScratchDir scratch;
        LogCapture log;
        RunningEngine running{{"headless=true"}};
        Render* render = nullptr;
        kgfx::TextureHandle source = kgfx::invalidHandle<kgfx::TextureHandle>();
        kgfx::FrameBufferHandle target = kgfx::invalidHandle<kgfx::FrameBufferHandle>();

        BlitFixture()
        {
            // Must come first: the lines below use the renderer and create graphics resources,
            // which need a started engine.
            REQUIRE(running.started);
            render = Render::Get();
            source = kgfx::createTexture2D(8, 8, false, 1, kgfx::TextureFormat::RGBA8, KGFX_TEXTURE_RT);
            kgfx::setName(source, "source");
            target = kgfx::createFrameBuffer(64, 32, kgfx::TextureFormat::RGBA8);
            // Opening the frame here resets the view counter, so the first blit of a test that
            // asks for no particular view gets firstFrameViewId.
            render->BeginFrame();
        }
        ~BlitFixture()
        {
            kgfx::destroy(target);
            kgfx::destroy(source);
        }
        // Ends the frame opened by the constructor, then returns its capture. Blits must therefore
        // come before this call.
        const kgfx::FrameCapture& Submit()
        {
            render->SubmitFrame();
            return render_test::LastCapture();
        }
    };
}

TEST_CASE("A blit draws a tinted quad through its material into a fresh view named after the shader")
{
    BlitFixture fixture;
    tinystl::shared_ptr<Material> material = render_test::MakeBlitMaterial("testBlit");
    int viewId = -1;
    // The -1 before the last argument asks for a fresh view, and the final true turns depth writes
    // on. The id that was used comes back through the pointer.
    REQUIRE(Graphics::Blit(material, fixture.source, fixture.target, ke::Vector2Int(64, 32), ke::Vector2(0.0f, 0.0f),
                           ke::Vector2(1.0f, 1.0f), ke::Vector2(0.25f, 0.25f), ke::Vector2(0.5f, 0.5f),
                           Color(0.5f, 0.25f, 1.0f, 0.75f), &viewId, -1, true));
    CHECK(viewId == Render::firstFrameViewId);

    const kgfx::FrameCapture& capture = fixture.Submit();
    const kgfx::CapturedView* view = capture.findView(kgfx::ViewId(viewId));
    REQUIRE(view != nullptr);
    CHECK(view->name == "Blit testBlit");
    CHECK(view->frameBuffer.idx == fixture.target.idx);
    CHECK((view->rect[0] == 0 && view->rect[1] == 0 && view->rect[2] == 64 && view->rect[3] == 32));
    CHECK(view->clearFlags == KGFX_CLEAR_NONE);
    float ortho[16];
    // The expected matrix maps x from 0 to 1 and y from 1 at the bottom to 0 at the top, so quad
    // coordinates run downwards. The depth convention is taken from the running backend, as the
    // two matrices are compared byte for byte.
    ke::bx::mtxOrtho(ortho, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 100.0f, 0.0f, kgfx::getCaps()->homogeneousDepth);
    CHECK(memcmp(view->proj, ortho, sizeof(ortho)) == 0);

    REQUIRE(view->draws.size() == 1);
    const kgfx::CapturedDraw& draw = view->draws[0];
    CHECK(draw.program.idx == material->shader->program.idx);
    // With depth writes on, the test is set to always pass, so what the target already holds in
    // depth cannot reject the quad.
    CHECK(draw.state == (KGFX_STATE_WRITE_RGB | KGFX_STATE_WRITE_A | KGFX_STATE_DEPTH_TEST_ALWAYS | KGFX_STATE_WRITE_Z));
    // Two triangles share a diagonal, so four corners serve six indices.
    CHECK(draw.numVertices == 4);
    CHECK(draw.numIndices == 6);
    const kgfx::CapturedUniform* tint = draw.findUniform("u_tint");
    REQUIRE(tint != nullptr);
    CHECK(tint->value == std::vector<float>{0.5f, 0.25f, 1.0f, 0.75f});
    // Searches all bindings, since a material may bind other textures and their order is not part
    // of what is tested.
    bool sourceOnStageZero = false;
    for (const kgfx::CapturedBinding& binding : draw.bindings)
        sourceOnStageZero |= binding.stage == 0 && binding.texture.idx == fixture.source.idx;
    CHECK(sourceOnStageZero);
}

TEST_CASE("A blit into a requested view, without depth writes, through the default material")
{
    BlitFixture fixture;
    // A headless start without the asset leaves simpleBlitMat empty, so the test supplies one. The
    // null material passed to Blit below falls back to it.
    fixture.render->defaultAssets->simpleBlitMat = render_test::MakeBlitMaterial("defaultBlit");
    // The view is named beforehand to show that a blit into a requested view keeps the name it
    // finds.
    kgfx::setViewName(40, "Requested");
    int viewId = -1;
    REQUIRE(Graphics::Blit(tinystl::shared_ptr<Material>(), fixture.source, fixture.target, ke::Vector2Int(64, 32),
                           &viewId, 40, false));
    CHECK(viewId == 40);
    // A requested id takes nothing from the frame's counter, which still stands at its first
    // value.
    CHECK(fixture.render->currentFreeViewId == Render::firstFrameViewId);

    const kgfx::CapturedView* view = fixture.Submit().findView(40);
    REQUIRE(view != nullptr);
    CHECK(view->name == "Requested");
    REQUIRE(view->draws.size() == 1);
    CHECK(view->draws[0].programName == std::string(kgfx::getName(fixture.render->defaultAssets->simpleBlitMat->shader->program)));
    CHECK(view->draws[0].state == (KGFX_STATE_WRITE_RGB | KGFX_STATE_WRITE_A | KGFX_STATE_DEPTH_TEST_ALWAYS));
    // This overload takes no tint, and the quad is then drawn with white, which leaves the colours
    // of the source unchanged.
    CHECK(view->draws[0].findUniform("u_tint")->value == std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f});
}

TEST_CASE("A blit without a usable material draws nothing and says why")
{
    BlitFixture fixture;
    // The materials fail one step later each: the null one has no default to fall back on, the
    // next lacks a shader, and the last has a shader without a program.
    tinystl::shared_ptr<Material> noShader = tinystl::make_shared<Material>();
    tinystl::shared_ptr<Material> noProgram = tinystl::make_shared<Material>();
    noProgram->shader = tinystl::make_shared<Shader>();
    struct Case
    {
        tinystl::shared_ptr<Material> material;
        const char* message;
    };
    const Case cases[] = {
        {tinystl::shared_ptr<Material>(), "Blit: no material"},
        {noShader, "Blit: the material has no shader"},
        {noProgram, "Blit: the shader has no program"},
    };
    for (const Case& c : cases)
    {
        int viewId = -1;
        CHECK_FALSE(Graphics::Blit(c.material, fixture.source, fixture.target, ke::Vector2Int(64, 32), &viewId, -1, false));
        CHECK(viewId == -1);
        CHECK(fixture.log.Contains(c.message));
    }
    // Three refused blits have not moved the counter, so a blit checks its material before it
    // takes a view.
    CHECK(fixture.render->currentFreeViewId == Render::firstFrameViewId);
}

TEST_CASE("A blit without transient memory for its quad draws nothing and fails")
{
    BlitFixture fixture;
    tinystl::shared_ptr<Material> material = render_test::MakeBlitMaterial("starved");
    // Takes all the index memory left in this frame, so the six indices of the quad can no longer
    // be allocated. The memory belongs to the frame and needs no release here.
    kgfx::TransientIndexBuffer rest;
    REQUIRE(kgfx::allocTransientIndexBuffer(&rest, kgfx::getAvailTransientIndexBuffer(UINT32_MAX)));
    int viewId = -1;
    CHECK_FALSE(Graphics::Blit(material, fixture.source, fixture.target, ke::Vector2Int(64, 32), &viewId, -1, false));
    CHECK(viewId == -1);
    CHECK(fixture.log.Contains("Blit: out of transient vertex or index memory this frame"));
    CHECK(fixture.render->currentFreeViewId == Render::firstFrameViewId);

    // A game-view blit keeps its image where it is.
    RenderData& renderData = fixture.render->GetMainRenderData();
    // Stands in for a scene being drawn; without it BlitGameView would fail for that reason and
    // not for want of memory. It is cleared again before the frame is submitted.
    fixture.render->m_currentlyRenderingRenderData = &renderData;
    CHECK_FALSE(Graphics::BlitGameView(material));
    CHECK_FALSE(renderData.gBuffer.flippedBuffer);
    fixture.render->m_currentlyRenderingRenderData = nullptr;

    // Looks at every captured view, so a quad that landed in an unexpected view would be noticed
    // as well.
    for (const kgfx::CapturedView& view : fixture.Submit().views)
        CHECK(view.draws.empty());
}

TEST_CASE("Game-view blits ping-pong between the two colour targets of the render data being drawn")
{
    BlitFixture fixture;
    tinystl::shared_ptr<Material> material = render_test::MakeBlitMaterial("post");
    // No render data is set yet, so this call has to fail with the message checked next.
    CHECK_FALSE(Graphics::BlitGameView(material));
    CHECK(fixture.log.Contains("BlitGameView: no scene is being drawn"));

    RenderData& renderData = fixture.render->GetMainRenderData();
    const GBuffer& gBuffer = renderData.gBuffer;
    fixture.render->m_currentlyRenderingRenderData = &renderData;
    // The first blit moves the image from buffer to buffer2 and sets the flag; the second moves it
    // back and clears it. They use views 16 and 17, so outputViewId ends at firstFrameViewId + 1.
    REQUIRE(Graphics::BlitGameView(material));
    CHECK(gBuffer.flippedBuffer);
    REQUIRE(Graphics::BlitGameView(material));
    CHECK_FALSE(gBuffer.flippedBuffer);
    CHECK(renderData.outputViewId == Render::firstFrameViewId + 1);
    // A failed blit leaves the image where it is.
    CHECK_FALSE(Graphics::BlitGameView(tinystl::make_shared<Material>()));
    CHECK_FALSE(gBuffer.flippedBuffer);
    CHECK(renderData.outputViewId == Render::firstFrameViewId + 1);
    fixture.render->m_currentlyRenderingRenderData = nullptr;

    const kgfx::FrameCapture& capture = fixture.Submit();
    const kgfx::CapturedView* first = capture.findView(Render::firstFrameViewId);
    const kgfx::CapturedView* second = capture.findView(Render::firstFrameViewId + 1);
    REQUIRE((first != nullptr && second != nullptr));
    // Each pass samples the colour texture of the buffer it does not write: the first reads
    // albedoTexture into buffer2, the second reads albedoTexture2 into buffer. Reading and writing
    // the same texture in one pass would be undefined.
    CHECK(first->frameBuffer.idx == gBuffer.buffer2.idx);
    CHECK(second->frameBuffer.idx == gBuffer.buffer.idx);
    REQUIRE((first->draws.size() == 1 && second->draws.size() == 1));
    CHECK(first->draws[0].bindings[0].texture.idx == gBuffer.albedoTexture.idx);
    CHECK(second->draws[0].bindings[0].texture.idx == gBuffer.albedoTexture2.idx);
    CHECK((first->rect[2] == gBuffer.size.x && first->rect[3] == gBuffer.size.y));
}
