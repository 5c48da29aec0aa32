// Resource creation, the uniform registry, handles and bad input.

#include <cstring>
#include <new>

#include <kgfx/ShaderBinary.h>

#include "NoopFixture.h"
#include "TestShaders.h"
#include "TestSupport.h"

using namespace kgfx;
using namespace kgfx::test;

TEST_CASE("Uniforms are one per name and reference-counted", "[kgfx][uniform]")
{
    NoopFixture noop;
    const UniformHandle a = createUniform("u_time", UniformType::Vec4);
    // Asking for the same name with a larger count returns the same handle and raises the count
    // from 1 to 2.
    const UniformHandle b = createUniform("u_time", UniformType::Vec4, 2);
    CHECK(a.idx == b.idx);
    UniformInfo info;
    getUniformInfo(a, info);
    CHECK(std::string(info.name) == "u_time");
    CHECK(info.num == 2);

    // A different type under a known name is refused. The refused call takes no reference, since
    // the two destroys below are enough to release the uniform.
    CHECK_FALSE(isValid(createUniform("u_time", UniformType::Mat4)));
    CHECK(noop.log.hasError("u_time"));

    destroy(a);
    getUniformInfo(b, info);
    CHECK(info.type == UniformType::Vec4);  // still alive: one reference left
    destroy(b);
    // Drops earlier messages so that the error checked next can only come from the third destroy.
    noop.log.clear();
    destroy(b);
    CHECK(noop.log.hasError("invalid uniform handle"));
    CHECK_FALSE(isValid(createUniform("u_model", UniformType::Mat4)));   // predefined
}

TEST_CASE("Shaders register their uniforms in table order, predefined ones excluded", "[kgfx][shader]")
{
    NoopFixture noop;
    // Four entries go in, but u_model is predefined and is left out. The registered order is
    // s_albedo, u_shadowmapMatrices, uparam_color.
    const ShaderHandle shader = createShader(shaderMemory(ShaderStage::Fragment, "mesh",
        {{"s_albedo", UniformType::Sampler, 1}, {"u_model", UniformType::Mat4, 64},
         {"u_shadowmapMatrices", UniformType::Mat4, 2}, {"uparam_color", UniformType::Vec4, 1}}));
    REQUIRE(isValid(shader));
    CHECK(getShaderUniforms(shader) == 3);
    UniformHandle handles[2];
    // The return value is the full count even when the array is smaller; only the first two
    // handles are written here.
    CHECK(getShaderUniforms(shader, handles, 2) == 3);
    UniformInfo info;
    getUniformInfo(handles[1], info);
    CHECK(std::string(info.name) == "u_shadowmapMatrices");
    CHECK(info.num == 2);
    // The engine's own createUniform of a shader uniform shares the handle.
    const UniformHandle color = createUniform("uparam_color", UniformType::Vec4);
    UniformHandle all[3];
    getShaderUniforms(shader, all, 3);
    CHECK(all[2].idx == color.idx);
    // Releases the reference of createUniform; the shader still holds its own until it is
    // destroyed too. After the frame the uniform is gone and a query logs an error.
    destroy(color);
    destroy(shader);
    frame();
    getUniformInfo(all[2], info);
    CHECK(noop.log.hasError("invalid uniform handle"));
}

TEST_CASE("createProgram with destroyShaders releases the shaders even when it fails", "[kgfx][shader]")
{
    NoopFixture noop;
    // Probes a handle through the error that getShaderUniforms logs for a dead one. It clears the
    // log first, so messages from before the call are lost to later checks.
    auto isAlive = [&noop](ShaderHandle shader) {
        noop.log.clear();
        getShaderUniforms(shader);
        return !noop.log.hasError("invalid shader handle");
    };
    const ShaderHandle vs = createShader(shaderMemory(ShaderStage::Vertex, "a", {}));
    const ShaderHandle otherVs = createShader(shaderMemory(ShaderStage::Vertex, "b", {}));
    CHECK_FALSE(isValid(createProgram(vs, otherVs, true)));   // two vertex shaders
    CHECK_FALSE(isAlive(vs));
    CHECK_FALSE(isAlive(otherVs));

    const ShaderHandle fs = createShader(shaderMemory(ShaderStage::Fragment, "c", {}));
    // One handle is invalid from the start, and the valid one must still be released.
    CHECK_FALSE(isValid(createProgram(invalidHandle<ShaderHandle>(), fs, true)));
    CHECK_FALSE(isAlive(fs));

    // Kept when the caller keeps them; a linked program holds its own references.
    const ShaderHandle keptVs = createShader(shaderMemory(ShaderStage::Vertex, "d", {}));
    const ShaderHandle keptFs = createShader(shaderMemory(ShaderStage::Fragment, "d", {}));
    // The stages are swapped, so creation fails, but with false the caller keeps both shaders and
    // can use them in the next call.
    CHECK_FALSE(isValid(createProgram(keptFs, keptVs, false)));
    CHECK(isAlive(keptVs));
    const ProgramHandle program = createProgram(keptVs, keptFs, true);
    CHECK(isValid(program));
    CHECK_FALSE(isAlive(keptVs));
    // Lets a frame pass after the shader handles are released, so the draw below shows that the
    // program works without them.
    noop.runFrame();
    submit(16, program);
    CHECK(noop.runFrame().views.at(0).draws.size() == 1);
    destroy(program);
}

TEST_CASE("Broken shader binaries give an invalid handle and name the shader", "[kgfx][shader]")
{
    NoopFixture noop;
    ShaderBinary binary;
    binary.stage = ShaderStage::Vertex;
    binary.name = "shaders/broken.asset";
    binary.uniforms = {{"u_color", UniformType::Vec4, 1}};
    binary.source = "void main() {}";
    const std::vector<uint8_t> bytes = writeShaderBinary(binary);

    ShaderBinary parsed;
    std::string error;
    // Confirms that the uncut bytes parse, so the failures below are due to the cuts.
    REQUIRE(parseShaderBinary(bytes.data(), uint32_t(bytes.size()), parsed, error));
    CHECK(parsed.name == binary.name);
    CHECK(parsed.source == binary.source);
    // Tries every shorter length, from 0 to one byte less than the whole, so a cut inside any
    // field must be detected.
    for (uint32_t cut = 0; cut < bytes.size(); ++cut)
    {
        CAPTURE(cut);
        CHECK_FALSE(parseShaderBinary(bytes.data(), cut, parsed, error));
    }

    // Dropping three bytes cuts into the source text at the end. The name comes earlier in the
    // data, so the error can still mention it.
    const uint32_t truncated = uint32_t(bytes.size() - 3);
    CHECK_FALSE(isValid(createShader(copy(bytes.data(), truncated))));
    CHECK(noop.log.hasError("shaders/broken.asset"));
    CHECK_FALSE(isValid(createShader(nullptr)));

    std::vector<uint8_t> badType = bytes;
    // Counts back from the end to the type byte of the uniform: 14 source bytes and 8 more give
    // size - 22. This holds because the source is written last and there is just one uniform; a
    // change to the binary layout must be followed here.
    badType[bytes.size() - binary.source.size() - 4 - 1 - 2 - 1] = UniformType::End;
    CHECK_FALSE(isValid(createShader(copy(badType.data(), uint32_t(badType.size())))));
}

TEST_CASE("Calls before init and after shutdown are ignored", "[kgfx][handles]")
{
    // Collects the log without NoopFixture, whose constructor would start the layer. The test
    // needs the layer not to be running, so tests that start it must shut it down.
    LogCollector log;
    CHECK_FALSE(isValid(createShader(copy("x", 1))));
    CHECK(log.hasError("not initialised"));
    CHECK(getRendererType() == RendererType::Noop);
    CHECK(getCaps() == nullptr);
    destroy(TextureHandle{3});   // destroy after shutdown is a no-op
    submit(16, ProgramHandle{1});
    // With no layer running, the frame number returned is 0.
    CHECK(frame() == 0);
}

TEST_CASE("Handle index 0 is never handed out, stale handles are refused", "[kgfx][handles]")
{
    NoopFixture noop;
    const TextureHandle texture = createTexture2D(4, 4, false, 1, TextureFormat::RGBA8);
    CHECK(texture.idx != 0);
    const UniformHandle uniform = createUniform("s_tex", UniformType::Sampler);
    CHECK(uniform.idx != 0);
    CHECK(makeProgram("p", {}, {}).idx != 0);

    destroy(texture);
    // The second destroy finds the handle already stale and logs an error.
    destroy(texture);
    CHECK(noop.log.hasError("destroy: invalid texture handle"));
    noop.log.clear();
    setTexture(0, uniform, texture);
    CHECK(noop.log.hasError("invalid texture handle"));
    // Together with the setTexture before it and the update after it, this makes three refused
    // calls with one error each, hence the count of 3.
    setName(TextureHandle{UINT16_MAX}, "x");
    updateTexture2D(texture, 0, 0, 0, 0, 1, 1, copy("abcd", 4));
    CHECK(noop.log.errorCount() == 3);
    frame();
    // The index is reused only after the frame that could still use it.
    CHECK(createTexture2D(4, 4, false, 1, TextureFormat::RGBA8).idx == texture.idx);
}

TEST_CASE("Texture creation and updates validate sizes and formats", "[kgfx][texture]")
{
    NoopFixture noop;
    struct Case
    {
        uint16_t width, height;
        TextureFormat::Enum format;
        uint32_t bytes;
        bool valid;
    };
    // Sizes must match exactly. RGBA8 takes 4 * 4 * 4 = 64 bytes, so 63 fails. RG32U has 8 bytes
    // per texel, giving 128. BC1 stores 4 by 4 blocks of 8 bytes, so 8 by 8 texels are 4 blocks,
    // or 32 bytes.
    const Case cases[] = {
        {4, 4, TextureFormat::RGBA8, 64, true},
        {4, 4, TextureFormat::RGBA8, 63, false},
        {4, 4, TextureFormat::RG32U, 128, true},
        {8, 8, TextureFormat::BC1, 32, true},
        {4, 4, TextureFormat::Unknown, 64, false},
        {0, 4, TextureFormat::RGBA8, 0, false},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.width, c.height, int(c.format), c.bytes);
        // A byte count of 0 passes no memory at all, so the last case is refused for its zero
        // width and not for its data.
        const Memory* mem = c.bytes ? alloc(c.bytes) : nullptr;
        CHECK(isValid(createTexture2D(c.width, c.height, false, 1, c.format, 0, mem)) == c.valid);
    }
    // A cube takes six faces.
    CHECK_FALSE(isValid(createTextureCube(1, false, 1, TextureFormat::RGBA8, 0, alloc(20))));
    // One 1 by 1 RGBA8 face is 4 bytes, so six need 24. The 20 bytes refused above would cover
    // five.
    const TextureHandle cube = createTextureCube(1, false, 1, TextureFormat::RGBA8, 0, alloc(24));
    CHECK(isValid(cube));
    CHECK(getTextureInfo(cube)->cubeMap);
    const TextureHandle mipped = createTexture2D(8, 4, true, 1, TextureFormat::RGBA8);
    // The chain follows the longer side: 8, 4, 2, 1 gives four mips.
    CHECK(getTextureInfo(mipped)->numMips == 4);

    noop.log.clear();
    // The memory has the right size for 4 by 1 texels. The region is what fails, since 6 + 4 = 10
    // exceeds the width of 8.
    updateTexture2D(mipped, 0, 0, 6, 0, 4, 1, alloc(16));
    CHECK(noop.log.hasError("does not fit"));
    CHECK(isTextureValid(1, false, 1, TextureFormat::D32F, KGFX_TEXTURE_RT));
    CHECK_FALSE(isTextureValid(1, false, 2, TextureFormat::RGBA8, 0));
}

TEST_CASE("Texture updates and blits name only mips the textures have", "[kgfx][texture]")
{
    NoopFixture noop;
    const TextureHandle src = createTexture2D(8, 8, true, 1, TextureFormat::RGBA8, KGFX_TEXTURE_RT);
    const TextureHandle dst = createTexture2D(8, 8, true, 1, TextureFormat::RGBA8, KGFX_TEXTURE_BLIT_DST);
    REQUIRE(getTextureInfo(src)->numMips == 4);

    // Mip numbers far past the chain (and past any shift width) are refused, not wrapped.
    for (const uint8_t mip : {uint8_t(4), uint8_t(33), uint8_t(40), uint8_t(255)})
    {
        CAPTURE(int(mip));
        noop.log.clear();
        updateTexture2D(src, 0, mip, 0, 0, 1, 1, alloc(4));
        CHECK(noop.log.hasError("does not fit"));
        noop.log.clear();
        // Tries the bad mip on the destination here and on the source in the next call. Each must
        // log its own error, which makes two.
        blit(30, dst, mip, 0, 0, 0, src, 0, 0, 0, 0, 1, 1, 0);
        blit(30, dst, 0, 0, 0, 0, src, mip, 0, 0, 0, 1, 1, 0);
        CHECK(noop.log.errorCount() == 2);
    }
    // Asks for 4 by 4 texels, but mip 3 of an 8 by 8 texture is 1 by 1, so the blit is clipped to
    // that size.
    blit(31, dst, 3, 0, 0, 0, src, 3, 0, 0, 0, 4, 4, 0);   // the last mip: 1x1
    const FrameCapture& capture = noop.runFrame();
    // The refused blits leave no trace: view 30 has nothing else to run and is absent.
    CHECK(capture.findView(30) == nullptr);
    const CapturedView* view = capture.findView(31);
    REQUIRE(view);
    REQUIRE(view->blits.size() == 1);
    CHECK(view->blits[0].width == 1);
    CHECK(view->blits[0].height == 1);
}

TEST_CASE("Frame buffers check their attachments and own textures on request", "[kgfx][framebuffer]")
{
    NoopFixture noop;
    const TextureHandle color = createTexture2D(16, 16, false, 1, TextureFormat::RGBA8, KGFX_TEXTURE_RT);
    const TextureHandle depth = createTexture2D(16, 16, false, 1, TextureFormat::D32F, KGFX_TEXTURE_RT);
    const TextureHandle small = createTexture2D(8, 8, false, 1, TextureFormat::D32F, KGFX_TEXTURE_RT);
    const TextureHandle plain = createTexture2D(16, 16, false, 1, TextureFormat::RGBA8);

    // The attachments differ in size, 16 by 16 against 8 by 8.
    const TextureHandle mismatched[] = {color, small};
    CHECK_FALSE(isValid(createFrameBuffer(2, mismatched)));
    // This texture was created without KGFX_TEXTURE_RT, so it can't be an attachment.
    const TextureHandle notTarget[] = {plain};
    CHECK_FALSE(isValid(createFrameBuffer(1, notTarget)));
    const TextureHandle twoDepth[] = {depth, depth};
    CHECK_FALSE(isValid(createFrameBuffer(2, twoDepth)));

    const TextureHandle both[] = {color, depth};
    // The last argument passes ownership of both textures to the frame buffer. The refused
    // attempts above left them usable.
    const FrameBufferHandle fb = createFrameBuffer(2, both, true);
    REQUIRE(isValid(fb));
    CHECK(getTexture(fb, 1).idx == depth.idx);
    // Attachments are numbered 0 and 1, so index 2 gives an invalid handle.
    CHECK_FALSE(isValid(getTexture(fb, 2)));
    setViewFrameBuffer(20, fb);
    destroy(fb);
    CHECK(getTextureInfo(color) == nullptr);   // owned: destroyed with it
    CHECK(getTextureInfo(small) != nullptr);
    // A frame must pass before the index of the destroyed frame buffer can be handed out again.
    noop.runFrame();
    // The view falls back to the back buffer rather than a later frame buffer on the same index.
    const TextureHandle other[] = {createTexture2D(16, 16, false, 1, TextureFormat::RGBA8, KGFX_TEXTURE_RT)};
    // Getting the same index is the point of the check: a view that had kept the old number would
    // now draw into this new frame buffer.
    CHECK(createFrameBuffer(1, other).idx == fb.idx);
    touch(20);
    CHECK_FALSE(isValid(noop.runFrame().views.at(0).frameBuffer));
}

TEST_CASE("Transient buffers report exhaustion instead of failing hard", "[kgfx][buffer]")
{
    LogCollector log;
    // Starts the layer by hand because NoopFixture has no way to pass these small limits.
    Init init;
    init.type = RendererType::Noop;
    init.limits.transientVbSize = 1024;
    init.limits.transientIbSize = 64;
    REQUIRE(kgfx::init(init));
    VertexLayout layout;
    layout.begin().add(Attrib::Position, 3, AttribType::Float).add(Attrib::TexCoord0, 2, AttribType::Float).end();
    REQUIRE(layout.getStride() == 20);

    // 1024 / 20 leaves room for 51 whole vertices; the remaining 4 bytes are not usable.
    CHECK(getAvailTransientVertexBuffer(100, layout) == 51);
    TransientVertexBuffer tvb;
    TransientIndexBuffer tib;
    CHECK(allocTransientBuffers(&tvb, layout, 4, &tib, 6));
    CHECK(tib.startIndex == 0);
    // The 64 bytes hold 32 indices of 2 bytes, and 6 are taken, so 30 more don't fit.
    CHECK_FALSE(allocTransientBuffers(&tvb, layout, 4, &tib, 30));   // 26 of 32 indices left
    // The answer is the smaller of the request and what is free. It is still 26, so the failed
    // call above reserved no indices.
    CHECK(getAvailTransientIndexBuffer(30) == 26);
    CHECK_FALSE(allocTransientVertexBuffer(&tvb, 60, layout));
    frame();
    // The new frame frees all 32 indices, and the result is capped at the 30 requested.
    CHECK(getAvailTransientIndexBuffer(30) == 30);
    // An allocation of an earlier frame is refused.
    setVertexBuffer(0, &tvb);
    CHECK(log.hasError("not allocated this frame"));
    shutdown();
}

TEST_CASE("Equal vertex layouts share one id whatever their padding bytes hold", "[kgfx][layout]")
{
    NoopFixture noop;
    // Layouts built in storage left with different bytes, as stack objects of successive frames are.
    alignas(VertexLayout) unsigned char storage[2][sizeof(VertexLayout)];
    // The two fills differ, so padding that the constructor leaves alone would differ between the
    // layouts too.
    memset(storage[0], 0x00, sizeof(VertexLayout));
    memset(storage[1], 0xA5, sizeof(VertexLayout));
    uint16_t ids[2];
    for (int i = 0; i < 2; ++i)
    {
        VertexLayout* layout = new (storage[i]) VertexLayout();
        layout->begin().add(Attrib::Position, 3, AttribType::Float).add(Attrib::Color0, 4, AttribType::Uint8, true).end();
        TransientVertexBuffer tvb;
        REQUIRE(allocTransientVertexBuffer(&tvb, 3, *layout));
        // The transient buffer carries the id its layout was registered under, which lets the test
        // compare ids without drawing.
        ids[i] = tvb.layoutHandle.idx;
    }
    // Comparing or hashing the raw bytes of a layout, padding included, could give two ids here.
    CHECK(ids[0] == ids[1]);
}

TEST_CASE("Dynamic buffers grow only when resizable", "[kgfx][buffer]")
{
    NoopFixture noop;
    VertexLayout layout;
    layout.begin().add(Attrib::Position, 4, AttribType::Float).end();
    const DynamicVertexBufferHandle fixed = createDynamicVertexBuffer(2, layout);
    // 32 bytes are two vertices of 16 bytes. Starting at vertex 1 they need room for 3, and the
    // buffer has 2.
    update(fixed, 1, alloc(32));
    CHECK(noop.log.hasError("not resizable"));
    const DynamicIndexBufferHandle grows = createDynamicIndexBuffer(2, KGFX_BUFFER_ALLOW_RESIZE | KGFX_BUFFER_INDEX32);
    // 40 bytes are ten 32-bit indices. Written from index 2, they grow the buffer from 2 to 12.
    update(grows, 2, alloc(40));
    setIndexBuffer(grows);
    const ProgramHandle program = makeProgram("p", {}, {});
    submit(16, program);
    const FrameCapture& capture = noop.runFrame();
    CHECK(capture.views.at(0).draws.at(0).numIndices == 12);
    // The refused update of the fixed buffer was not recorded, so the one entry belongs to the
    // index buffer. Its offset is 2 indices * 4 bytes.
    REQUIRE(capture.updates.size() == 1);
    CHECK(capture.updates[0].offset == 8);
}

TEST_CASE("Buffers whose byte size does not fit are refused, not wrapped", "[kgfx][buffer]")
{
    NoopFixture noop;
    VertexLayout layout;
    layout.begin().add(Attrib::Position, 4, AttribType::Float).end();
    REQUIRE(layout.getStride() == 16);
    // 16 * (2^28 + 1) and 4 * (2^31 + 1) bytes wrap to 16 and 4 in 32 bits.
    CHECK_FALSE(isValid(createDynamicVertexBuffer((1u << 28) + 1, layout)));
    CHECK_FALSE(isValid(createDynamicIndexBuffer((1u << 31) + 1, KGFX_BUFFER_INDEX32)));
    CHECK(noop.log.errorCount() == 2);
    // A count of zero is refused too. It comes after the error count above, so it does not affect
    // that number.
    CHECK_FALSE(isValid(createDynamicIndexBuffer(0u)));
    CHECK(isValid(createDynamicVertexBuffer(4, layout)));
}

TEST_CASE("Vertex layouts use the stored attribute sizes", "[kgfx][layout]")
{
    struct Case
    {
        AttribType::Enum type;
        uint8_t num;
        uint8_t size;
    };
    // Types smaller than 32 bits are padded when they have three components: Uint8 takes 4 bytes,
    // Half and Int16 take 8. Three floats stay at 12.
    const Case cases[] = {
        {AttribType::Uint8, 1, 1}, {AttribType::Uint8, 3, 4}, {AttribType::Uint8, 4, 4},
        {AttribType::Half, 1, 2}, {AttribType::Half, 3, 8}, {AttribType::Half, 4, 8},
        {AttribType::Float, 3, 12}, {AttribType::Float, 4, 16}, {AttribType::Int16, 3, 8},
    };
    for (const Case& c : cases)
    {
        CAPTURE(int(c.type), c.num);
        CHECK(VertexLayout::attributeSize(c.type, c.num) == c.size);
    }

    // A half-float mesh vertex: position, normal, tangent, uv.
    VertexLayout mesh;
    mesh.begin()
        .add(Attrib::Position, 3, AttribType::Float)
        .add(Attrib::Normal, 4, AttribType::Uint8, true, true)
        .add(Attrib::TexCoord0, 2, AttribType::Half)
        .end();
    // Position takes 12 bytes, the normal 4 and the two halves 4, so the texture coordinate starts
    // at 16 and the vertex is 20 bytes long.
    CHECK(mesh.getStride() == 20);
    CHECK(mesh.getOffset(Attrib::TexCoord0) == 16);
    CHECK(mesh.has(Attrib::Normal));
    CHECK_FALSE(mesh.has(Attrib::TexCoord1));

    // Room for two vertices of 20 bytes. The coordinate is packed at vertex 1, bytes 36 to 39, so
    // a wrong stride or offset would show up when it is read back.
    uint8_t vertex[40] = {};
    const float uv[4] = {0.5f, -2.0f, 0, 0};
    vertexPack(uv, false, Attrib::TexCoord0, mesh, vertex, 1);
    float out[4];
    vertexUnpack(out, Attrib::TexCoord0, mesh, vertex, 1);
    // 0.5 and -2 have exact half-float forms, so the comparisons can be exact.
    CHECK(out[0] == 0.5f);
    CHECK(out[1] == -2.0f);
    // Packing maps -1 to 1 onto 0 to 255: -1 becomes 0, 0 becomes 128 and 1 becomes 255. Unpacking
    // returns the stored fraction from 0 to 1 and does not restore the sign, so 0 comes back as
    // 128 / 255, about 0.502.
    const float normal[4] = {-1.0f, 0.0f, 1.0f, 0.0f};
    vertexPack(normal, true, Attrib::Normal, mesh, vertex);
    vertexUnpack(out, Attrib::Normal, mesh, vertex);
    CHECK(out[0] == 0.0f);
    CHECK(out[2] == 1.0f);
    CHECK(out[1] == Approx(128.0f / 255.0f));
}

TEST_CASE("Noop caps are fixed and the init mask removes supported bits", "[kgfx][caps]")
{
    Init init;
    init.type = RendererType::Noop;
    // Clears one bit and leaves the others set, so blit support must vanish while half-float
    // attributes remain.
    init.capabilities = ~KGFX_CAPS_TEXTURE_BLIT;
    REQUIRE(kgfx::init(init));
    const Caps* caps = getCaps();
    REQUIRE(caps);
    CHECK(caps->rendererType == RendererType::Noop);
    CHECK((caps->supported & KGFX_CAPS_TEXTURE_BLIT) == 0);
    CHECK((caps->supported & KGFX_CAPS_VERTEX_ATTRIB_HALF) != 0);
    CHECK(caps->homogeneousDepth);
    CHECK(caps->originBottomLeft);
    CHECK(caps->limits.maxTextureSamplers == 16);
    CHECK((caps->formats[TextureFormat::D32] & KGFX_CAPS_FORMAT_TEXTURE_2D) != 0);
    CHECK(std::string(getRendererName(getRendererType())) == "Noop");
    // A second init is refused while the first is active, so tests that start the layer have to
    // end it themselves.
    CHECK_FALSE(kgfx::init(init));   // already running
    shutdown();
}
