// Materials of imported models: made from the records of the converted model file, with the
// renderer's alpha-cutoff PBR shader whatever shader their text names.

#include "KEngine/Resources/Mesh.h"
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/Render.h"
#include "RenderTestSupport.h"
#include "ResourceTestSupport.h"

using namespace render_test;

namespace
{
    const char* const kMaterialText = R"(params:
  colors:
    - name: uparam_albedoColor
      value: {r: 1, g: 0.5, b: 0, a: 1}
shader: shaders/probe.asset$0
)";

    // A converted model of two materials and nothing else.
    void WriteModel(const ScratchFolder& library)
    {
        resources_test::TestContent content;
        content.materials.push_back({"Painted", kMaterialText});
        content.materials.push_back({"Plain", "{}"});
        const BinaryBuffer file = resources_test::Compress(resources_test::WriteContent(content));
        library.Write("models/box.glb/MeshAsset", file.GetData().data(), file.GetData().size());
    }
}

TEST_CASE("Imported materials are read from their records and get the alpha-cutoff PBR shader", "[render][model]")
{
    ShaderFixture fixture;
    ScratchFolder library("model");
    WriteModel(library);
    library.MountAsLibrary();
    tinystl::shared_ptr<Shader> alphaCutOff = tinystl::make_shared<Shader>();
    tinystl::shared_ptr<Render> render;

    SECTION("with a render system")
    {
        render = tinystl::make_shared<Render>();
        render->defaultAssets = tinystl::make_shared<DefaultRenderAssets>();
        render->defaultAssets->defaultPbrShaderAlphaCutOff = alphaCutOff;
    }
    SECTION("without a render system") {}

    tinystl::shared_ptr<FullMeshAsset> model = fixture.Load<FullMeshAsset>("models/box.glb$FullMeshAsset");
    REQUIRE(model);
    REQUIRE(model->materials.size() == 2);
    REQUIRE(model->materialNames.size() == 2);
    const tinystl::shared_ptr<Material>& painted = model->materials[0];
    REQUIRE(painted);
    CHECK(painted == fixture.Load<Material>("models/box.glb$Painted"));
    CHECK(painted->params.GetColor("uparam_albedoColor", Color()) == Color(1, 0.5f, 0, 1));
    // The shader named in the text is not the one the material keeps, once the load is done.
    CHECK(painted->shader == (render ? alphaCutOff : tinystl::shared_ptr<Shader>()));
    CHECK(model->materials[1]->shader == painted->shader);
    CHECK_FALSE(painted->IsBaked());
    CHECK(model->materialNames[1] == "Plain");
}

TEST_CASE("A model whose material records break off leaves no reference pending into its dropped materials", "[render][model]")
{
    ShaderFixture fixture;
    ScratchFolder library("brokenModel");
    resources_test::TestContent content;
    // The first material asks for an object of another file; the second record is cut short.
    content.materials.push_back({"Textured", "params:\n  textures:\n    - name: sparam_albedo\n      value: shaders/probe.asset$0\n"});
    content.materials.push_back({"Cut", "{}"});
    std::vector<uint8_t> bytes = resources_test::WriteContent(content);
    bytes.resize(bytes.size() - 4);
    const BinaryBuffer file = resources_test::Compress(bytes);
    library.Write("models/cut.glb/MeshAsset", file.GetData().data(), file.GetData().size());
    library.MountAsLibrary();

    CHECK_FALSE(fixture.Load<FullMeshAsset>("models/cut.glb$FullMeshAsset"));
    CHECK_FALSE(fixture.Load<Material>("models/cut.glb$Textured"));
    // The file the dropped material asked for still loads normally.
    CHECK(fixture.Load<Shader>("shaders/probe.asset"));
}
