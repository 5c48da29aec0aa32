// The engine side of compiled shaders: cache file ids, the path choice, the staleness rule of
// the meta records and the importer of shader source files.

#include "KEngine/Render/ShaderImporter.h"
#include "RenderTestSupport.h"

using namespace render_test;
using LoadPath = BasicShaderAssetImporter::LoadPath;

namespace
{
    ke::vector<ShaderDefine> Defines(std::initializer_list<ShaderDefine> defines)
    {
        ke::vector<ShaderDefine> result;
        for (const ShaderDefine& define : defines)
            result.push_back(define);
        return result;
    }
}

TEST_CASE("Cache ids name the backend and the stage", "[render][shaderimport]")
{
    using RT = kgfx::RendererType;
    const std::pair<RT::Enum, const char*> backends[] = {
        {RT::Noop, "noop"}, {RT::Agc, "???"}, {RT::Direct3D11, "dx11"}, {RT::Direct3D12, "dx12"},
        {RT::Gnm, "pssl"}, {RT::Metal, "metal"}, {RT::Nvn, "nvn"}, {RT::OpenGLES, "essl"},
        {RT::OpenGL, "glsl"}, {RT::Vulkan, "spirv"}, {RT::Count, "???"}, {RT::Enum(200), "???"},
    };
    for (const auto& [type, name] : backends)
    {
        CAPTURE(int(type));
        CHECK(std::string(BasicShaderAssetImporter::GetBackendName(type)) == name);
    }
    // The id is the backend's name, then the stage, then "_debug" if the last flag is set: Vulkan
    // with true and false gives "spirv_vertex", OpenGL with false and true gives
    // "glsl_fragment_debug".
    CHECK(std::string(BasicShaderAssetImporter::GetLibraryFileId(RT::Vulkan, true, false).c_str()) == "spirv_vertex");
    CHECK(std::string(BasicShaderAssetImporter::GetLibraryFileId(RT::Direct3D11, false, false).c_str()) == "dx11_fragment");
    CHECK(std::string(BasicShaderAssetImporter::GetLibraryFileId(RT::OpenGL, false, true).c_str()) == "glsl_fragment_debug");
}

TEST_CASE("A binary is read from the shader asset's cache folder under its backend's id", "[render][shaderimport]")
{
    ShaderFixture fixture;
    ScratchFolder library("ids");
    // The asset's own path serves as a folder in the cache, with one file for each id in it. Plain
    // text will do as content, because LoadShader hands the bytes on without looking into them.
    library.Write("shaders/main.asset/spirv_vertex", "vertex bytes");
    library.Write("shaders/main.asset/spirv_fragment", "fragment bytes");
    library.MountAsLibrary();

    AssetDatabase_BinaryImporterHandle handle = fixture.Handle("shaders/main.asset");
    ke::vector<unsigned char> bytes;
    ke::vector<ke::string> dependsOn;
    REQUIRE(BasicShaderAssetImporter::LoadShader("", kgfx::RendererType::Vulkan, bytes, dependsOn, handle, true, false, Defines({})));
    CHECK(std::string(bytes.begin(), bytes.end()) == "vertex bytes");
    // Cleared between the loads, so that each comparison sees only the bytes of the load just
    // before it.
    bytes.clear();
    // A shader define, also present among the global ones, does not change the file read.
    Shader::AddGlobalDefine({"HARD_SHADOWS", 1});
    REQUIRE(BasicShaderAssetImporter::LoadShader("", kgfx::RendererType::Vulkan, bytes, dependsOn, handle, false, false,
                                                 Defines({{"HARD_SHADOWS", 1}})));
    // The global defines belong to the whole process; one left behind would show up in later tests
    // that list them.
    Shader::RemoveGlobalDefine("HARD_SHADOWS");
    CHECK(std::string(bytes.begin(), bytes.end()) == "fragment bytes");
    bytes.clear();
    // No file was written for Metal, so the load fails and leaves the output empty. The message
    // names the shader asset, not the backend or stage that was missing.
    CHECK_FALSE(BasicShaderAssetImporter::LoadShader("", kgfx::RendererType::Metal, bytes, dependsOn, handle, false, false, Defines({})));
    CHECK(bytes.empty());
    CHECK(fixture.HasError("Failed to load shader 'shaders/main.asset': previous conversion failed"));
}

TEST_CASE("The load path depends on conversion, forced re-conversion and staleness", "[render][shaderimport]")
{
    struct Case
    {
        bool conversionAllowed, forceReconvert, isStale;
        LoadPath expected;
    };
    // Where conversion is not allowed, staleness is ignored and the cache is read as it is, but a
    // forced re-conversion is a failure, since it can neither be done nor skipped. Where
    // conversion is allowed, either force or staleness leads to Convert, and only a current,
    // unforced shader is read.
    const Case cases[] = {
        {false, false, false, LoadPath::Read},
        {false, false, true, LoadPath::Read},
        {true, false, false, LoadPath::Read},
        {true, false, true, LoadPath::Convert},
        {false, true, false, LoadPath::PreviousConversionFailed},
        {true, true, false, LoadPath::Convert},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.conversionAllowed, c.forceReconvert, c.isStale);
        CHECK(BasicShaderAssetImporter::ChooseLoadPath(c.conversionAllowed, c.forceReconvert, c.isStale) == c.expected);
    }
}

TEST_CASE("A meta record is stale on another version, a changed source or another define set", "[render][shaderimport]")
{
    ShaderFixture fixture;
    AssetDatabase_BinaryImporterHandle handle = fixture.Handle("shaders/probe.asset");
    ShaderLibraryMeta converted;
    // The record lies in the same cache folder as the binary it describes, under the binary's id
    // with ".meta" added.
    REQUIRE(handle.ReadMeta(true, &converted, ShaderLibraryMeta::TypeOf(), "noop_fragment.meta"));
    REQUIRE(converted.importerVersion == 10);
    // The sections below depend on these sizes. With a single source, ending the walk early would
    // look the same as finishing it, and the repeated-define case writes to index 1.
    REQUIRE(converted.modificationDates.size() >= 2);
    REQUIRE(converted.defines.size() >= 2);
    const ke::vector<ShaderDefine> recorded = converted.defines;

    ke::vector<ke::string> dependsOn;
    // The converter's record of the fixture is current: same times, same defines.
    CHECK_FALSE(BasicShaderAssetImporter::IsStale(&converted, recorded, handle, dependsOn));
    // A walk that finds nothing changed reports each recorded source as a dependency.
    CHECK(dependsOn.size() == converted.modificationDates.size());

    // Uses a dependency list of its own, so these calls add nothing to the one that is counted.
    auto staleWith = [&](const ShaderLibraryMeta& meta, const ke::vector<ShaderDefine>& defines) {
        ke::vector<ke::string> ignored;
        return BasicShaderAssetImporter::IsStale(&meta, defines, handle, ignored);
    };
    SECTION("no record, or another importer version")
    {
        CHECK(BasicShaderAssetImporter::IsStale(nullptr, recorded, handle, dependsOn));
        ShaderLibraryMeta old = converted;
        old.importerVersion = 9;
        CHECK(staleWith(old, recorded));
    }
    SECTION("source times: a changed one is stale and ends the walk, a zero one is not")
    {
        ShaderLibraryMeta changed = converted;
        // The recorded time is now one later than the file's real time, so the source on disk
        // looks older than the record and still counts as changed. The rule is "different", not
        // "newer", which also catches a source put back to an earlier state.
        changed.modificationDates[0].modificationDate += 1;
        // The list still holds the paths of the first walk. After clearing, the size of 1 shows
        // that the first source was added before its time was compared, and that the walk stopped
        // there.
        dependsOn.clear();
        CHECK(BasicShaderAssetImporter::IsStale(&changed, recorded, handle, dependsOn));
        CHECK(dependsOn.size() == 1);

        ShaderLibraryMeta gone = converted;
        // This source does not exist, so its current time reads as zero. Zero is passed over
        // although it differs from the recorded 12345, so a deleted source alone does not make the
        // record stale.
        gone.modificationDates.push_back(AssetWithModificationDate{"shaders/deleted.sh", 12345});
        CHECK_FALSE(staleWith(gone, recorded));
    }
    SECTION("defines compare as sets of name and value")
    {
        ke::vector<ShaderDefine> reordered;
        // The test comes before the decrement, so a size of 3 visits 2, 1 and 0 and then stops; a
        // plain i >= 0 would always hold for an unsigned index.
        for (size_t i = recorded.size(); i-- > 0;)
            reordered.push_back(recorded[i]);
        CHECK_FALSE(staleWith(converted, reordered));

        ke::vector<ShaderDefine> extra = recorded;
        extra.push_back({"EXTRA", 1});
        CHECK(staleWith(converted, extra));

        ke::vector<ShaderDefine> otherValue = recorded;
        otherValue[0].intValue += 1;
        CHECK(staleWith(converted, otherValue));

        ke::vector<ShaderDefine> renamed = recorded;
        renamed[0].name = "RENAMED";
        CHECK(staleWith(converted, renamed));

        // Same count, but a repeated name hides a missing partner.
        ke::vector<ShaderDefine> repeated = recorded;
        // With recorded defines A and B this gives A and A. Both have a partner in the record, so
        // a search in that direction alone finds no difference; only looking for B among the
        // current defines shows that it is missing.
        repeated[1] = repeated[0];
        CHECK(staleWith(converted, repeated));
    }
}

TEST_CASE("Loaded binaries are compiled with the shader's defines and then the global ones", "[render][shaderimport]")
{
    Shader::AddGlobalDefine({"SSAO_DOWNSAMPLE", 1});
    Shader::AddGlobalDefine({"HARD_SHADOWS", 1});
    // The two lists are joined without merging equal names: two of the shader's own and two global
    // ones give four entries, with HARD_SHADOWS in it first as 0 and then as 1.
    const ke::vector<ShaderDefine> all = BasicShaderAssetImporter::GetAllDefines(Defines({{"HARD_SHADOWS", 0}, {"A", 2}}));
    // Removed before the checks, because a failed REQUIRE leaves the test at once and would keep
    // the defines for the tests after it.
    Shader::RemoveGlobalDefine("SSAO_DOWNSAMPLE");
    Shader::RemoveGlobalDefine("HARD_SHADOWS");
    REQUIRE(all.size() == 4);
    CHECK(all[0] == ShaderDefine{"HARD_SHADOWS", 0});
    CHECK(all[1] == ShaderDefine{"A", 2});
    CHECK(all[2] == ShaderDefine{"SSAO_DOWNSAMPLE", 1});
    CHECK(all[3] == ShaderDefine{"HARD_SHADOWS", 1});
}

TEST_CASE("Shader source files import into one empty source object each", "[render][shaderimport]")
{
    ShaderFixture fixture;
    BasicShaderAssetImporter importer;
    const ke::vector<ke::string> extensions = importer.GetListOfAcceptableFileExtentions();
    REQUIRE(extensions.size() == 3);
    CHECK((extensions[0] == "vs" && extensions[1] == "fs" && extensions[2] == "sh"));
    // One importer instance serves the three extensions.
    CHECK(fixture.db.GetAssetImporter("vs"));
    // Equal pointers show that the database registered one shared instance, separate from the
    // local importer used below.
    CHECK(fixture.db.GetAssetImporter("vs") == fixture.db.GetAssetImporter("fs"));
    CHECK(fixture.db.GetAssetImporter("vs") == fixture.db.GetAssetImporter("sh"));

    struct Case
    {
        const char* file;
        ReflectedTypeBase* type;
        const char* localId;
    };
    // Vertex and pixel sources use the same local id, "shader", so the type asked for has to fit
    // the file's extension. The last row has no type and marks a file the importer does not
    // handle.
    const Case cases[] = {
        {"shaders/a.vs", VertexShader::TypeOf(), "shader"},
        {"shaders/a.fs", PixelShader::TypeOf(), "shader"},
        {"shaders/a.sh", ShaderInclude::TypeOf(), "shaderInclude"},
        {"shaders/a.txt", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.file);
        AssetDatabase_BinaryImporterHandle handle = fixture.Handle(c.file);
        ke::vector<AssetImporter::ObjectInfo> infos;
        importer.GetListOfObjectInfos(infos, handle);
        // An unknown extension is no failure: ImportAll still returns true, and what shows the
        // difference is that no object infos and no loaded objects appear.
        CHECK(importer.ImportAll(handle));
        if (!c.type)
        {
            CHECK(infos.empty());
            CHECK_FALSE(handle.GetLoaded<VertexShader>("shader"));
            CHECK_FALSE(handle.GetLoaded<PixelShader>("shader"));
            CHECK_FALSE(handle.GetLoaded<ShaderInclude>("shaderInclude"));
            continue;
        }
        REQUIRE(infos.size() == 1);
        CHECK(infos[0].type == c.type);
        CHECK(infos[0].localId == c.localId);
        // The object is looked up in the database by file and local id, which shows that ImportAll
        // stored it there through the handle instead of just creating it.
        tinystl::shared_ptr<Object> imported = fixture.db.GetLoaded(AssetDatabase::PathDescriptor(c.file, c.localId), c.type);
        REQUIRE(imported);
        CHECK(imported->GetType() == c.type);
    }
}
