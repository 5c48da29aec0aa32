// Shader assets read from the converted fixture cache on the Noop layer: the program and its
// names, re-reading in place, the failure messages, the flags derived from the defines and the
// process-wide global defines.

#include <string.h>
#include "KEngine/Render/Shader.h"
#include "KEngine/SerializationContext.h"
#include "kyaml/Parse.h"
#include "kyaml/Tree.h"
#include "RenderTestSupport.h"

using namespace render_test;

namespace
{
    // Ends with a line break, so a "defines:" line can be appended to it directly.
    const char* const kProbeFields = "vs: shaders/probe.vs$shader\nfs: shaders/probe.fs$shader\n";

    std::string Name(kgfx::ShaderHandle handle) { return kgfx::getName(handle); }
    std::string Name(kgfx::ProgramHandle handle) { return kgfx::getName(handle); }

    // Reads the text into an existing shader as if it stood in the given asset file. That path
    // decides which cache folder the binaries come from; the text decides the sources, defines and
    // other fields.
    void Deserialize(ShaderFixture& fixture, const tinystl::shared_ptr<Shader>& shader, const char* assetFile, const std::string& yaml)
    {
        fixture.Handle(assetFile).DeserializeFromText(shader, ke::string_view(yaml.c_str(), yaml.size()));
    }
}

TEST_CASE("A converted shader gets its program, named after its sources", "[render][shader]")
{
    ShaderFixture fixture;
    tinystl::shared_ptr<Shader> shader = fixture.Load<Shader>("shaders/probe.asset");
    REQUIRE(shader);
    // No message of any level is expected, so even a warning during a good load fails the test.
    CHECK(fixture.log.messages.empty());
    REQUIRE(shader->HasProgram());
    CHECK(Name(shader->fsHandle) == "shaders/probe.fs$shader");
    CHECK(Name(shader->vsHandle) == "shaders/probe.vs$shader");
    CHECK(Name(shader->program) == "shaders/probe.vs$shader + shaders/probe.fs$shader");
    CHECK(shader->isAlphaBlending);
    CHECK(shader->isInstanced);
    CHECK_FALSE(shader->hasInstancedColor);
    // The sources are objects of their own, made by the shader importer.
    REQUIRE(shader->vs);
    REQUIRE(shader->fs);
    CHECK(shader->vs->GetType() == VertexShader::TypeOf());
    CHECK(shader->fs->GetType() == PixelShader::TypeOf());
    CHECK(shader->defaultParameters.GetColor("uparam_tint", Color()) == Color(0.5f, 0.5f, 0.5f, 1.0f));

    SECTION("reading it again in place leaves one program and two shader objects")
    {
        // Copied by value, because reading again overwrites the handle inside the shader.
        const kgfx::ProgramHandle first = shader->program;
        // The empty define list takes INSTANCED away, and with it the derived flag checked below.
        Deserialize(fixture, shader, "shaders/probe.asset", std::string(kProbeFields) + "defines: []\n");
        REQUIRE(shader->HasProgram());
        // Had the first read's objects been kept, there would be 4 shaders and 2 programs here.
        CHECK(CountNamedShaders() == 2);
        CHECK(CountNamedPrograms() == 1);
        CHECK(!shader->isInstanced);
        // The layer may give the freed index to the new program. The old handle would then show
        // the new program's name, so an empty name can be expected only when the indices differ.
        if (shader->program.idx != first.idx)
            CHECK(Name(first).empty());
    }
    SECTION("a resetting read releases the objects and builds nothing")
    {
        kyaml::Tree tree;
        REQUIRE(kyaml::Parse(tree, "{}"));
        SerializationContext context(tree.Root());
        // The flag is what separates this from an ordinary read of an empty asset. Reads that lack
        // a source log "no shader"; the empty log below shows that a resetting read does not even
        // try to build.
        context.SetIsResetting(true);
        Shader::TypeOf()->Deserialize(context, shader.get());
        CHECK_FALSE(shader->HasProgram());
        CHECK_FALSE(kgfx::isValid(shader->fsHandle));
        CHECK(CountNamedShaders() == 0);
        CHECK(fixture.log.messages.empty());
    }
    SECTION("writing it gives the stored fields only")
    {
        SerializationContext written = Object::Serialize(tinystl::static_pointer_cast<Object>(shader));
        const std::string yaml = written.ToYamlString().c_str();
        CAPTURE(yaml);
        CHECK(yaml.find("shaders/probe.vs$shader") != std::string::npos);
        CHECK(yaml.find("isAlphaBlending: true") != std::string::npos);
        // The define is stored, while the flag derived from it and the program are not: both are
        // made anew on each read. The search is case-sensitive, so "isInstanced" cannot satisfy
        // this check.
        CHECK(yaml.find("INSTANCED") != std::string::npos);
        CHECK(yaml.find("program") == std::string::npos);
        CHECK(yaml.find("isInstanced") == std::string::npos);
    }
    SECTION("destroying it releases all three objects")
    {
        // Both owners have to let go, first the test and then the database, before the shader is
        // destroyed and its handles are released.
        shader.reset();
        fixture.db.UnloadAll();
        CHECK(CountNamedShaders() == 0);
        CHECK(CountNamedPrograms() == 0);
    }
}

TEST_CASE("Binaries of every target renderer are loaded, only the running one's are kept", "[render][shader]")
{
    ShaderFixture fixture;
    // glsl binaries of this fixture are the same bytes as the noop ones; the Noop layer takes both.
    fixture.db.config.targetRendererTypes.clear();
    // The renderer that is not running comes first, so the build has to go on past it to reach the
    // Noop binaries. If both sets were kept, the counts below would be 4 and 2.
    fixture.db.config.targetRendererTypes.push_back(kgfx::RendererType::OpenGL);
    fixture.db.config.targetRendererTypes.push_back(kgfx::RendererType::Noop);
    tinystl::shared_ptr<Shader> shader = fixture.Load<Shader>("shaders/probe.asset");
    REQUIRE(shader);
    CHECK(shader->HasProgram());
    CHECK(fixture.log.messages.empty());
    CHECK(CountNamedShaders() == 2);
    CHECK(CountNamedPrograms() == 1);

    SECTION("a renderer that is not running gives no program")
    {
        fixture.db.config.targetRendererTypes.clear();
        fixture.db.config.targetRendererTypes.push_back(kgfx::RendererType::OpenGL);
        // The target list is looked at on each read, so the change takes effect without a new
        // database. The earlier Noop objects are released, and having no binaries for the running
        // renderer is not reported as an error.
        Deserialize(fixture, shader, "shaders/probe.asset", kProbeFields);
        CHECK_FALSE(shader->HasProgram());
        CHECK(CountNamedShaders() == 0);
        CHECK(fixture.log.messages.empty());
    }
}

TEST_CASE("Shaders that cannot be built report why and stay without a program", "[render][shader]")
{
    ShaderFixture fixture;

    SECTION("no fragment source")
    {
        tinystl::shared_ptr<Shader> shader = fixture.Load<Shader>("shaders/noFragment.asset");
        // A failed build does not fail the load: the caller gets a shader object and has to ask
        // HasProgram before using it.
        REQUIRE(shader);
        CHECK_FALSE(shader->HasProgram());
        CHECK(fixture.HasError("no shader"));
        CHECK(fixture.HasError("Shader 'shaders/noFragment.asset' was not built"));
    }
    SECTION("an empty vertex reference")
    {
        tinystl::shared_ptr<Shader> shader = tinystl::make_shared<Shader>();
        Deserialize(fixture, shader, "shaders/probe.asset", "vs: ''\nfs: shaders/probe.fs$shader\n");
        CHECK_FALSE(shader->HasProgram());
        CHECK(fixture.HasError("no shader"));
    }
    SECTION("no converted binaries")
    {
        tinystl::shared_ptr<Shader> shader = fixture.Load<Shader>("shaders/noCache.asset");
        REQUIRE(shader);
        CHECK_FALSE(shader->HasProgram());
        // Twice, because the binaries of both stages are read before either is judged. The build
        // then stops at the fragment stage, so the vertex failure is not reported, and the closing
        // line appears once.
        CHECK(fixture.CountErrors("Failed to load shader 'shaders/noCache.asset': previous conversion failed") == 2);
        CHECK(fixture.HasError("fs shader failed"));
        CHECK_FALSE(fixture.HasError("vs shader failed"));
        CHECK(fixture.CountErrors("Shader 'shaders/noCache.asset' was not built") == 1);
    }
    SECTION("corrupt converted binaries")
    {
        ScratchFolder library("corruptCache");
        // The files exist, so reading them succeeds and no conversion error is logged. The failure
        // comes later, when the layer is given bytes that are not a shader binary.
        library.Write("shaders/noCache.asset/noop_fragment", "not a shader binary");
        library.Write("shaders/noCache.asset/noop_vertex", "not a shader binary");
        library.MountAsLibrary();
        tinystl::shared_ptr<Shader> shader = fixture.Load<Shader>("shaders/noCache.asset");
        REQUIRE(shader);
        CHECK_FALSE(shader->HasProgram());
        CHECK(fixture.HasError("fs shader failed"));
        // Nothing read from the cache failed, so only this line tells which shader it was.
        CHECK(fixture.HasError("Shader 'shaders/noCache.asset' was not built"));
    }
    SECTION("forced re-conversion, which the engine cannot do")
    {
        // The probe shader has good binaries in the cache, but they are not used: forcing a
        // re-conversion where none is possible selects PreviousConversionFailed, once for each
        // stage.
        fixture.db.config.forceReconvert = true;
        tinystl::shared_ptr<Shader> shader = fixture.Load<Shader>("shaders/probe.asset");
        REQUIRE(shader);
        CHECK_FALSE(shader->HasProgram());
        CHECK(fixture.CountErrors("Failed to load shader 'shaders/probe.asset': previous conversion failed") == 2);
        CHECK(fixture.HasError("fs shader failed"));
    }
    SECTION("only the fragment binary: the fragment object is released again")
    {
        ScratchFolder library("halfCache");
        // The fragment binary of the probe shader is placed under the name of a shader that has
        // none, so exactly one stage is missing and one load error is logged.
        library.CopyConverted("shaders/probe.asset/noop_fragment", "shaders/noCache.asset/noop_fragment");
        library.MountAsLibrary();
        tinystl::shared_ptr<Shader> shader = fixture.Load<Shader>("shaders/noCache.asset");
        REQUIRE(shader);
        CHECK_FALSE(shader->HasProgram());
        CHECK(fixture.CountErrors("Failed to load shader 'shaders/noCache.asset': previous conversion failed") == 1);
        CHECK(fixture.HasError("vs shader failed"));
        CHECK(fixture.HasError("Shader 'shaders/noCache.asset' was not built"));
        // The fragment object was created before the missing vertex stage ended the build. It must
        // be released and its handle made invalid, or the shader would be left holding half a
        // program.
        CHECK_FALSE(kgfx::isValid(shader->fsHandle));
        CHECK(CountNamedShaders() == 0);
    }
}

TEST_CASE("Shader flags follow the defines with exact names and non-zero values", "[render][shader]")
{
    struct Case
    {
        const char* defines;
        bool isInstanced;
        bool hasInstancedColor;
        bool isDebugShader;
    };
    // Names must match in full and in case, so "instanced" and "DEBUG" set nothing. Any non-zero
    // value counts, which is why -3 sets hasInstancedColor, and INSTANCED_COLOR alone does not
    // imply isInstanced.
    const Case cases[] = {
        {"[{name: INSTANCED, intValue: 1}, {name: INSTANCED_COLOR, intValue: 0}]", true, false, false},
        {"[{name: instanced, intValue: 1}, {name: DEBUG, intValue: 1}]", false, false, false},
        {"[{name: INSTANCED_COLOR, intValue: -3}, {name: DEBUG_SHADER, intValue: 1}]", false, true, true},
        // A later zero does not clear an earlier flag.
        {"[{name: DEBUG_SHADER, intValue: 1}, {name: DEBUG_SHADER, intValue: 0}]", false, false, true},
        {"[]", false, false, false},
    };
    ShaderFixture fixture;
    tinystl::shared_ptr<Shader> shader = tinystl::make_shared<Shader>();
    // One shader read again and again: each read starts from cleared flags.
    for (const Case& c : cases)
    {
        CAPTURE(c.defines);
        // The defines change only the flags here. The binaries still come from the probe's cache
        // folder, so each case ends with a program.
        Deserialize(fixture, shader, "shaders/probe.asset", std::string(kProbeFields) + "defines: " + c.defines + "\n");
        CHECK(shader->isInstanced == c.isInstanced);
        CHECK(shader->hasInstancedColor == c.hasInstancedColor);
        CHECK(shader->isDebugShader == c.isDebugShader);
        CHECK(shader->HasProgram());
    }
}

TEST_CASE("Global defines are replaced by name and removed by moving the last entry", "[render][shader]")
{
    // Lists the defines in their stored order. The texts compared below assume that the global
    // list was empty when the test began, so other tests have to remove what they add.
    auto names = [] {
        std::string text;
        for (const ShaderDefine& define : Shader::GetGlobalDefines())
            text += std::string(define.name.c_str()) + "=" + std::to_string(define.intValue) + " ";
        return text;
    };
    Shader::AddGlobalDefine({"A", 1});
    Shader::AddGlobalDefine({"B", 2});
    Shader::AddGlobalDefine({"C", 3});
    CHECK(names() == "A=1 B=2 C=3 ");
    // An existing name keeps its position and only its value changes.
    Shader::AddGlobalDefine({"B", 5});
    CHECK(names() == "A=1 B=5 C=3 ");
    // Removing a name that is not in the list does nothing.
    Shader::RemoveGlobalDefine("unknown");
    Shader::RemoveGlobalDefine("");
    CHECK(names() == "A=1 B=5 C=3 ");
    // The last entry fills the gap: A, B, C becomes C, B. Order is therefore not kept on removal,
    // and code that walks the list must not rely on the order in which defines were added.
    Shader::RemoveGlobalDefine("A");
    CHECK(names() == "C=3 B=5 ");
    Shader::RemoveGlobalDefine("B");
    Shader::RemoveGlobalDefine("C");
    CHECK(Shader::GetGlobalDefines().empty());
}

TEST_CASE("Public uniform names start with the material prefixes", "[render][shader]")
{
    // A prefix counts only at the very start, in lower case and with its underscore. The bare
    // "uparam_" is enough, while "uparam" is shorter than the prefix and does not match.
    const std::pair<const char*, bool> cases[] = {
        {"uparam_tint", true}, {"sparam_albedo", true}, {"uparam_", true}, {"sparam_", true},
        {"xuparam_tint", false}, {"uparam", false}, {"sparam", false}, {"s_texColor", false},
        {"u_time", false}, {"", false}, {"UPARAM_tint", false},
    };
    for (const auto& [name, isPublic] : cases)
    {
        CAPTURE(name);
        CHECK(Shader::IsPublicShaderUniformName(ke::string_view(name, strlen(name))) == isPublic);
    }
}
