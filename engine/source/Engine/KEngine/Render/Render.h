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
#include "KEngine/Math/Matrix.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Render/RenderData.h"
#include "KEngine/Render/RenderSettings.h"
#include "KEngine/System.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"
#include "KEngine/Types/UnorderedMap.h"
#include "KEngine/Types/Vector.h"

struct SDL_Window;
struct AABB;
class AssetDatabase;
class DefaultRenderAssets;
class ICamera;
class Material;
class Mesh;
class MeshRendererAbstract;
class Scene;
class Shader;
class Texture;

// (x, y, z, w) = m * (v, 1); returns (x, y, z) / |w|.
ke::Vector3 multH(const ke::Matrix4& m, const ke::Vector3& v);

class Render : public System<Render>
{
public:
    static constexpr kgfx::ViewId firstFrameViewId = 16;
    static constexpr kgfx::ViewId overflowViewId = 254;
    static constexpr kgfx::ViewId imguiViewId = 255;

    // Clustered light lists: a 16 x 8 x 1 grid of clusters over the whole depth range.
    static constexpr int clusterWidth = 16;
    static constexpr int clusterHeight = 8;
    static constexpr int clusterDepth = 1;
    static constexpr int clustersCount = clusterWidth * clusterHeight * clusterDepth;
    static constexpr int maxItemsCount = 32768;
    static constexpr int maxLightsCount = 1024;
    static constexpr int texelsPerCluster = 1;
    static constexpr int texelsPerItem = 1;
    static constexpr int texelsPerLight = 4;
    static constexpr int itemsDiv = 1024;

    struct DbgRegisteredTexture
    {
        kgfx::TextureHandle handle;
        ke::string name;
    };

    // Substitutes the shader of a pass; may return null (nothing drawn).
    using GetReplacementShaderFunc = const Shader* (*)(const Shader*);

    // What one scene draw is asked to do.
    struct DrawSceneParams
    {
        // Empty: the scene manager's current scene.
        tinystl::shared_ptr<Scene> scene;
        // Null: the scene's main camera.
        ICamera* camera = nullptr;
        bool drawDynamic = true;
        bool drawStatic = true;
        // Allows ambient occlusion and the post-processing blits.
        bool applyPostProcessing = true;
        // Raises RenderEvents::onGameViewRendered at the end.
        bool isGameView = true;
        bool frustumCulling = true;
        bool forceClearColorFromCamera = false;
        // Conservative rasterisation, and objects tagged "util" are left out.
        bool conservativeRaster = false;
        bool disableZPrepass = false;
        bool disableShadows = false;
        // Null: the preset's replacement, or the material's own shader.
        GetReplacementShaderFunc replacementFunction = nullptr;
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

    // Draws the scene through the camera into the render data's g-buffer: light lists, depth
    // prepass, ambient occlusion, skybox, geometry, scene systems and post-processing.
    void DrawSceneToTexture(RenderData& renderData, const DrawSceneParams& params);
    // Stores the directional light and builds the clustered point and spot light lists of the
    // camera's view into the render data's two list textures.
    void PrepareLights(RenderData& renderData, const ICamera& camera, const ICamera& cameraForShadowRenderers,
                       const tinystl::shared_ptr<Scene>& scene, bool disableShadows);

    // Draws the scene's enabled mesh renderers (or its shadow casters) into the view, then, when
    // dynamic objects are drawn, its instanced renderers (in shadow views those that cast shadows).
    void DrawAllMeshes(int viewId, const ICamera& camera, const tinystl::shared_ptr<Scene>& scene, bool drawZ,
                       GetReplacementShaderFunc getShaderFunc, bool isShadowRenderer, bool drawStatic, bool drawDynamic,
                       bool writeRGB, bool frustumCulling, bool conservativeRaster);
    // Draws one renderer with the material (the broken material when its shader has no program).
    // `disableCulling` draws both faces, except of a closed surface (Mesh::closedSurface) posed
    // without mirroring, whose depth is the same with its back faces culled.
    void DrawMesh(const MeshRendererAbstract* renderer, const Material* material, GetReplacementShaderFunc getShaderFunc,
                  bool drawZ, int viewId, bool drawColor, bool conservativeRaster, bool disableCulling);
    // The bounds of the scene's enabled mesh renderers and instances; the empty box without any.
    AABB CalcRenderAABB(const tinystl::shared_ptr<Scene>& scene, bool staticOnly) const;

    // Shader replacement functions of the passes.
    static const Shader* GetShader(const Shader* shader);
    static const Shader* GetDepthOnlyShader(const Shader* shader);
    static const Shader* DefaultShaderReplacementFunction(const Shader* shader);
    static const Shader* RenderPresetShaderReplacementFunction(const Shader* shader);
    // What a draw places in the world: the mesh under its model matrix, or under each matrix of a
    // world-space bone palette.
    struct DrawnPose
    {
        const Mesh* mesh = nullptr;
        const ke::Matrix4* matrices = nullptr;
        size_t count = 0;
        bool skinned = false;
    };
    // A world sphere holding every vertex the pose draws; false where that is not known: no
    // matrices, or a skin that blends bones (its weights need not sum to one).
    static bool WorldSphereOf(const DrawnPose& pose, Sphere& out);
    // Whether a cluster light or decal of the last light preparation may reach the draw; a null
    // pose stands for unknown bounds.
    bool ClusterItemsMayReach(const DrawnPose* pose);
    // The simple-lighting variant of a main lit shader when the draw needs none of the paths it
    // leaves out (no lightmap, no cluster light or decal reaching it, the fallback ambient, a
    // material that does not glow); otherwise the shader itself. Its plain-ambient form when the
    // frame draws no screen-space occlusion and the scene has no environment cube. Call after the
    // material's properties are applied; pose null where the draw's bounds are unknown.
    const Shader* SimpleLightingVariant(const Shader* shader, const Material* material, bool hasLightmap,
                                        const DrawnPose* pose);
    // The RIGID_SKIN form of a skinned shader (main, simple or depth-only) for a posed mesh whose
    // every vertex follows one bone; otherwise the shader itself.
    const Shader* RigidSkinVariant(const Shader* shader, const Mesh& mesh, bool hasBones);
    // The PLAIN_AMBIENT form of a simple-lighting shader where it draws the same; otherwise the shader.
    const Shader* PlainAmbientVariant(const Shader* simple);
    // The main shader in place of the alpha-cutout one when the material's albedo alpha (texture
    // times colour) cannot fall below the cutoff, so nothing is cut and depth can be tested early.
    const Shader* OpaqueCutoutVariant(const Shader* shader, const Material* material);

    // Engine uniforms and material bindings of a draw.
    void ApplyGlobalProperties();
    void ApplyMaterialProperties(const Material* material);
    // The decal atlases at stages 14 and 15 (the white texture without a decal system).
    void ApplyDecalAtlases();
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
    kgfx::UniformHandle uparam_emissiveColor = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle uparam_albedoColor = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle sparam_albedoTexture = kgfx::invalidHandle<kgfx::UniformHandle>();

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
    void DrawFinalImage();
    void CopyDepthForMaterials(const RenderData& renderData, kgfx::ViewId view);
    void DrawAmbientOcclusion(RenderData& renderData, const ICamera& camera, const kgfx::ViewId views[3]);
    void DrawSkybox(const Scene& scene, const ICamera& camera, kgfx::ViewId view);
    void ClearGeometryView(kgfx::ViewId view, const Scene& scene, const ICamera& camera, bool prepassRan,
                           bool forceClearColorFromCamera);
    void ReportTooManyBones(const MeshRendererAbstract& renderer);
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
    bool lightListOverflowReported = false;
    // Meshes whose skeleton outgrew the bone palette, warned about once each.
    ke::vector<const void*> tooManyBonesReported;
    // Frame-rate counters, refreshed once per wall-clock second.
    float fpsCheckTime = 0.0f;
    uint64_t fpsCheckFrames = 0;
    uint64_t fpsCheckUpdates = 0;
    float framesPerSecond = 0.0f;
    float fixedUpdatesPerSecond = 0.0f;
};
