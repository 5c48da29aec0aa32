// Pixels drawn by the OpenGL backend on llvmpipe, read back through screenshots.

#include <cmath>
#include <cstring>
#include <vector>

#include <epoxy/gl.h>

#include "GlFixture.h"
#include "TestShaders.h"
#include "TestSupport.h"

using namespace kgfx;
using namespace kgfx::test;

namespace
{
    // Clear colours are packed as 0xRRGGBBAA, so this is r 0, g 0, b 255, a 255 and reads back as
    // bgra(0, 0, 255). The texel words further down are in memory byte order instead.
    const uint32_t kBlue = 0x0000ffff;

    // Full-target quad: positions are already in clip space.
    const char* const kQuadVs = R"(#version 330 core
in vec2 a_position;
in vec2 a_texcoord0;
out vec2 v_uv;
void main() { v_uv = a_texcoord0; gl_Position = vec4(a_position, 0.0, 1.0); }
)";

    const char* const kShowTextureFs = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D s_tex;
out vec4 fragColor;
void main() { fragColor = texture(s_tex, v_uv); }
)";

    // The table entry is what ties u_color to the shader. Two tests near the end build the same
    // shaders with a wrong entry or none, and expect the uniform to be left out.
    ProgramHandle solidProgram()
    {
        return makeProgram("solid", {}, {{"u_color", UniformType::Vec4, 1}}, kSolidVs, kSolidFs);
    }

    // The fragment source reads its samplers and other uniforms through the table passed here, so
    // each one it uses needs an entry with the matching type.
    ProgramHandle quadProgram(const char* name, std::initializer_list<ShaderUniformDesc> uniforms, const char* fs)
    {
        return makeProgram(name, {}, uniforms, kQuadVs, fs);
    }

    // Instances of a small triangle: i_data0.xy places it, i_data1 colours it.
    ProgramHandle instancedProgram()
    {
        // The triangle of triangleBuffer() spans -0.5 to 0.5; scaled by 0.25 it reaches 0.125 to
        // each side of i_data0.xy, which is 4 pixels on a 64-pixel target. Neighbours 0.5 apart
        // therefore leave a gap between them.
        return makeProgram("instanced", {}, {}, R"(#version 330 core
in vec3 a_position;
in vec4 i_data0;
in vec4 i_data1;
out vec4 v_color;
void main() { v_color = i_data1; gl_Position = vec4(a_position.xy * 0.25 + i_data0.xy, 0.0, 1.0); }
)",
                           R"(#version 330 core
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = v_color; }
)");
    }

    // The corners run counter-clockwise, bottom left, bottom right, top, which the culling tests
    // rely on. On a 64-pixel target the triangle covers rows 16 to 48 and, at its base, columns 16
    // to 48.
    VertexBufferHandle triangleBuffer(float z = 0.0f)
    {
        VertexLayout layout;
        layout.begin().add(Attrib::Position, 3, AttribType::Float).end();
        const float vertices[] = {-0.5f, -0.5f, z, 0.5f, -0.5f, z, 0.0f, 0.5f, z};
        return createVertexBuffer(copy(vertices, sizeof(vertices)), layout);
    }

    // Four corners in strip order: bottom left, bottom right, top left, top right. Texture
    // coordinate (0, 0) sits at the bottom left, so the first row of an uploaded texture shows at
    // the bottom of the screen.
    VertexBufferHandle quadBuffer()
    {
        VertexLayout layout;
        layout.begin().add(Attrib::Position, 2, AttribType::Float).add(Attrib::TexCoord0, 2, AttribType::Float).end();
        const float vertices[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
        return createVertexBuffer(copy(vertices, sizeof(vertices)), layout);
    }

    // The strip flag is added here because the quad has four vertices and no index buffer; read as
    // a triangle list it would lose its second half. Textures and uniforms have to be set before
    // the call, since submit() closes the draw.
    void drawQuad(ViewId view, VertexBufferHandle quad, ProgramHandle program, uint64_t state = KGFX_STATE_WRITE_RGB | KGFX_STATE_WRITE_A)
    {
        setVertexBuffer(0, quad);
        setState(state | KGFX_STATE_PT_TRISTRIP);
        submit(view, program);
    }

    void drawSolidTriangle(ViewId view, VertexBufferHandle triangle, ProgramHandle program, const float color[4],
                           uint64_t state = KGFX_STATE_WRITE_RGB | KGFX_STATE_WRITE_A)
    {
        static UniformHandle colorUniform;
        colorUniform = createUniform("u_color", UniformType::Vec4);
        setUniform(colorUniform, color);
        setVertexBuffer(0, triangle);
        setState(state);
        submit(view, program);
        // Destroyed before the caller runs the frame; the submitted draw must still come out in
        // this colour.
        destroy(colorUniform);
    }

    // The shifts mirror bgra(): the word for yellow, bgra(255, 255, 0), is 0xffffff00, from which
    // red() takes 255, green() 255 and blue() 0.
    uint8_t channel(uint32_t bgraValue, int shift) { return uint8_t((bgraValue >> shift) & 0xff); }
    uint8_t red(uint32_t v) { return channel(v, 16); }
    uint8_t green(uint32_t v) { return channel(v, 8); }
    uint8_t blue(uint32_t v) { return channel(v, 0); }
}

TEST_CASE("GL: a clear covers only the view rect, rects count from the top", "[kgfx][gl]")
{
    // The capabilities checked here are conventions the other tests build on: homogeneousDepth
    // means clip z runs from -1 to 1, and blits must be supported for the copy tests.
    GlFixture gl;
    CHECK(getRendererType() == RendererType::OpenGL);
    CHECK(getCaps()->homogeneousDepth);
    CHECK(getCaps()->originBottomLeft);
    CHECK((getCaps()->supported & KGFX_CAPS_TEXTURE_BLIT) != 0);

    setViewRect(16, 0, 0, gl.width, gl.height);
    setViewClear(16, KGFX_CLEAR_COLOR | KGFX_CLEAR_DEPTH, kBlue);
    // touch() makes a view that has no draws run its clear. Views run in id order, so the small
    // red clear of view 17 lands on top of the blue one.
    touch(16);
    // The rect covers columns 8 to 23 and rows 4 to 11, so (23, 11) is its last pixel while (24,
    // 11) and (8, 12) are the first ones outside. OpenGL counts rows from the bottom, where the
    // same rect starts at 64 - 4 - 8 = 52; a missing flip would move it there.
    setViewRect(17, 8, 4, 16, 8);
    setViewClear(17, KGFX_CLEAR_COLOR, 0xff0000ff);
    touch(17);
    const ScreenShotCatcher& shot = gl.capture();
    CHECK(shot.yflip);
    // Rows are tightly packed: 64 pixels of 4 bytes give a pitch of 256.
    CHECK(shot.pitch == gl.width * 4u);
    CHECK(shot.pixel(8, 4) == bgra(255, 0, 0));
    CHECK(shot.pixel(23, 11) == bgra(255, 0, 0));
    CHECK(shot.pixel(24, 11) == bgra(0, 0, 255));
    CHECK(shot.pixel(8, 12) == bgra(0, 0, 255));
    CHECK(shot.pixel(60, 60) == bgra(0, 0, 255));
    // The callback adds one for each scope begun and takes one off for each scope ended, so zero
    // means they were balanced over the frame.
    CHECK(gl.callback.profilerScopes == 0);
}

TEST_CASE("GL: palette clears of an RGB8 target, limited to the view rect", "[kgfx][gl]")
{
    GlFixture gl;
    const FrameBufferHandle fb = createFrameBuffer(16, 16, TextureFormat::RGB8, KGFX_SAMPLER_POINT | KGFX_SAMPLER_U_CLAMP | KGFX_SAMPLER_V_CLAMP);
    REQUIRE(isValid(fb));
    const ProgramHandle show = quadProgram("show", {{"s_tex", UniformType::Sampler, 1}}, kShowTextureFs);
    const UniformHandle sTex = createUniform("s_tex", UniformType::Sampler);
    const VertexBufferHandle quad = quadBuffer();
    const float yellow[4] = {1, 1, 0, 1};
    // Palette entries can be given as a packed 0xRRGGBBAA word or as four floats; one of each is
    // used so that both forms are tested.
    setPaletteColor(0, 0x0000ffffu);
    setPaletteColor(2, yellow);

    setViewRect(16, 0, 0, 16, 16);
    setViewFrameBuffer(16, fb);
    // In this form the last argument is a palette index, not a colour: view 16 clears with entry
    // 0, blue, and view 17 with entry 2, yellow. The arguments before it are depth and stencil,
    // which these flags leave alone.
    setViewClear(16, KGFX_CLEAR_COLOR, 1.0f, 0, 0);
    touch(16);
    setViewRect(17, 0, 0, 8, 8);      // the target's top-left quarter
    setViewFrameBuffer(17, fb);
    setViewClear(17, KGFX_CLEAR_COLOR, 1.0f, 0, 2);
    touch(17);
    // No frame buffer is set for this view, so it draws to the back buffer. The 16 texels stretch
    // over 64 pixels, 4 pixels each, and the yellow 8x8 corner becomes the top-left 32x32 block.
    // Pixel (8, 8) is inside it; (40, 8) and (8, 40) lie just past its right and bottom edges.
    setViewRect(18, 0, 0, gl.width, gl.height);
    setTexture(0, sTex, getTexture(fb));
    drawQuad(18, quad, show);
    const ScreenShotCatcher& shot = gl.capture();
    CHECK(shot.pixel(8, 8) == bgra(255, 255, 0));
    CHECK(shot.pixel(40, 8) == bgra(0, 0, 255));
    CHECK(shot.pixel(8, 40) == bgra(0, 0, 255));
    destroy(sTex);
}

TEST_CASE("GL: transient quads and a colour blit", "[kgfx][gl]")
{
    GlFixture gl;
    const ProgramHandle show = quadProgram("show", {{"s_tex", UniformType::Sampler, 1}}, kShowTextureFs);
    const UniformHandle sTex = createUniform("s_tex", UniformType::Sampler);
    const uint32_t texels[4] = {0xff0000ffu, 0xff00ff00u, 0xffff0000u, 0xffffffffu};   // RGBA8 bytes: red, green, blue, white
    const TextureHandle source = createTexture2D(2, 2, false, 1, TextureFormat::RGBA8, KGFX_SAMPLER_POINT, copy(texels, sizeof(texels)));
    const TextureHandle copyTarget = createTexture2D(2, 2, false, 1, TextureFormat::RGBA8, KGFX_TEXTURE_BLIT_DST | KGFX_SAMPLER_POINT);
    VertexLayout layout;
    layout.begin().add(Attrib::Position, 2, AttribType::Float).add(Attrib::TexCoord0, 2, AttribType::Float).end();

    // The blit belongs to view 16, so it runs before views 17 and 18 draw, and the copy is filled
    // by the time view 18 samples it.
    blit(16, copyTarget, 0, 0, source);
    for (ViewId i = 0; i < 2; ++i)
    {
        // Each frame view draws its quad from its own transient allocation.
        TransientVertexBuffer tvb;
        // Both allocations are made together and filled through their data pointers before
        // submit(). The second pass of the loop must get memory of its own, or it would overwrite
        // the vertices of the first draw, which has not run yet.
        TransientIndexBuffer tib;
        REQUIRE(allocTransientBuffers(&tvb, layout, 4, &tib, 6));
        // View 17 fills clip x from -1 to 0 and view 18 from 0 to 1. On screen each half is 32
        // pixels wide, so a texel is 16 pixels wide and 32 high; the pixels checked below are the
        // middles of the four texels in each half.
        const float x0 = i == 0 ? -1.0f : 0.0f, x1 = x0 + 1.0f;
        const float vertices[16] = {x0, -1, 0, 0, x1, -1, 1, 0, x0, 1, 0, 1, x1, 1, 1, 1};
        memcpy(tvb.data, vertices, sizeof(vertices));
        // An indexed triangle list, so the state below has no strip flag. Both triangles share the
        // diagonal from corner 1 to corner 2 and wind counter-clockwise.
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        memcpy(tib.data, indices, sizeof(indices));
        setViewRect(17 + i, 0, 0, gl.width, gl.height);
        setVertexBuffer(0, &tvb);
        setIndexBuffer(&tib);
        // The left half shows the source and the right half the blitted copy. Since both must give
        // the same four colours, one set of checks serves both.
        setTexture(0, sTex, i == 0 ? source : copyTarget);
        setState(KGFX_STATE_WRITE_RGB | KGFX_STATE_WRITE_A);
        submit(17 + i, show);
    }
    const ScreenShotCatcher& shot = gl.capture();
    // Texel rows run bottom-up: row 0 (red, green) at the bottom.
    for (uint32_t half = 0; half < 2; ++half)
    {
        CAPTURE(half);
        CHECK(shot.pixel(half * 32 + 8, 56) == bgra(255, 0, 0));
        CHECK(shot.pixel(half * 32 + 24, 56) == bgra(0, 255, 0));
        CHECK(shot.pixel(half * 32 + 8, 8) == bgra(0, 0, 255));
        CHECK(shot.pixel(half * 32 + 24, 8) == bgra(255, 255, 255));
    }
    destroy(sTex);
}

TEST_CASE("GL: a lit triangle covers its centre and leaves the corners", "[kgfx][gl]")
{
    GlFixture gl;
    const char* vs = R"(#version 330 core
in vec3 a_position;
in vec3 a_normal;
uniform mat4 u_modelViewProj;
uniform mat4 u_model;
out vec3 v_normal;
void main() { v_normal = mat3(u_model) * a_normal; gl_Position = u_modelViewProj * vec4(a_position, 1.0); }
)";
    const char* fs = R"(#version 330 core
in vec3 v_normal;
uniform vec4 u_lightDir;
uniform vec4 u_lightColor;
out vec4 fragColor;
void main() { fragColor = vec4(u_lightColor.rgb * max(dot(normalize(v_normal), -u_lightDir.xyz), 0.0), 1.0); }
)";
    const ProgramHandle lit = makeProgram("lit", {}, {{"u_lightDir", UniformType::Vec4, 1}, {"u_lightColor", UniformType::Vec4, 1}}, vs, fs);
    REQUIRE(isValid(lit));
    VertexLayout layout;
    layout.begin().add(Attrib::Position, 3, AttribType::Float).add(Attrib::Normal, 3, AttribType::Float).end();
    // Each vertex is a position followed by a normal that points to -z. The model matrix scales
    // only x and y, so the normal keeps its direction after mat3(u_model).
    const float vertices[] = {-1, -1, 0, 0, 0, -1, 1, -1, 0, 0, 0, -1, 0, 1, 0, 0, 0, -1};
    const VertexBufferHandle vb = createVertexBuffer(copy(vertices, sizeof(vertices)), layout);
    const uint16_t indices[] = {0, 1, 2};
    const IndexBufferHandle ib = createIndexBuffer(copy(indices, sizeof(indices)));

    const UniformHandle lightDir = createUniform("u_lightDir", UniformType::Vec4);
    const UniformHandle lightColor = createUniform("u_lightColor", UniformType::Vec4);
    // The light comes at 60 degrees from the normal: half intensity.
    const float dir[4] = {0.0f, std::sin(1.0471976f), std::cos(1.0471976f), 0.0f};
    // With normal (0, 0, -1) and light (0, 0.866, 0.5) the dot product is 0.5. Red is then 1.0 *
    // 0.5 * 255, about 128, and green 0.8 * 0.5 * 255 = 102; the checks allow 2 for rounding.
    const float color[4] = {1.0f, 0.8f, 0.0f, 1.0f};
    setUniform(lightDir, dir);
    setUniform(lightColor, color);
    const float scale[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    setViewRect(16, 0, 0, gl.width, gl.height);
    // The alpha of 255 matters: the draw below writes only RGB, and bgra() expects alpha 255
    // unless told otherwise.
    setViewClear(16, KGFX_CLEAR_COLOR, 0x000000ff);
    setViewTransform(16, nullptr, scale);   // the projection halves the triangle
    setTransform(scale);                    // so does the model: a quarter in all
    setVertexBuffer(0, vb);
    setIndexBuffer(ib);
    setState(KGFX_STATE_WRITE_RGB | KGFX_STATE_CULL_CW);   // counter-clockwise triangle: kept
    submit(16, lit);

    const ScreenShotCatcher& shot = gl.capture();
    // The quarter-size triangle spans clip y from -0.25 to 0.25, which is rows 24 to 40. Pixel
    // (32, 33) is inside. If only one of the two matrices were applied, the tip would reach row 16
    // and the black check at (32, 20) would fail.
    const uint32_t centre = shot.pixel(32, 33);
    CHECK(std::abs(int(red(centre)) - 128) <= 2);
    CHECK(std::abs(int(green(centre)) - 102) <= 2);
    CHECK(blue(centre) == 0);
    CHECK(shot.pixel(32, 20) == bgra(0, 0, 0));   // above the quarter-size triangle
    CHECK(shot.pixel(2, 2) == bgra(0, 0, 0));
    destroy(lightDir);
    destroy(lightColor);
}

// The backend sends a uniform only when its value changed: draws of one program alternate a colour
// and each must show its own, the third the first's again.
TEST_CASE("GL: each draw of one program gets its own uniforms and vertices, a repeated value too", "[kgfx][gl]")
{
    GlFixture gl;
    const ProgramHandle program = solidProgram();
    REQUIRE(isValid(program));
    const UniformHandle colorUniform = createUniform("u_color", UniformType::Vec4);
    VertexLayout layout;
    layout.begin().add(Attrib::Position, 3, AttribType::Float).end();
    // Small triangles centred at clip-space points; the second buffer holds two of them.
    auto triangles = [&layout](std::initializer_list<std::pair<float, float>> centres) {
        std::vector<float> vertices;
        for (const auto& [x, y] : centres)
            vertices.insert(vertices.end(), {x - 0.2f, y - 0.2f, 0.0f, x + 0.2f, y - 0.2f, 0.0f, x, y + 0.2f, 0.0f});
        return createVertexBuffer(copy(vertices.data(), uint32_t(vertices.size() * sizeof(float))), layout);
    };
    const VertexBufferHandle left = triangles({{-0.6f, 0.0f}});
    // The upper triangle takes vertices 0 to 2 and the lower one vertices 3 to 5, which is why the
    // third draw starts at vertex 3.
    const VertexBufferHandle pair = triangles({{0.0f, 0.5f}, {0.0f, -0.5f}});
    const VertexBufferHandle right = triangles({{0.6f, 0.0f}});
    setViewRect(16, 0, 0, gl.width, gl.height);
    setViewClear(16, KGFX_CLEAR_COLOR, 0x000000ff);
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    // Clip (x, y) is pixel ((x + 1) / 2 * 64, (1 - y) / 2 * 64); each pixel sits inside its triangle.
    const struct
    {
        VertexBufferHandle buffer;
        uint32_t firstVertex;
        const float* color;
        uint32_t x, y;
    } draws[] = {{left, 0, red, 13, 33}, {pair, 0, green, 32, 17}, {pair, 3, red, 32, 49}, {right, 0, green, 51, 33}};
    for (const auto& d : draws)
    {
        setUniform(colorUniform, d.color);
        // The second and third draws share one buffer and differ only in the first vertex. If that
        // change were missed, the third draw would repaint the upper triangle red and leave (32,
        // 49) black.
        setVertexBuffer(0, d.buffer, d.firstVertex, 3);
        setState(KGFX_STATE_WRITE_RGB | KGFX_STATE_WRITE_A);
        submit(16, program);
    }
    const ScreenShotCatcher& shot = gl.capture();
    for (const auto& d : draws)
    {
        CAPTURE(d.x, d.y);
        CHECK(shot.pixel(d.x, d.y) == bgra(d.color[0] > 0 ? 255 : 0, d.color[1] > 0 ? 255 : 0, 0));
    }
    destroy(colorUniform);
}

TEST_CASE("GL: culling follows the winding rules of the state word", "[kgfx][gl]")
{
    GlFixture gl;
    const ProgramHandle solid = solidProgram();
    const VertexBufferHandle triangle = triangleBuffer();   // counter-clockwise on screen
    const float white[4] = {1, 1, 1, 1};
    struct Case { uint64_t cull; bool visible; };
    // One frame per case. CULL_CW drops clockwise triangles, so this one stays; CULL_CCW drops it
    // and leaves the black of the clear.
    for (const Case c : {Case{0, true}, Case{KGFX_STATE_CULL_CW, true}, Case{KGFX_STATE_CULL_CCW, false}})
    {
        setViewRect(16, 0, 0, gl.width, gl.height);
        setViewClear(16, KGFX_CLEAR_COLOR, 0x000000ff);
        drawSolidTriangle(16, triangle, solid, white, KGFX_STATE_WRITE_RGB | c.cull);
        CAPTURE(c.cull);
        // Comparing with the expected flag tests both outcomes in one line: white where the
        // triangle must stay, anything but white where it must be culled.
        CHECK((gl.capture().pixel(32, 36) == bgra(255, 255, 255)) == c.visible);
    }
}

TEST_CASE("GL: a bone palette reaches u_model[] by vertex index", "[kgfx][gl]")
{
    GlFixture gl;
    const ProgramHandle skinned = makeProgram("skinned", {}, {{"u_color", UniformType::Vec4, 1}}, R"(#version 330 core
in vec3 a_position;
in vec4 a_indices;
uniform mat4 u_model[4];
uniform mat4 u_viewProj;
void main() { gl_Position = u_viewProj * u_model[int(a_indices.x)] * vec4(a_position, 1.0); }
)", kSolidFs);
    REQUIRE(isValid(skinned));
    VertexLayout layout;
    layout.begin().add(Attrib::Position, 3, AttribType::Float).add(Attrib::Indices, 4, AttribType::Uint8).end();
    // Three floats and four bytes make 16, the size of Vertex below; the array is uploaded as it
    // lies in memory, so the two must agree.
    REQUIRE(layout.getStride() == 16);
    struct Vertex { float x, y, z; uint8_t bone[4]; };
    // The bone bytes must reach the shader as whole numbers, 1 as 1.0. Scaled to the range 0 to 1
    // they would turn into index 0 for bone 1, which moves the triangle out of view.
    const Vertex vertices[] = {
        {-0.1f, -0.1f, 0, {1, 0, 0, 0}}, {0.1f, -0.1f, 0, {1, 0, 0, 0}}, {0.0f, 0.1f, 0, {1, 0, 0, 0}},
        {-0.1f, -0.1f, 0, {3, 0, 0, 0}}, {0.1f, -0.1f, 0, {3, 0, 0, 0}}, {0.0f, 0.1f, 0, {3, 0, 0, 0}},
    };
    const VertexBufferHandle vb = createVertexBuffer(copy(vertices, sizeof(vertices)), layout);
    float palette[4][16] = {};
    for (int bone = 0; bone < 4; ++bone)
    {
        // Elements 0, 5, 10 and 15 are the diagonal, and element 12 is the x translation of a
        // column-major matrix. Bone 1 moves its triangle by -0.5 to pixel column 16, bone 3 by 0.5
        // to column 48.
        palette[bone][0] = palette[bone][5] = palette[bone][10] = palette[bone][15] = 1.0f;
        palette[bone][12] = bone == 1 ? -0.5f : bone == 3 ? 0.5f : 5.0f;   // unused bones push out of view
    }
    setViewRect(16, 0, 0, gl.width, gl.height);
    setViewClear(16, KGFX_CLEAR_COLOR, 0x000000ff);
    const float white[4] = {1, 1, 1, 1};
    // All four matrices go with the next draw and fill u_model[4]. No view transform is set, so
    // the expected positions count on u_viewProj being the identity.
    setTransform(palette, 4);
    // Despite the helper's name this draws the whole buffer, two triangles, so both bones are used
    // in a single draw.
    drawSolidTriangle(16, vb, skinned, white);
    const ScreenShotCatcher& shot = gl.capture();
    CHECK(shot.pixel(16, 32) == bgra(255, 255, 255));
    CHECK(shot.pixel(48, 32) == bgra(255, 255, 255));
    CHECK(shot.pixel(32, 32) == bgra(0, 0, 0));
}

TEST_CASE("GL: MSAA colour and depth resolve, and a depth blit from MSAA", "[kgfx][gl]")
{
    GlFixture gl;
    REQUIRE(getCaps()->limits.maxSamples >= 4);
    // Both attachments use the same flags, since the sample count has to match within a frame
    // buffer. The textures are later sampled like ordinary ones, which works only if the samples
    // were resolved first.
    const uint64_t msaa = KGFX_TEXTURE_RT_MSAA_X4 | KGFX_SAMPLER_U_CLAMP | KGFX_SAMPLER_V_CLAMP | KGFX_SAMPLER_POINT;
    const TextureHandle targets[] = {
        createTexture2D(gl.width, gl.height, false, 1, TextureFormat::RGBA8, msaa),
        createTexture2D(gl.width, gl.height, false, 1, TextureFormat::D32F, msaa),
    };
    const FrameBufferHandle fb = createFrameBuffer(2, targets, true);
    REQUIRE(isValid(fb));
    const TextureHandle depthCopy = createTexture2D(gl.width, gl.height, false, 1, TextureFormat::D32F,
                                                    KGFX_TEXTURE_BLIT_DST | KGFX_SAMPLER_POINT | KGFX_SAMPLER_U_CLAMP | KGFX_SAMPLER_V_CLAMP);
    REQUIRE(isValid(depthCopy));

    const ProgramHandle solid = solidProgram();
    const ProgramHandle showColor = quadProgram("showColor", {{"s_tex", UniformType::Sampler, 1}}, kShowTextureFs);
    const ProgramHandle showDepth = quadProgram("showDepth", {{"s_depth", UniformType::Sampler, 1}}, R"(#version 330 core
in vec2 v_uv;
uniform sampler2D s_depth;
out vec4 fragColor;
void main() { fragColor = vec4(texture(s_depth, v_uv).r, 0.0, 0.0, 1.0); }
)");
    REQUIRE(isValid(showColor));
    REQUIRE(isValid(showDepth));
    // Clip z runs from -1 to 1 and depth from 0 to 1, so z = 0.5 is stored as (0.5 + 1) / 2 =
    // 0.75.
    const VertexBufferHandle triangle = triangleBuffer(0.5f);   // depth 0.75
    const VertexBufferHandle quad = quadBuffer();
    const UniformHandle sTex = createUniform("s_tex", UniformType::Sampler);
    const UniformHandle sDepth = createUniform("s_depth", UniformType::Sampler);

    // View ids set the order of the frame: 16 renders the multisampled target, 17 copies its
    // depth, and 18 to 20 show the results on the back buffer. The copy must not come before the
    // drawing.
    setViewRect(16, 0, 0, gl.width, gl.height);
    setViewFrameBuffer(16, fb);
    setViewClear(16, KGFX_CLEAR_COLOR | KGFX_CLEAR_DEPTH, 0x000000ff, 1.0f);
    const float green[4] = {0, 1, 0, 1};
    // The depth test passes because 0.75 is below the cleared 1.0. WRITE_Z is needed as well:
    // without it the depth texture would hold 1.0 everywhere and the checks for 191 would fail.
    drawSolidTriangle(16, triangle, solid, green,
                      KGFX_STATE_WRITE_RGB | KGFX_STATE_WRITE_Z | KGFX_STATE_DEPTH_TEST_LEQUAL | KGFX_STATE_MSAA);
    blit(17, depthCopy, 0, 0, targets[1]);
    // Left half: resolved colour; right half: the blitted depth.
    setViewRect(18, 0, 0, gl.width / 2, gl.height);
    setViewClear(18, KGFX_CLEAR_COLOR, 0x000000ff);
    setTexture(0, sTex, targets[0]);
    drawQuad(18, quad, showColor);
    setViewRect(19, gl.width / 2, 0, gl.width / 2, gl.height);
    setTexture(0, sDepth, depthCopy);
    drawQuad(19, quad, showDepth);
    // Drawn last, over the top 16 rows of both halves. It samples the multisampled depth
    // attachment itself, so it tests the resolve, while the right half tests the blit.
    setViewRect(20, 0, 0, gl.width, gl.height / 4);
    setTexture(0, sDepth, targets[1]);
    drawQuad(20, quad, showDepth);

    const ScreenShotCatcher& shot = gl.capture();
    // Centre of the triangle in the left half (the half-width view squeezes x).
    CHECK(shot.pixel(16, 36) == bgra(0, 255, 0));
    // The triangle's 32 pixels of width shrink to columns 8 to 24 in the half-width view, so
    // column 2 shows the cleared colour.
    CHECK(shot.pixel(2, 40) == bgra(0, 0, 0));
    // Depth 0.75 where the triangle was, 1.0 elsewhere.
    CHECK(std::abs(int(red(shot.pixel(48, 36))) - 191) <= 1);
    // Column 34 is the third column of the right half, outside the triangle, where the cleared
    // depth 1.0 shows as 255. Inside it 0.75 * 255 is about 191.
    CHECK(red(shot.pixel(34, 40)) == 255);
    // Top strip: the whole resolved depth texture, squeezed.
    CHECK(std::abs(int(red(shot.pixel(32, 8))) - 191) <= 1);
    CHECK(red(shot.pixel(2, 8)) == 255);
    CHECK(gl.log.errorCount() == 0);
    destroy(sTex);
    destroy(sDepth);
}

TEST_CASE("GL: instance data binds by 16-byte chunks", "[kgfx][gl]")
{
    GlFixture gl;
    const ProgramHandle program = instancedProgram();
    REQUIRE(isValid(program));
    VertexLayout instanceLayout;   // names do not matter, only the 32-byte stride
    instanceLayout.begin().add(Attrib::TexCoord7, 4, AttribType::Float).add(Attrib::TexCoord6, 4, AttribType::Float).end();
    // Each row is one instance of two 16-byte chunks: the first four floats arrive as i_data0, the
    // offset, and the last four as i_data1, the colour.
    const float instances[] = {
        -0.5f, 0.0f, 0, 0, 1, 0, 0, 1,
        0.0f, 0.0f, 0, 0, 0, 1, 0, 1,
        0.5f, 0.0f, 0, 0, 0, 0, 1, 1,
    };
    const DynamicVertexBufferHandle idb = createDynamicVertexBuffer(3, instanceLayout);
    update(idb, 0, copy(instances, sizeof(instances)));
    const VertexBufferHandle triangle = triangleBuffer();
    setViewRect(16, 0, 0, gl.width, gl.height);
    setViewClear(16, KGFX_CLEAR_COLOR, 0x000000ff);
    setVertexBuffer(0, triangle);
    // Starts at instance 0 and draws 3. The vertex buffer still supplies the three corners, which
    // are reused for each instance.
    setInstanceDataBuffer(idb, 0, 3);
    setState(KGFX_STATE_WRITE_RGB);
    submit(16, program);
    const ScreenShotCatcher& shot = gl.capture();
    // Offsets -0.5, 0 and 0.5 put the centres at columns 16, 32 and 48. Column 24 lies in the gap
    // between the first two and must stay black, which also shows that the triangles keep their
    // small size.
    CHECK(shot.pixel(16, 33) == bgra(255, 0, 0));
    CHECK(shot.pixel(32, 33) == bgra(0, 255, 0));
    CHECK(shot.pixel(48, 33) == bgra(0, 0, 255));
    CHECK(shot.pixel(24, 33) == bgra(0, 0, 0));
}

// A long instanced draw goes to the driver in flushed pieces; each piece must start at its own
// instance data. Four instances in different pieces are placed on screen, the rest off it.
TEST_CASE("GL: an instanced draw of many pieces draws every instance with its own data", "[kgfx][gl]")
{
    GlFixture gl;
    const ProgramHandle program = instancedProgram();
    REQUIRE(isValid(program));
    VertexLayout instanceLayout;
    instanceLayout.begin().add(Attrib::TexCoord7, 4, AttribType::Float).add(Attrib::TexCoord6, 4, AttribType::Float).end();
    const uint32_t count = 40000;   // three-vertex instances: several pieces
    // Eight floats per instance, in the layout of the test above. Elements 0 and 1 are the offset
    // and 4 to 7 the colour, so element 7 is alpha.
    std::vector<float> instances(size_t(count) * 8, 0.0f);
    for (uint32_t i = 0; i < count; ++i)
    {
        instances[i * 8 + 0] = 5.0f;   // off screen
        instances[i * 8 + 7] = 1.0f;
    }
    struct Placed
    {
        uint32_t instance;
        float x;
        uint32_t color;
        int pixelX;
    };
    // The first and last instances are included to show that neither end of the draw is lost. x =
    // -0.75 maps to column (0.25 / 2) * 64 = 8, and the others follow at 24, 40 and 56.
    const Placed placed[] = {{0, -0.75f, bgra(255, 0, 0), 8},
                             {15000, -0.25f, bgra(0, 255, 0), 24},
                             {30001, 0.25f, bgra(0, 0, 255), 40},
                             {count - 1, 0.75f, bgra(255, 255, 0), 56}};
    for (const Placed& p : placed)
    {
        float* data = &instances[size_t(p.instance) * 8];
        data[0] = p.x;
        // The colour is taken apart from the same word the check compares with, so 255 becomes 1.0
        // here and returns as 255 in the read-back.
        data[4] = red(p.color) / 255.0f;
        data[5] = green(p.color) / 255.0f;
        data[6] = blue(p.color) / 255.0f;
    }
    const DynamicVertexBufferHandle idb = createDynamicVertexBuffer(count, instanceLayout);
    update(idb, 0, copy(instances.data(), uint32_t(instances.size() * sizeof(float))));
    const VertexBufferHandle triangle = triangleBuffer();
    setViewRect(16, 0, 0, gl.width, gl.height);
    setViewClear(16, KGFX_CLEAR_COLOR, 0x000000ff);
    setVertexBuffer(0, triangle);
    setInstanceDataBuffer(idb, 0, count);
    setState(KGFX_STATE_WRITE_RGB);
    submit(16, program);
    const ScreenShotCatcher& shot = gl.capture();
    // If a piece began again at instance 0, it would only repaint the red triangle, and the data
    // of the last instance would not be reached, leaving column 56 black.
    for (const Placed& p : placed)
    {
        INFO("instance " << p.instance);
        CHECK(shot.pixel(p.pixelX, 33) == p.color);
    }
    // Column 16 lies between the first two placed triangles, so an instance drawn with wrong data
    // has a place to show up.
    CHECK(shot.pixel(16, 33) == bgra(0, 0, 0));
}

TEST_CASE("GL: integer and bit-packed float textures keep exact bits through texelFetch", "[kgfx][gl]")
{
    GlFixture gl;
    // The shader compares bits as unsigned integers, because a NaN is unequal even to itself as a
    // float. Red stays 0 if the items match and green becomes 1 if the records match. Only pure
    // green means both passed; a black target, as when nothing is drawn, fails too.
    const ProgramHandle program = quadProgram("bits", {{"s_items", UniformType::Sampler, 1}, {"s_records", UniformType::Sampler, 1}}, R"(#version 330 core
uniform usampler2D s_items;
uniform sampler2D s_records;
out vec4 fragColor;
void main()
{
    uvec2 a = texelFetch(s_items, ivec2(0, 0), 0).xy;
    uvec2 b = texelFetch(s_items, ivec2(1, 0), 0).xy;
    uvec4 r = floatBitsToUint(texelFetch(s_records, ivec2(0, 0), 0));
    bool itemsOk = a == uvec2(0xffffffffu, 1u) && b == uvec2(0x12345678u, 0x80000000u);
    bool recordsOk = r == uvec4(0xffffffffu, 1u, 0x7f800001u, 0x00010002u);
    fragColor = vec4(itemsOk ? 0.0 : 1.0, recordsOk ? 1.0 : 0.0, 0.0, 1.0);
}
)");
    REQUIRE(isValid(program));
    const uint32_t items[] = {0xffffffffu, 1u, 0x12345678u, 0x80000000u};
    const TextureHandle itemsTexture = createTexture2D(2, 1, false, 1, TextureFormat::RG32U, KGFX_SAMPLER_POINT, copy(items, sizeof(items)));
    const uint32_t records[] = {0xffffffffu, 1u, 0x7f800001u, 0x00010002u};   // NaN, denormal, signalling NaN, packed u16s
    // Created empty and then filled by updateTexture2D(), while the items texture gets its data at
    // creation, so exact bits are tested on both upload paths.
    const TextureHandle recordsTexture = createTexture2D(1, 1, false, 1, TextureFormat::RGBA32F, KGFX_SAMPLER_POINT);
    updateTexture2D(recordsTexture, 0, 0, 0, 0, 1, 1, copy(records, sizeof(records)));
    const UniformHandle sItems = createUniform("s_items", UniformType::Sampler);
    const UniformHandle sRecords = createUniform("s_records", UniformType::Sampler);
    const VertexBufferHandle quad = quadBuffer();
    setViewRect(16, 0, 0, gl.width, gl.height);
    // Units 5 and 7 rather than 0 and 1: each sampler uniform has to be told its own unit, as a
    // sampler left at the default 0 would read the wrong texture.
    setTexture(5, sItems, itemsTexture);
    setTexture(7, sRecords, recordsTexture);
    drawQuad(16, quad, program);
    CHECK(gl.capture().pixel(32, 32) == bgra(0, 255, 0));
    destroy(sItems);
    destroy(sRecords);
}

TEST_CASE("GL: comparison sampling of a depth texture", "[kgfx][gl]")
{
    GlFixture gl;
    const ProgramHandle program = quadProgram("shadow", {{"s_shadowMap", UniformType::Sampler, 1}, {"u_ref", UniformType::Vec4, 1}}, R"(#version 330 core
in vec2 v_uv;
uniform sampler2DShadow s_shadowMap;
uniform vec4 u_ref;
out vec4 fragColor;
void main() { fragColor = vec4(texture(s_shadowMap, vec3(v_uv, u_ref.x)), 0.0, 0.0, 1.0); }
)");
    REQUIRE(isValid(program));
    // The texture itself has no comparison mode. The flags passed to setTexture() below turn it on
    // for the draw, which sampler2DShadow needs to give a defined result.
    const TextureHandle shadow = createTexture2D(16, 16, false, 1, TextureFormat::D32F, KGFX_TEXTURE_RT | KGFX_SAMPLER_POINT);
    const TextureHandle attachments[] = {shadow};
    const FrameBufferHandle fb = createFrameBuffer(1, attachments);
    REQUIRE(isValid(fb));
    const UniformHandle sShadow = createUniform("s_shadowMap", UniformType::Sampler);
    const UniformHandle ref = createUniform("u_ref", UniformType::Vec4);
    const VertexBufferHandle quad = quadBuffer();

    // Only the left half of the atlas is cleared to 0.25; the rest stays at 1.
    setViewRect(16, 0, 0, 16, 16);
    setViewFrameBuffer(16, fb);
    setViewClear(16, KGFX_CLEAR_DEPTH, 0, 1.0f);
    touch(16);
    // Columns 0 to 7 of 16. View 17 runs after view 16 has set the whole map to 1.0, so only this
    // half changes to 0.25.
    setViewRect(17, 0, 0, 8, 16);
    setViewFrameBuffer(17, fb);
    setViewClear(17, KGFX_CLEAR_DEPTH, 0, 0.25f);
    touch(17);
    const float refs[2][4] = {{0.5f, 0, 0, 0}, {0.1f, 0, 0, 0}};
    for (ViewId i = 0; i < 2; ++i)
    {
        // View 18 fills rows 0 to 31 with reference 0.5 and view 19 rows 32 to 63 with 0.1. Each
        // stretches the 16 texels over 64 pixels, so column 8 falls in the 0.25 half and column 56
        // in the other.
        setViewRect(18 + i, 0, uint16_t(i * 32), gl.width, 32);
        setUniform(ref, refs[i]);
        // LEQUAL yields 1 when the reference is at most the stored depth: 0.5 <= 0.25 fails and
        // gives red 0, while 0.1 <= 0.25 holds and gives 255.
        setTexture(8, sShadow, shadow, KGFX_SAMPLER_COMPARE_LEQUAL | KGFX_SAMPLER_POINT | KGFX_SAMPLER_U_CLAMP | KGFX_SAMPLER_V_CLAMP);
        drawQuad(18 + i, quad, program);
    }
    const ScreenShotCatcher& shot = gl.capture();
    // Reference 0.5: lit (1) where the stored depth is 1, shadowed where it is 0.25.
    CHECK(red(shot.pixel(8, 16)) == 0);
    CHECK(red(shot.pixel(56, 16)) == 255);
    // Reference 0.1: lit everywhere.
    CHECK(red(shot.pixel(8, 48)) == 255);
    CHECK(red(shot.pixel(56, 48)) == 255);
    destroy(sShadow);
    destroy(ref);
}

TEST_CASE("GL: a cube texture from 24 bytes has its faces in +X -X +Y -Y +Z -Z order", "[kgfx][gl]")
{
    GlFixture gl;
    const ProgramHandle program = quadProgram("cube", {{"s_cubemap", UniformType::Sampler, 1}, {"u_dir", UniformType::Vec4, 1}}, R"(#version 330 core
uniform samplerCube s_cubemap;
uniform vec4 u_dir;
out vec4 fragColor;
void main() { fragColor = texture(s_cubemap, u_dir.xyz); }
)");
    REQUIRE(isValid(program));
    // One RGBA8 texel per face, 6 * 4 = 24 bytes: red, green, blue, yellow, cyan, magenta. All six
    // differ, so any two swapped faces are noticed.
    const uint8_t faces[24] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                               255, 255, 0, 255, 0, 255, 255, 255, 255, 0, 255, 255};
    const TextureHandle cube = createTextureCube(1, false, 1, TextureFormat::RGBA8, 0, copy(faces, sizeof(faces)));
    REQUIRE(isValid(cube));
    const UniformHandle sCube = createUniform("s_cubemap", UniformType::Sampler);
    const UniformHandle dir = createUniform("u_dir", UniformType::Vec4);
    const VertexBufferHandle quad = quadBuffer();
    // Listed in the same order as the face data, so index n looks straight at face n. The fourth
    // component is unused.
    const float dirs[6][4] = {{1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}};
    for (ViewId face = 0; face < 6; ++face)
    {
        // Each face gets its own view and an 8x8 square along the top edge: face 2 covers columns
        // 16 to 23 and is checked in its middle, at (20, 4).
        setViewRect(16 + face, uint16_t(face * 8), 0, 8, 8);
        setUniform(dir, dirs[face]);
        setTexture(12, sCube, cube);
        drawQuad(16 + face, quad, program);
    }
    const ScreenShotCatcher& shot = gl.capture();
    for (uint32_t face = 0; face < 6; ++face)
    {
        CAPTURE(face);
        const uint8_t* c = faces + face * 4;
        CHECK(shot.pixel(face * 8 + 4, 4) == bgra(c[0], c[1], c[2]));
    }
    destroy(sCube);
    destroy(dir);
}

TEST_CASE("GL: a Vulkan request falls back to OpenGL, bad shaders are refused by name", "[kgfx][gl]")
{
    GlFixture gl(64, 64, RendererType::Vulkan);
    CHECK(getRendererType() == RendererType::OpenGL);
    CHECK(std::string(getRendererName(getRendererType())) == "OpenGL 3.3");
    // The message was logged while the fixture's constructor ran init(), so the collected messages
    // are searched afterwards instead of waiting for a new one.
    bool logged = false;
    for (const auto& [level, message] : LogCollector::s_messages)
        logged |= message.find("requested renderer Vulkan not available, using OpenGL") != std::string::npos;
    CHECK(logged);

    // The fragment source calls a function that does not exist. Creation must return an invalid
    // handle, and the log must give the asset's name so that the shader can be found.
    const ShaderHandle broken = createShader(shaderMemory(ShaderStage::Fragment, "shaders/broken.asset", {},
                                                         "#version 330 core\nvoid main() { undefined(); }\n"));
    CHECK_FALSE(isValid(broken));
    CHECK(gl.log.hasError("shader 'shaders/broken.asset' failed to compile"));
    // Has to come after the check above, which reads the log, and before the fixture ends, since
    // its destructor fails the test on any logged driver error.
    gl.log.clear();   // the driver reports the compile error too

    // A uniform table that disagrees with the GLSL: the uniform is left out, the program still works.
    const ProgramHandle mismatched = makeProgram("mismatched", {}, {{"u_color", UniformType::Mat4, 1}}, kSolidVs, kSolidFs);
    CHECK(isValid(mismatched));
    CHECK(gl.log.hasError("uniform 'u_color' of 'mismatched' does not match its declared type"));
}

TEST_CASE("GL: a program reads only uniforms its shaders' tables hold", "[kgfx][gl]")
{
    GlFixture gl;
    // u_color exists globally, but the shaders' tables leave it out: the program holds no reference to it.
    const UniformHandle color = createUniform("u_color", UniformType::Vec4);
    const ProgramHandle untabled = makeProgram("untabled", {}, {}, kSolidVs, kSolidFs);
    REQUIRE(isValid(untabled));
    // The frame after destroy() lets the handle be given out again. With the program holding no
    // reference, nothing else keeps the record in use.
    destroy(color);
    frame();
    // The freed record goes to another uniform; its values must not reach u_color.
    const UniformHandle other = createUniform("u_other", UniformType::Vec4);
    // The test means something only if the new uniform takes the old one's index. Then a program
    // that still looked up u_color by that index would pick up the red set below.
    REQUIRE(other.idx == color.idx);
    const float redColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    setUniform(other, redColor);

    setViewRect(16, 0, 0, gl.width, gl.height);
    // Blue, so that the read-back tells three cases apart: blue left means the triangle was not
    // drawn, red means the value of u_other leaked in, and neither means it was drawn with u_color
    // at zero.
    setViewClear(16, KGFX_CLEAR_COLOR, kBlue);
    setVertexBuffer(0, triangleBuffer());
    setState(KGFX_STATE_WRITE_RGB | KGFX_STATE_WRITE_A);
    submit(16, untabled);
    const uint32_t centre = gl.capture().pixel(32, 32);
    CHECK(red(centre) == 0);
    CHECK(blue(centre) == 0);   // drawn, in the unset (zero) colour
    destroy(other);
}

TEST_CASE("GL: texture updates keep rows of a pitch that is not whole pixels", "[kgfx][gl]")
{
    GlFixture gl;
    const ProgramHandle show = quadProgram("show", {{"s_tex", UniformType::Sampler, 1}}, kShowTextureFs);
    const UniformHandle sTex = createUniform("s_tex", UniformType::Sampler);
    const TextureHandle texture = createTexture2D(2, 2, false, 1, TextureFormat::RGBA8, KGFX_SAMPLER_POINT);
    // Rows of 10 bytes: two RGBA8 texels and two bytes of padding.
    const uint8_t rows[20] = {255, 0, 0, 255, 0, 255, 0, 255, 9, 9,
                              0, 0, 255, 255, 255, 255, 255, 255, 9, 9};
    // A pitch of 10 bytes is 2.5 texels. OpenGL's row length setting counts whole pixels, so it
    // cannot describe these rows and they need other handling during upload.
    updateTexture2D(texture, 0, 0, 0, 0, 2, 2, copy(rows, sizeof(rows)), 10);
    const VertexBufferHandle quad = quadBuffer();
    setViewRect(16, 0, 0, gl.width, gl.height);
    setTexture(0, sTex, texture);
    drawQuad(16, quad, show);
    const ScreenShotCatcher& shot = gl.capture();
    // Each texel covers 32x32 pixels. Row 0, red and green, is at the bottom and is read at y =
    // 56; row 1, blue and white, is read at y = 8.
    CHECK(shot.pixel(8, 56) == bgra(255, 0, 0));
    CHECK(shot.pixel(40, 56) == bgra(0, 255, 0));
    CHECK(shot.pixel(8, 8) == bgra(0, 0, 255));
    CHECK(shot.pixel(40, 8) == bgra(255, 255, 255));
    destroy(sTex);
}

TEST_CASE("GL: the anisotropy reset flag reaches textures already in use", "[kgfx][gl]")
{
    GlFixture gl;
    // Stays 0 if the query fails, so the capability test below then reports it as absent and the
    // test returns early.
    GLfloat maxAnisotropy = 0.0f;
    // Direct GL calls like this one need the layer's context to be current on the calling thread,
    // so they come after the fixture has started.
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);
    glGetError();   // no anisotropic filtering: the query itself is an error
    if (!kelmir::test::HasCapability(maxAnisotropy > 1.0f, "the GL driver's anisotropic filtering"))
        return;

    const ProgramHandle show = quadProgram("show", {{"s_tex", UniformType::Sampler, 1}}, kShowTextureFs);
    const UniformHandle sTex = createUniform("s_tex", UniformType::Sampler);
    const uint32_t texels[4] = {};
    const TextureHandle texture = createTexture2D(2, 2, false, 1, TextureFormat::RGBA8,
                                                  KGFX_SAMPLER_MIN_ANISOTROPIC | KGFX_SAMPLER_MAG_ANISOTROPIC,
                                                  copy(texels, sizeof(texels)));
    const VertexBufferHandle quad = quadBuffer();
    // The anisotropy of the texture bound on unit 0 after a frame that sampled it.
    auto drawnAnisotropy = [&](uint32_t resetFlags) {
        reset(gl.width, gl.height, resetFlags);
        setViewRect(16, 0, 0, gl.width, gl.height);
        setTexture(0, sTex, texture);
        drawQuad(16, quad, show);
        frame();
        // glGetTexParameterfv() reads the texture bound to the active unit, and the frame may have
        // left another unit active. Unit 0 is where setTexture() put this texture.
        glActiveTexture(GL_TEXTURE0);
        GLfloat value = 0.0f;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
        return value;
    };
    // The first call puts the texture in use without the flag, at 1.0, which means no anisotropy.
    // The second must raise the same texture to the driver's maximum, and the third must bring it
    // back, so a value applied only when the texture is created would fail.
    CHECK(drawnAnisotropy(KGFX_RESET_NONE) == 1.0f);
    CHECK(drawnAnisotropy(KGFX_RESET_MAXANISOTROPY) == maxAnisotropy);
    CHECK(drawnAnisotropy(KGFX_RESET_NONE) == 1.0f);
    destroy(sTex);
}
