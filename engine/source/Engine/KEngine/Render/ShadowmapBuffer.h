#pragma once
// The shadow-map atlas of a render data set: one square depth texture whose power-of-two regions
// shadow renderers request, draw into and publish per region a shadow matrix, a second matrix and
// an enabled flag. PrepareUniforms packs those into three uniform arrays once per light
// preparation; ApplyUniforms binds them and the atlas texture (stage 8) for a material draw.
//
// The uniform handles are created once by ShadowmapBufferSystem and shared by every atlas.

#include <kgfx/kgfx.h>
#include "KEngine/Math/Matrix.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Resources/TextureRectPacker.h"
#include "KEngine/System.h"
#include "KEngine/Types/UnorderedMap.h"
#include "KEngine/Types/Vector.h"

class ShadowmapBuffer
{
public:
    static constexpr int kShaderRegions = 2;
    static constexpr uint8_t kTextureStage = 8;

    kgfx::FrameBufferHandle shadowmap = kgfx::invalidHandle<kgfx::FrameBufferHandle>();
    TextureRectPacker rectPacker;
    ke::Vector2Int bufferSize{0, 0};
    ke::unordered_map<int, ke::Matrix4> shadowMatrices;
    ke::unordered_map<int, ke::Matrix4> modelMatrices;
    ke::unordered_map<int, bool> isEnabled;
    ke::vector<ke::Vector4> _uvOffsetSizes;
    ke::vector<ke::Matrix4> _matrices;
    ke::vector<ke::Matrix4> _modelMatrices;

    ShadowmapBuffer() = default;
    ShadowmapBuffer(const ShadowmapBuffer&) = delete;
    ShadowmapBuffer& operator=(const ShadowmapBuffer&) = delete;

    // A size x size atlas; false (logged, nothing left allocated) when the texture or the frame
    // buffer cannot be made.
    bool Init(int size);
    void Term();
    // An index not in use changes nothing.
    void FreeRegion(int index);
    // Marks every region in use as not drawn this frame.
    void DisableAllRegions();
    void PrepareUniforms();
    void ApplyUniforms() const;

    // D32 where the renderer can sample it, else D32F.
    static kgfx::TextureFormat::Enum DepthFormat();
};

// Creates the atlas uniforms once, through the renderer's uniform caches.
class ShadowmapBufferSystem : public System<ShadowmapBufferSystem>
{
public:
    bool Init() override;
    ReflectedTypeBase* GetType() override { return TypeOf(); }
    static ReflectedTypeBase* TypeOf();
};
