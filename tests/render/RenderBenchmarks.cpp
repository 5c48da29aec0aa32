// Material uniforms: baking once per change against replaying the baked list per draw.

#include "KEngine/Render/Material.h"
#include "RenderTestSupport.h"

using namespace render_test;
using kgfx::ShaderStage;
using kgfx::UniformType;

TEST_CASE("Material baking and replay", "[!benchmark][render]")
{
    NoopLayer layer;
    tinystl::shared_ptr<Material> material = tinystl::make_shared<Material>();
    material->shader = tinystl::make_shared<Shader>();
    material->shader->fsHandle = MakeShaderObject(ShaderStage::Fragment,
        {{"sparam_albedo", UniformType::Sampler, 1}, {"sparam_normal", UniformType::Sampler, 1},
         {"s_texSceneDepth", UniformType::Sampler, 1}, {"uparam_albedoColor", UniformType::Vec4, 1},
         {"uparam_emissiveColor", UniformType::Vec4, 1}, {"u_time", UniformType::Vec4, 1}});
    // Six fragment uniforms and this one make the 7 of the first benchmark. Without
    // s_texSceneDepth and u_time, which lack the uparam_ and sparam_ prefixes, 5 remain to be
    // replayed.
    material->shader->vsHandle = MakeShaderObject(ShaderStage::Vertex, {{"uparam_offset", UniformType::Vec4, 1}});
    material->SetColor("uparam_albedoColor", Color(1, 0.5f, 0.25f, 1));
    material->SetColor("uparam_emissiveColor", Color(0, 0, 0, 1));

    KELMIR_BENCHMARK("bake 7 uniforms")
    {
        // BakeFrom is called directly, past the staleness check, so each round does the full work.
        material->backedParams.BakeFrom(material->params, material->shader.get());
        return material->backedParams.params.size();
    };
    // Baked before the timed body, so that no round of the replay pays for a bake.
    material->GetBakedParameters();
    KELMIR_BENCHMARK("replay 5 baked uniforms")
    {
        material->GetBakedParameters().ApplyToBgfx();
        // No draw is submitted, so what the replay has set is discarded before the next round.
        kgfx::discard();
    };
}
