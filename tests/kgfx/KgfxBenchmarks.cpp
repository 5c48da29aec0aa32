// Submission cost on the Noop backend, and a GL frame drawn through the
// layer next to the same frame drawn with direct OpenGL calls.

#include <SDL.h>
#include <epoxy/gl.h>

#include <vector>

#include "GlFixture.h"
#include "TestShaders.h"
#include "TestSupport.h"

using namespace kgfx;
using namespace kgfx::test;

namespace
{
    // The direct and layer frames loop over this count, and 1,000 draws of 10 triangles give the
    // 10,000 in their names. It also equals the 40 by 25 grid in drawTransform, so changing it
    // means changing that grid.
    constexpr uint32_t kDraws = 1000;
    constexpr uint32_t kTrianglesPerDraw = 10;

    // Ten small triangles per draw, spread over the screen by the draw's transform.
    std::vector<float> triangleStrip()
    {
        std::vector<float> vertices;
        for (uint32_t t = 0; t < kTrianglesPerDraw; ++t)
        {
            // Triangles start 0.01 apart but are 0.02 wide, so neighbours overlap. The last one, t
            // = 9, starts at 0.04 and ends at 0.06.
            const float x = -0.05f + 0.01f * float(t);
            const float tri[9] = {x, 0, 0, x + 0.02f, 0, 0, x + 0.01f, 0.04f, 0};
            vertices.insert(vertices.end(), tri, tri + 9);
        }
        return vertices;
    }

    // Places draw i on a grid of 40 columns and 25 rows. For i = 41 the column and row are both 1,
    // giving x = -0.855 and y = -0.828. An index of 1,000 or more would land above the last row.
    void drawTransform(uint32_t i, float out[16])
    {
        const float x = -0.9f + 1.8f * float(i % 40) / 40.0f;
        const float y = -0.9f + 1.8f * float(i / 40) / 25.0f;
        // The translation sits in elements 12 and 13, the column-major layout OpenGL reads, which
        // is why the direct path uploads it with GL_FALSE for transpose.
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
        std::copy(m, m + 16, out);
    }

    GLuint compile(GLenum stage, const char* source)
    {
        const GLuint shader = glCreateShader(stage);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    }
}

TEST_CASE("Front-end submission of 10,000 draws on the Noop backend", "[!benchmark][kgfx]")
{
    NoopFixture noop;
    // Keeps capture work out of the timing. The setting is switched back on at the end because
    // NoopFixture does not enable it itself and its runFrame reads the capture.
    setNoopCaptureEnabled(false);
    const ProgramHandle program = makeProgram("bench", {}, {{"u_color", UniformType::Vec4, 1}, {"s_albedo", UniformType::Sampler, 1}});
    const UniformHandle color = createUniform("u_color", UniformType::Vec4);
    const UniformHandle sampler = createUniform("s_albedo", UniformType::Sampler);
    const TextureHandle texture = createTexture2D(4, 4, false, 1, TextureFormat::RGBA8);
    VertexLayout layout;
    layout.begin().add(Attrib::Position, 3, AttribType::Float).end();
    const std::vector<float> vertices = triangleStrip();
    const VertexBufferHandle vb = createVertexBuffer(copy(vertices.data(), uint32_t(vertices.size() * 4)), layout);
    const float rgba[4] = {1, 0.5f, 0.25f, 1};

    KELMIR_BENCHMARK("10,000 draws + frame")
    {
        float mtx[16];
        for (uint32_t i = 0; i < 10000; ++i)
        {
            // Wraps the index so that 10,000 draws stay on the 1,000-cell grid.
            drawTransform(i % kDraws, mtx);
            setTransform(mtx);
            setUniform(color, rgba);
            setTexture(0, sampler, texture);
            setVertexBuffer(0, vb);
            setState(KGFX_STATE_DEFAULT);
            // Spreads the draws over views 16 to 23, 1,250 in each, with the loop index as depth,
            // so the sort has varied keys to work on.
            submit(ViewId(16 + i % 8), program, i);
        }
        // The frame call is part of the measured body, so the result covers processing the draws
        // as well as recording them.
        return frame();
    };
    setNoopCaptureEnabled(true);
    destroy(color);
    destroy(sampler);
}

TEST_CASE("A 10,000-triangle, 1,000-draw frame at 1280x720: layer against direct OpenGL", "[!benchmark][kgfx][gl]")
{
    GlFixture gl(1280, 720);
    VertexLayout layout;
    layout.begin().add(Attrib::Position, 3, AttribType::Float).end();
    const std::vector<float> vertices = triangleStrip();
    const uint32_t vertexBytes = uint32_t(vertices.size() * sizeof(float));
    const VertexBufferHandle vb = createVertexBuffer(copy(vertices.data(), vertexBytes), layout);
    const ProgramHandle program = makeProgram("bench", {}, {{"u_color", UniformType::Vec4, 1}}, kSolidVs, kSolidFs);
    REQUIRE(isValid(program));
    const UniformHandle color = createUniform("u_color", UniformType::Vec4);
    const float rgba[4] = {1, 0.5f, 0.25f, 1};
    setViewRect(16, 0, 0, 1280, 720);
    setViewClear(16, KGFX_CLEAR_COLOR | KGFX_CLEAR_DEPTH, 0x202020ff);

    KELMIR_BENCHMARK("kgfx frame (1,000 draws, 10,000 triangles)")
    {
        float mtx[16];
        for (uint32_t i = 0; i < kDraws; ++i)
        {
            drawTransform(i, mtx);
            setTransform(mtx);
            setUniform(color, rgba);
            setVertexBuffer(0, vb);
            // Leaves out depth test, depth write, culling and blending, to match the state the
            // direct frame sets by hand.
            setState(KGFX_STATE_WRITE_RGB | KGFX_STATE_WRITE_A);
            submit(16, program);
        }
        frame();
        // Waits for the GPU, so an iteration includes the rendering and not just the queueing of
        // commands. The direct frame ends the same way.
        glFinish();
    };

    // The same frame with direct calls, in the same context.
    const GLuint direct = glCreateProgram();
    const GLuint vs = compile(GL_VERTEX_SHADER, kSolidVs), fs = compile(GL_FRAGMENT_SHADER, kSolidFs);
    glAttachShader(direct, vs);
    glAttachShader(direct, fs);
    glLinkProgram(direct);
    const GLint mvpLocation = glGetUniformLocation(direct, "u_modelViewProj");
    const GLint colorLocation = glGetUniformLocation(direct, "u_color");
    const GLint positionLocation = glGetAttribLocation(direct, "a_position");
    GLuint vao = 0, buffer = 0;
    glGenVertexArrays(1, &vao);
    // The vertex array stays bound from here through the direct loop, which does not bind it
    // again. A layer frame placed in between could change the binding.
    glBindVertexArray(vao);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(GLuint(positionLocation));
    // The stride is three floats, 12 bytes. The null pointer is offset 0 into the buffer bound
    // above, which the vertex array remembers from this call.
    glVertexAttribPointer(GLuint(positionLocation), 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    KELMIR_BENCHMARK("direct OpenGL frame (1,000 draws, 10,000 triangles)")
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, 1280, 720);
        // glClear obeys the scissor and the write masks, so state left by the layer's frames must
        // be reset before the clear.
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        // Matches the layer's 0x202020ff: 0x20 is 32, and 0.125 * 255 rounds to 32 in an 8-bit
        // target.
        glClearColor(0.125f, 0.125f, 0.125f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(direct);
        float mtx[16];
        for (uint32_t i = 0; i < kDraws; ++i)
        {
            drawTransform(i, mtx);
            glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, mtx);
            glUniform4fv(colorLocation, 1, rgba);
            glDrawArrays(GL_TRIANGLES, 0, kTrianglesPerDraw * 3);
        }
        SDL_GL_SwapWindow(gl.window);
        glFinish();
    };
    // Runs while the fixture's context still exists; gl is destroyed at the end of the test.
    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(direct);
    glDeleteShader(vs);
    glDeleteShader(fs);
    destroy(color);
}
