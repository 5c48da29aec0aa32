// Execution semantics of a frame, read from the Noop backend's capture.

#include <cstring>

#include "NoopFixture.h"
#include "TestShaders.h"
#include "TestSupport.h"

using namespace kgfx;
using namespace kgfx::test;

namespace
{
    // This and kBlended also serve as tags: the sorting tests compare a captured state with
    // kBlended to append "(blend)".
    const uint64_t kOpaque = KGFX_STATE_WRITE_RGB | KGFX_STATE_WRITE_Z | KGFX_STATE_DEPTH_TEST_LEQUAL;
    const uint64_t kBlended = KGFX_STATE_WRITE_RGB | KGFX_STATE_BLEND_ALPHA;

    // Keeps the capture's own order, so comparing the result checks execution order as well as
    // which views are present.
    std::vector<ViewId> viewIds(const FrameCapture& capture)
    {
        std::vector<ViewId> ids;
        for (const CapturedView& view : capture.views)
            ids.push_back(view.id);
        return ids;
    }
}

TEST_CASE("Views run in id order, empty views are skipped, touched and blit-only views run", "[kgfx][frame]")
{
    NoopFixture noop;
    const ProgramHandle program = makeProgram("p", {}, {});
    const TextureHandle src = createTexture2D(8, 8, false, 1, TextureFormat::D32F, KGFX_TEXTURE_RT);
    const TextureHandle dst = createTexture2D(8, 8, false, 1, TextureFormat::D32F, KGFX_TEXTURE_BLIT_DST);

    setViewClear(40, KGFX_CLEAR_COLOR, 0xff0000ff);   // cleared but never used: skipped
    setViewClear(30, KGFX_CLEAR_COLOR, 0x00ff00ff);
    // Views are used in the order 20, 30, 17, 25, so the expected 17, 20, 25, 30 can't come from
    // submission order.
    submit(20, program);
    touch(30);
    submit(17, program);
    blit(25, dst, 0, 0, src);

    const FrameCapture& capture = noop.runFrame();
    CHECK(viewIds(capture) == std::vector<ViewId>{17, 20, 25, 30});
    CHECK(capture.findView(40) == nullptr);
    const CapturedView* touched = capture.findView(30);
    REQUIRE(touched);
    CHECK(touched->ran);
    CHECK(touched->draws.empty());
    CHECK(touched->clearFlags == KGFX_CLEAR_COLOR);
    // The clear colour is packed with red in the highest byte, so 0x00ff00ff has green 0xff, read
    // back as 1.0.
    CHECK(touched->clearColor[0][1] == 1.0f);
    const CapturedView* blitOnly = capture.findView(25);
    REQUIRE(blitOnly);
    // A view that holds just a blit is listed in the capture but is not marked as run, unlike the
    // touched view 30.
    CHECK_FALSE(blitOnly->ran);
    REQUIRE(blitOnly->blits.size() == 1);
    // The short blit overload was given no size; the recorded width is the full 8 texels of the
    // texture.
    CHECK(blitOnly->blits[0].width == 8);

    // Nothing recorded: nothing runs.
    CHECK(noop.runFrame().views.empty());
}

TEST_CASE("View state persists across frames until changed", "[kgfx][frame]")
{
    NoopFixture noop;
    const FrameBufferHandle fb = createFrameBuffer(64, 32, TextureFormat::RGBA8);
    setName(fb, "gbuffer");
    setViewName(18, "Shadowmap view 0");
    setViewRect(18, 4, 8, 32, 16);
    setViewClear(18, KGFX_CLEAR_DEPTH, 0, 0.5f);
    setViewMode(18, ViewMode::Sequential);
    setViewFrameBuffer(18, fb);
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    // The null projection stands for identity, checked below through proj[0].
    setViewTransform(18, view, nullptr);
    touch(18);
    // This first capture is ignored. The second frame only touches the view, so whatever it
    // reports must have been carried over.
    noop.runFrame();

    touch(18);
    const FrameCapture& second = noop.runFrame();
    const CapturedView* state = second.findView(18);
    REQUIRE(state);
    CHECK(state->name == "Shadowmap view 0");
    // Copied into vectors so that the four elements are compared and not the array addresses.
    CHECK(std::vector<uint16_t>(state->rect, state->rect + 4) == std::vector<uint16_t>{4, 8, 32, 16});
    CHECK(state->clearFlags == KGFX_CLEAR_DEPTH);
    CHECK(state->clearDepth == 0.5f);
    CHECK(state->mode == ViewMode::Sequential);
    CHECK(state->frameBufferName == "gbuffer");
    // Element 12 is the x translation of the view matrix set before the first frame.
    CHECK(state->view[12] == 5.0f);
    CHECK(state->proj[0] == 1.0f);
    CHECK(std::string(getViewName(18)) == "Shadowmap view 0");
}

TEST_CASE("Draws sort by blend class, program and depth unless the view is Sequential, in Default views fewer opaque draws first", "[kgfx][frame]")
{
    NoopFixture noop;
    const ProgramHandle first = makeProgram("first", {}, {});
    const ProgramHandle second = makeProgram("second", {}, {});
    // Programs are ordered by handle index where nothing else decides, so the expected lists
    // depend on creation order.
    REQUIRE(first.idx < second.idx);

    struct Case
    {
        ViewMode::Enum mode;
        std::vector<std::string> expected;
    };
    // In Default, opaque draws come before blended ones. "second" has one opaque draw against two
    // for "first", so it leads despite its higher index; "first" then follows by depth, 1 before
    // 5. The blended draw comes last although its depth is 0. The two depth modes ignore both
    // blending and program.
    const Case cases[] = {
        {ViewMode::Default, {"second@2", "first@1", "first@5", "first@0(blend)"}},
        {ViewMode::Sequential, {"first@0(blend)", "second@2", "first@5", "first@1"}},
        {ViewMode::DepthAscending, {"first@0(blend)", "first@1", "second@2", "first@5"}},
        {ViewMode::DepthDescending, {"first@5", "second@2", "first@1", "first@0(blend)"}},
    };
    for (const Case& c : cases)
    {
        // The mode persists between frames, so each case sets its own before submitting to the
        // same view.
        setViewMode(16, c.mode);
        struct Draw { ProgramHandle program; uint32_t depth; uint64_t state; };
        // This is the order the Sequential case expects back, and it differs from the other three
        // results.
        for (const Draw& d : {Draw{first, 0, kBlended}, Draw{second, 2, kOpaque}, Draw{first, 5, kOpaque}, Draw{first, 1, kOpaque}})
        {
            setState(d.state);
            submit(16, d.program, d.depth);
        }
        const FrameCapture& capture = noop.runFrame();
        REQUIRE(capture.views.size() == 1);
        std::vector<std::string> order;
        for (const CapturedDraw& draw : capture.views[0].draws)
            order.push_back(draw.programName + "@" + std::to_string(draw.depth) + (draw.state == kBlended ? "(blend)" : ""));
        // Reports the mode if the comparison fails, as the cases share one check.
        CAPTURE(int(c.mode));
        CHECK(order == c.expected);
    }
}

TEST_CASE("Opaque program groups are ordered by their draw count in each view, ties and blended draws in program order", "[kgfx][frame]")
{
    NoopFixture noop;
    const ProgramHandle a = makeProgram("a", {}, {});
    const ProgramHandle b = makeProgram("b", {}, {});
    const ProgramHandle c = makeProgram("c", {}, {});
    // The extra parentheses are needed because the test macro can't split an expression containing
    // &&.
    REQUIRE((a.idx < b.idx && b.idx < c.idx));
    setViewMode(16, ViewMode::Default);
    setViewMode(17, ViewMode::Default);
    struct Draw { ViewId view; ProgramHandle program; uint32_t depth; uint64_t state; };
    // In view 16 the opaque counts are a = 3, b = 1 and c = 1, so b and c go first, b ahead by
    // index. Were blended draws counted, b would have 3 and fall behind c. In view 17 a has one
    // draw and b two, so a leads there; counts taken over the whole frame would put b first.
    const Draw draws[] = {
        {16, a, 3, kOpaque}, {16, b, 7, kBlended}, {16, a, 1, kOpaque}, {16, c, 4, kOpaque}, {16, a, 2, kOpaque},
        {16, b, 6, kBlended}, {16, b, 5, kOpaque}, {16, a, 8, kBlended}, {17, b, 2, kOpaque}, {17, a, 9, kOpaque},
        {17, b, 1, kOpaque},
    };
    for (const Draw& d : draws)
    {
        setState(d.state);
        submit(d.view, d.program, d.depth);
    }
    const FrameCapture& capture = noop.runFrame();
    REQUIRE(capture.views.size() == 2);
    std::vector<std::string> order;
    // Flattens both views into one list, view 16 first, so a single comparison covers the order of
    // views and of draws.
    for (const CapturedView& view : capture.views)
        for (const CapturedDraw& draw : view.draws)
            order.push_back(draw.programName + "@" + std::to_string(draw.depth) + (draw.state == kBlended ? "(blend)" : ""));
    const std::vector<std::string> expected = {"b@5", "c@4", "a@1", "a@2", "a@3", "a@8(blend)", "b@6(blend)", "b@7(blend)",
                                               "a@9", "b@1", "b@2"};
    CHECK(order == expected);
}

TEST_CASE("Uniform values are sticky and applied in execution order", "[kgfx][frame]")
{
    NoopFixture noop;
    const ShaderUniformDesc params{"u_ssaoParams", UniformType::Vec4, 1};
    const ProgramHandle low = makeProgram("low", {params}, {});
    const ProgramHandle high = makeProgram("high", {params}, {});
    // Uses the name the two programs declare, so values set through this handle reach both.
    const UniformHandle u = createUniform("u_ssaoParams", UniformType::Vec4);
    const float one[4] = {1, 1, 1, 1};
    const float two[4] = {2, 2, 2, 2};

    // Submitted first, but runs second in its view (higher program).
    setUniform(u, one);
    // The pending value of 1 travels with this submit, not with the view. "low" has the lower
    // index and executes first, so it still sees the initial 0.
    submit(20, high);
    submit(20, low);
    // A later view and a later frame inherit the last executed value.
    submit(21, low);
    const FrameCapture& capture = noop.runFrame();
    REQUIRE(capture.views.size() == 2);
    const CapturedView& first = capture.views[0];
    REQUIRE(programOrder(first) == std::vector<std::string>{"low", "high"});
    CHECK(first.draws[0].findUniform("u_ssaoParams")->value[0] == 0.0f);
    CHECK(first.draws[1].findUniform("u_ssaoParams")->value[0] == 1.0f);
    // View 21 runs after view 20, where "high" applied the value 1, and "low" now inherits it
    // without a new setUniform.
    CHECK(capture.views[1].draws[0].findUniform("u_ssaoParams")->value[0] == 1.0f);

    setUniform(u, two);   // written after the last submit: still kept
    // A frame with no views still executes the pending uniform write, so the draw in the following
    // frame reads 2.
    const FrameCapture& empty = noop.runFrame();
    CHECK(empty.views.empty());
    submit(16, low);
    CHECK(noop.runFrame().views[0].draws[0].findUniform("u_ssaoParams")->value[0] == 2.0f);
    destroy(u);
}

TEST_CASE("The last setTexture of a sampler decides its stage", "[kgfx][frame]")
{
    NoopFixture noop;
    const ProgramHandle program = makeProgram("ssao", {}, {{"s_texSceneDepth", UniformType::Sampler, 1}});
    const UniformHandle sampler = createUniform("s_texSceneDepth", UniformType::Sampler);
    const TextureHandle depth = createTexture2D(4, 4, false, 1, TextureFormat::D32F, KGFX_TEXTURE_RT | KGFX_SAMPLER_POINT);
    setName(depth, "depthBlitted");

    // Both calls use the same sampler. The second makes stage 0 the sampler's value, yet the
    // binding on stage 9 stays, so the draw captures two bindings.
    setTexture(9, sampler, depth);
    setTexture(0, sampler, depth, KGFX_SAMPLER_U_CLAMP);
    submit(16, program);
    const FrameCapture& capture = noop.runFrame();
    const CapturedDraw& draw = capture.views.at(0).draws.at(0);
    CHECK(draw.findUniform("s_texSceneDepth")->value[0] == 0.0f);
    REQUIRE(draw.bindings.size() == 2);
    CHECK(draw.bindings[0].stage == 0);
    // Flags passed to setTexture replace the texture's own, so the point sampling given at
    // creation does not appear here.
    CHECK(draw.bindings[0].flags == KGFX_SAMPLER_U_CLAMP);
    CHECK(draw.bindings[1].stage == 9);
    CHECK(draw.bindings[1].flags == KGFX_SAMPLER_POINT);   // the texture's own flags
    CHECK(draw.bindings[1].textureName == "depthBlitted");
    destroy(sampler);
}

TEST_CASE("Buffer and texture updates take effect before the first view", "[kgfx][frame]")
{
    NoopFixture noop;
    const ProgramHandle program = makeProgram("particles", {}, {});
    VertexLayout layout;
    layout.begin().add(Attrib::Position, 4, AttribType::Float).end();
    const DynamicVertexBufferHandle dvb = createDynamicVertexBuffer(2, layout, KGFX_BUFFER_ALLOW_RESIZE);
    const TextureHandle texture = createTexture2D(2, 2, false, 1, TextureFormat::RG32U, KGFX_SAMPLER_POINT);

    setVertexBuffer(0, dvb);
    // Records the draw while the buffer still holds 2 vertices.
    submit(16, program);
    const float vertices[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The 48 bytes are three vertices of 16 bytes written from vertex 1, so the buffer must reach
    // 1 + 3 = 4 vertices.
    update(dvb, 1, copy(vertices, sizeof(vertices)));           // after the submit, grows to 4 vertices
    const uint32_t texels[2] = {0xffffffffu, 7};
    // One RG32U texel is two 32-bit values, so the 8 bytes cover exactly the 1 by 1 region at (1,
    // 1).
    updateTexture2D(texture, 0, 0, 1, 1, 1, 1, copy(texels, sizeof(texels)));
    setVertexBuffer(0, dvb);
    submit(17, program);

    const FrameCapture& capture = noop.runFrame();
    REQUIRE(capture.updates.size() == 2);
    REQUIRE(capture.views.size() == 2);
    // Updates and views share one order counter, so the comparison shows that both updates precede
    // the first view, even though one draw was submitted before them.
    for (const CapturedUpdate& update : capture.updates)
        CHECK(update.order < capture.views[0].order);
    CHECK(capture.updates[0].kind == CapturedUpdate::Kind::DynamicVertexBuffer);
    // The start is given in vertices but captured in bytes: vertex 1 * stride 16.
    CHECK(capture.updates[0].offset == 16);
    CHECK(capture.updates[1].width == 1);
    uint32_t texel;
    // Copies the bytes out, as a byte vector can't be read directly as a uint32_t.
    memcpy(&texel, capture.updates[1].bytes.data(), 4);
    CHECK(texel == 0xffffffffu);
    // The first draw took the size at its submit, the second the grown size.
    CHECK(capture.views[0].draws[0].numVertices == 2);
    CHECK(capture.views[1].draws[0].numVertices == 4);
}

TEST_CASE("Palette clears resolve entries per attachment when the frame runs", "[kgfx][frame]")
{
    NoopFixture noop;
    const float red[4] = {1, 0, 0, 1};
    // This overload takes palette indices instead of a colour. Attachments 0 and 2 use entry 3,
    // and UINT8_MAX leaves attachment 1 uncleared.
    setViewClear(16, KGFX_CLEAR_COLOR | KGFX_CLEAR_DEPTH, 1.0f, 0, 3, UINT8_MAX, 3);
    setPaletteColor(3, 0x00ff00ffu);
    touch(16);
    setPaletteColor(3, red);   // the palette is read when the view runs
    const FrameCapture& capture = noop.runFrame();
    const CapturedView& view = capture.views.at(0);
    CHECK(view.clearsAttachment[0]);
    CHECK_FALSE(view.clearsAttachment[1]);
    CHECK(view.clearsAttachment[2]);
    CHECK(std::vector<float>(view.clearColor[0], view.clearColor[0] + 4) == std::vector<float>{1, 0, 0, 1});
    CHECK(view.clearFlags == (KGFX_CLEAR_COLOR | KGFX_CLEAR_DEPTH));
}

TEST_CASE("Submit discards only the state its flags name", "[kgfx][frame]")
{
    NoopFixture noop;
    const ProgramHandle program = makeProgram("p", {}, {});
    const float model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1};
    setState(kBlended);
    setTransform(model);
    // Discards nothing, so the next draw has the same state and transform without setting them.
    submit(16, program, 0, KGFX_DISCARD_NONE);
    // The discard happens after the draw is recorded: this draw still blends, and the next one
    // starts from the default state but keeps the transform.
    submit(16, program, 1, KGFX_DISCARD_STATE);
    submit(16, program, 2);
    // The mode is set after the submits and still governs them. It keeps the captured draws in
    // submission order, which the indices below rely on although the states differ.
    setViewMode(16, ViewMode::Sequential);
    const FrameCapture& capture = noop.runFrame();
    const std::vector<CapturedDraw>& draws = capture.views.at(0).draws;
    REQUIRE(draws.size() == 3);
    CHECK(draws[0].state == kBlended);
    CHECK(draws[1].state == kBlended);
    CHECK(draws[1].model[12] == 3.0f);
    CHECK(draws[2].state == KGFX_STATE_DEFAULT);
    CHECK(draws[2].model[12] == 3.0f);      // transform survived DISCARD_STATE
    CHECK(draws[2].numMatrices == 1);
    submit(16, program);
    // The third submit used the default flags, which discarded the transform too, so this draw is
    // back at a translation of 0.
    CHECK(noop.runFrame().views.at(0).draws.at(0).model[12] == 0.0f);
}
