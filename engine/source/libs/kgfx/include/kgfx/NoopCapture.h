#pragma once
// What the Noop backend saw of the last executed frame, for tests: the views
// it ran in execution order, their clears, blits and draws (state, program,
// textures, the values of the program's uniforms at that draw) and the
// resource updates applied before the first view.
//
// The Noop backend's caps are fixed, matching the OpenGL backend on llvmpipe:
// homogeneous depth and bottom-left origin; INDEX32, INSTANCING, TEXTURE_BLIT,
// TEXTURE_COMPARE_LEQUAL, VERTEX_ATTRIB_HALF, FRAGMENT_DEPTH, VERTEX_ID;
// maxTextureSize 16384, maxTextureSamplers 16, maxSamples 4; every format
// but Unknown/UnknownDepth is 2D and cube capable, and every uncompressed one
// is a frame buffer format. Init::capabilities masks the supported bits (to
// exercise a renderer without TEXTURE_BLIT, for example).

#include <string>
#include <vector>

#include "kgfx/Types.h"

namespace kgfx
{
    struct CapturedBinding
    {
        uint8_t stage = 0;
        TextureHandle texture{UINT16_MAX};
        uint32_t flags = 0;             // the resolved sampler flags
        std::string textureName;
    };

    struct CapturedUniform
    {
        std::string name;
        UniformType::Enum type = UniformType::Vec4;
        std::vector<float> value;       // samplers: the stage, as a float
    };

    struct CapturedDraw
    {
        ProgramHandle program{UINT16_MAX};
        std::string programName;
        uint64_t state = 0;
        uint32_t depth = 0;
        uint32_t submitIndex = 0;       // order of the submit call within the frame
        uint32_t numVertices = 0;
        uint32_t numIndices = 0;
        uint32_t numInstances = 0;
        uint16_t instanceStride = 0;
        uint16_t numMatrices = 0;
        float model[16] = {};
        std::vector<CapturedBinding> bindings;
        std::vector<CapturedUniform> uniforms;

        const CapturedUniform* findUniform(const char* name) const;
    };

    struct CapturedBlit
    {
        TextureHandle dst{UINT16_MAX};
        TextureHandle src{UINT16_MAX};
        uint16_t dstX = 0, dstY = 0, srcX = 0, srcY = 0, width = 0, height = 0;
    };

    struct CapturedView
    {
        ViewId id = 0;
        std::string name;
        FrameBufferHandle frameBuffer{UINT16_MAX};
        std::string frameBufferName;
        uint16_t rect[4] = {};
        ViewMode::Enum mode = ViewMode::Default;
        uint16_t clearFlags = 0;
        float clearColor[8][4] = {};    // per attachment, palette entries resolved
        bool clearsAttachment[8] = {};
        float clearDepth = 1.0f;
        uint8_t clearStencil = 0;
        float view[16] = {};
        float proj[16] = {};
        bool ran = false;               // target bound and cleared (false: blits only)
        uint32_t order = 0;             // position among the frame's events
        std::vector<CapturedBlit> blits;
        std::vector<CapturedDraw> draws;
    };

    struct CapturedUpdate
    {
        enum class Kind : uint8_t { Texture, DynamicVertexBuffer, DynamicIndexBuffer } kind = Kind::Texture;
        uint16_t handle = 0;
        uint32_t offset = 0;            // buffers: bytes; textures: 0
        uint16_t x = 0, y = 0, width = 0, height = 0;
        std::vector<uint8_t> bytes;
        uint32_t order = 0;
    };

    struct FrameCapture
    {
        uint32_t frame = 0;
        std::vector<CapturedUpdate> updates;
        std::vector<CapturedView> views;
        bool screenShotRequested = false;
        std::string screenShotPath;

        const CapturedView* findView(ViewId id) const;
    };

    // The capture of the last frame the Noop backend ran; null with another backend.
    const FrameCapture* getNoopCapture();
    // Capturing is on by default; benchmarks turn it off.
    void setNoopCaptureEnabled(bool enabled);
}
