/*
 * Draws textured quads through a material into a frame buffer and answers size queries from the
 * renderer. The short Blit fills in a full-target rectangle and a white tint and forwards to the
 * long one, which checks the material, builds the quad, binds state and submits; BlitGameView uses
 * it to alternate between two colour targets. They work through the static s_render, which
 * SetRenderPtr sets, and the quad needs the vertex layout that Init fills in.
 */
#include "KEngine/Render/Graphics.h"

#include <stdio.h>
#include <string.h>
#include "KEngine/Logging.h"
#include "KEngine/Math/BxMath.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Reflect.h"
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/Render.h"

kgfx::VertexLayout PosTexCoord0Vertex::layout;

static SystemRegistrator<Graphics> graphicsRegistrator("Graphics");
static TypeRegistrator graphicsTypeRegistrator(Graphics::TypeOf());

// Shared by the static methods and not owned here; while it is null, the blits fail and the size
// queries return zero.
static Render* s_render = nullptr;

ReflectedTypeBase* Graphics::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Graphics>(staticType, "Graphics", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<Graphics, SystemBase>(t);
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetScreenWidth", types<int, void>{}, &Graphics::GetScreenWidth));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetScreenHeight", types<int, void>{}, &Graphics::GetScreenHeight));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetScreenSize", types<ke::Vector2Int, void>{}, &Graphics::GetScreenSize));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetGameViewSize", types<ke::Vector2Int, void>{}, &Graphics::GetGameViewSize));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetGameViewPos", types<ke::Vector2Int, void>{}, &Graphics::GetGameViewPos));
    });
}

bool Graphics::Init()
{
    // The order and sizes must match PosTexCoord0Vertex: three position floats at byte 0, then two
    // texture floats at byte 12.
    PosTexCoord0Vertex::layout.begin(kgfx::RendererType::Noop)
        .add(kgfx::Attrib::Position, 3, kgfx::AttribType::Float)
        .add(kgfx::Attrib::TexCoord0, 2, kgfx::AttribType::Float);
    PosTexCoord0Vertex::layout.end();
    return true;
}

void Graphics::SetRenderPtr(Render* render)
{
    s_render = render;
}

bool Graphics::SetScreenSpaceQuadBuffer(ke::Vector2 pos, ke::Vector2 size)
{
    kgfx::TransientVertexBuffer vertices;
    kgfx::TransientIndexBuffer indices;
    if (!kgfx::allocTransientBuffers(&vertices, PosTexCoord0Vertex::layout, 4, &indices, 6))
        return false;

    const kgfx::Caps* caps = kgfx::getCaps();
    const float ySign = caps && caps->originBottomLeft ? -1.0f : 1.0f;
    // Shifts the 0..1 rectangle, y down, to coordinates centred on zero, y up. For pos (0.5, 0)
    // and size (0.5, 0.5) this gives x from 0 to 0.5 and y from 0.5 to 0, the top right quarter.
    // With ySign at -1, y runs from -0.5 to 0 instead, while the texture coordinates stay the
    // same.
    const float x0 = pos.x - 0.5f;
    const float x1 = x0 + size.x;
    const float y0 = (0.5f - pos.y) * ySign;
    const float y1 = (0.5f - pos.y - size.y) * ySign;

    PosTexCoord0Vertex* vertex = reinterpret_cast<PosTexCoord0Vertex*>(vertices.data);
    vertex[0] = {x0, y0, 0.0f, 0.0f, 0.0f};
    vertex[1] = {x1, y0, 0.0f, 1.0f, 0.0f};
    vertex[2] = {x1, y1, 0.0f, 1.0f, 1.0f};
    vertex[3] = {x0, y1, 0.0f, 0.0f, 1.0f};
    // Two triangles, 1-3-2 and 1-0-3, share the diagonal between vertices 1 and 3.
    const uint16_t quadIndices[6] = {1, 3, 2, 1, 0, 3};
    memcpy(indices.data, quadIndices, sizeof(quadIndices));

    kgfx::setVertexBuffer(0, &vertices);
    kgfx::setIndexBuffer(&indices);
    return true;
}

bool Graphics::Blit(tinystl::shared_ptr<Material> material, const kgfx::TextureHandle& sourceTexture,
                    const kgfx::FrameBufferHandle& targetBuffer, ke::Vector2Int targetBufferSize, ke::Vector2 sourcePos,
                    ke::Vector2 sourceSize, ke::Vector2 targetPos, ke::Vector2 targetSize, Color tint,
                    int* outBlitViewId, int requestedViewId, bool zwrite)
{
    (void)sourcePos;
    (void)sourceSize;
    if (!s_render)
    {
        Log(LogLevel::Error, "Blit: the render system is not running");
        return false;
    }
    // material is this method's own copy of the pointer, so the fallback does not reach the
    // caller. If there are no default assets it stays null and is refused below.
    if (!material && s_render->defaultAssets)
        material = s_render->defaultAssets->simpleBlitMat;
    if (!material || !material->shader || !material->shader->HasProgram())
    {
        Log(LogLevel::Error, "Blit: %s", !material ? "no material" : !material->shader ? "the material has no shader"
                                                                                       : "the shader has no program");
        return false;
    }

    // Without its quad the draw would show nothing, so it is not made at all.
    if (!SetScreenSpaceQuadBuffer(targetPos, targetSize))
    {
        Log(LogLevel::Error, "Blit: out of transient vertex or index memory this frame");
        return false;
    }
    s_render->ApplyMaterialProperties(material.get());
    // Bound after the material's properties so that the source ends up in stage 0 even if the
    // material sets a texture there.
    kgfx::setTexture(0, s_render->s_texColor, sourceTexture);

    // No blend bits are set, so the quad replaces what is in the target, and the depth test passes
    // whatever depth is stored there.
    uint64_t state = KGFX_STATE_WRITE_RGB | KGFX_STATE_WRITE_A | KGFX_STATE_DEPTH_TEST_ALWAYS;
    if (zwrite)
        state |= KGFX_STATE_WRITE_Z;
    kgfx::setState(state);

    kgfx::ViewId viewId = kgfx::ViewId(requestedViewId);
    if (requestedViewId == -1)
    {
        const ke::string shaderName = material->shader->GetDbgName();
        char viewName[256];
        snprintf(viewName, sizeof(viewName), "Blit %s", shaderName.c_str());
        viewId = s_render->GetNextFreeViewId(viewName);
    }

    const kgfx::Caps* caps = kgfx::getCaps();
    float projection[16];
    ke::bx::mtxOrtho(projection, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 100.0f, 0.0f, caps ? caps->homogeneousDepth : true);
    kgfx::setViewTransform(viewId, nullptr, projection);
    kgfx::setViewFrameBuffer(viewId, targetBuffer);
    kgfx::setViewRect(viewId, 0, 0, uint16_t(targetBufferSize.x), uint16_t(targetBufferSize.y));
    kgfx::setViewClear(viewId, KGFX_CLEAR_NONE, 0, 1.0f, 0);

    const float tintValue[4] = {tint.r, tint.g, tint.b, tint.a};
    kgfx::setUniform(s_render->GetOrCreateVectorUniform("u_tint", 1), tintValue);
    // Discarding everything keeps this quad's buffers, texture and state out of the next draw.
    kgfx::submit(viewId, material->shader->program, 0, KGFX_DISCARD_ALL);
    // Written only on success, so a caller must check the result before using the id.
    if (outBlitViewId)
        *outBlitViewId = viewId;
    return true;
}

bool Graphics::Blit(tinystl::shared_ptr<Material> material, const kgfx::TextureHandle& sourceTexture,
                    const kgfx::FrameBufferHandle& targetBuffer, ke::Vector2Int targetBufferSize, int* outBlitViewId,
                    int requestedViewId, bool zwrite)
{
    return Blit(material, sourceTexture, targetBuffer, targetBufferSize, ke::Vector2(0.0f, 0.0f),
                ke::Vector2(1.0f, 1.0f), ke::Vector2(0.0f, 0.0f), ke::Vector2(1.0f, 1.0f), Color(1.0f, 1.0f, 1.0f, 1.0f),
                outBlitViewId, requestedViewId, zwrite);
}

bool Graphics::BlitGameView(tinystl::shared_ptr<Material> material)
{
    if (!s_render || !s_render->m_currentlyRenderingRenderData)
    {
        Log(LogLevel::Error, "BlitGameView: no scene is being drawn");
        return false;
    }
    RenderData& renderData = *s_render->m_currentlyRenderingRenderData;
    GBuffer& gBuffer = renderData.gBuffer;
    // With flippedBuffer false the image is in albedoTexture and the blit writes to buffer2; with
    // it true the roles swap. The draw thus does not sample the texture it is writing.
    const kgfx::TextureHandle source = gBuffer.flippedBuffer ? gBuffer.albedoTexture2 : gBuffer.albedoTexture;
    const kgfx::FrameBufferHandle target = gBuffer.flippedBuffer ? gBuffer.buffer : gBuffer.buffer2;
    int viewId = -1;
    if (!Blit(material, source, target, gBuffer.size, &viewId, -1, false))
        return false;
    // Flipped only after a successful blit: a failed one leaves the old image current and the
    // output view unchanged. Two successful calls bring the flag back to where it began.
    gBuffer.flippedBuffer = !gBuffer.flippedBuffer;
    renderData.outputViewId = kgfx::ViewId(viewId);
    return true;
}

int Graphics::GetScreenWidth()
{
    return GetScreenSize().x;
}

int Graphics::GetScreenHeight()
{
    return GetScreenSize().y;
}

ke::Vector2Int Graphics::GetScreenSize()
{
    return s_render ? s_render->GetMainRenderData().gBuffer.size : ke::Vector2Int(0, 0);
}

ke::Vector2Int Graphics::GetGameViewSize()
{
    if (!s_render)
        return ke::Vector2Int(0, 0);
    // A view from (100, 50) to (740, 410) gives (640, 360).
    return ke::Vector2Int(s_render->gameViewMax.x - s_render->gameViewMin.x, s_render->gameViewMax.y - s_render->gameViewMin.y);
}

ke::Vector2Int Graphics::GetGameViewPos()
{
    return s_render ? s_render->gameViewMin : ke::Vector2Int(0, 0);
}
