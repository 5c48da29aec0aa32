#pragma once
// The engine-wide render system: owns the window and the graphics layer for the whole run, the
// engine-wide uniforms, the main render data, the render settings and the default render assets,
// and hands out view ids frame by frame. The main loop calls BeginFrame, DrawMain and SubmitFrame
// once per rendered frame; everything else reaches it through Render::Get().
//
// Views: every frame the passes take ids upward from 16 (GetNextFreeViewId); view 255 belongs to
// the debug UI. The last free id, 254, is the overflow view: passes asking beyond it share it.

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include <kgfx/kgfx.h>
#include "KEngine/GameEvent.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Render/RenderData.h"
#include "KEngine/Render/RenderSettings.h"
#include "KEngine/System.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"
#include "KEngine/Types/UnorderedMap.h"
#include "KEngine/Types/Vector.h"

struct SDL_Window;
class AssetDatabase;
class DefaultRenderAssets;
class Material;
class Texture;

class Render : public System<Render>
{
public:
    static constexpr kgfx::ViewId firstFrameViewId = 16;
    static constexpr kgfx::ViewId overflowViewId = 254;
    static constexpr kgfx::ViewId imguiViewId = 255;

    struct DbgRegisteredTexture
    {
        kgfx::TextureHandle handle;
        ke::string name;
    };

    Render();
    ~Render() override;

    static Render* Get() { return SystemSlot<Render>::GetInternal(); }

    bool Init() override;
    void Term() override;
    ReflectedTypeBase* GetType() override { return TypeOf(); }
    PriorityInfo GetPriorityInfo() const override { return PriorityInfo{PriorityInfo::RENDER}; }
    static ReflectedTypeBase* TypeOf();

    void BeginFrame();
    void DrawMain();
    void SubmitFrame();
    // The Dear ImGui frame around the tick, on view 255 at the window's pixel size.
    void BeginDebugUiFrame();
    void EndDebugUiFrame();

    void LoadAssets(AssetDatabase* database);
    void UnloadAssets(AssetDatabase* database);

    // Names the next free view of this frame and returns it.
    kgfx::ViewId GetNextFreeViewId(const char* debugName);

    static bool IsFullScreen();
    static void SetFullScreen(bool isFullScreen);
    static bool IsDebugMode();
    // False while a debug visualisation is active.
    static bool ShouldDoPostProcessing();

    // The caller makes sure renderData is not valid before.
    void InitRenderData(RenderData& renderData, ke::Vector2Int size, uint32_t resetFlags,
                        BackBufferFormat backBufferFormat, bool inheritStuffFromDefault);
    void TermRenderData(RenderData& renderData);

    // The debug texture registry: names are made unique as "name_1", "name_2", ...
    void DbgRegisterTexture(kgfx::TextureHandle texture, const ke::string_view& name);
    void DbgUnregisterTexture(kgfx::TextureHandle texture);
    const ke::vector<DbgRegisteredTexture>& DbgGetAllRegisteredTextures() const { return dbgRegisteredTextures; }

    // Engine uniforms and material bindings of a draw.
    void ApplyGlobalProperties();
    void ApplyMaterialProperties(const Material* material);
    // One uniform per name, created on first request; an empty name gives the invalid handle.
    kgfx::UniformHandle GetOrCreateVectorUniform(const ke::string& name, int count = 1);
    kgfx::UniformHandle GetOrCreateMatrix4Uniform(const ke::string& name, int count = 1);
    kgfx::UniformHandle GetOrCreateTextureUniform(const ke::string& name, int count = 1);

    // The render data being drawn: the scene draw's, else the main one.
    RenderData& CurrentRenderData() { return m_currentlyRenderingRenderData ? *m_currentlyRenderingRenderData : m_renderData; }
    RenderData& GetMainRenderData() { return m_renderData; }
    // The game resolution DrawMain renders at, never 0 on an axis.
    ke::Vector2Int CalcGameResolution() const;
    // The settings in force; the defaults while the asset database has none loaded.
    const RenderSettings& Settings() const;
    // Reset flags of the settings: vsync, anisotropy and the MSAA level.
    static uint32_t CalcResetFlags(const RenderSettings& settings);

    static SDL_Window* window;

    uint32_t bgfxResetFlags = 0;
    ke::Vector2Int windowSizeInPixels{1, 1};
    ke::Vector2Int windowSize{1, 1};
    ke::Vector2Int gameViewMin{0, 0};
    ke::Vector2Int gameViewMax{100, 100};
    RenderData* m_currentlyRenderingRenderData = nullptr;
    tinystl::shared_ptr<DefaultRenderAssets> defaultAssets;
    RenderData m_renderData;
    int currentFreeViewId = 0;
    GameEventHandle loadAssetsHandle{-1};
    GameEventHandle databaseBeforeUnloadedHandle{-1};
    ke::vector<DbgRegisteredTexture> dbgRegisteredTextures;
    ke::unordered_map<ke::string, kgfx::UniformHandle> colorUniforms;
    ke::unordered_map<ke::string, kgfx::UniformHandle> vectorUniforms;
    ke::unordered_map<ke::string, kgfx::UniformHandle> textureUniforms;
    ke::unordered_map<ke::string, kgfx::UniformHandle> matrixUniforms;
    ke::string prevWindowTitle;
    tinystl::shared_ptr<RenderSettings> renderSettings;
    uint32_t m_lastRenderedFrameNum = UINT32_MAX;
    bool m_captureFrame = false;

    kgfx::UniformHandle u_time = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle u_cameraSettings = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle u_color = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle s_texColor = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle s_texSceneDepth = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle s_texSceneAO = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle s_texClusterAndItemsList = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle s_texSH = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle s_texLightsList = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle s_brdfLut = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle s_texDecalsAlbedo = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle s_texBlueNoise = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle s_texDecalsPbr = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle u_debugShaderParams = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle u_lightmapOffset = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle u_gameViewProjInv = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle u_gameViewInv = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle u_gameProjInv = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle u_gameProj = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle u_gameView = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle u_gameViewProj = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle u_dirLightDirHandle = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle u_dirLightColorHandle = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle u_objectMask = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle u_ssaoParams = kgfx::invalidHandle<kgfx::UniformHandle>();

private:
    bool OpenWindow(bool isHeadless, ke::Vector2Int& renderSize);
    bool InitGraphicsLayer();
    void CreateEngineUniforms();
    void DestroyEngineUniforms();
    void InitDebugUi();
    void CloseWindow();
    void ApplyWindowScaleToDebugUi();
    void RebuildMainRenderDataIfNeeded(ke::Vector2Int gameResolution);
    void QueueFrameRateTexts();
    void DrawGameView();
    void DrawFinalImage();
    bool IsDbgTextureNameTaken(const ke::string& name) const;
    tinystl::shared_ptr<Texture> CreateOneTexelTexture(const Color& color, const char* name, bool isCubemap);

    // What Init started, so that Term (also after a failed Init) stops only that.
    bool initStarted = false;
    bool sdlInited = false;
    uint32_t sdlSubsystems = 0;
    bool kgfxInited = false;
    bool dbgInited = false;
    bool imguiPlatformInited = false;
    bool debugUiFrameBegun = false;
    bool viewOverflowReported = false;
    bool missingBlitMaterialReported = false;
    // Frame-rate counters, refreshed once per wall-clock second.
    float fpsCheckTime = 0.0f;
    uint64_t fpsCheckFrames = 0;
    uint64_t fpsCheckUpdates = 0;
    float framesPerSecond = 0.0f;
    float fixedUpdatesPerSecond = 0.0f;
};
