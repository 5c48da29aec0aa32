#pragma once
// Blits through a material (full target or a sub-rectangle), the screen-space quad they draw, the
// ping-pong blit of the game view, and the render and game-view sizes for scripts and the UI.
// Valid between the render system's Init and Term (SetRenderPtr); without it every blit fails.

#include <TINYSTL/shared_ptr.h>
#include <kgfx/kgfx.h>
#include "KEngine/Color.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/System.h"

class Material;
class Render;

struct PosTexCoord0Vertex
{
    float x, y, z;
    float u, v;

    // Position 3 x float, TexCoord0 2 x float: a 20-byte stride.
    static kgfx::VertexLayout layout;
};

class Graphics : public System<Graphics>
{
public:
    static Graphics* Get() { return SystemSlot<Graphics>::GetInternal(); }

    bool Init() override;
    ReflectedTypeBase* GetType() override { return TypeOf(); }
    static ReflectedTypeBase* TypeOf();

    static void SetRenderPtr(Render* render);

    // A quad over (pos, size) of the target in UV units as vertex stream 0 and index buffer of the
    // next submit; nothing is set when the transient buffers are exhausted.
    static bool SetScreenSpaceQuadBuffer(ke::Vector2 pos, ke::Vector2 size);

    // Draws sourceTexture through the material (null: the default blit material) times tint into
    // the target rectangle (UV units of the target); the target is not cleared. The view is
    // requestedViewId, or a new one named "Blit <shader>" when it is -1, stored in outBlitViewId.
    // The whole source is sampled: sourcePos and sourceSize have no effect. False, with an Error,
    // and nothing drawn without a shader program or without transient memory for the quad.
    static bool Blit(tinystl::shared_ptr<Material> material, const kgfx::TextureHandle& sourceTexture,
                     const kgfx::FrameBufferHandle& targetBuffer, ke::Vector2Int targetBufferSize,
                     ke::Vector2 sourcePos, ke::Vector2 sourceSize, ke::Vector2 targetPos, ke::Vector2 targetSize,
                     Color tint, int* outBlitViewId, int requestedViewId, bool zwrite);
    // The whole source into the whole target, untinted.
    static bool Blit(tinystl::shared_ptr<Material> material, const kgfx::TextureHandle& sourceTexture,
                     const kgfx::FrameBufferHandle& targetBuffer, ke::Vector2Int targetBufferSize,
                     int* outBlitViewId, int requestedViewId, bool zwrite);
    // Blits the current game-view image into the other colour target of the render data being
    // drawn and makes it current; the blit's view becomes the output view.
    static bool BlitGameView(tinystl::shared_ptr<Material> material);

    // The main render data's resolution, not the window's.
    static int GetScreenWidth();
    static int GetScreenHeight();
    static ke::Vector2Int GetScreenSize();
    static ke::Vector2Int GetGameViewSize();
    static ke::Vector2Int GetGameViewPos();
};
