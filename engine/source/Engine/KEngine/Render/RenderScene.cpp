// The scene draw: one scene through one camera into one render data's g-buffer.
#include "KEngine/Render/Render.h"

#include "KEngine/DbgVars.h"
#include "KEngine/GameObject.h"
#include "KEngine/Math/BxMath.h"
#include "KEngine/Profiler.h"
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/Graphics.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/RenderEvents.h"
#include "KEngine/Render/SceneEnvironment.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"

extern bool dbg_debugShadows;

namespace
{
    // The values index both the name table and the array of view ids, and ids are requested in
    // this order, so each pass stands after the passes whose textures it reads. The occlusion view
    // and its two blurs must stay adjacent: DrawAmbientOcclusion gets a pointer to the first and
    // steps on from there.
    enum SceneView
    {
        DepthPrepassView,
        DepthCopyView,
        SsaoView,
        SsaoBlurXView,
        SsaoBlurYView,
        GeometryView,
        SceneViewsCount,
    };

    const char* const kSceneViewNames[SceneViewsCount] = {
        "DrawSceneToTexture_DepthPrepass", "DrawSceneToTexture_DepthPrepassBlit", "DrawSceneToTexture_SSAO",
        "DrawSceneToTexture_SSAOBlurX",    "DrawSceneToTexture_SSAOBlurY",         "DrawSceneToTexture_Geometry",
    };

    bool HasProgram(const tinystl::shared_ptr<Material>& material)
    {
        return material && material->shader && material->shader->HasProgram();
    }

    void SetViewTarget(kgfx::ViewId view, kgfx::FrameBufferHandle target, ke::Vector2Int size)
    {
        kgfx::setViewFrameBuffer(view, target);
        kgfx::setViewRect(view, 0, 0, uint16_t(size.x), uint16_t(size.y));
    }

    void SetCameraTransform(kgfx::ViewId view, const ICamera& camera)
    {
        kgfx::setViewTransform(view, &camera.GetViewMatrix(), &camera.GetProjectionMatrix());
    }

    // With dbg_debugShadows, an editor camera's draw shows the shadows of the first game camera.
    ICamera& ShadowCameraFor(ICamera& camera, Scene& scene, ke::Vector2Int size)
    {
        if (!dbg_debugShadows)
            return camera;
        Camera* drawing = dynamic_cast<Camera*>(&camera);
        const tinystl::shared_ptr<GameObject> owner = drawing ? drawing->gameObject() : tinystl::shared_ptr<GameObject>();
        if (!owner || owner->tag != Camera::editorCameraTag)
            return camera;
        for (Camera* candidate : scene.cameras)
        {
            const tinystl::shared_ptr<GameObject> candidateOwner = candidate->gameObject();
            if (candidateOwner && candidateOwner->tag != Camera::editorCameraTag)
            {
                // The game camera need not be the one drawing, so it is prepared here with the
                // target's size, as the drawing camera was, before PrepareLights uses it.
                candidate->OnBeforeRender(size);
                return *candidate;
            }
        }
        return camera;
    }
}

// Runs the passes in a fixed order: lights, optional depth prepass and depth copy, optional
// occlusion, sky, meshes, systems, post-processing, listeners. The camera filter and the preset
// are put back at the end and the current scene and render data are cleared. Without a scene or a
// camera it returns before touching any of them.
void Render::DrawSceneToTexture(RenderData& renderData, const DrawSceneParams& params)
{
    KPROFILE_SCOPE("Render::DrawSceneToTexture");
    const tinystl::shared_ptr<Scene> scene = params.scene ? params.scene : SceneManager::GetCurrentScene();
    if (!scene)
        return;
    // Holds a reference for the whole call, because camera is only a raw pointer to the same
    // object.
    tinystl::shared_ptr<Camera> mainCamera;
    ICamera* camera = params.camera;
    if (!camera)
    {
        mainCamera = Camera::GetMain(scene);
        camera = mainCamera.get();
    }
    if (!camera)
        return;

    GBuffer& gBuffer = renderData.gBuffer;
    const uint64_t savedFilter = camera->filter;
    renderData.currentScene = scene.get();
    // ApplyGlobalProperties and ApplyMaterialProperties read the scene and textures through
    // CurrentRenderData(), so this has to be set before any pass applies uniforms.
    m_currentlyRenderingRenderData = &renderData;
    const tinystl::shared_ptr<RenderPreset> savedPreset = renderSettings ? renderSettings->preset : tinystl::shared_ptr<RenderPreset>();
    // Debug drawing swaps in its own preset before the switches are read, so HasSSAO, HasZPrepass
    // and the shader choice below all follow it. Without default assets the preset becomes null
    // and the settings' own switches apply.
    if (renderSettings && renderSettings->debugType != RenderDebugDrawType::None)
        renderSettings->preset = defaultAssets ? defaultAssets->debugPreset : tinystl::shared_ptr<RenderPreset>();
    const RenderSettings& settings = Settings();

    camera->OnBeforeRender(gBuffer.size);
    ICamera& shadowCamera = ShadowCameraFor(*camera, *scene, gBuffer.size);
    PrepareLights(renderData, *camera, shadowCamera, scene, params.disableShadows);

    kgfx::ViewId views[SceneViewsCount];
    for (int i = 0; i < SceneViewsCount; ++i)
        views[i] = GetNextFreeViewId(kSceneViewNames[i]);
    const kgfx::ViewId geometryView = views[GeometryView];
    renderData.outputViewId = geometryView;
    SetViewTarget(geometryView, gBuffer.buffer, gBuffer.size);

    const bool ssaoRuns = settings.HasSSAO() && params.applyPostProcessing;
    // Occlusion reads the depth the prepass writes, so it forces a prepass even when
    // params.disableZPrepass is set. With zPrepass off, ssao on, no preset and post-processing
    // applied, ssaoRuns and so prepassRuns are true, yet the depth copy below is skipped because
    // HasZPrepass is false.
    const bool prepassRuns = (settings.HasZPrepass() && !params.disableZPrepass) || ssaoRuns;
    if (prepassRuns)
    {
        SetViewTarget(views[DepthPrepassView], gBuffer.buffer, gBuffer.size);
        kgfx::setViewClear(views[DepthPrepassView], KGFX_CLEAR_DEPTH, 1.0f, uint8_t(0), UINT8_MAX);
    }
    ClearGeometryView(geometryView, *scene, *camera, prepassRuns, params.forceClearColorFromCamera);

    if (prepassRuns)
        SetCameraTransform(views[DepthPrepassView], *camera);
    SetCameraTransform(geometryView, *camera);
    {
        KPROFILE_SCOPE("bgfx::touch");
        // An empty submission makes a view's clear happen even when no mesh ends up in it.
        kgfx::touch(geometryView);
        if (prepassRuns)
            kgfx::touch(views[DepthPrepassView]);
    }

    if (prepassRuns)
    {
        DrawAllMeshes(views[DepthPrepassView], *camera, scene, true, &Render::GetDepthOnlyShader, false,
                      params.drawStatic, params.drawDynamic, true, params.frustumCulling, params.conservativeRaster);
        // Materials get the copy only when HasZPrepass is true, the same test
        // ApplyMaterialProperties uses to choose between it and the white texture, so the two
        // tests have to stay alike.
        if (settings.HasZPrepass())
            CopyDepthForMaterials(renderData, views[DepthCopyView]);
    }

    ApplyGlobalProperties();
    // Cleared before the occlusion pass, which itself goes through ApplyMaterialProperties: with
    // the flag still true from an earlier draw, that pass would get the texture it is writing
    // bound as an input.
    renderData.aoRenderedThisFrame = false;
    if (ssaoRuns)
        DrawAmbientOcclusion(renderData, *camera, &views[SsaoView]);

    // Has to come before the meshes, since the sky passes any depth test and would cover them if
    // drawn later.
    DrawSkybox(*scene, *camera, geometryView);

    GetReplacementShaderFunc getShaderFunc = params.replacementFunction;
    if (!getShaderFunc)
        getShaderFunc = settings.preset ? &Render::RenderPresetShaderReplacementFunction : &Render::GetShader;
    DrawAllMeshes(geometryView, *camera, scene, !prepassRuns, getShaderFunc, false, params.drawStatic,
                  params.drawDynamic, true, params.frustumCulling, params.conservativeRaster);

    renderData.ui3dViewId = GetNextFreeViewId("DrawUI3D");
    SetViewTarget(renderData.ui3dViewId, gBuffer.buffer, gBuffer.size);
    kgfx::setViewClear(renderData.ui3dViewId, KGFX_CLEAR_NONE, uint32_t(0xff), 1.0f, uint8_t(0));
    ApplyGlobalProperties();
    scene->DrawSystems(*camera);
    renderData.outputViewId = geometryView;

    if (params.applyPostProcessing && settings.HasPostProcess() && defaultAssets && defaultAssets->uberPostProcess)
    {
        // The pair leaves the image in the first colour target again.
        if (Graphics::BlitGameView(defaultAssets->uberPostProcess))
            Graphics::BlitGameView(tinystl::shared_ptr<Material>());
    }
    if (params.isGameView)
    {
        // Listeners run while the current scene, render data and any debug preset are still in
        // place.
        if (RenderEvents* events = RenderEvents::Get())
            events->onGameViewRendered.Invoke(*this);
    }

    // Debug drawing goes into the last view that wrote the image, in world space.
    SetCameraTransform(renderData.outputViewId, *camera);
    // Every path that got past the early returns must reach this point; a return added above would
    // leave the debug preset in the settings and the renderer pointing at this render data.
    camera->filter = savedFilter;
    if (renderSettings)
        renderSettings->preset = savedPreset;
    renderData.currentScene = nullptr;
    m_currentlyRenderingRenderData = nullptr;
}

void Render::ClearGeometryView(kgfx::ViewId view, const Scene& scene, const ICamera& camera, bool prepassRan,
                               bool forceClearColorFromCamera)
{
    // Each clear takes the next of 16 palette entries, because one shared entry would give several
    // views cleared in the same frame the same colour. The counter is advanced before use: the
    // first call takes entry 1, the fifteenth 15, the sixteenth 0, and the seventeenth 1 again.
    static int cyclePalleteColorIndexHack = 0;
    const Color clearColor = !forceClearColorFromCamera && scene.environment
                                 ? Color::ToLinear(scene.environment->skyboxColor)
                                 : camera.GetClearColor();
    cyclePalleteColorIndexHack = (cyclePalleteColorIndexHack + 1) % 16;
    const float rgba[4] = {clearColor.r, clearColor.g, clearColor.b, clearColor.a};
    kgfx::setPaletteColor(uint8_t(cyclePalleteColorIndexHack), rgba);
    // Clearing depth after a prepass would throw away what it just wrote.
    const uint16_t flags = prepassRan ? KGFX_CLEAR_COLOR : KGFX_CLEAR_COLOR | KGFX_CLEAR_DEPTH;
    kgfx::setViewClear(view, flags, 1.0f, uint8_t(0), uint8_t(cyclePalleteColorIndexHack));
}

// Materials in the geometry pass sample scene depth while the depth texture itself is attached to
// the target, so they need a separate copy.
void Render::CopyDepthForMaterials(const RenderData& renderData, kgfx::ViewId view)
{
    const GBuffer& gBuffer = renderData.gBuffer;
    const kgfx::Caps* caps = kgfx::getCaps();
    if (caps && (caps->supported & KGFX_CAPS_TEXTURE_BLIT) != 0)
    {
        kgfx::blit(view, gBuffer.depthTextureBlitted, 0, 0, gBuffer.depthTexture, 0, 0, uint16_t(gBuffer.size.x),
                   uint16_t(gBuffer.size.y));
        return;
    }
    // Without texture blits the default blit material copies it: its shader writes the source's
    // red channel as the depth.
    Graphics::Blit(tinystl::shared_ptr<Material>(), gBuffer.depthTexture, gBuffer.depthTextureBlittedBuffer, gBuffer.size,
                   nullptr, int(view), true);
}

// Three passes alternate between two targets: occlusion goes to ambientOcclusionBuffer, the first
// blur reads it into ambientOcclusionBufferNonBlured, and the second reads that back into
// ambientOcclusionBuffer. The finished result is therefore in ambientOcclusionTexture, the one
// ApplyMaterialProperties binds, and the NonBlured texture ends up holding the half-blurred step.
void Render::DrawAmbientOcclusion(RenderData& renderData, const ICamera& camera, const kgfx::ViewId views[3])
{
    const GBuffer& gBuffer = renderData.gBuffer;
    const ke::Matrix4& view = camera.GetViewMatrix();
    const ke::Matrix4& projection = camera.GetProjectionMatrix();
    const ke::Matrix4& viewProjection = camera.GetViewProjectionMatrix();
    const ke::Matrix4 viewProjectionInverse = viewProjection.Inverse();
    const ke::Matrix4 viewInverse = view.Inverse();
    const ke::Matrix4 projectionInverse = projection.Inverse();
    kgfx::setUniform(u_gameViewProjInv, &viewProjectionInverse);
    kgfx::setUniform(u_gameViewInv, &viewInverse);
    kgfx::setUniform(u_gameProjInv, &projectionInverse);
    kgfx::setUniform(u_gameProj, &projection);
    kgfx::setUniform(u_gameView, &view);
    kgfx::setUniform(u_gameViewProj, &viewProjection);
    const RenderSettings& settings = Settings();
    const float ssaoParams[4] = {float(1 << AmbientOcclusionShiftOf(settings.ssaoDownsample)), settings.ssaoPower, 0.0f, 0.0f};
    kgfx::setUniform(u_ssaoParams, ssaoParams);

    const bool hasAssets = defaultAssets && HasProgram(defaultAssets->ssao) && HasProgram(defaultAssets->ssaoBlurX) &&
                           HasProgram(defaultAssets->ssaoBlurY) && defaultAssets->blueNoise;
    if (hasAssets)
    {
        const kgfx::Caps* caps = kgfx::getCaps();
        float ortho[16];
        // Maps the unit square to the full target with y pointing down, matching the quads from
        // (0, 0) to (1, 1) below. Clip depth starts at -1 or at 0 depending on the backend.
        ke::bx::mtxOrtho(ortho, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 100.0f, 0.0f, caps ? caps->homogeneousDepth : true);
        const kgfx::FrameBufferHandle targets[3] = {gBuffer.ambientOcclusionBuffer, gBuffer.ambientOcclusionBufferNonBlured,
                                                    gBuffer.ambientOcclusionBuffer};
        for (int i = 0; i < 3; ++i)
        {
            kgfx::setViewTransform(views[i], nullptr, ortho);
            SetViewTarget(views[i], targets[i], gBuffer.aoSize);
            kgfx::setViewClear(views[i], KGFX_CLEAR_COLOR, uint32_t(0), 1.0f, uint8_t(0));
        }

        ApplyMaterialProperties(defaultAssets->ssao.get());
        kgfx::setTexture(0, s_texSceneDepth, gBuffer.depthTexture);
        kgfx::setState(KGFX_STATE_WRITE_R);
        Graphics::SetScreenSpaceQuadBuffer(ke::Vector2(0.0f, 0.0f), ke::Vector2(1.0f, 1.0f));
        kgfx::setTexture(1, s_texBlueNoise, defaultAssets->blueNoise->handle);
        kgfx::submit(views[0], defaultAssets->ssao->shader->program, 0, KGFX_DISCARD_ALL);

        const kgfx::TextureHandle blurSources[2] = {gBuffer.ambientOcclusionTexture, gBuffer.ambientOcclusionTextureNonBlured};
        const Material* blurs[2] = {defaultAssets->ssaoBlurX.get(), defaultAssets->ssaoBlurY.get()};
        for (int i = 0; i < 2; ++i)
        {
            Graphics::SetScreenSpaceQuadBuffer(ke::Vector2(0.0f, 0.0f), ke::Vector2(1.0f, 1.0f));
            kgfx::setTexture(0, s_texColor, blurSources[i]);
            kgfx::setTexture(1, s_texSceneDepth, gBuffer.depthTexture);
            kgfx::setState(KGFX_STATE_WRITE_R);
            kgfx::submit(views[1 + i], blurs[i]->shader->program, 0, KGFX_DISCARD_ALL);
        }
    }
    renderData.aoRenderedThisFrame = true;
}

void Render::DrawSkybox(const Scene& scene, const ICamera& camera, kgfx::ViewId view)
{
    const SceneEnvironment* environment = scene.environment.get();
    if (!environment || !environment->useCubemapForSkybox || !environment->skyboxCubemap ||
        !kgfx::isValid(environment->skyboxCubemap->handle))
        return;
    if (!defaultAssets || !defaultAssets->skyboxShader || !defaultAssets->skyboxShader->HasProgram() ||
        !defaultAssets->skyboxMesh)
        return;
    SceneEnvironment::ApplyUniforms(scene.environment);
    // Column 3 of the inverse view matrix is the camera's world position; centring the box there
    // keeps the sky from shifting as the camera moves.
    const ke::Vector4 eye = camera.GetViewMatrix().Inverse().GetColumn(3);
    // Keeps the box within the far plane: at a far distance of 1000 the scale is 500, and a mesh
    // reaching 1 unit along each axis then has its corners at about 866.
    const float scale = 0.5f * camera.GetFarPlane();
    ke::Matrix4 model = ke::Matrix4::Identity();
    model(0, 0) = scale;
    model(1, 1) = scale;
    model(2, 2) = scale;
    model.GetColumn(3) = ke::Vector4(eye.x, eye.y, eye.z, 1.0f);
    kgfx::setTransform(&model);
    kgfx::setState(KGFX_STATE_WRITE_RGB | KGFX_STATE_DEPTH_TEST_ALWAYS | KGFX_STATE_MSAA);
    kgfx::setVertexBuffer(0, defaultAssets->skyboxMesh->vertexBuffer);
    kgfx::setIndexBuffer(defaultAssets->skyboxMesh->indexBuffer);
    kgfx::submit(view, defaultAssets->skyboxShader->program, 0, KGFX_DISCARD_ALL);
}
