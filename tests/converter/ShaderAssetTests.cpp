// kelmir-convert over shader assets: the cache entry a ".asset" file with a
// Shader object gets, its records, when it converts again, how a broken
// source or asset fails, and the binaries loaded on the Noop backend.

#include "ConverterTestSupport.h"

#include "AssetConverter.h"
#include "ShaderAssetFile.h"

#include <kgfx/kgfx.h>

#include "TestSupport.h"

#include <sys/stat.h>
#include <utime.h>

using namespace kconvert;
namespace fs = std::filesystem;

namespace
{
    // The defines list has to stay at the end of this text: the change test appends another item,
    // indented to match, and that only parses as a third define while nothing follows the list.
    const char* const kLitAsset = R"(Shader$0:
  vs: shaders/lit.vs$shader
  fs: shaders/lit.fs$shader
  isAlphaBlending: false
  defines:
    - name: TINT_MODE
      intValue: 2
    - name: INSTANCED
      intValue: 1
)";

    // The include path is relative to this source's own folder, so "lib/common.sh" means
    // shaders/lib/common.sh in the tree. That is the path the records are expected to list.
    const char* const kLitVertex = R"(#include "lib/common.sh"
in vec3 a_position;
in vec4 a_normal;
uniform mat4 u_modelViewProj;
out vec4 v_normal;
void main()
{
    v_normal = a_normal * commonScale();
    gl_Position = u_modelViewProj * vec4(a_position, 1.0);
}
)";

    // Each conditional uniform shows that one define reached the compiler: uparam_tint needs
    // TINT_MODE from the asset, u_hardShadowParams needs HARD_SHADOWS from the settings. Neither
    // is used in main, so the test reads them from the binary's uniform list.
    const char* const kLitFragment = R"(#include "lib/common.sh"
in vec4 v_normal;
out vec4 o_color;
uniform sampler2D s_texShadow;
uniform sampler2D sparam_albedo;
#if TINT_MODE == 2
uniform vec4 uparam_tint;
#endif
#ifdef HARD_SHADOWS
uniform vec4 u_hardShadowParams;
#endif
void main()
{
    o_color = texture(sparam_albedo, v_normal.xy) * texture(s_texShadow, v_normal.xy).r * commonScale();
}
)";

    // SSAO_DOWNSAMPLE is used here without a fallback, so both stages compile only if the
    // converter supplies it, even for a tree with no settings file. With the value 1 the scale is
    // u_common.x * 2.
    const char* const kCommonInclude = R"(// Shared by both stages.
#ifndef COMMON_SH
#define COMMON_SH
uniform vec4 u_common;
float commonScale() { return u_common.x * float(SSAO_DOWNSAMPLE + 1); }
#endif
)";

    // Base time for the sources. Tests compare recorded dates with it exactly and mark an edit by
    // writing with a larger value.
    constexpr time_t kSourceTime = 1700000000;

    // A scratch asset tree holding one valid shader, and the cache it converts into. The paths are
    // built from folder, and entry from cache, by member initialisers that run in declaration
    // order, so folder must stay first and cache before entry.
    struct ShaderTree
    {
        ScratchFolder folder;
        fs::path assets = folder.Path() / "assets";
        fs::path cache = folder.Path() / "cache";
        // An entry is a folder named after the asset, extension included. The binaries lie in it,
        // each beside its ".meta" record.
        fs::path entry = cache / "shaders/lit.asset";

        ShaderTree()
        {
            Write("shaders/lit.asset", kLitAsset);
            Write("shaders/lit.vs", kLitVertex);
            Write("shaders/lit.fs", kLitFragment);
            Write("shaders/lib/common.sh", kCommonInclude);
        }

        // Written files get a fixed time, so that a later change is seen within the same second.
        void Write(const std::string& path, const std::string& text, time_t when = kSourceTime) const
        {
            // The time is set after the text is written, because writing the file would replace it
            // with the current time.
            folder.Write("assets/" + path, text);
            const utimbuf times{when, when};
            REQUIRE(utime((assets / path).c_str(), &times) == 0);
        }

        // Each call builds a new converter, so no member state passes from one run to the next and
        // what was converted earlier has to be found in the cache folder.
        ConvertSummary Run(bool force = false) const { return AssetConverter({assets, cache, force}).Run(); }

        // The id is the name of a binary, such as "glsl_vertex". A record that does not parse ends
        // the test here, so callers can use the result without a check.
        shaderc::ShaderLibraryMeta Record(const std::string& id) const
        {
            const std::vector<uint8_t> bytes = ReadBytes(entry / (id + ".meta"));
            shaderc::ShaderLibraryMeta meta;
            REQUIRE(ReadShaderLibraryMeta(std::string(bytes.begin(), bytes.end()), meta));
            return meta;
        }
    };

    // Keeps the recorded order, so comparing the result also checks that the asset comes first,
    // then the stage source, then its include.
    std::vector<std::string> RecordedPaths(const shaderc::ShaderLibraryMeta& meta)
    {
        std::vector<std::string> paths;
        for (const shaderc::AssetWithModificationDate& date : meta.modificationDates)
            paths.push_back(date.assetPath);
        return paths;
    }

    // Directory iteration has no defined order, so the names are sorted before they are compared
    // with a fixed list.
    std::vector<std::string> EntryFiles(const fs::path& folder)
    {
        std::vector<std::string> files;
        for (const fs::directory_entry& file : fs::directory_iterator(folder))
            files.push_back(file.path().filename().string());
        std::sort(files.begin(), files.end());
        return files;
    }

    // A Noop layer for one test.
    struct NoopLayer
    {
        NoopLayer()
        {
            kgfx::Init init;
            init.type = kgfx::RendererType::Noop;
            init.resolution.width = 64;
            init.resolution.height = 64;
            // If this fails, the exception leaves the constructor and the destructor does not run,
            // so shutdown is called only after a successful init.
            REQUIRE(kgfx::init(init));
        }
        // Runs even when a REQUIRE ends the test early, so the next test can initialise the layer
        // again.
        ~NoopLayer() { kgfx::shutdown(); }
    };

    std::vector<std::string> UniformNames(kgfx::ShaderHandle shader)
    {
        // Room for 16 handles, with the same number passed as the limit. The longest list expected
        // here has 5 names; raise both numbers together if a fixture outgrows them.
        kgfx::UniformHandle handles[16];
        const uint16_t count = kgfx::getShaderUniforms(shader, handles, 16);
        std::vector<std::string> names;
        for (uint16_t i = 0; i < count; ++i)
        {
            kgfx::UniformInfo info;
            kgfx::getUniformInfo(handles[i], info);
            names.push_back(info.name);
        }
        return names;
    }

    // The handle is returned unchecked; the caller tests it with isValid before using it.
    kgfx::ShaderHandle LoadShader(const fs::path& file)
    {
        const std::vector<uint8_t> bytes = ReadBytes(file);
        return kgfx::createShader(kgfx::copy(bytes.data(), uint32_t(bytes.size())));
    }
}

TEST_CASE("A shader asset converts into glsl and noop binaries with their records", "[converter][shader]")
{
    ShaderTree tree;
    // Settings are read from the asset tree too. These two values become global defines that the
    // shader asset itself does not name.
    tree.Write("resources/settings.asset", "RenderSettings$0:\n  ssaoDownsample: 1\nShadowSettings$1:\n  hardShadows: true\n");
    // An asset without a Shader object must be passed over: it adds nothing to the converted or
    // failed counts and gets no folder in the cache.
    tree.Write("scenes/level.asset", "Scene$0:\n  name: level\n");

    const ConvertSummary summary = tree.Run();
    CHECK(summary.converted == 1);
    CHECK(summary.failed == 0);
    // Two backends times two stages make four binaries, and a record for each makes eight files.
    CHECK(EntryFiles(tree.entry) == std::vector<std::string>{"glsl_fragment", "glsl_fragment.meta", "glsl_vertex",
                                                             "glsl_vertex.meta", "noop_fragment", "noop_fragment.meta",
                                                             "noop_vertex", "noop_vertex.meta"});
    CHECK_FALSE(fs::exists(tree.cache / "scenes"));
    // The Noop backend takes the same bytes as the GLSL one, so both names must hold identical
    // content.
    CHECK(ReadBytes(tree.entry / "glsl_vertex") == ReadBytes(tree.entry / "noop_vertex"));

    const shaderc::ShaderLibraryMeta fragment = tree.Record("glsl_fragment");
    // The version written into new records. The next test plants a record with 9 to make an entry
    // stale, so the two numbers must differ.
    CHECK(fragment.importerVersion == 10);
    // The asset's own defines come first in file order, then the global ones. The comparison is on
    // vectors, so a changed order fails as well.
    CHECK(fragment.defines == std::vector<shaderc::ShaderDefine>{{"TINT_MODE", 2}, {"INSTANCED", 1},
                                                                {"SSAO_DOWNSAMPLE", 1}, {"HARD_SHADOWS", 1}});
    // The fragment record lists the files that stage depends on, not the vertex source. The
    // settings file is absent too; its effect is recorded in the defines.
    CHECK(RecordedPaths(fragment) ==
          std::vector<std::string>{"shaders/lit.asset", "shaders/lit.fs", "shaders/lib/common.sh"});
    for (const shaderc::AssetWithModificationDate& date : fragment.modificationDates)
        CHECK(date.modificationDate == uint64_t(kSourceTime));
    CHECK(RecordedPaths(tree.Record("noop_vertex")) ==
          std::vector<std::string>{"shaders/lit.asset", "shaders/lit.vs", "shaders/lib/common.sh"});

    // Declared before the shaders are loaded and destroyed at the end of the scope, after the
    // explicit destroy calls below.
    NoopLayer layer;
    const kgfx::ShaderHandle vertex = LoadShader(tree.entry / "noop_vertex");
    const kgfx::ShaderHandle pixel = LoadShader(tree.entry / "noop_fragment");
    REQUIRE(kgfx::isValid(vertex));
    REQUIRE(kgfx::isValid(pixel));
    // Public samplers first, then declaration order; the defines chose the branches.
    CHECK(UniformNames(pixel) ==
          std::vector<std::string>{"sparam_albedo", "u_common", "s_texShadow", "uparam_tint", "u_hardShadowParams"});
    // The vertex source also declares u_modelViewProj, but the list is expected to hold only the
    // uniform that came in through the include.
    CHECK(UniformNames(vertex) == std::vector<std::string>{"u_common"});
    // The last argument is false, and the test destroys both shaders itself once the program is
    // gone.
    const kgfx::ProgramHandle program = kgfx::createProgram(vertex, pixel, false);
    CHECK(kgfx::isValid(program));
    kgfx::destroy(program);
    kgfx::destroy(pixel);
    kgfx::destroy(vertex);
}

TEST_CASE("A shader entry converts again when a source, an include, a define or the settings change",
          "[converter][shader]")
{
    ShaderTree tree;
    REQUIRE(tree.Run().converted == 1);
    // With no settings file SSAO_DOWNSAMPLE is still recorded, as 0, while HARD_SHADOWS is left
    // out entirely.
    CHECK(tree.Record("glsl_vertex").defines == std::vector<shaderc::ShaderDefine>{{"TINT_MODE", 2}, {"INSTANCED", 1},
                                                                                   {"SSAO_DOWNSAMPLE", 0}});
    CHECK(tree.Run().upToDate == 1);
    // A forced run converts the entry although the run before it found everything up to date.
    CHECK(tree.Run(true).converted == 1);

    struct Change
    {
        const char* what;
        const char* path;
        std::string text;
    };
    // The edits pile up in one tree: by the last row the first three are still in place. The final
    // checks on the record depend on this order.
    const Change changes[] = {
        {"included file", "shaders/lib/common.sh", std::string(kCommonInclude) + "// edited\n"},
        {"vertex source", "shaders/lit.vs", std::string(kLitVertex) + "// edited\n"},
        {"shader define", "shaders/lit.asset", std::string(kLitAsset) + "    - name: EXTRA\n      intValue: 3\n"},
        {"global define", "resources/settings.asset", "RenderSettings:\n  ssaoDownsample: 2\n"},
    };
    // Raised before each write, so the four edits get the base time plus 1, 2, 3 and 4 seconds and
    // none shares a date with the version it replaces.
    time_t when = kSourceTime;
    for (const Change& change : changes)
    {
        INFO(change.what);
        tree.Write(change.path, change.text, ++when);
        CHECK(tree.Run().converted == 1);
        // The second run proves that the new record matches the new sources. Without it, an entry
        // that stayed stale for good would pass the check above.
        CHECK(tree.Run().upToDate == 1);
    }
    const shaderc::ShaderLibraryMeta record = tree.Record("noop_fragment");
    // The last path in a fragment record is the include, which the first change wrote at base time
    // plus 1. The later edits to other files must not alter that date.
    CHECK(record.modificationDates.back().modificationDate == uint64_t(kSourceTime + 1));
    // Global defines follow the asset's own, so this one comes last even after EXTRA was added to
    // the asset. Its value 2 is from the last change.
    CHECK(record.defines.back() == shaderc::ShaderDefine{"SSAO_DOWNSAMPLE", 2});

    // A record from another importer version, or a missing binary, is converted again too.
    tree.folder.Write("cache/shaders/lit.asset/glsl_vertex.meta",
                      "ShaderLibraryMeta:\n  modificationDates: []\n  importerVersion: 9\n  defines: []\n");
    CHECK(tree.Run().converted == 1);
    // One missing binary out of four is enough: the asset converts again as a whole and the file
    // must be back afterwards.
    fs::remove(tree.entry / "noop_fragment");
    CHECK(tree.Run().converted == 1);
    CHECK(fs::exists(tree.entry / "noop_fragment"));
}

TEST_CASE("A broken shader source fails with its file and line and keeps the old entry", "[converter][shader]")
{
    // This tree serves only the checks after the loop. Each case inside the loop damages a tree of
    // its own.
    ShaderTree tree;
    REQUIRE(tree.Run().converted == 1);
    // One file from each stage, a binary and a record, so that the last checks cover both stages
    // and both kinds of file.
    const std::vector<uint8_t> oldBinary = ReadBytes(tree.entry / "glsl_fragment");
    const std::vector<uint8_t> oldRecord = ReadBytes(tree.entry / "glsl_vertex.meta");

    // Text replaces the content of a file; the other two put a folder or a FIFO at its path, so
    // the source exists but cannot be read as a file.
    enum class Kind { Text, Folder, Fifo };
    // The location is the part of the error message that points at the cause. The text is ignored
    // unless kind is Text, the default.
    struct Broken
    {
        const char* what;
        const char* path;
        const char* text;
        const char* location;
        Kind kind = Kind::Text;
    };
    const Broken cases[] = {
        {"preprocessor error in an include", "shaders/lib/common.sh", "// line 1\n// line 2\n#error broken\n",
         "common.sh:3"},
        {"GLSL error in a stage source", "shaders/lit.fs",
         "#include \"lib/common.sh\"\nout vec4 o_color;\nvoid main() { o_color = undeclared; }\n", "lit.fs:3"},
        {"missing include", "shaders/lit.vs", "#include \"lib/gone.sh\"\nvoid main() {}\n", "lit.vs:1"},
        {"include from outside the tree", "shaders/lit.vs", "#include \"../../outside.sh\"\nvoid main() {}\n",
         "outside.sh: included from outside the asset tree"},
        {"a stage source that became a folder", "shaders/lit.fs", "", "lit.fs: cannot read the file: it is a folder",
         Kind::Folder},
        {"a stage source that became a FIFO", "shaders/lit.vs", "", "lit.vs: cannot read the file: it is a FIFO",
         Kind::Fifo},
        {"a shader asset that became a FIFO", "shaders/lit.asset", "", "the file cannot be read: it is a FIFO",
         Kind::Fifo},
    };
    time_t when = kSourceTime;
    for (const Broken& broken : cases)
    {
        INFO(broken.what);
        ShaderTree fresh;
        REQUIRE(fresh.Run().converted == 1);
        // Lies beside the assets folder, which is where "../../outside.sh" leads from shaders/.
        // The file exists, so the refusal must come from its place and not from a failed lookup.
        fresh.folder.Write("outside.sh", "// not an asset\n");
        const std::vector<uint8_t> before = ReadBytes(fresh.entry / "noop_vertex");
        const fs::path path = fresh.assets / broken.path;
        if (broken.kind == Kind::Text)
            fresh.Write(broken.path, broken.text, ++when);
        else
        {
            // The regular file has to go first, since mkdir and mkfifo both fail on a path that
            // exists.
            fs::remove(path);
            REQUIRE((broken.kind == Kind::Folder ? mkdir(path.c_str(), 0700) : mkfifo(path.c_str(), 0600)) == 0);
            // Braced initialisers are evaluated left to right, so the increment comes first and
            // both fields get the new time.
            const utimbuf times{++when, when};
            REQUIRE(utime(path.c_str(), &times) == 0);
        }
        // Created after the successful first run, so the messages checked are those of the failing
        // one.
        LogCapture log;
        const ConvertSummary summary = fresh.Run();
        CHECK(summary.failed == 1);
        CHECK(log.Has(LogLevel::Error, {"Failed to convert 'shaders/lit.asset'", broken.location}));
        CHECK(ReadBytes(fresh.entry / "noop_vertex") == before);
        // The entry still has its eight files: the failed run neither removed one nor left a
        // partial one behind.
        CHECK(EntryFiles(fresh.entry).size() == 8);
        // Still stale: the next run tries again and fails again.
        CHECK(fresh.Run().failed == 1);
    }

    // Both stages include this file, so a single error could damage either half of the entry. The
    // binary and the record saved at the start must still match byte for byte.
    tree.Write("shaders/lib/common.sh", "#error broken\n", kSourceTime + 100);
    CHECK(tree.Run().failed == 1);
    CHECK(ReadBytes(tree.entry / "glsl_fragment") == oldBinary);
    CHECK(ReadBytes(tree.entry / "glsl_vertex.meta") == oldRecord);
}

TEST_CASE("Malformed shader assets are refused naming the file and the key", "[converter][shader]")
{
    // The reason is a fragment of the expected message, which names the offending key or object
    // where there is one.
    struct Bad
    {
        const char* text;
        const char* reason;
    };
    // Each row differs from a usable asset in one respect, so the reason logged can be tied to
    // that mistake. Leaving the tree is tried both with ".." and with an absolute path.
    const Bad cases[] = {
        {"Shader$0:\n  vs: shaders/lit.vs$shader\n", "no \"fs\" source"},
        {"Shader$0:\n  vs: ../outside.vs$shader\n  fs: shaders/lit.fs$shader\n", "\"vs\" refers outside the asset tree"},
        {"Shader$0:\n  vs: /etc/x.vs$shader\n  fs: shaders/lit.fs$shader\n", "\"vs\" refers outside the asset tree"},
        {"Shader$0:\n  vs: shaders/lit.fs$shader\n  fs: shaders/lit.fs$shader\n", "\"vs\" must refer to a '.vs' file"},
        {"Shader$0:\n  vs: shaders/lit.vs\n  fs: shaders/lit.fs\n  defines:\n    - name: \"A B\"\n      intValue: 1\n",
         "has no valid name"},
        {"Shader$0:\n  vs: shaders/lit.vs\n  fs: shaders/lit.fs\n  defines:\n    - name: A\n      intValue: many\n",
         "is not a name and an integer value"},
        {"Shader$0:\n  vs: shaders/lit.vs\n  fs: shaders/lit.fs\n  defines: 3\n", "\"defines\" is not a list"},
        {"Shader$0:\n  vs: shaders/lit.vs\n  fs: shaders/lit.fs\nShader$1:\n  vs: shaders/lit.vs\n  fs: shaders/lit.fs\n",
         "more than one Shader object"},
        {"Shader$0:\n  vs: [unclosed\n", "not a YAML map of objects"},
        // A valid asset up to a comment with a malformed UTF-8 sequence.
        {"Shader$0:\n  vs: shaders/lit.vs\n  fs: shaders/lit.fs\n# \xc3\x28\n  defines: []\n", "not a YAML map of objects"},
    };
    for (const Bad& bad : cases)
    {
        INFO(bad.text);
        ShaderTree tree;
        tree.Write("shaders/bad.asset", bad.text);
        LogCapture log;
        const ConvertSummary summary = tree.Run();
        CHECK(summary.failed == 1);
        // The valid lit.asset in the same tree still converts, so one refused asset does not stop
        // the others.
        CHECK(summary.converted == 1);
        CHECK(log.Has(LogLevel::Error, {"Failed to convert 'shaders/bad.asset'", bad.reason}));
        // A refused asset that never converted must not leave even an empty folder in the cache.
        CHECK_FALSE(fs::exists(tree.cache / "shaders/bad.asset"));
    }
}

TEST_CASE("Shader define sets compare by name and value, not by order", "[converter][shader]")
{
    using Defines = std::vector<shaderc::ShaderDefine>;
    struct Case
    {
        Defines a, b;
        bool same;
    };
    // A define with the value 0 is not the same as a missing one: {A=1} and {A=1, B=0} differ. Two
    // sets of equal size with different names differ as well.
    const Case cases[] = {
        {{}, {}, true},
        {{{"A", 1}, {"B", 2}}, {{"B", 2}, {"A", 1}}, true},
        {{{"A", 1}}, {{"A", 2}}, false},
        {{{"A", 1}}, {{"A", 1}, {"B", 0}}, false},
        {{{"A", 1}, {"B", 0}}, {{"A", 1}, {"C", 0}}, false},
        // The first of a repeated name is the one compared.
        {{{"A", 1}, {"A", 2}}, {{"A", 1}, {"A", 1}}, false},
        {{{"A", 1}, {"A", 1}}, {{"A", 1}, {"A", 1}}, true},
    };
    for (const Case& c : cases)
    {
        CHECK(SameDefineSets(c.a, c.b) == c.same);
        // Checked both ways round, because a comparison that only looks up the defines of one side
        // would accept {A=1} against {A=1, B=0} and refuse the reverse.
        CHECK(SameDefineSets(c.b, c.a) == c.same);
    }
}

TEST_CASE("Global shader defines follow the render and shadow settings", "[converter][shader]")
{
    using Defines = std::vector<shaderc::ShaderDefine>;
    CHECK(GlobalShaderDefines("") == Defines{{"SSAO_DOWNSAMPLE", 0}});
    // Objects that are neither render nor shadow settings add nothing.
    CHECK(GlobalShaderDefines("InputSettings:\n  x: 1\n") == Defines{{"SSAO_DOWNSAMPLE", 0}});
    // hardShadows set to false gives no define at all instead of one with the value 0. Sources
    // test it with #ifdef, which would be true for a 0 as well.
    CHECK(GlobalShaderDefines("RenderSettings:\n  ssaoDownsample: 2\nShadowSettings$4:\n  hardShadows: false\n") ==
          Defines{{"SSAO_DOWNSAMPLE", 2}});
    CHECK(GlobalShaderDefines("ShadowSettings:\n  hardShadows: true\n") ==
          Defines{{"SSAO_DOWNSAMPLE", 0}, {"HARD_SHADOWS", 1}});
    // Settings the engine cannot read leave it on its defaults; so does the converter.
    CHECK(GlobalShaderDefines("RenderSettings: [broken\n") == Defines{{"SSAO_DOWNSAMPLE", 0}});
}
