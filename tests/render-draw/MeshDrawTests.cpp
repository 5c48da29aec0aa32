// Mesh drawing: the fallbacks for missing shaders, the state words, the engine bindings and
// uniforms of a draw, the bone palette and the sort depth, read from the Noop layer's capture.
#include "RenderDrawTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "KEngine/GameObject.h"
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/InstancedMeshRenderer.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/MeshRenderer.h"
#include "KEngine/Render/SceneEnvironment.h"
#include "KEngine/Resources/VertexLayouts.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"

using draw_test::DrawSceneCaptured;
using draw_test::FindView;
using draw_test::SceneText;
using render_test::RunningEngine;

namespace
{
    // The pointers are borrowed from the scene and come in the order of its dense array. The cast
    // is unchecked and relies on that set holding nothing but mesh renderers.
    std::vector<MeshRendererAbstract*> Renderers()
    {
        std::vector<MeshRendererAbstract*> renderers;
        for (Component* component : SceneManager::GetCurrentScene()->enabledMeshRenderers.dense)
            renderers.push_back(static_cast<MeshRendererAbstract*>(component));
        return renderers;
    }

    // The result refers into the capture and is valid no longer than it. A missing view fails the
    // test, while a view without draws is a legal, empty result that some tests expect.
    const std::vector<kgfx::CapturedDraw>& GeometryDraws(const kgfx::FrameCapture& capture)
    {
        const kgfx::CapturedView* geometry = FindView(capture, "DrawSceneToTexture_Geometry");
        REQUIRE(geometry != nullptr);
        return geometry->draws;
    }

    // The scene drawn once without post-processing, as the Noop layer captured it.
    const kgfx::FrameCapture& CaptureScene()
    {
        Render::DrawSceneParams params;
        params.applyPostProcessing = false;
        return DrawSceneCaptured(params);
    }

    // The one draw of a capture's geometry view.
    kgfx::CapturedDraw OnlyGeometryDraw(const kgfx::FrameCapture& capture)
    {
        const std::vector<kgfx::CapturedDraw>& draws = GeometryDraws(capture);
        REQUIRE(draws.size() == 1);
        // Returned by value, so a test can keep the draw whatever becomes of the capture
        // afterwards.
        return draws[0];
    }

    // A shader that borrows the handles of another, for one draw.
    struct BorrowedShader
    {
        // Only the three handles are copied. Flags such as blending and culling keep the defaults
        // of a new Shader, so a test can change them without touching the shader it borrows from.
        explicit BorrowedShader(const Shader& from)
        {
            shader->program = from.program;
            shader->vsHandle = from.vsHandle;
            shader->fsHandle = from.fsHandle;
        }
        // The handles still belong to the other shader, so they are cleared before this one lets
        // go. A material that still shares the pointer then holds a shader without a program
        // instead of a second claim on the same handles.
        ~BorrowedShader()
        {
            shader->program = kgfx::invalidHandle<kgfx::ProgramHandle>();
            shader->vsHandle = kgfx::invalidHandle<kgfx::ShaderHandle>();
            shader->fsHandle = kgfx::invalidHandle<kgfx::ShaderHandle>();
        }
        // The initialiser runs before the constructor's body, which already writes through this
        // pointer.
        tinystl::shared_ptr<Shader> shader = tinystl::make_shared<Shader>();
    };

    // A running engine with its scene loaded and one tick done. Tests change renderers, meshes and
    // assets on it directly and then capture frames; each instance starts afresh, so such changes
    // do not reach the next one.
    struct DrawEngine
    {
        // `settings` holds extra lines for the settings file, which callers write with two leading
        // spaces and a closing newline. The tree must be written before RunningEngine is
        // constructed, and that is why `running` is a pointer filled in the body.
        explicit DrawEngine(const std::string& scene, const std::string& settings = "")
        {
            draw_test::WriteTree(draw_test::NoopSettings(settings), scene);
            running = std::make_unique<RunningEngine>(std::vector<std::string>{});
            REQUIRE(running->started);
            running->Tick(1);
            render = Render::Get();
        }
        // Declared first, so it exists before the body writes the tree and is destroyed only after
        // the engine, which is declared below it.
        ScratchDir scratch;
        std::unique_ptr<RunningEngine> running;
        Render* render = nullptr;
    };

    std::string OneBox()
    {
        return SceneText().Box("[0, 0, 5]", "[1, 1, 1]").Camera("[0, 0, 0]", "[0, 0, 0]").Build();
    }

    // A triangle in the stored skinned layout, every vertex with the given bone weights.
    tinystl::shared_ptr<Mesh> SkinnedTriangle(const float weights[4])
    {
        tinystl::shared_ptr<Mesh> mesh = tinystl::make_shared<Mesh>();
        mesh->name = "SkinnedTriangle";
        mesh->layout = CreateLayout(false, true, false);
        mesh->rawVertices.resize(size_t(mesh->layout.getStride()) * 3);
        const float positions[3][4] = {{-0.5f, -0.5f, 0, 1}, {0.5f, -0.5f, 0, 1}, {0, 0.5f, 0, 1}};
        // Weight slot 0 belongs to bone 0 and slot 1 to bone 1. Weights {0, 1, 0, 0} therefore
        // bind a vertex wholly to bone 1, although a single bone moves it.
        const float indices[4] = {0, 1, 0, 0};
        for (uint32_t v = 0; v < 3; ++v)
        {
            kgfx::vertexPack(positions[v], false, kgfx::Attrib::Position, mesh->layout, mesh->rawVertices.data(), v);
            kgfx::vertexPack(indices, false, kgfx::Attrib::Indices, mesh->layout, mesh->rawVertices.data(), v);
            kgfx::vertexPack(weights, false, kgfx::Attrib::Weight, mesh->layout, mesh->rawVertices.data(), v);
        }
        const uint16_t triangle[3] = {0, 1, 2};
        // Indices are stored as raw bytes, so the three 16-bit values become six bytes.
        mesh->rawIndices.assign(reinterpret_cast<const uint8_t*>(triangle), reinterpret_cast<const uint8_t*>(triangle + 3));
        mesh->bones.resize(2);
        // Init comes last, once layout, vertices, indices and bones are all in place. The tests
        // read flags such as `rigidSkin` from the mesh afterwards, and those depend on this data.
        mesh->Init();
        return mesh;
    }

    // A unit box of 24 vertices (four a face, as flat normals need) and 12 triangles wound alike
    // seen from outside, with the faults a closed surface must not have.
    struct BoxShape
    {
        int faces = 6;            // the first `faces` of the six
        // -1 matches no face. Faces are numbered by axis, the negative side first: 0 and 1 are -x
        // and +x, 2 and 3 are -y and +y, 4 and 5 are -z and +z.
        int flippedFace = -1;     // a face wound the other way
        bool degenerate = false;  // one more triangle, of zero area
        bool skinned = false;
        bool boneAFace = false;   // skinned: each face follows its own bone, so its corners part
    };

    tinystl::shared_ptr<Mesh> BoxMesh(const BoxShape& shape)
    {
        tinystl::shared_ptr<Mesh> mesh = tinystl::make_shared<Mesh>();
        mesh->name = "Box";
        mesh->layout = CreateLayout(false, shape.skinned, false);
        // There is always room for six faces. With fewer, the last vertices stay unwritten and no
        // index refers to them.
        mesh->rawVertices.resize(size_t(mesh->layout.getStride()) * 24);
        const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        std::vector<uint16_t> triangles;
        for (int face = 0; face < shape.faces; ++face)
        {
            // The corners go round counter-clockwise about +axis (u x v = axis).
            const int axis = face / 2;
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            const bool positiveSide = face % 2 == 1;
            // Each face writes its own four vertices, so every corner of the box is stored three
            // times. Faces share no index, and edges can be joined across them only by comparing
            // positions.
            for (int k = 0; k < 4; ++k)
            {
                float position[4] = {0, 0, 0, 1};
                position[axis] = positiveSide ? 0.5f : -0.5f;
                position[u] = corners[k][0];
                position[v] = corners[k][1];
                const uint32_t vertex = uint32_t(face * 4 + k);
                kgfx::vertexPack(position, false, kgfx::Attrib::Position, mesh->layout, mesh->rawVertices.data(), vertex);
                if (shape.skinned)
                {
                    const float bones[4] = {shape.boneAFace ? float(face) : 0.0f, 0, 0, 0};
                    const float weights[4] = {1, 0, 0, 0};
                    kgfx::vertexPack(bones, false, kgfx::Attrib::Indices, mesh->layout, mesh->rawVertices.data(), vertex);
                    kgfx::vertexPack(weights, false, kgfx::Attrib::Weight, mesh->layout, mesh->rawVertices.data(), vertex);
                }
            }
            // True when the triangles wind about +axis, which points out of the box on a positive
            // side and into it on a negative one. Face 2 (-y) therefore takes the second order to
            // face outwards. Flipping face 3 (+y) makes this true != true, so it takes the second
            // order as well and faces inwards.
            const bool outward = positiveSide != (face == shape.flippedFace);
            const uint16_t base = uint16_t(face * 4);
            const uint16_t outwardOrder[6] = {0, 1, 2, 0, 2, 3};
            const uint16_t inwardOrder[6] = {0, 2, 1, 0, 3, 2};
            for (uint16_t corner : outward ? outwardOrder : inwardOrder)
                triangles.push_back(uint16_t(base + corner));
        }
        // The triangle 0, 0, 1 runs along the edge between vertices 0 and 1 in both directions.
        // Unless it is skipped, that edge would be counted for more than its two real triangles.
        if (shape.degenerate)
            triangles.insert(triangles.end(), {0, 0, 1});
        mesh->rawIndices.assign(reinterpret_cast<const uint8_t*>(triangles.data()),
                                reinterpret_cast<const uint8_t*>(triangles.data() + triangles.size()));
        // Always one bone for each face, even when every vertex follows bone 0, so the same
        // palette of six matrices fits both skinned shapes.
        mesh->bones.resize(shape.skinned ? 6 : 0);
        mesh->Init();
        return mesh;
    }

    // A material drawn with the skinned lit shader of the default assets.
    tinystl::shared_ptr<Material> SkinnedMaterial(const DefaultRenderAssets& assets)
    {
        const tinystl::shared_ptr<Material> skin = tinystl::make_shared<Material>();
        skin->shader = assets.mainSkinnedShader;
        return skin;
    }

    // The draws of a capture's shadow views, in view order.
    std::vector<kgfx::CapturedDraw> ShadowViewDraws(const kgfx::FrameCapture& capture)
    {
        std::vector<kgfx::CapturedDraw> draws;
        // Searching backwards from position 0 can match only at the start of the name, so this is
        // a prefix test that covers however many shadow views the frame has.
        for (const kgfx::CapturedView& view : capture.views)
            if (view.name.rfind("Shadowmap view", 0) == 0)
                draws.insert(draws.end(), view.draws.begin(), view.draws.end());
        return draws;
    }

    // The cull bits are masked out and compared as a whole, so a draw that culls nothing, or culls
    // the other winding, gives false.
    bool CullsBackFaces(const kgfx::CapturedDraw& draw)
    {
        return (draw.state & KGFX_STATE_CULL_MASK) == KGFX_STATE_CULL_CCW;
    }
}

TEST_CASE("A mesh is a closed surface when every edge joins two triangles wound alike, its split corners moving together")
{
    DrawEngine engine(OneBox());
    struct Case
    {
        const char* what;
        BoxShape shape;
        bool closed;
    };
    // The inner braces fill BoxShape in the order of its fields. Without face 5 its four border
    // edges have one triangle each; with face 3 flipped its border edges run the same way as their
    // neighbours'. With a bone for each face, corners at one position can move apart, so the
    // surface may open when posed.
    const Case cases[] = {
        {"a whole box", {}, true},
        {"five faces", {5}, false},
        {"one face wound the other way", {6, 3}, false},
        {"with a triangle of zero area", {6, -1, true}, true},
        {"skinned, one bone", {6, -1, false, true}, true},
        {"skinned, a bone a face", {6, -1, false, true, true}, false},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.what);
        CHECK(BoxMesh(c.shape)->closedSurface == c.closed);
    }
}

TEST_CASE("Shadow views cull the back faces of closed surfaces drawn unmirrored and draw both faces of the rest")
{
    DrawEngine engine(SceneText()
                          .Box("[0, 0, 5]", "[1, 1, 1]", "box", "resources/materials/default.asset$0", false)
                          .ShadowedDirLight("[50, -30, 0]", 1.0f)
                          .Camera("[0, 0, 0]", "[0, 0, 0]")
                          .Build());
    MeshRendererAbstract* renderer = Renderers().at(0);
    const tinystl::shared_ptr<Material> skin = SkinnedMaterial(*engine.render->defaultAssets);
    const tinystl::shared_ptr<Material> plain = renderer->material;
    struct Case
    {
        const char* what;
        BoxShape shape;
        // The value has two jobs: zero selects the plain material and an empty palette, anything
        // else the skinned material and six matrices. -1 mirrors the pose in x, which reverses the
        // winding of every triangle on screen.
        float paletteScaleX; // posed with a bone palette of this x scale; 0: not skinned
        bool shadowCulls;
    };
    const Case cases[] = {
        {"a closed box", {}, 0.0f, true},
        {"an open box", {5}, 0.0f, false},
        {"a closed skin", {6, -1, false, true}, 1.0f, true},
        {"a closed skin posed mirrored", {6, -1, false, true}, -1.0f, false},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.what);
        renderer->mesh = BoxMesh(c.shape);
        renderer->material = c.paletteScaleX != 0.0f ? skin : plain;
        // The bone carries the box to z 5 itself, since a posed mesh is drawn where its palette
        // puts it and not where its transform does.
        const ke::Matrix4 bone = ke::Matrix4::Transform(ke::Vector3(0.0f, 0.0f, 5.0f), ke::Matrix3::Identity(),
                                                        ke::Vector3(c.paletteScaleX, 1.0f, 1.0f));
        renderer->bonesFinalMatrices.clear();
        renderer->bonesFinalMatrices.resize(c.paletteScaleX != 0.0f ? 6 : 0, bone);
        // The previous frame's palette is kept equal in size and content, so the two never
        // disagree about the number of bones and the pose has no motion.
        renderer->bonesFinalMatricesPrevFrame = renderer->bonesFinalMatrices;
        const kgfx::FrameCapture& capture = CaptureScene();
        const kgfx::CapturedDraw geometry = OnlyGeometryDraw(capture);
        // The geometry view culls in all four cases, the open box and the mirrored skin included.
        // Only the shadow views depend on the shape and the pose.
        CHECK(CullsBackFaces(geometry));
        const std::vector<kgfx::CapturedDraw> shadow = ShadowViewDraws(capture);
        REQUIRE(shadow.size() == 1);
        CHECK((shadow[0].state & KGFX_STATE_CULL_MASK) == (c.shadowCulls ? KGFX_STATE_CULL_CCW : 0));
    }
}

TEST_CASE("A material without a usable shader draws the broken material, or nothing")
{
    ScratchDir outer;
    struct Case
    {
        const char* name;
        bool drawBrokenShaders;
        bool nullMaterial;
        bool removeBrokenMaterial;
        bool drawsBroken;
    };
    // A null material and a shader without a program are treated alike. The last row shows that
    // the setting alone is not enough: with the broken material gone as well, the renderer is left
    // out of the frame.
    const Case cases[] = {
        {"no program, setting on", true, false, false, true},
        {"no program, setting off", false, false, false, false},
        {"null material", true, true, false, true},
        {"no broken material", true, false, true, false},
    };
    for (const Case& c : cases)
    {
        INFO(c.name);
        DrawEngine engine(OneBox(), std::string("  drawBrokenShaders: ") + (c.drawBrokenShaders ? "true" : "false") + "\n");
        MeshRendererAbstract* renderer = Renderers().at(0);
        if (c.nullMaterial)
        {
            renderer->material.reset();
        }
        else
        {
            renderer->material = tinystl::make_shared<Material>();
            // A newly made Shader has no program. This is the case of a material that has a shader
            // which cannot draw, as opposed to having no material at all.
            renderer->material->shader = tinystl::make_shared<Shader>();
        }
        if (c.removeBrokenMaterial)
            engine.render->defaultAssets->brokenMat.reset();
        const std::vector<kgfx::CapturedDraw>& draws = GeometryDraws(DrawSceneCaptured(Render::DrawSceneParams()));
        REQUIRE(draws.size() == (c.drawsBroken ? 1u : 0u));
        // The guard is needed in the last case, where `brokenMat` has been reset and must not be
        // dereferenced.
        if (c.drawsBroken)
            CHECK(draws[0].program.idx == engine.render->defaultAssets->brokenMat->shader->program.idx);
    }
}

TEST_CASE("The state word of a draw follows the shader's stages, blending and the pass")
{
    DrawEngine engine(OneBox());
    MeshRendererAbstract* renderer = Renderers().at(0);
    const Shader& pbr = *engine.render->defaultAssets->mainShader;
    // Declared after the engine, so the borrowed handles are cleared before the engine shuts down.
    BorrowedShader borrowed(pbr);
    renderer->material = tinystl::make_shared<Material>();
    renderer->material->shader = borrowed.shader;
    Shader& shader = *borrowed.shader;

    constexpr uint64_t base = KGFX_STATE_MSAA | KGFX_STATE_DEPTH_TEST_LEQUAL | KGFX_STATE_CULL_CCW;
    constexpr uint64_t blend = KGFX_STATE_WRITE_RGB | KGFX_STATE_WRITE_A | KGFX_STATE_BLEND_ALPHA;
    struct Case
    {
        bool hasFragment, alphaBlending, debugOverdraw, disableCulling;
        uint64_t expected;
    };
    // Opaque draws write colour and depth. Blended and overdraw draws write colour and alpha and
    // leave depth alone. Without a fragment stage the RGB write goes, while alpha and blending
    // stay if the shader asks for them. Disabled culling only removes the cull bit from the base.
    const Case cases[] = {
        {true, false, false, false, base | KGFX_STATE_WRITE_RGB | KGFX_STATE_WRITE_Z},
        {true, true, false, false, base | blend},
        {true, false, true, false, base | blend},
        {true, false, false, true, (base & ~KGFX_STATE_CULL_CCW) | KGFX_STATE_WRITE_RGB | KGFX_STATE_WRITE_Z},
        {false, true, false, false, base | KGFX_STATE_WRITE_A | KGFX_STATE_BLEND_ALPHA},
        {false, false, false, false, base | KGFX_STATE_WRITE_Z},
    };
    for (const Case& c : cases)
    {
        INFO("fragment " << c.hasFragment << " blending " << c.alphaBlending << " overdraw " << c.debugOverdraw
                         << " no culling " << c.disableCulling);
        shader.fsHandle = c.hasFragment ? pbr.fsHandle : kgfx::invalidHandle<kgfx::ShaderHandle>();
        shader.isAlphaBlending = c.alphaBlending;
        // The shader's debug flag and the debug type in the settings are switched together, so the
        // overdraw row is a draw in overdraw mode with a shader marked for it.
        shader.isDebugShader = c.debugOverdraw;
        shader.disableCulling = c.disableCulling;
        engine.render->renderSettings->debugType = c.debugOverdraw ? RenderDebugDrawType::Overdraw : RenderDebugDrawType::None;
        // The debug preset would swap the shader: leave it out.
        engine.render->defaultAssets->debugPreset.reset();
        const kgfx::CapturedDraw draw = OnlyGeometryDraw(CaptureScene());
        CHECK(draw.state == c.expected);
    }
}

TEST_CASE("Every material draw binds the engine's samplers and sends the renderer's mask bit for bit")
{
    DrawEngine engine(SceneText()
                          .Box("[0, 0, 5]", "[1, 1, 1]")
                          .Box("[1, 0, 5]", "[1, 1, 1]")
                          .Box("[-1, 0, 5]", "[1, 1, 1]", "other", "resources/materials/broken.asset$0")
                          .Camera("[0, 0, 0]", "[0, 0, 0]")
                          .Build());
    std::vector<MeshRendererAbstract*> renderers = Renderers();
    REQUIRE(renderers.size() == 3);
    // The third renderer's mask is left as it is, which gives the 0 in the sorted list below. All
    // bits set and a small number are the two values that a conversion to float would damage or
    // hide.
    renderers[0]->mask = 0xffffffffu;
    renderers[1]->mask = 5u;
    const std::vector<kgfx::CapturedDraw>& draws = GeometryDraws(DrawSceneCaptured(Render::DrawSceneParams()));
    REQUIRE(draws.size() == 3);

    std::vector<uint32_t> masks;
    for (const kgfx::CapturedDraw& draw : draws)
    {
        // These are the stages every material draw must have bound, whichever texture it is.
        // Stages 0 to 4 and 8 are not checked here.
        for (const uint8_t stage : {5, 6, 7, 9, 10, 11, 12, 13})
        {
            bool bound = false;
            for (const kgfx::CapturedBinding& binding : draw.bindings)
                bound = bound || binding.stage == stage;
            INFO("stage " << int(stage));
            CHECK(bound);
        }
        const kgfx::CapturedUniform* objectMask = draw.findUniform("u_objectMask");
        REQUIRE(objectMask != nullptr);
        REQUIRE(objectMask->value.size() == 4);
        // The uniform is made of floats but carries the mask's raw bits. 0xffffffff read as a
        // float is a NaN, unequal even to itself, so the bits are copied out and compared as an
        // integer.
        uint32_t bits = 0;
        memcpy(&bits, &objectMask->value[0], sizeof(bits));
        masks.push_back(bits);
        // The second component flags a lightmap offset and the third a bone palette. These boxes
        // have neither, so both must be zero.
        CHECK(objectMask->value[1] == 0.0f);
        CHECK(objectMask->value[2] == 0.0f);
    }
    // Draws need not come in the order of the renderers, so the masks are compared as a sorted
    // set.
    std::sort(masks.begin(), masks.end());
    CHECK(masks == std::vector<uint32_t>{0u, 5u, 0xffffffffu});

    // Draws of one material share their sort depth.
    const kgfx::ProgramHandle broken = engine.render->defaultAssets->brokenMat->shader->program;
    std::vector<uint32_t> defaultDepths;
    uint32_t brokenDepth = 0;
    for (const kgfx::CapturedDraw& draw : draws)
    {
        if (draw.program.idx == broken.idx)
            brokenDepth = draw.depth;
        else
            defaultDepths.push_back(draw.depth);
    }
    // Two of the three draws having the default program means exactly one had the broken one, so
    // `brokenDepth` was really set before it is compared.
    REQUIRE(defaultDepths.size() == 2);
    CHECK(defaultDepths[0] == defaultDepths[1]);
    CHECK(brokenDepth != defaultDepths[0]);
}

TEST_CASE("A skeleton beyond the bone palette draws its first bones with one warning naming the mesh")
{
    DrawEngine engine(OneBox());
    MeshRendererAbstract* renderer = Renderers().at(0);
    // The mesh is still the plain unit cube: the length of the renderer's palette is what counts
    // as the number of bones. 70 is more than `kMaxBones`, so the draw must carry the maximum and
    // no more.
    renderer->bonesFinalMatrices.resize(70, ke::Matrix4::Identity());
    renderer->bonesFinalMatricesPrevFrame = renderer->bonesFinalMatrices;
    LogCapture log;
    Render::DrawSceneParams params;
    params.applyPostProcessing = false;
    // Two frames exceed the palette in the same way, so the single log line expected below proves
    // that the warning is not repeated for each frame.
    for (int frame = 0; frame < 2; ++frame)
    {
        const std::vector<kgfx::CapturedDraw>& draws = GeometryDraws(DrawSceneCaptured(params));
        REQUIRE(draws.size() == 1);
        CHECK(draws[0].numMatrices == kgfx::kMaxBones);
        const kgfx::CapturedUniform* objectMask = draws[0].findUniform("u_objectMask");
        REQUIRE(objectMask != nullptr);
        CHECK(objectMask->value[2] == 1.0f);
    }
    CHECK(log.LinesStartingWith({"Mesh 'UnitCube' has 70 bones"}).size() == 1);
}

TEST_CASE("Frustum culling leaves out renderers the camera does not see, unless the setting is off")
{
    for (const bool culling : {true, false})
    {
        // The second box lies behind the camera, so it is the one that culling removes.
        DrawEngine engine(SceneText().Box("[0, 0, 5]", "[1, 1, 1]").Box("[0, 0, -5]", "[1, 1, 1]").Camera("[0, 0, 0]", "[0, 0, 0]").Build(),
                          std::string("  frustumCulling: ") + (culling ? "true" : "false") + "\n");
        CHECK(GeometryDraws(DrawSceneCaptured(Render::DrawSceneParams())).size() == (culling ? 1u : 2u));
        // The argument alone does not cull.
        Render::DrawSceneParams params;
        // Culling needs both the setting and the argument. With the argument off both boxes are
        // drawn, whatever the setting says.
        params.frustumCulling = false;
        CHECK(GeometryDraws(DrawSceneCaptured(params)).size() == 2u);
    }
}

TEST_CASE("The bounds of a scene's renderers, all or static only, and multH")
{
    DrawEngine engine(SceneText().Box("[0, 0, 5]", "[2, 2, 2]").Box("[10, 0, 0]", "[1, 1, 1]", "util box").Camera("[0, 0, 0]", "[0, 0, 0]").Build());
    const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
    // The first box, two units wide at z 5, spans x -1 to 1 and z 4 to 6. The second, one unit
    // wide at x 10, ends at 10.5. The expected values are the union of the two.
    const AABB all = engine.render->CalcRenderAABB(scene, false);
    CHECK(all.min.x == Approx(-1.0f));
    CHECK(all.max.x == Approx(10.5f));
    CHECK(all.max.z == Approx(6.0f));
    // Utility objects do not count for static bounds.
    const AABB statics = engine.render->CalcRenderAABB(scene, true);
    CHECK(statics.max.x == Approx(1.0f));
    // A scene without renderers gives an inverted box whose minimum is the largest vector, not a
    // box at the origin. A caller must expect this before using the bounds as a size or a centre.
    CHECK(engine.render->CalcRenderAABB(tinystl::make_shared<Scene>(), false).min.x == ke::Vector3_max.x);

    ke::Matrix4 m = ke::Matrix4::Identity();
    // This makes w = -2 for any point. Dividing by w would turn (2, -4, 6) into (-1, 2, -3); the
    // expected (1, -2, 3) shows that multH divides by the magnitude of w and keeps the signs of
    // the components.
    m(3, 3) = -2.0f;
    const ke::Vector3 v = multH(m, ke::Vector3(2.0f, -4.0f, 6.0f));
    CHECK(v.x == 1.0f);
    CHECK(v.y == -2.0f);
    CHECK(v.z == 3.0f);
}

TEST_CASE("A mesh with lightmap coordinates takes its offset from the environment's table when its index is in it")
{
    DrawEngine engine(OneBox());
    MeshRendererAbstract* renderer = Renderers().at(0);
    tinystl::shared_ptr<Mesh> mesh = tinystl::make_shared<Mesh>();
    mesh->name = "lightmapped";
    mesh->layout = CreateLayout(false, false, true);
    mesh->rawVertices.resize(size_t(mesh->layout.getStride()) * 3);
    // These six bytes are the 16-bit indices 0, 1 and 2, low byte first.
    for (const uint8_t byte : {0, 0, 1, 0, 2, 0})
        mesh->rawIndices.push_back(byte);
    // No positions are written into the vertices, so the bounds are given by hand instead of being
    // taken from them.
    mesh->boundingSphere = Sphere(ke::Vector3(0.0f, 0.0f, 0.0f), 1.0f);
    mesh->Init();
    renderer->SetMesh(mesh);
    const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
    scene->environment = tinystl::make_shared<SceneEnvironment>();
    scene->environment->lightmapData = tinystl::make_shared<BakedLightmapData>();
    // The table has a single entry, so index 0 is in it, -1 lies before it and 1 is just past its
    // end.
    scene->environment->lightmapData->lightmapOffsets.push_back(ke::Vector4(0.5f, 0.25f, 0.125f, 0.0625f));

    struct Case
    {
        int32_t index;
        float flag;
    };
    for (const Case c : {Case{0, 1.0f}, Case{-1, 0.0f}, Case{1, 0.0f}})
    {
        INFO("index " << c.index);
        renderer->lightmapMeshIndex = c.index;
        const kgfx::CapturedDraw draw = OnlyGeometryDraw(CaptureScene());
        const kgfx::CapturedUniform* objectMask = draw.findUniform("u_objectMask");
        REQUIRE(objectMask != nullptr);
        CHECK(objectMask->value[1] == c.flag);
        // A draw with a valid lightmap entry keeps the full shader. With an index outside the
        // table the mesh counts as not lightmapped, and the plain variant draws despite the
        // coordinates in its layout.
        const Shader& expected = c.flag == 1.0f ? *engine.render->defaultAssets->mainShader
                                                : *engine.render->defaultAssets->mainShaderPlain;
        CHECK(draw.program.idx == expected.program.idx);
        if (c.flag == 1.0f)
        {
            const kgfx::CapturedUniform* offset = draw.findUniform("u_lightmapOffset");
            REQUIRE(offset != nullptr);
            CHECK(offset->value == std::vector<float>{0.5f, 0.25f, 0.125f, 0.0625f});
        }
    }
}

TEST_CASE("Main lit shaders draw their simple-lighting variant only where the paths it leaves out add nothing")
{
    // Without screen-space occlusion and an environment cube the simple variant's plain-ambient form
    // draws; the blocks below check each.
    const auto geometryProgram = []() {
        // Every call renders a new frame, so it sees whatever the test has just changed. It also
        // requires exactly one geometry draw, so anything extra in the scene must be gone before
        // it is called.
        const kgfx::CapturedDraw draw = OnlyGeometryDraw(CaptureScene());
        return draw.program.idx;
    };
    {
        DrawEngine engine(OneBox());
        const DefaultRenderAssets& assets = *engine.render->defaultAssets;
        REQUIRE(assets.mainShaderSimple);
        REQUIRE(assets.mainShaderSimple->HasProgram());
        CHECK(assets.mainShaderSimple->program.idx != assets.mainShader->program.idx);
        MeshRendererAbstract* renderer = Renderers().at(0);
        // The variants replace the main shader at draw time: the material still names
        // `mainShader`, while the captured draw below has another program.
        REQUIRE(renderer->material->shader == assets.mainShader);
        REQUIRE((assets.mainShaderPlain && assets.mainShaderPlain->HasProgram()));
        CHECK(geometryProgram() == assets.mainShaderPlain->program.idx);

        const tinystl::shared_ptr<Material> plain = renderer->material;
        const tinystl::shared_ptr<Material> glowing = tinystl::make_shared<Material>();
        glowing->shader = assets.mainShader;
        // Any emissive colour has to be added by the shader, and the simple variants leave that
        // path out. The plain material is put back afterwards so that the next steps change one
        // thing at a time.
        glowing->SetColor("uparam_emissiveColor", Color(0.0f, 0.0f, 0.5f, 1.0f));
        renderer->material = glowing;
        CHECK(geometryProgram() == assets.mainShader->program.idx);
        renderer->material = plain;

        const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
        scene->environment = tinystl::make_shared<SceneEnvironment>();
        scene->environment->shField = tinystl::make_shared<SHField>();
        // A spherical-harmonics field with a data texture needs the full shader. Forcing its
        // fallback below makes the renderer ignore the field, and the plain variant returns
        // although the texture is still set.
        scene->environment->shField->dataTexture = assets.whiteTexture;
        CHECK(geometryProgram() == assets.mainShader->program.idx);
        scene->environment->shField->forceUseFallback = true;
        CHECK(geometryProgram() == assets.mainShaderPlain->program.idx);
        // An environment cube is read: the simple variant keeps it.
        scene->environment->skyboxCubemap = assets.defaultCubemap;
        CHECK(geometryProgram() == assets.mainShaderSimple->program.idx);
        // Without the cube the scene is back to plain ambient, which the instanced check below
        // expects.
        scene->environment->skyboxCubemap.reset();

        InstancedMeshRenderer crowd;
        crowd.mesh = assets.unitCube;
        crowd.material = assets.mainInstancedMaterial;
        REQUIRE(crowd.Init(scene));
        crowd.EmplaceBack(InstancedMeshRenderer::InstanceInfo{
            ke::AffineTransform(ke::Matrix3::Identity(), ke::Vector3(0.0f, 0.0f, 5.0f)), Color(1.0f, 1.0f, 1.0f, 1.0f)});
        Render::DrawSceneParams params;
        params.applyPostProcessing = false;
        const std::vector<kgfx::CapturedDraw>& draws = GeometryDraws(DrawSceneCaptured(params));
        // The frame draws the box as well, so the crowd's draw is picked out by its instance count
        // of 1, for the one instance added above.
        const auto instanced = std::find_if(draws.begin(), draws.end(),
                                            [](const kgfx::CapturedDraw& draw) { return draw.numInstances == 1; });
        REQUIRE(instanced != draws.end());
        CHECK(instanced->program.idx == assets.mainInstancedShaderPlain->program.idx);
        // The crowd must leave the scene here: `geometryProgram` accepts only one draw, and
        // `crowd` itself is a local that goes out of scope with this block.
        crowd.Term();

        // Without a variant in the default assets the one before it draws.
        engine.render->defaultAssets->mainShaderPlain.reset();
        // The fallback goes one step at a time: without the plain variant the simple one draws,
        // and without that the main shader. The resets follow the same order so that each step is
        // seen.
        CHECK(geometryProgram() == assets.mainShaderSimple->program.idx);
        engine.render->defaultAssets->mainShaderSimple.reset();
        CHECK(geometryProgram() == assets.mainShader->program.idx);
    }
    {
        // A frame that draws screen-space occlusion reads it: the simple variant keeps it.
        DrawEngine engine(OneBox(), "  zPrepass: true\n  ssao: true\n");
        Render::DrawSceneParams params;
        params.applyPostProcessing = true;
        const std::vector<kgfx::CapturedDraw>& draws = GeometryDraws(DrawSceneCaptured(params));
        REQUIRE(draws.size() == 1);
        CHECK(draws[0].program.idx == engine.render->defaultAssets->mainShaderSimple->program.idx);
    }
    {
        // A point light (and likewise a decal) in the light list needs the cluster loop.
        DrawEngine engine(
            SceneText().Box("[0, 0, 5]", "[1, 1, 1]").PointLight("[0, 1, 4]", 3.0f, 1.0f).Camera("[0, 0, 0]", "[0, 0, 0]").Build());
        CHECK(geometryProgram() == engine.render->defaultAssets->mainShader->program.idx);
    }
}

TEST_CASE("Cluster lights and decals keep the full lighting only on the draws their spheres reach")
{
    const auto drawnProgram = []() {
        const kgfx::CapturedDraw draw = OnlyGeometryDraw(CaptureScene());
        // The item list must be filled in every case, including those out of reach. Otherwise a
        // plain variant could come from an empty list and would say nothing about the test of
        // spheres for each draw.
        CHECK(Render::Get()->GetMainRenderData().hasClusterItems);
        return draw.program.idx;
    };
    // The unit box at z 5 has a sphere of radius 0.866; a unit decal box's sphere is as large.
    struct Case
    {
        const char* what;
        SceneText item;
        bool reaches;
    };
    // The light is 2.5 from the box's centre: 1.7 + 0.866 = 2.566 reaches it, 1.5 + 0.866 = 2.366
    // does not. For a decal the limit is 0.866 * 2 = 1.732, between 1.6 and 1.8. Only spheres are
    // compared: at 1.6 the two boxes themselves are still 0.6 apart.
    const Case cases[] = {
        {"a light reaching the box's sphere", SceneText().PointLight("[2.5, 0, 5]", 1.7f, 1.0f), true},
        {"a light short of it", SceneText().PointLight("[2.5, 0, 5]", 1.5f, 1.0f), false},
        {"a decal whose corners reach it", SceneText().Decal("[1.6, 0, 5]", "[0, 0, 0]", "[1, 1, 1]",
                                                               "  parameters: resources/decals/bulletHole.asset$0\n  alpha: 1\n"),
         true},
        {"a decal clear of it", SceneText().Decal("[1.8, 0, 5]", "[0, 0, 0]", "[1, 1, 1]",
                                                  "  parameters: resources/decals/bulletHole.asset$0\n  alpha: 1\n"),
         false},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.what);
        // The cases are const and the builder's calls change the scene, so each case is completed
        // on a copy.
        SceneText scene = c.item;
        DrawEngine engine(scene.Box("[0, 0, 5]", "[1, 1, 1]").Camera("[0, 0, 0]", "[0, 0, 0]").Build());
        const DefaultRenderAssets& assets = *engine.render->defaultAssets;
        REQUIRE(std::fabs(Renderers().at(0)->mesh->boundingSphere.radius - 0.866f) < 0.001f);
        CHECK(drawnProgram() == (c.reaches ? assets.mainShader : assets.mainShaderPlain)->program.idx);
    }

    // A skinned draw is where its bone palette puts it, whatever its transform.
    DrawEngine engine(SceneText()
                          .Box("[0, 0, 5]", "[1, 1, 1]", "box", "resources/materials/default.asset$0", false)
                          .PointLight("[2.5, 0, 5]", 1.5f, 1.0f)
                          .Camera("[0, 0, 0]", "[0, 0, 0]")
                          .Build());
    const DefaultRenderAssets& assets = *engine.render->defaultAssets;
    MeshRendererAbstract* renderer = Renderers().at(0);
    renderer->material = SkinnedMaterial(assets);
    struct SkinCase
    {
        const char* what;
        float weights[4];
        float paletteX;
        const Shader* drawn;
    };
    // The skin's sphere has radius 0.75, so the light reaches it within 1.5 + 0.75 = 2.25. A bone
    // at x 0 is 2.5 away and clear of it; at x 1 it is 1.5 away and inside. With blended weights
    // one bone's matrix does not place the sphere, so the full shader is kept even though both
    // bones are clear of the light.
    const SkinCase skinCases[] = {
        {"rigid, clear of the light", {1, 0, 0, 0}, 0.0f, assets.mainSkinnedShaderPlainRigid.get()},
        {"rigid, posed into the light", {1, 0, 0, 0}, 1.0f, assets.mainSkinnedShaderRigid.get()},
        {"blended: bounds unknown", {0.5f, 0.5f, 0, 0}, 0.0f, assets.mainSkinnedShader.get()},
    };
    for (const SkinCase& c : skinCases)
    {
        CAPTURE(c.what);
        renderer->mesh = SkinnedTriangle(c.weights);
        // Set after the mesh is built, so that the distances above rest on a known radius. It
        // encloses the triangle, whose farthest vertices are about 0.707 from the origin.
        renderer->mesh->boundingSphere = Sphere(ke::Vector3(0.0f, 0.0f, 0.0f), 0.75f);
        const ke::Matrix4 bone =
            ke::Matrix4::Transform(ke::Vector3(c.paletteX, 0.0f, 5.0f), ke::Matrix3::Identity(), ke::Vector3(1.0f, 1.0f, 1.0f));
        renderer->bonesFinalMatrices.clear();
        renderer->bonesFinalMatrices.resize(2, bone);
        renderer->bonesFinalMatricesPrevFrame = renderer->bonesFinalMatrices;
        REQUIRE(c.drawn);
        CHECK(drawnProgram() == c.drawn->program.idx);
    }
}

TEST_CASE("Posed meshes whose every vertex follows its first bone draw the rigid-skin variants when lit and in shadow")
{
    DrawEngine engine(SceneText()
                          .Box("[0, 0, 5]", "[1, 1, 1]", "box", "resources/materials/default.asset$0", false)
                          .ShadowedDirLight("[50, -30, 0]", 1.0f)
                          .Camera("[0, 0, 0]", "[0, 0, 0]")
                          .Build());
    const DefaultRenderAssets& assets = *engine.render->defaultAssets;
    // The table below reads the programs of these variants, so a missing one must stop the test
    // here rather than be dereferenced or hidden by a fallback.
    REQUIRE((assets.mainSkinnedShaderPlainRigid && assets.mainSkinnedShaderPlainRigid->HasProgram()));
    REQUIRE((assets.depthOnlyShaderSkinnedRigid && assets.depthOnlyShaderSkinnedRigid->HasProgram()));
    // Shadow draws of an ordinary skin use the depth-only shader attached to its lit shader. Only
    // the rigid case swaps it for another.
    const uint16_t skinnedDepth = assets.mainSkinnedShader->depthOnlyShader->program.idx;
    MeshRendererAbstract* renderer = Renderers().at(0);
    renderer->material = SkinnedMaterial(assets);

    struct Case
    {
        const char* what;
        float weights[4];
        bool posed;
        bool rigid;
        uint16_t geometry, shadow;
    };
    // A rigid vertex has its full weight in the first slot. A lone bone in the second slot, or one
    // at half weight, does not qualify. The last row keeps the two conditions apart: the mesh is
    // rigid, but without a palette the ordinary skinned variants draw.
    const Case cases[] = {
        {"one bone", {1, 0, 0, 0}, true, true, assets.mainSkinnedShaderPlainRigid->program.idx,
         assets.depthOnlyShaderSkinnedRigid->program.idx},
        {"two bones", {0.5f, 0.5f, 0, 0}, true, false, assets.mainSkinnedShaderPlain->program.idx, skinnedDepth},
        {"one bone, not the first", {0, 1, 0, 0}, true, false, assets.mainSkinnedShaderPlain->program.idx, skinnedDepth},
        {"one bone at half weight", {0.5f, 0, 0, 0}, true, false, assets.mainSkinnedShaderPlain->program.idx, skinnedDepth},
        {"one bone, not posed", {1, 0, 0, 0}, false, true, assets.mainSkinnedShaderPlain->program.idx, skinnedDepth},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.what);
        renderer->mesh = SkinnedTriangle(c.weights);
        // The flag describes the mesh alone, so it is checked before the palette is set and does
        // not depend on the pose.
        CHECK(renderer->mesh->rigidSkin == c.rigid);
        renderer->bonesFinalMatrices.clear();
        renderer->bonesFinalMatrices.resize(c.posed ? 2 : 0, ke::Matrix4::Identity());
        renderer->bonesFinalMatricesPrevFrame = renderer->bonesFinalMatrices;
        const kgfx::FrameCapture& capture = CaptureScene();
        const kgfx::CapturedDraw geometry = OnlyGeometryDraw(capture);
        CHECK(geometry.program.idx == c.geometry);
        const std::vector<kgfx::CapturedDraw> shadow = ShadowViewDraws(capture);
        REQUIRE(shadow.size() == 1);
        CHECK(shadow[0].program.idx == c.shadow);
    }
}

TEST_CASE("Alpha-cutout materials draw the main shader where their albedo alpha cannot fall below the cutoff")
{
    DrawEngine engine(OneBox());
    const DefaultRenderAssets& assets = *engine.render->defaultAssets;
    REQUIRE((assets.mainAlphaCutoutShaderPlain && assets.mainAlphaCutoutShaderPlain->HasProgram()));
    // The expected programs are the plain variants, since this scene has no lights, environment or
    // occlusion. The cases therefore differ only in whether the alpha test is kept.
    const uint16_t opaque = assets.mainShaderPlain->program.idx;
    const uint16_t cutout = assets.mainAlphaCutoutShaderPlain->program.idx;
    MeshRendererAbstract* renderer = Renderers().at(0);

    struct Case
    {
        const char* what;
        float textureAlpha;  // negative: no texture of the material's own
        float colorAlpha;
        uint16_t program;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The lowest possible alpha is the texture's minimum times the colour's alpha. 0.625 * 0.8 =
    // 0.5 is just at the cutoff and counts as opaque; 0.6 * 0.8 = 0.48 falls below it. An unknown
    // minimum is stored as 0, which keeps the cutout. A NaN product must keep it too, so the
    // comparison has to fail towards the cutout shader.
    const Case cases[] = {
        {"the shader's white default", -1.0f, 1.0f, opaque},
        {"opaque texels", 1.0f, 1.0f, opaque},
        {"product at the cutoff", 0.625f, 0.8f, opaque},
        {"product below the cutoff", 0.6f, 0.8f, cutout},
        {"texels of unknown alpha", 0.0f, 1.0f, cutout},
        {"negative colour alpha", 1.0f, -1.0f, cutout},
        {"NaN colour alpha", 1.0f, nan, cutout},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.what);
        // A new material for each case, so that no texture or colour is left over from the one
        // before.
        const tinystl::shared_ptr<Material> material = tinystl::make_shared<Material>();
        material->shader = assets.mainAlphaCutoutShader;
        material->SetColor("uparam_albedoColor", Color(1.0f, 1.0f, 1.0f, c.colorAlpha));
        if (c.textureAlpha >= 0.0f)
        {
            const tinystl::shared_ptr<Texture> texture = tinystl::make_shared<Texture>();
            // The texture has no pixels here. The choice of shader rests on this recorded minimum,
            // which is set by hand.
            texture->minSampledAlpha = c.textureAlpha;
            material->SetTexture("sparam_albedoTexture", texture);
        }
        renderer->material = material;
        const kgfx::CapturedDraw draw = OnlyGeometryDraw(CaptureScene());
        CHECK(draw.program.idx == c.program);
    }
}
