/*
 * Starts and stops the window, the graphics layer, the engine uniforms, the default assets and the
 * debug UI, and drives the main view through each frame. BeginFrame reads the window size and
 * resets the layer, DrawMain draws the scene, debug shapes and UI into off-screen targets and
 * blits them to the window, and SubmitFrame hands the frame over; BeginDebugUiFrame and
 * EndDebugUiFrame bracket the debug UI. View ids are handed out in rising order during a frame and
 * start again in BeginFrame. Flags record how far Init came, so that Term can also undo a start
 * that failed halfway.
 */
#include "KEngine/Render/Render.h"

#include <stdio.h>
#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>
#include <kgfx/ImguiRenderer.h>
#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/Cmd.h"
#include "KEngine/Config.h"
#include "KEngine/Dbg.h"
#include "KEngine/DbgVars.h"
#include "KEngine/Engine.h"
#include "KEngine/Input/Input.h"
#include "KEngine/TimeSystem.h"
#include "KEngine/Logging.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/Graphics.h"
#include "KEngine/Render/RenderCallbacks.h"
#include "KEngine/Render/Shader.h"
#include "KEngine/Resources/Resources.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"
#include "KEngine/Resources/Texture.h"
#include "KEngine/Resources/VertexLayouts.h"
#include "KEngine/UI/UISystem.h"

static const char* const windowTitle = "Kelmir";

SDL_Window* Render::window = nullptr;
static bool s_isFullscreen = false;
// A second reference to the member renderSettings for the static queries IsDebugMode and
// ShouldDoPostProcessing, which have no instance. Whoever assigns or resets one must do the same
// to the other.
static tinystl::shared_ptr<RenderSettings> s_renderSettings;

// Plain globals behind the debug variables registered below, so that the debug interface can
// switch them while the program runs.
bool dbg_debugShadows = false;
bool dbg_drawBones = false;
bool dbg_disableRender = false;
bool dbg_alwaysConservativeRender = false;
static DbgVarBool dbgVar_dbg_debugShadows(&dbg_debugShadows, "dbg_debugShadows", "Debug Shadows", false);
static DbgVarBool dbgVar_dbg_drawBones(&dbg_drawBones, "dbg_drawBones", "Draw Bones", false);
static DbgVarBool dbgVar_dbg_disableRender(&dbg_disableRender, "dbg_disableRender", "Disable Render", false);
static DbgVarBool dbgVar_dbg_alwaysConservativeRender(&dbg_alwaysConservativeRender, "dbg_alwaysConservativeRender",
                                                      "Force Conservative", false);

static TypeRegistrator rendererTypeRegistrator(GetReflectedType<kgfx::RendererType::Enum>());
static TypeRegistrator backBufferFormatRegistrator(GetReflectedType<BackBufferFormat>());
static TypeRegistrator renderDebugDrawTypeRegistrator(GetReflectedType<RenderDebugDrawType>());
static TypeRegistrator renderTypeRegistrator(Render::TypeOf());
static TypeRegistrator msaaTypeRegistrator(GetReflectedType<MsaaType>());
static TypeRegistrator renderSettingsRegistrator(RenderSettings::TypeOf());
static SystemRegistrator<Render> renderRegistrator("Render");

// Levels other than error and warning are logged as ordinary messages.
static void LogFromGraphicsLayer(kgfx::LogLevel level, const char* message)
{
    const LogLevel engineLevel = level == kgfx::LogLevel::Error     ? LogLevel::Error
                                 : level == kgfx::LogLevel::Warning ? LogLevel::Warning
                                                                    : LogLevel::Log;
    // The message is passed as an argument and not as the format, so a percent sign in it is
    // printed as it stands.
    Log(engineLevel, "%s", message);
}

// The result is never null: without a resource system or a settings file it is a default object,
// which lets Init read the settings without a check.
static tinystl::shared_ptr<RenderSettings> LoadRenderSettings()
{
    tinystl::shared_ptr<RenderSettings> settings;
    if (Resources* resources = System<Resources>::GetInternal())
        settings = resources->Load<RenderSettings>(ke::string_view("settings.asset"));
    if (!settings)
    {
        Log(LogLevel::Warning, "no renderSettings settings found");
        settings = tinystl::make_shared<RenderSettings>();
    }
    return settings;
}

// Gives frame code something to read after UnloadAssets has dropped the settings. The reference is
// for short use, since LoadAssets replaces the object behind it.
const RenderSettings& Render::Settings() const
{
    static const RenderSettings defaults;
    return renderSettings ? *renderSettings : defaults;
}

ReflectedTypeBase* Render::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Render>(staticType, "Render", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<Render, SystemBase>(t);
        ReflectUtils::AddVar(t, "windowSizeInPixels", &Render::windowSizeInPixels);
        ReflectUtils::AddVar(t, "windowSize", &Render::windowSize);
        ReflectUtils::AddMethod(t, GenerateMethodBinding("SetFullScreen", types<void, void, bool>{}, &Render::SetFullScreen,
                                                         "isFullscreen"));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("IsFullScreen", types<bool, void>{}, &Render::IsFullScreen));
    });
}

Render::Render() = default;

Render::~Render()
{
    // Textures leave the debug registry as they go, so they go while it still exists.
    defaultAssets.reset();
    // Reset here as well for a Render that is destroyed without having gone through Term.
    renderSettings.reset();
}

// ---------------------------------------------------------------------------
// Start-up

bool Render::Init()
{
    // Set before anything can fail, because Term does nothing without it and would leave a
    // half-finished start in place.
    initStarted = true;
    kgfx::setLogFunction(&LogFromGraphicsLayer);
    renderSettings = LoadRenderSettings();
    s_renderSettings = renderSettings;

    bool headless = false;
    if (CfgTryGet("headless", headless) && headless)
    {
        Log(LogLevel::Log, "got headless config, switching to noop backend");
        // InitGraphicsLayer reads this value when it starts the layer. Later code asks
        // kgfx::getRendererType instead, since LoadAssets loads the settings again.
        renderSettings->backend = kgfx::RendererType::Noop;
    }
    const bool isNoop = renderSettings->backend == kgfx::RendererType::Noop;
    // The mask is kept so that Term quits the same subsystems. Headless mode asks for none, so it
    // needs no display.
    sdlSubsystems = isNoop ? 0 : SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER;
    sdlInited = SDL_Init(sdlSubsystems) == 0;

    ke::Vector2Int renderSize;
    if (!OpenWindow(isNoop, renderSize))
        return false;
    // In bgfx, a renderFrame call before init keeps the layer from making its own render thread,
    // so this has to come before InitGraphicsLayer.
    if (renderSettings->forceSingleThreaded)
        kgfx::renderFrame(-1);
    if (!InitGraphicsLayer())
        return false;

    // The layer is asked for the type it really runs, which can differ from the requested backend.
    const kgfx::RendererType::Enum rendererType = kgfx::getRendererType();
    if (AssetDatabase* database = AssetDatabase::Get())
    {
        database->SetMainRendererType(AssetDatabaseConfig::BgfxRendererTypeFwd(rendererType));
        // The preset's shaders were read before the layer ran, so they have no programs: the
        // assets are read again (settings included, by LoadAssets below) now that it runs.
        if (renderSettings->preset)
            database->UnloadAll();
    }
    Log(LogLevel::Log, "Using bgfx renderer '%s'", kgfx::getRendererName(rendererType));

    CreateEngineUniforms();
    // Provisional targets. The first DrawMain compares them with the real game resolution, reset
    // flags and format and rebuilds them if anything differs.
    InitRenderData(m_renderData, renderSize, 0, BackBufferFormat::Rgba8, false);

    // The handlers capture this object, so Term must unsubscribe them before it goes away. They
    // are added after the UnloadAll above because UnloadAssets clears renderSettings, which the
    // code below still reads.
    loadAssetsHandle = AssetDatabase::onLoadPersistentAssetsRequest.Subscribe([this](AssetDatabase* database) {
        LoadAssets(database);
    });
    databaseBeforeUnloadedHandle = AssetDatabase::onBeforeUnloaded.Subscribe([this](AssetDatabase* database) {
        UnloadAssets(database);
    });

    ShaderDefine ssaoDownsample;
    ssaoDownsample.name = "SSAO_DOWNSAMPLE";
    ssaoDownsample.intValue = renderSettings->ssaoDownsample;
    // Added ahead of LoadAssets, so the define is already in place when the default assets and
    // their shaders are loaded.
    Shader::AddGlobalDefine(ssaoDownsample);

    if (VertexLayoutSystem* layouts = VertexLayoutSystem::Get())
        layouts->InitInternal();
    // Called directly for the current database; later load requests arrive through the
    // subscription above.
    LoadAssets(AssetDatabase::Get());

    // Has to follow LoadAssets, since it takes the debug UI's shader program from defaultAssets.
    InitDebugUi();
    Dbg::Init();
    // Lets Term call Dbg::Term just when Dbg::Init has run.
    dbgInited = true;
    Graphics::SetRenderPtr(this);
    if (Cmd* cmd = Cmd::Get())
        cmd->AddHandler("make_screenshot", tinystl::make_shared<MakeScreenshotCmd>());
    return true;
}

// On success renderSize is in window units, while windowSizeInPixels counts real pixels; on a
// display with density 2, a 1280 wide window has 2560 pixels. False means SDL could not create the
// window.
bool Render::OpenWindow(bool isHeadless, ke::Vector2Int& renderSize)
{
    if (isHeadless)
    {
        Log(LogLevel::Log, "Skipping window creation, running in headless mode");
        // The render targets get a usable size although there is no window; the window itself
        // counts as one pixel, which keeps later divisions by its size valid.
        renderSize = ke::Vector2Int(640, 480);
        windowSizeInPixels = ke::Vector2Int(1, 1);
        windowSize = ke::Vector2Int(1, 1);
        return true;
    }

    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    SettingsTryGet("screenWidth", width);
    // Read after the stored value, so a forced size from the configuration wins over the size
    // saved by the last run.
    CfgTryGet("forcedInitialScreenWidth", width);
    SettingsTryGet("screenHeight", height);
    CfgTryGet("forcedInitialScreenHeight", height);
    SettingsTryGet("screenPosX", x);
    SettingsTryGet("screenPosY", y);
    const bool fullscreen = CfgGet<bool>("fullscreen", false);
    const bool isWeb = Engine::Get() != nullptr && Engine::Get()->GetCurrentPlatform() == Platform::Web;
    // High pixel density is on by default except on the web platform, and the configuration can
    // override either choice.
    const bool highDpi = CfgGet<bool>("highDpi", !isWeb);

    // Without a stored size the window opens maximized from a default size.
    const bool hasSize = width > 0 && height > 0;
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    if (!hasSize)
        flags |= SDL_WINDOW_MAXIMIZED;
    if (highDpi)
        flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    // Both sides must be stored for size and position to count. A width of 1600 with a height of 0
    // opens a maximized window of 1280 by 720 at a place chosen by the system.
    window = SDL_CreateWindow(windowTitle, hasSize ? x : int(SDL_WINDOWPOS_UNDEFINED),
                              hasSize ? y : int(SDL_WINDOWPOS_UNDEFINED), hasSize ? width : 1280, hasSize ? height : 720,
                              flags);
    if (!window)
    {
        printf("Window could not be created! SDL_Error: %s\n", SDL_GetError());
        return false;
    }
    SDL_GetWindowSize(window, &renderSize.x, &renderSize.y);
    SDL_GetWindowSizeInPixels(window, &windowSizeInPixels.x, &windowSizeInPixels.y);
    SDL_GetWindowSize(window, &windowSize.x, &windowSize.y);
    // Also records the state that IsFullScreen returns, so it is called for a windowed start too.
    SetFullScreen(fullscreen);
    return true;
}

bool Render::InitGraphicsLayer()
{
    kgfx::Init init;
    init.type = renderSettings->backend;
    init.resolution.width = uint32_t(windowSizeInPixels.x);
    init.resolution.height = uint32_t(windowSizeInPixels.y);
    // Whole-number division rounds down: 2560 pixels over 1280 units give 2, and 1920 over 1280
    // give 1. The next line keeps the scale at 1 or more.
    const int textScale = windowSize.x > 0 ? windowSizeInPixels.x / windowSize.x : 1;
    init.debugTextScale = uint8_t(textScale > 1 ? textScale : 1);
    // The layer keeps this pointer, so the member must live until kgfx::shutdown in Term.
    init.callback = &callbacksForBgfx;
    // The no-op backend draws nowhere and gets no window handle; in headless mode there is none.
    if (init.type != kgfx::RendererType::Noop)
        init.platformData.nwh = window;
    // Remembered because the frame functions return early without a running layer and Term must
    // not shut down one that never started.
    kgfxInited = kgfx::init(init);
    if (!kgfxInited)
        Log(LogLevel::Error, "Failed to start the graphics layer");
    return kgfxInited;
}

// The string is the name that shaders use, and some differ from the field, as s_texLightsList does
// from s_texLightParams. A uniform made here with kgfx::createUniform must also be listed in
// DestroyEngineUniforms.
void Render::CreateEngineUniforms()
{
    u_time = kgfx::createUniform("u_time", kgfx::UniformType::Vec4);
    u_cameraSettings = kgfx::createUniform("u_cameraSettings", kgfx::UniformType::Vec4);
    u_color = kgfx::createUniform("u_color", kgfx::UniformType::Vec4);
    s_texColor = kgfx::createUniform("s_texColor", kgfx::UniformType::Sampler);
    s_texSceneDepth = kgfx::createUniform("s_texSceneDepth", kgfx::UniformType::Sampler);
    s_texSceneAO = kgfx::createUniform("s_texSceneAO", kgfx::UniformType::Sampler);
    s_texClusterAndItemsList = kgfx::createUniform("s_texClusterAndItems", kgfx::UniformType::Sampler);
    s_texSH = kgfx::createUniform("s_texSH", kgfx::UniformType::Sampler);
    s_texLightsList = kgfx::createUniform("s_texLightParams", kgfx::UniformType::Sampler);
    s_brdfLut = kgfx::createUniform("s_brdfLut", kgfx::UniformType::Sampler);
    s_texDecalsAlbedo = kgfx::createUniform("s_texDecalsAlbedo", kgfx::UniformType::Sampler);
    s_texBlueNoise = kgfx::createUniform("s_texBlueNoise", kgfx::UniformType::Sampler);
    s_texDecalsPbr = kgfx::createUniform("s_texDecalsPbr", kgfx::UniformType::Sampler);
    // These come from the shared uniform caches, which own them. They are destroyed with the
    // caches, so the list in DestroyEngineUniforms must leave them out.
    u_debugShaderParams = GetOrCreateVectorUniform("u_debugShaderParams", 1);
    u_lightmapOffset = GetOrCreateVectorUniform("u_lightmapOffset", 1);
    uparam_emissiveColor = GetOrCreateVectorUniform("uparam_emissiveColor", 1);
    uparam_albedoColor = GetOrCreateVectorUniform("uparam_albedoColor", 1);
    sparam_albedoTexture = GetOrCreateTextureUniform("sparam_albedoTexture", 1);
    u_gameViewProjInv = kgfx::createUniform("u_gameViewProjInv", kgfx::UniformType::Mat4);
    u_gameViewInv = kgfx::createUniform("u_gameViewInv", kgfx::UniformType::Mat4);
    u_gameProjInv = kgfx::createUniform("u_gameProjInv", kgfx::UniformType::Mat4);
    u_gameProj = kgfx::createUniform("u_gameProj", kgfx::UniformType::Mat4);
    u_gameView = kgfx::createUniform("u_gameView", kgfx::UniformType::Mat4);
    u_gameViewProj = kgfx::createUniform("u_gameViewProj", kgfx::UniformType::Mat4);
    u_dirLightDirHandle = kgfx::createUniform("u_lightDir", kgfx::UniformType::Vec4);
    u_dirLightColorHandle = kgfx::createUniform("u_lightColor", kgfx::UniformType::Vec4);
    u_objectMask = kgfx::createUniform("u_objectMask", kgfx::UniformType::Vec4);
    u_ssaoParams = kgfx::createUniform("u_ssaoParams", kgfx::UniformType::Vec4);
}

void Render::InitDebugUi()
{
    // Stays invalid if the default assets or their debug UI shader are absent, and is passed on
    // like that.
    kgfx::ProgramHandle program = kgfx::invalidHandle<kgfx::ProgramHandle>();
    if (defaultAssets && defaultAssets->defaultImguiShader)
        program = defaultAssets->defaultImguiShader->program;
    const bool isNoop = kgfx::getRendererType() == kgfx::RendererType::Noop;
    if (!imguiCreate(isNoop ? 1.0f : 18.0f, program))
        return;
    ImGuiIO& io = ImGui::GetIO();
    // Index 2 exists from three fonts on; with fewer, ImGui's own default stays.
    if (io.Fonts->Fonts.Size > 2)
        io.FontDefault = io.Fonts->Fonts[2];
    // The platform backend needs a window, so headless runs go without it. The flag later guards
    // its new-frame and shutdown calls.
    if (window)
        imguiPlatformInited = ImGui_ImplSDL2_InitForOpenGL(window, nullptr);
}

// ---------------------------------------------------------------------------
// Assets

tinystl::shared_ptr<Texture> Render::CreateOneTexelTexture(const Color& color, const char* name, bool isCubemap)
{
    // A cube map needs one texel for each of its six faces, 24 bytes in all, while a flat texture
    // needs 4.
    const uint32_t texelCount = isCubemap ? 6 : 1;
    // On a little-endian machine an integer with alpha in the top byte lies in memory as red,
    // green, blue, alpha, which is the order of RGBA8.
    const uint32_t abgr = color.ToIntABGR();
    // The create call below takes over this block, so it is not freed here.
    const kgfx::Memory* memory = kgfx::alloc(texelCount * 4);
    for (uint32_t i = 0; i < texelCount; ++i)
        memcpy(memory->data + i * 4, &abgr, 4);

    tinystl::shared_ptr<Texture> texture = tinystl::make_shared<Texture>();
    if (isCubemap)
        texture->handle = kgfx::createTextureCube(1, false, 1, kgfx::TextureFormat::RGBA8, KGFX_TEXTURE_NONE, memory);
    else
        texture->handle = kgfx::createTexture2D(1, 1, false, 1, kgfx::TextureFormat::RGBA8, KGFX_TEXTURE_NONE, memory);
    texture->size = isCubemap ? ke::Vector2Int(1, 6) : ke::Vector2Int(1, 1);

    char path[64];
    snprintf(path, sizeof(path), "runtime/textures/%s", name);
    // Registering under a runtime path lets the database find the texture like a loaded asset.
    // Without a database the texture is still returned.
    if (AssetDatabase* database = AssetDatabase::Get())
        database->AddRuntimeObject(ke::string_view(path), texture);
    return texture;
}

// Handles two cases. The current database gets new textures, settings and default assets; another
// database is merely given the textures that already exist, so both refer to the same objects.
void Render::LoadAssets(AssetDatabase* database)
{
    if (!System<Resources>::GetInternal() || !database)
        return;
    if (database != AssetDatabase::Get())
    {
        // Without default assets there is nothing to share yet.
        if (!defaultAssets)
            return;
        database->AddRuntimeObject(ke::string_view("runtime/textures/black"), defaultAssets->blackTexture);
        database->AddRuntimeObject(ke::string_view("runtime/textures/white"), defaultAssets->whiteTexture);
        database->AddRuntimeObject(ke::string_view("runtime/textures/defaultMetalic"), defaultAssets->defaultMetalic);
        database->AddRuntimeObject(ke::string_view("runtime/textures/normal"), defaultAssets->defaultNormalTexture);
        database->AddRuntimeObject(ke::string_view("runtime/textures/blackCubemap"), defaultAssets->defaultCubemap);
        return;
    }

    // The one-texel textures are made and registered first, so their runtime paths exist by the
    // time the default assets are loaded.
    tinystl::shared_ptr<Texture> black = CreateOneTexelTexture(Color(0.0f, 0.0f, 0.0f, 1.0f), "black", false);
    tinystl::shared_ptr<Texture> white = CreateOneTexelTexture(Color(1.0f, 1.0f, 1.0f, 1.0f), "white", false);
    tinystl::shared_ptr<Texture> metalic = CreateOneTexelTexture(Color(0.0f, 1.0f, 0.0f, 1.0f), "defaultMetalic", false);
    // A normal map stores n as n / 2 + 0.5, so (0.5, 0.5, 1) stands for (0, 0, 1), the undisturbed
    // surface normal.
    tinystl::shared_ptr<Texture> normal = CreateOneTexelTexture(Color(0.5f, 0.5f, 1.0f, 1.0f), "normal", false);
    tinystl::shared_ptr<Texture> blackCubemap = CreateOneTexelTexture(Color(0.0f, 0.0f, 0.0f, 1.0f), "blackCubemap", true);

    renderSettings = LoadRenderSettings();
    defaultAssets = DefaultRenderAssets::LoadFromResources();
    // These fields are filled after loading, so they replace whatever the asset brought for them.
    defaultAssets->blackTexture = black;
    defaultAssets->whiteTexture = white;
    defaultAssets->defaultNormalTexture = normal;
    defaultAssets->defaultCubemap = blackCubemap;
    defaultAssets->defaultEmissiveTexture = black;
    defaultAssets->defaultMetalic = metalic;
    s_renderSettings = renderSettings;
}

void Render::UnloadAssets(AssetDatabase* database)
{
    // Unloading some other database must not take away the assets the renderer is drawing with.
    if (database != AssetDatabase::Get())
        return;
    defaultAssets.reset();
    renderSettings.reset();
    s_renderSettings.reset();
}

// ---------------------------------------------------------------------------
// Frame

kgfx::ViewId Render::GetNextFreeViewId(const char* debugName)
{
    if (currentFreeViewId >= int(overflowViewId))
    {
        if (!viewOverflowReported)
        {
            Log(LogLevel::Error, "Out of views this frame: '%s' and the passes after it share view %d", debugName,
                int(overflowViewId));
            // One message per frame is enough; BeginFrame clears the flag.
            viewOverflowReported = true;
        }
        kgfx::setViewName(overflowViewId, "Overflow");
        return overflowViewId;
    }
    // Rising ids matter because the layer processes views in id order, so a pass that asks later
    // is drawn later.
    const kgfx::ViewId id = kgfx::ViewId(currentFreeViewId++);
    kgfx::setViewName(id, debugName);
    return id;
}

uint32_t Render::CalcResetFlags(const RenderSettings& settings)
{
    uint32_t flags = 0;
    if (settings.vsync)
        flags |= KGFX_RESET_VSYNC;
    if (settings.maxAnisotropy)
        flags |= KGFX_RESET_MAXANISOTROPY;
    if (settings.msaa != MsaaType::None)
    {
        uint32_t level = uint32_t(settings.msaa);
        // The level goes into a narrow bit field, so it is limited to 1 to 4 before the shift; a
        // stored value of 7 becomes 4 and cannot spill into neighbouring flags.
        level = level < 1 ? 1 : level > 4 ? 4 : level;
        flags |= level << KGFX_RESET_MSAA_SHIFT;
    }
    return flags;
}

// Must run before DrawMain, which relies on the view counter, the window size and the reset flags
// set here.
void Render::BeginFrame()
{
    if (!kgfxInited)
        return;
    // SDL is called when the title differs from the last one set, not in each frame.
    if (prevWindowTitle != windowTitle)
    {
        prevWindowTitle = windowTitle;
        if (window)
            SDL_SetWindowTitle(window, windowTitle);
    }
    currentFreeViewId = firstFrameViewId;
    viewOverflowReported = false;

    // The render-frame input state still holds the previous frame's events here.
    const bool altHeld = Input::GetKey(SDL_SCANCODE_LALT) || Input::GetKey(SDL_SCANCODE_RALT);
    // Alt with Return toggles full screen. This happens before the size is read below, so a size
    // that changes at once already reaches this frame's reset.
    if (altHeld && Input::GetKeyDown(SDL_SCANCODE_RETURN))
        SetFullScreen(!IsFullScreen());

    const RenderSettings& settings = Settings();
    uint32_t debugFlags = KGFX_DEBUG_TEXT;
    if (settings.bgfxDebugStats)
        debugFlags |= KGFX_DEBUG_STATS | KGFX_DEBUG_PROFILER;
    kgfx::setDebug(debugFlags);

    if (window)
    {
        // Without a window the sizes from OpenWindow stay as they are, which suits headless runs.
        SDL_GetWindowSizeInPixels(window, &windowSizeInPixels.x, &windowSizeInPixels.y);
        SDL_GetWindowSize(window, &windowSize.x, &windowSize.y);
        ApplyWindowScaleToDebugUi();
    }

    // Stored as well as passed on, because RebuildMainRenderDataIfNeeded compares the flags with
    // those the targets were built with.
    bgfxResetFlags = CalcResetFlags(settings);
    kgfx::reset(uint32_t(windowSizeInPixels.x), uint32_t(windowSizeInPixels.y), bgfxResetFlags,
                kgfx::TextureFormat::Count);
}

void Render::ApplyWindowScaleToDebugUi()
{
    // A context may be missing if the debug UI failed to start, and a zero window size would
    // divide by zero below.
    if (!ImGui::GetCurrentContext() || windowSize.x <= 0 || windowSize.y <= 0)
        return;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplayFramebufferScale = ImVec2(float(windowSizeInPixels.x) / float(windowSize.x),
                                        float(windowSizeInPixels.y) / float(windowSize.y));
    // SDL2 reports no display scale of its own: the font follows the pixel density alone.
    const float pixelDensity = io.DisplayFramebufferScale.x > 0.0f ? io.DisplayFramebufferScale.x : 1.0f;
    const bool touchMode = Input::IsTouchModeActive();
    // Dividing by the density cancels the framebuffer scale: 2560 pixels over 1280 units give
    // density 2 and a font scale of 0.5, or 1.0 in touch mode.
    io.FontGlobalScale = (touchMode ? 2.0f : 1.0f) / pixelDensity;
    ImGui::GetStyle().TouchExtraPadding = touchMode ? ImVec2(10.0f, 10.0f) : ImVec2(0.0f, 0.0f);
}

// pixels * scale, truncated; a product beyond maxSide (or infinite) gives maxSide.
static int32_t ScaleSide(int32_t pixels, float scale, int32_t maxSide)
{
    const float scaled = float(pixels) * scale;
    // The comparison comes before the cast, because converting a float that does not fit into an
    // integer is undefined. A side of 1920 at scale 0.75 gives 1440.
    return scaled >= float(maxSide) ? maxSide : int32_t(scaled);
}

// Picks the size of the off-screen targets: the window's pixels, then scaled, then replaced by a
// fixed size if one is set. The final limits apply to all three.
ke::Vector2Int Render::CalcGameResolution() const
{
    const RenderSettings& settings = Settings();
    const kgfx::Caps* caps = kgfx::getCaps();
    // If the layer names no texture limit, the largest integer serves as the limit, so the clamps
    // below need no special case.
    const int32_t maxSide = caps && caps->limits.maxTextureSize > 0 ? int32_t(caps->limits.maxTextureSize) : INT32_MAX;
    ke::Vector2Int size = windowSizeInPixels;
    // A scale of zero or less is ignored and leaves the window's pixel size.
    const float scale = settings.GetResolutionScale();
    if (scale > 0.0f)
        size = ke::Vector2Int(ScaleSide(windowSizeInPixels.x, scale, maxSide), ScaleSide(windowSizeInPixels.y, scale, maxSide));
    if (settings.fixGameResolution)
        size = settings.fixedGameResolution;
    // A minimised window or a tiny scale must still give drawable targets, a huge fixed size
    // targets the layer can create.
    size.x = size.x < 1 ? 1 : size.x > maxSide ? maxSide : size.x;
    size.y = size.y < 1 ? 1 : size.y > maxSide ? maxSide : size.y;
    return size;
}

void Render::RebuildMainRenderDataIfNeeded(ke::Vector2Int gameResolution)
{
    const RenderSettings& settings = Settings();
    const GBuffer& gBuffer = m_renderData.gBuffer;
    // Compares everything the targets are built from. IsValid comes first, so the other fields are
    // not looked at for targets that do not exist.
    const bool upToDate = m_renderData.IsValid() && gBuffer.size == gameResolution &&
                          gBuffer.aoSize == AmbientOcclusionSizeOf(gameResolution, settings.ssaoDownsample) &&
                          m_renderData.resetFlags == bgfxResetFlags &&
                          m_renderData.backBufferFormat == settings.backBufferFormat;
    if (upToDate)
        return;
    // The old targets are released first, since InitRenderData writes into the same object.
    if (m_renderData.IsValid())
        TermRenderData(m_renderData);
    InitRenderData(m_renderData, gameResolution, bgfxResetFlags, settings.backBufferFormat, false);
}

// The rates are averages over about a second. The counters have to advance in each frame, so the
// check for showFps comes after them.
void Render::QueueFrameRateTexts()
{
    const float now = float(Time::getRealTime());
    // True once the whole second changes. From 10.02 to 11.01 with 59 frames, the rate is 59 /
    // 0.99, about 59.6.
    if (int64_t(now) != int64_t(fpsCheckTime))
    {
        const float elapsed = now - fpsCheckTime;
        // If the clock has moved backwards, the old rates stay and just the reference values are
        // renewed.
        if (elapsed > 0.0f)
        {
            framesPerSecond = float(Time::renderFramesCount() - fpsCheckFrames) / elapsed;
            fixedUpdatesPerSecond = float(Time::updatesCount() - fpsCheckUpdates) / elapsed;
        }
        fpsCheckTime = now;
        fpsCheckFrames = Time::renderFramesCount();
        fpsCheckUpdates = Time::updatesCount();
    }
    bool showFps = false;
    if (!CfgTryGet("showFps", showFps) || !showFps)
        return;
    char text[64];
    snprintf(text, sizeof(text), "FPS: %.1f", framesPerSecond);
    Dbg::Text(text);
    snprintf(text, sizeof(text), "fixed FPS: %.1f", fixedUpdatesPerSecond);
    Dbg::Text(text);
}

// The order counts: targets first, then the scene, debug shapes, UI and the final blit, each
// drawing over what came before.
void Render::DrawMain()
{
    if (!kgfxInited)
        return;
    RebuildMainRenderDataIfNeeded(CalcGameResolution());
    kgfx::dbgTextClear(0, false);
    QueueFrameRateTexts();

    // Without a scene or a camera the frame is still drawn: from an empty scene, through a black
    // camera with zero matrices.
    tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
    if (!scene)
    {
        Dbg::Text("NO SCENE");
        scene = tinystl::make_shared<Scene>();
    }
    const tinystl::shared_ptr<Camera> mainCamera = Camera::GetMain(scene);
    // Declared at function level because the camera pointer may refer to it until the scene is
    // drawn.
    ManualCamera fallbackCamera;
    ICamera* camera = mainCamera.get();
    if (!camera)
    {
        Dbg::Text("NO CAMERA");
        const ke::Matrix4 zero(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        fallbackCamera.viewMatrix = zero;
        fallbackCamera.projectionMatrix = zero;
        camera = &fallbackCamera;
    }

    // The debug UI draws straight to the window, and clearing nothing keeps the game image below
    // it. This is set before the early return, so the UI still has its view when scene rendering
    // is off.
    kgfx::setViewFrameBuffer(imguiViewId, kgfx::invalidHandle<kgfx::FrameBufferHandle>());
    kgfx::setViewClear(imguiViewId, KGFX_CLEAR_NONE, uint32_t(0xff), 1.0f, uint8_t(0));

    if (dbg_disableRender || kgfx::getRendererType() == kgfx::RendererType::Noop)
    {
        gameViewMin = ke::Vector2Int(0, 0);
        gameViewMax = ke::Vector2Int(100, 100);
        // Debug shapes queued for this frame are dropped, since the DrawAll that would use them is
        // not reached.
        Dbg::ClearAll();
        return;
    }

    DrawSceneParams params;
    params.scene = scene;
    params.camera = camera;
    DrawSceneToTexture(m_renderData, params);
    // Uses the output view that the scene drawing left behind, and therefore must come before that
    // id is replaced for the UI.
    Dbg::DrawAll(m_renderData.outputViewId);

    GBuffer& gBuffer = m_renderData.gBuffer;
    // A fresh view places the UI after the scene passes. It draws into the buffer that holds the
    // current image, again without clearing it.
    m_renderData.outputViewId = GetNextFreeViewId("DrawUI");
    kgfx::setViewFrameBuffer(m_renderData.outputViewId, gBuffer.CurrentBuffer());
    kgfx::setViewRect(m_renderData.outputViewId, 0, 0, uint16_t(gBuffer.size.x), uint16_t(gBuffer.size.y));
    kgfx::setViewClear(m_renderData.outputViewId, KGFX_CLEAR_NONE, uint32_t(0xff), 1.0f, uint8_t(0));
    // A scene that was never started (none is current) has no UI system.
    if (!scene->IsInEditMode())
    {
        if (UISystem* ui = SceneSystem<UISystem>::Get(scene))
            ui->DrawTo(m_renderData.outputViewId, m_renderData.ui3dViewId);
    }

    DrawFinalImage();
}

void Render::DrawFinalImage()
{
    GBuffer& gBuffer = m_renderData.gBuffer;
    // Fetched before flippedBuffer is cleared, so that the blit reads the texture that holds this
    // frame's image.
    const kgfx::TextureHandle source = gBuffer.CurrentAlbedo();
    gBuffer.flippedBuffer = false;
    gameViewMin = ke::Vector2Int(0, 0);
    // In window units, not pixels; on a dense display this is smaller than the blit target below.
    gameViewMax = windowSize;
    if (!defaultAssets || !defaultAssets->simpleBlitMat)
    {
        // The warning appears once and not in each frame; the flag is set after it.
        if (!missingBlitMaterialReported)
            Log(LogLevel::Warning, "No blit material in the default render assets: the game view is not shown");
        missingBlitMaterialReported = true;
        return;
    }
    // The invalid frame buffer stands for the window itself. The target size in pixels stretches a
    // scaled or fixed game resolution over the window.
    Graphics::Blit(tinystl::shared_ptr<Material>(), source, kgfx::invalidHandle<kgfx::FrameBufferHandle>(),
                   windowSizeInPixels, nullptr, -1, true);
}

void Render::SubmitFrame()
{
    if (!kgfxInited)
        return;
    // The capture request holds for one frame and is cleared right after it has been passed on.
    m_lastRenderedFrameNum = kgfx::frame(m_captureFrame);
    m_captureFrame = false;
}

// Without a running layer or an ImGui context no frame is begun, and debugUiFrameBegun stays as it
// was so that the end call can be skipped.
void Render::BeginDebugUiFrame()
{
    if (!kgfxInited || !ImGui::GetCurrentContext())
        return;
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigWindowsMoveFromTitleBarOnly = true;
    if (Input::IsTouchModeActive())
        io.ConfigFlags |= ImGuiConfigFlags_IsTouchScreen;
    // Keyboard navigation needs the key map of the platform backend.
    if (imguiPlatformInited)
    {
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavNoCaptureKeyboard;
        ImGui_ImplSDL2_NewFrame();
    }
    imguiBeginFrame(0, 0, 0, 0, uint16_t(windowSizeInPixels.x), uint16_t(windowSizeInPixels.y), -1, imguiViewId);
    debugUiFrameBegun = true;
}

void Render::EndDebugUiFrame()
{
    // ImGui needs its begin and end calls in pairs, so an end without a begin does nothing.
    // Callers can therefore call both without checks.
    if (!debugUiFrameBegun)
        return;
    debugUiFrameBegun = false;
    imguiEndFrame(true, nullptr);
}

// ---------------------------------------------------------------------------
// Window state

bool Render::IsFullScreen()
{
    return s_isFullscreen;
}

// The state is recorded even without a window. The desktop mode covers the screen at its present
// resolution and does not switch the display mode.
void Render::SetFullScreen(bool isFullScreen)
{
    s_isFullscreen = isFullScreen;
    if (window)
        SDL_SetWindowFullscreen(window, isFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// Without loaded settings the answer is false.
bool Render::IsDebugMode()
{
    return s_renderSettings && s_renderSettings->debug;
}

bool Render::ShouldDoPostProcessing()
{
    // A debug view shows raw data that post-processing would change, so it is on just for the type
    // None; without settings it counts as on.
    return !s_renderSettings || s_renderSettings->debugType == RenderDebugDrawType::None;
}

// ---------------------------------------------------------------------------
// Debug texture registry

bool Render::IsDbgTextureNameTaken(const ke::string& name) const
{
    for (const DbgRegisteredTexture& entry : dbgRegisteredTextures)
    {
        if (entry.name == name)
            return true;
    }
    return false;
}

// Names in the registry stay unique although several textures may ask for the same one: three
// requests for "shadow" give "shadow", "shadow_1" and "shadow_2".
void Render::DbgRegisterTexture(kgfx::TextureHandle texture, const ke::string_view& name)
{
    // A string view need not end with a zero byte, so the name is copied with its length.
    const ke::string baseName(name.data(), name.size());
    ke::string candidate = baseName;
    for (int counter = 1; IsDbgTextureNameTaken(candidate); ++counter)
    {
        char suffix[16];
        snprintf(suffix, sizeof(suffix), "_%d", counter);
        // Starts again from the base name, so that suffixes do not pile up as in "shadow_1_2".
        candidate = baseName;
        candidate.append(suffix);
    }
    dbgRegisteredTextures.push_back(DbgRegisteredTexture{texture, candidate});
}

void Render::DbgUnregisterTexture(kgfx::TextureHandle texture)
{
    for (size_t i = 0; i < dbgRegisteredTextures.size(); ++i)
    {
        if (dbgRegisteredTextures[i].handle.idx == texture.idx)
        {
            // Erasing moves the later entries, so the loop ends here. It removes the first match
            // and ignores an unknown handle.
            dbgRegisteredTextures.erase(dbgRegisteredTextures.begin() + i);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Shutdown

void Render::Term()
{
    if (!initStarted)
        return;
    initStarted = false;
    // From here on Graphics must not reach into a renderer that is being taken apart.
    Graphics::SetRenderPtr(nullptr);

    if (ImGui::GetCurrentContext())
    {
        // The platform backend keeps its data in the ImGui context, so it goes before
        // imguiDestroy.
        if (imguiPlatformInited)
            ImGui_ImplSDL2_Shutdown();
        imguiPlatformInited = false;
        imguiDestroy();
    }
    debugUiFrameBegun = false;

    // Unsubscribed before the database is unloaded below; the assets are released by the direct
    // UnloadAssets call instead of by the event.
    AssetDatabase::onBeforeUnloaded.Unsubscribe(databaseBeforeUnloadedHandle);
    AssetDatabase::onLoadPersistentAssetsRequest.Unsubscribe(loadAssetsHandle);
    databaseBeforeUnloadedHandle = GameEventHandle{-1};
    loadAssetsHandle = GameEventHandle{-1};

    if (dbgInited)
        Dbg::Term();
    dbgInited = false;
    Shader::RemoveGlobalDefine("SSAO_DOWNSAMPLE");

    if (AssetDatabase* database = AssetDatabase::Get())
    {
        // Textures and shaders hold handles of the graphics layer, so they are released while it
        // is still running.
        UnloadAssets(database);
        database->UnloadAll();
    }

    if (kgfxInited)
    {
        // Uniforms and targets belong to the layer and have to be destroyed before shutdown.
        DestroyEngineUniforms();
        if (m_renderData.IsValid())
            TermRenderData(m_renderData);
        kgfx::shutdown();
    }
    kgfxInited = false;
    // Cleared after shutdown, so that messages logged during it still reach the engine log.
    kgfx::setLogFunction(nullptr);

    // The layer was given this window as its drawing target, so the window must outlive it.
    CloseWindow();
    // Only what Init started: a host that keeps SDL's video running (tests) keeps it.
    if (sdlInited)
        SDL_QuitSubSystem(sdlSubsystems);
    sdlInited = false;
    s_isFullscreen = false;
}

void Render::DestroyEngineUniforms()
{
    // The caches own their uniforms, so all entries are destroyed through them, and clearing
    // prevents a later lookup from returning a dead handle.
    for (ke::unordered_map<ke::string, kgfx::UniformHandle>* cache : {&textureUniforms, &colorUniforms, &vectorUniforms, &matrixUniforms})
    {
        for (auto& entry : *cache)
            kgfx::destroy(entry.second);
        cache->clear();
    }
    // u_debugShaderParams, u_lightmapOffset and the material uniforms came from the caches and went with them.
    for (kgfx::UniformHandle* uniform :
         {&u_time, &u_cameraSettings, &u_color, &s_texColor, &s_texSceneDepth, &s_texSceneAO, &s_texClusterAndItemsList,
          &s_texSH, &s_texLightsList, &s_brdfLut, &s_texDecalsAlbedo, &s_texBlueNoise, &s_texDecalsPbr, &u_gameViewProjInv,
          &u_gameViewInv, &u_gameProjInv, &u_gameProj, &u_gameView, &u_gameViewProj, &u_dirLightDirHandle,
          &u_dirLightColorHandle, &u_objectMask, &u_ssaoParams})
    {
        kgfx::destroy(*uniform);
        *uniform = kgfx::invalidHandle<kgfx::UniformHandle>();
    }
    // These are copies of cached handles that are already destroyed, so they are just invalidated;
    // destroying them again would free a handle twice.
    u_debugShaderParams = kgfx::invalidHandle<kgfx::UniformHandle>();
    u_lightmapOffset = kgfx::invalidHandle<kgfx::UniformHandle>();
    uparam_emissiveColor = kgfx::invalidHandle<kgfx::UniformHandle>();
    uparam_albedoColor = kgfx::invalidHandle<kgfx::UniformHandle>();
    sparam_albedoTexture = kgfx::invalidHandle<kgfx::UniformHandle>();
}

void Render::CloseWindow()
{
    if (!window)
        return;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    // Saves the size in window units, the unit in which OpenWindow passes it to SDL_CreateWindow
    // at the next start. It has to be read before the window is destroyed.
    SDL_GetWindowSize(window, &width, &height);
    SDL_GetWindowPosition(window, &x, &y);
    SettingsSet("screenWidth", width);
    SettingsSet("screenHeight", height);
    SettingsSet("screenPosX", x);
    SettingsSet("screenPosY", y);
    SDL_DestroyWindow(window);
    // The pointer is static and tested in many places as a sign of an open window, so it must not
    // be left dangling.
    window = nullptr;
}
