/*
 * Drives the shader compiler from its condition evaluator up to whole asset conversion, and loads
 * the results into the graphics layer. Good sources are read from the shaders folder relative to
 * the working directory, while bad ones are written to a scratch folder as a test runs. The two
 * compile helpers below carry most cases: one demands success and returns the binary, the other
 * demands a refusal and returns its message. Cases with sections run again from the top for each
 * section, so folders, logs and options start fresh every time. The later cases pass compiled
 * binaries through serialisation, the cache folder and shader creation.
 */
#include <algorithm>

#include <sys/stat.h>

#include "ExtrasFixture.h"
#include "GlFixture.h"
#include "GlslValidator.h"
#include "ShaderCompiler.h"
#include "ShaderExpression.h"
#include "ShaderConversion.h"
#include "ShaderLibrary.h"
#include "TestSupport.h"

using namespace extras::test;
using kgfx::test::GlFixture;
using kgfx::test::NoopFixture;
using kgfx::UniformType;

namespace
{
    // Keeps the order of the table, so comparisons against the result check order and duplicates
    // as well as membership.
    std::vector<std::string> uniformNames(const kgfx::ShaderBinary& binary)
    {
        std::vector<std::string> names;
        for (const kgfx::ShaderUniformDesc& u : binary.uniforms)
            names.push_back(u.name);
        return names;
    }

    // Compiles with the one include folder the shipped sources need and a fixed asset name, which
    // later checks expect in binaries and log lines. A failure ends the test case here, so callers
    // may use the result without checking it.
    shaderc::CompiledShader compileOk(const std::string& path, std::vector<shaderc::ShaderDefine> defines = {})
    {
        shaderc::ShaderCompileOptions options;
        options.sourcePath = path;
        options.name = "shaders/lit.asset";
        options.includeDirs = {"shaders/include"};
        options.defines = std::move(defines);
        shaderc::CompiledShader out;
        std::string error;
        INFO(error);
        REQUIRE(shaderc::compileShader(options, out, error));
        return out;
    }

    // Sets no include folder, so an include must sit beside the file that names it. An unexpected
    // success is recorded but does not stop the test; the returned message is then searched by the
    // caller and fails there too.
    std::string compileError(const std::string& path, std::vector<shaderc::ShaderDefine> defines = {})
    {
        shaderc::ShaderCompileOptions options;
        options.sourcePath = path;
        options.defines = std::move(defines);
        shaderc::CompiledShader out;
        std::string error;
        CHECK_FALSE(shaderc::compileShader(options, out, error));
        return error;
    }
}

TEST_CASE("Condition expressions of the shader preprocessor", "[shaderc]")
{
    // B is replaced as tokens, not as a value: "B * 2" becomes 3 + 1 * 2, which is 5 and not 8.
    // LOOP names itself, so expanding it must stop with an error.
    const std::map<std::string, shaderc::Macro> macros = {
        {"A", {"3", false}}, {"B", {"A + 1", false}}, {"LOOP", {"LOOP", false}}, {"F", {"x", true}}};
    // Returns a pointer into the map, or null for a name that is not defined. The map has to
    // outlive the lookup, which holds it by reference.
    const shaderc::MacroLookup lookup = [&macros](const std::string& name) -> const shaderc::Macro* {
        const auto found = macros.find(name);
        return found == macros.end() ? nullptr : &found->second;
    };
    struct Case { const char* text; int64_t value; };
    // The rules follow C: an undefined name counts as 0, division truncates, so 7 / 2 - 3 is 0,
    // and the remainder takes the sign of the left side, so -3 % 2 is -1. The operand that &&, ||
    // or ?: skips may divide by zero without making the condition an error.
    const Case valid[] = {
        {"1 + 2 * 3", 7}, {"(1 + 2) * 3", 9}, {"B * 2", 5}, {"defined(A) && !defined(C)", 1}, {"defined B", 1},
        {"UNDEFINED + 1", 1}, {"(A << 2) | 1", 13}, {"A == 3 ? 10 : 20", 10}, {"-A % 2", -1}, {"0x10 >= 16u", 1},
        {"~0 == -1", 1}, {"1 || 0 && 0", 1}, {"7 / 2 - 3", 0}, {"0 && 1 / 0", 0}, {"1 || 1 % 0", 1},
        {"A ? 4 : 1 / 0", 4},
    };
    for (const Case& c : valid)
    {
        // No case expects -999, so an evaluation that reports success without storing a value is
        // caught.
        int64_t value = -999;
        std::string error;
        INFO(c.text << " " << error);
        CHECK(shaderc::evaluateCondition(c.text, lookup, value, error));
        CHECK(value == c.value);
    }
    // An empty condition is an error, not 0. The same goes for an operator without its operand, an
    // open parenthesis, an unknown character and a number that runs into a letter.
    const char* const invalid[] = {"", "1 +", "(1", "1 / 0", "LOOP", "F", "2 $ 3", "defined(", "1 ? 2", "9x"};
    for (const char* text : invalid)
    {
        int64_t value = 0;
        std::string error;
        INFO(text);
        CHECK_FALSE(shaderc::evaluateCondition(text, lookup, value, error));
        CHECK_FALSE(error.empty());
    }
}

TEST_CASE("Compiling a fragment stage: includes, defines and the uniform table", "[shaderc]")
{
    SECTION("without defines the #else branch is kept")
    {
        const shaderc::CompiledShader out = compileOk("shaders/lit.fs", {{"SHADOW_TAPS", 1}});
        CHECK(out.binary.stage == kgfx::ShaderStage::Fragment);
        CHECK(out.binary.name == "shaders/lit.asset");
        // Public samplers first; predefined u_model left out; the include guard
        // keeps u_tint single; SHADOW_TAPS 1 drops the offsets.
        CHECK(uniformNames(out.binary)
              == std::vector<std::string>{"sparam_albedo", "u_tint", "s_texShadow", "u_normalBasis", "u_unlitOnly"});
        // The indices follow the name list checked above: 3 is u_normalBasis and 2 is s_texShadow.
        CHECK(out.binary.uniforms[3].type == UniformType::Mat3);
        CHECK(out.binary.uniforms[2].type == UniformType::Sampler);
        CHECK(out.binary.attributes.empty());
        // Files are listed once each, in the order they are first read, with the main source in
        // front. The cache's meta record is built from such a list.
        CHECK(out.sourceFiles
              == std::vector<std::string>{"shaders/lit.fs", "shaders/common.sh", "shaders/include/lib/lighting.sh"});
        // Searching backwards from position 0 can only match at the very start, so this demands
        // that the version line comes first and the defines directly after it.
        CHECK(out.binary.source.rfind("#version 330 core\n#define SHADOW_TAPS 1\n", 0) == 0);
        CHECK(out.binary.source.find("applyTint") != std::string::npos);
        CHECK(out.binary.source.find("#include") == std::string::npos);
        CHECK(out.binary.source.find("Shared helpers") == std::string::npos);   // comments removed
    }
    SECTION("defines select branches and size arrays; the last value of a name wins")
    {
        // SHADOW_TAPS is given twice. The later value 4 replaces the 2 but keeps the earlier
        // place, so its line still stands before EMISSIVE_BOOST in the header.
        const shaderc::CompiledShader out = compileOk(
            "shaders/lit.fs", {{"USE_EMISSIVE", 1}, {"SHADOW_TAPS", 2}, {"EMISSIVE_BOOST", 2}, {"SHADOW_TAPS", 4}});
        CHECK(uniformNames(out.binary)
              == std::vector<std::string>{"sparam_albedo", "sparam_emissive", "u_tint", "s_texShadow",
                                          "u_shadowOffsets", "u_normalBasis", "uparam_emissiveColor"});
        // Entry 4 is u_shadowOffsets. Its array size is written through the define, so the uniform
        // table has to see the macro's value and not just its name.
        CHECK(out.binary.uniforms[4].num == 4);
        CHECK(out.binary.source.find("#define SHADOW_TAPS 4\n#define EMISSIVE_BOOST 2\n") != std::string::npos);
        CHECK(out.binary.source.find("#define SHADOW_TAPS 2") == std::string::npos);
        CHECK(out.binary.source.find("* uparam_emissiveColor * 2.0") != std::string::npos);
        CHECK(out.binary.source.find("u_unlitOnly") == std::string::npos);
    }
}

TEST_CASE("An include with #pragma once is read once", "[shaderc]")
{
    ScratchFolder folder;
    folder.write("once.sh", "#pragma once\nuniform vec4 u_once;\n");
    // The include folder given by the helper does not hold once.sh, so both includes are found
    // beside main.fs.
    const std::string path = folder.write(
        "main.fs", "#include \"once.sh\"\n#include \"once.sh\"\nout vec4 o;\nvoid main() { o = u_once; }\n");
    const shaderc::CompiledShader out = compileOk(path);
    CHECK(uniformNames(out.binary) == std::vector<std::string>{"u_once"});
    // The first and the last match share an offset only when the declaration occurs once. The name
    // check above rules out that both searches found nothing.
    CHECK(out.binary.source.find("vec4 u_once;") == out.binary.source.rfind("vec4 u_once;"));
    CHECK(out.binary.source.find("#pragma") == std::string::npos);
}

TEST_CASE("Compiling a vertex stage lists its attributes in declaration order", "[shaderc]")
{
    const shaderc::CompiledShader out = compileOk("shaders/lit.vs");
    CHECK(out.binary.stage == kgfx::ShaderStage::Vertex);
    CHECK(out.binary.attributes
          == std::vector<kgfx::Attrib::Enum>{kgfx::Attrib::Position, kgfx::Attrib::TexCoord0, kgfx::Attrib::Color0,
                                             kgfx::Attrib::Normal});
    CHECK(uniformNames(out.binary) == std::vector<std::string>{"u_wind"});
}

TEST_CASE("Shader sources the compiler refuses name the file and line", "[shaderc]")
{
    // Every refusal has to reach the caller's error string and the log as well, so the capture is
    // in place before the first compile.
    ShaderLogCapture log;
    ScratchFolder folder;
    struct Case { const char* source; const char* expected; };
    const Case cases[] = {
        {"uniform vec4 u_a;\nuniform vec3 u_b;\n", "bad.fs:2: uniform 'u_b' has type 'vec3'"},
        {"uniform float u_f;\n", "bad.fs:1: uniform 'u_f' has type 'float'"},
        {"\n#include \"missing.sh\"\n", "bad.fs:2: include file 'missing.sh' not found"},
        {"#if 1\nvoid f() {}\n", "bad.fs:1: #if without #endif"},
        {"\n\n#else\n", "bad.fs:3: #else without #if"},
        {"#if 1\n#else\n#else\n#endif\n", "bad.fs:3: #else after #else"},
        {"#if 1 +\n#endif\n", "bad.fs:1: #if: missing operand"},
        {"#version 450\n", "bad.fs:1: #version is written by the shader compiler"},
        {"#error broken on purpose\n", "bad.fs:1: #error broken on purpose"},
        {"#frobnicate\n", "bad.fs:1: unknown directive '#frobnicate'"},
        {"layout(std140) uniform Block { vec4 x; };\n", "bad.fs:1: uniform block 'Block' is not supported"},
        {"uniform sampler2D s_many[2];\n", "bad.fs:1: sampler array 's_many' is not supported"},
        {"uniform vec4 u_arr[0];\n", "bad.fs:1: uniform 'u_arr': array size 0 out of range"},
        {"#include \"self.sh\"\n", "self.sh:1: 'self.sh' includes itself"},
        {"uniform sampler2D sparam_a, sparam_b, sparam_c;\nuniform sampler2D sparam_d, sparam_e, sparam_f;\n",
         "bad.fs: 6 public samplers; at most 5 are allowed"},
    };
    // Written once, outside the loop, because only bad.fs changes from case to case. The error for
    // this one names the included file instead of bad.fs.
    folder.write("self.sh", "#include \"self.sh\"\n");
    SECTION("the refused sources")
    {
        for (const Case& c : cases)
        {
            const std::string path = folder.write("bad.fs", c.source);
            const std::string error = compileError(path);
            INFO(c.source);
            CHECK(error.find(c.expected) != std::string::npos);
            // The message starts with the full path of the file at fault, so it can be followed
            // from any working directory.
            CHECK(error.find(folder.path().string()) == 0);
            CHECK(log.hasError(c.expected));
        }
    }

    SECTION("vertex inputs must be layer attributes")
    {
        const std::string path = folder.write("bad.vs", "in vec3 a_position;\nin vec2 a_uv;\n");
        CHECK(compileError(path).find("bad.vs:2: vertex input 'a_uv'") != std::string::npos);
    }
    SECTION("stage from the extension and define names")
    {
        // The stage comes from the file extension alone, so even an empty .glsl file is refused
        // for its name.
        CHECK(compileError(folder.write("shader.glsl", "")).find("not a shader stage source") != std::string::npos);
        const std::string path = folder.write("ok.fs", "out vec4 o;\nvoid main() { o = vec4(1.0); }\n");
        // Defines are written as header lines ahead of the source. A line break inside a name
        // would begin a second directive there, so such a name has to be refused before anything
        // is written.
        CHECK(compileError(path, {{"BAD NAME\n#define X", 1}}).find("define 'BAD NAME") != std::string::npos);
        CHECK(compileError(folder.path().string() + "/absent.fs").find("absent.fs: cannot read the file")
              != std::string::npos);
    }
}

TEST_CASE("Shader sources whose work has no bound are refused instead of followed", "[shaderc]")
{
    ShaderLogCapture log;
    ScratchFolder folder;
    // Each doubles per level: 2^30 tokens or lines when followed.
    std::string doubling = "#define M0 1\n", emptyDoubling = "#define E0\n";
    // Level i names level i - 1 twice, so M30 would grow to 2^30 ones with plus signs between
    // them. E30 takes as many steps but ends in no tokens at all, so a limit that counted only the
    // resulting tokens would not stop it.
    for (int i = 1; i <= 30; ++i)
    {
        doubling += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + " + M" + std::to_string(i - 1) + "\n";
        emptyDoubling += "#define E" + std::to_string(i) + " E" + std::to_string(i - 1) + " E" + std::to_string(i - 1) + "\n";
    }
    // Each file includes the next one twice, so inc30.sh would be read 2^30 times. No file
    // includes itself, directly or through others, so the check for cycles does not end this; the
    // count of files read has to.
    for (int i = 0; i < 30; ++i)
    {
        const std::string next = "#include \"inc" + std::to_string(i + 1) + ".sh\"\n";
        folder.write("inc" + std::to_string(i) + ".sh", next + next);
    }
    folder.write("inc30.sh", "float f;\n");
    // 100 includes of 20000 lines make 2000000 lines from only 101 file reads. That stays below
    // the limit of 4096 files, so the line limit is the one that must act, during the 53rd
    // include.
    std::string manyLines, manyIncludes;
    for (int i = 0; i < 20000; ++i)
        manyLines += "float f" + std::to_string(i) + ";\n";
    for (int i = 0; i < 100; ++i)
        manyIncludes += "#include \"lines.sh\"\n";
    folder.write("lines.sh", manyLines);
    struct Case { const char* what; std::string source; const char* expected; };
    // Parentheses and unary operators both nest one level per character. Without the depth limit,
    // a parser that recurses for each of them could run out of stack, which would end the whole
    // test run instead of failing one case.
    const Case cases[] = {
        {"parentheses", "#if " + std::string(30000, '(') + "1" + std::string(30000, ')') + "\n#endif\n",
         "the condition nests deeper than 256"},
        {"unary operators", "#if " + std::string(60000, '!') + "1\n#endif\n", "the condition nests deeper than 256"},
        {"macros that double", doubling + "#if M30\n#endif\n", "the condition expands to more than"},
        {"macros that double to nothing", emptyDoubling + "#if E30 1\n#endif\n", "the condition expands to more than"},
        {"includes reached by many paths", "#include \"inc0.sh\"\n", "reads more than 4096 files through its includes"},
        {"a long include read many times", manyIncludes, "the source and its includes pass 1048576 lines"},
    };
    for (const Case& c : cases)
    {
        const std::string error = compileError(folder.write("bomb.fs", c.source));
        INFO(c.what << ": " << error);
        CHECK(error.find(c.expected) != std::string::npos);
        CHECK(log.hasError(c.expected));
    }
}

TEST_CASE("Shader sources that are no regular files are refused without blocking", "[shaderc]")
{
    ScratchFolder folder;
    std::filesystem::create_directories(folder.path() / "folder.fs");
    // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody
    // does here. A compiler that opened the path before looking at its type would hang the test.
    // The names end in .fs so that the extension check does not refuse them first.
    REQUIRE(mkfifo((folder.path() / "pipe.fs").c_str(), 0600) == 0);
    REQUIRE(mkfifo((folder.path() / "pipe.sh").c_str(), 0600) == 0);
    struct Case { const char* file; const char* expected; };
    const Case cases[] = {
        {"folder.fs", "folder.fs: cannot read the file: it is a folder"},
        {"pipe.fs", "pipe.fs: cannot read the file: it is a FIFO"},
    };
    for (const Case& c : cases)
    {
        INFO(c.file);
        CHECK(compileError((folder.path() / c.file).string()).find(c.expected) != std::string::npos);
    }
    // An include is only looked up among regular files.
    const std::string includer = folder.write("main.fs", "#include \"pipe.sh\"\n");
    // The FIFO exists under the right name beside main.fs, yet the lookup passes over it and
    // reports a missing file, not an unreadable one.
    CHECK(compileError(includer).find("include file 'pipe.sh' not found") != std::string::npos);
}

TEST_CASE("Validation with glslangValidator locates errors in included files", "[shaderc]")
{
    // Without the tool the case returns here, and the section below is skipped with it.
    if (!kelmir::test::HasCapability(shaderc::GlslValidator(shaderc::defaultValidatorPath()).available(), "glslangValidator"))
        return;
    ShaderLogCapture log;
    const std::string error = compileError("shaders/broken.fs");
    // The validator sees one merged text, so its position has to be mapped back to the included
    // file and the line within it. The match at offset 0 shows that the message starts with that
    // location.
    CHECK(error.find("shaders/broken.sh:3: 'undeclaredThing' : undeclared identifier") == 0);
    CHECK(log.hasError("shaders/broken.sh:3"));

    SECTION("a missing validator skips validation with a logged line")
    {
        shaderc::ShaderCompileOptions options;
        options.sourcePath = "shaders/broken.fs";
        options.validatorPath = "/nonexistent/glslangValidator";
        shaderc::CompiledShader out;
        std::string ignored;
        // The same source that was refused above now compiles, since an undeclared identifier is
        // found by the validator and not by the compiler's own pass. The log line is the only sign
        // that the check did not take place.
        CHECK(shaderc::compileShader(options, out, ignored));
        CHECK(log.hasMessage("shaders/broken.fs: not validated, glslangValidator not found"));
    }
}

TEST_CASE("Compiled binaries load into the layer with their uniforms in table order", "[shaderc][kgfx]")
{
    NoopFixture layer;
    const shaderc::CompiledShader vs = compileOk("shaders/lit.vs");
    const shaderc::CompiledShader fs = compileOk("shaders/lit.fs", {{"USE_EMISSIVE", 1}, {"SHADOW_TAPS", 2}});
    const std::vector<uint8_t> vsBytes = kgfx::writeShaderBinary(vs.binary);
    const std::vector<uint8_t> fsBytes = kgfx::writeShaderBinary(fs.binary);

    const kgfx::ShaderHandle vsh = kgfx::createShader(kgfx::copy(vsBytes.data(), uint32_t(vsBytes.size())));
    const kgfx::ShaderHandle fsh = kgfx::createShader(kgfx::copy(fsBytes.data(), uint32_t(fsBytes.size())));
    REQUIRE(kgfx::isValid(vsh));
    REQUIRE(kgfx::isValid(fsh));
    // Room for 16 handles is ample for this stage. The count must equal the table's size before
    // the loop runs, because the loop uses one index for both.
    kgfx::UniformHandle handles[16];
    const uint16_t count = kgfx::getShaderUniforms(fsh, handles, 16);
    REQUIRE(count == fs.binary.uniforms.size());
    for (uint16_t i = 0; i < count; ++i)
    {
        kgfx::UniformInfo info;
        kgfx::getUniformInfo(handles[i], info);
        // Handle i has to describe table entry i. Name, type and array size are compared, so a
        // change in either order shows up even between uniforms of the same type.
        CHECK(std::string(info.name) == fs.binary.uniforms[i].name);
        CHECK(info.type == fs.binary.uniforms[i].type);
        CHECK(info.num == fs.binary.uniforms[i].num);
    }
    const kgfx::ProgramHandle program = kgfx::createProgram(vsh, fsh, true);
    CHECK(kgfx::isValid(program));
    kgfx::destroy(program);

    SECTION("a truncated binary gives an invalid handle and an error naming the shader")
    {
        // Ten bytes are missing from the end, so the data stops short of what the binary
        // announces. The error still has to carry the shader's name, or a damaged cache entry
        // could not be traced to its asset.
        const uint32_t cut = uint32_t(fsBytes.size() - 10);
        CHECK_FALSE(kgfx::isValid(kgfx::createShader(kgfx::copy(fsBytes.data(), cut))));
        CHECK(layer.log.hasError("shaders/lit.asset"));
    }
}

TEST_CASE("Shader cache entries and their meta records", "[shaderc]")
{
    shaderc::ShaderLibraryMeta meta;
    // The second path holds a space, which is why it appears in quotes in the expected text while
    // the first does not.
    meta.modificationDates = {{"shaders/main.fs", 1767168000}, {"shaders/common sh.sh", 5}};
    meta.defines = {{"INSTANCED", 1}, {"SSAO_DOWNSAMPLE", 2}};
    CHECK(shaderc::shaderLibraryMetaYaml(meta)
          == "ShaderLibraryMeta:\n"
             "  modificationDates:\n"
             "    - assetPath: shaders/main.fs\n"
             "      modificationDate: 1767168000\n"
             "    - assetPath: \"shaders/common sh.sh\"\n"
             "      modificationDate: 5\n"
             "  importerVersion: 10\n"
             "  defines:\n"
             "    - name: INSTANCED\n"
             "      intValue: 1\n"
             "    - name: SSAO_DOWNSAMPLE\n"
             "      intValue: 2\n");
    // Empty lists are written as [] so that the keys stay present. The importer version is added
    // by the writer and is not taken from the meta fields set here.
    CHECK(shaderc::shaderLibraryMetaYaml({})
          == "ShaderLibraryMeta:\n  modificationDates: []\n  importerVersion: 10\n  defines: []\n");

    ScratchFolder folder;
    const std::string target = (folder.path() / "library/shaders/main.asset").string();
    // Four arbitrary bytes are enough, since the cache writer stores the binary without parsing
    // it.
    const std::vector<uint8_t> binary = {1, 2, 3, 4};
    // Nothing planted beside an entry is written through.
    const std::string victim = folder.write("victim", "kept");
    std::filesystem::create_directories(target);
    // The link sits at the temporary name used for the entry and points to a file outside the
    // target folder. If the writer opened that name and followed the link, "kept" would be
    // overwritten.
    std::filesystem::create_symlink(victim, std::filesystem::path(target) / "glsl_fragment.tmp");
    std::string error;
    REQUIRE(shaderc::writeShaderCacheEntries(target, kgfx::ShaderStage::Fragment, binary, meta, error));
    CHECK(readFile(victim) == std::vector<uint8_t>{'k', 'e', 'p', 't'});
    // One call writes the stage for both backends with identical bytes, each with its own meta
    // record.
    for (const char* id : {"glsl_fragment", "noop_fragment"})
    {
        CHECK(readFile(std::filesystem::path(target) / id) == binary);
        const std::vector<uint8_t> yaml = readFile(std::filesystem::path(target) / (std::string(id) + ".meta"));
        CHECK(std::string(yaml.begin(), yaml.end()) == shaderc::shaderLibraryMetaYaml(meta));
    }
    CHECK(shaderc::shaderCacheId("glsl", kgfx::ShaderStage::Vertex) == "glsl_vertex");
    // The four entries and the planted link: no temporary file is left behind.
    CHECK(std::distance(std::filesystem::directory_iterator(target), std::filesystem::directory_iterator()) == 5);

    SECTION("a folder that cannot be created is reported")
    {
        // A regular file stands where the parent folder would have to be, so creating the folder
        // fails whatever rights the test runs with.
        const std::string blocker = folder.write("file", "x");
        ShaderLogCapture log;
        CHECK_FALSE(shaderc::writeShaderCacheEntries(blocker + "/sub", kgfx::ShaderStage::Vertex, binary, meta, error));
        CHECK(log.hasError("cannot create the folder"));
    }
}

TEST_CASE("Converting a shader asset writes both stages for both backends, or nothing", "[shaderc]")
{
    ShaderLogCapture log;
    ScratchFolder folder;
    shaderc::ShaderAssetConversion conversion;
    conversion.vertexSource = "shaders/lit.vs";
    conversion.fragmentSource = "shaders/lit.fs";
    conversion.libraryFolder = (folder.path() / "library/shaders/lit.asset").string();
    conversion.options.name = "shaders/lit.asset";
    conversion.options.includeDirs = {"shaders/include"};
    conversion.options.defines = {{"SHADOW_TAPS", 1}, {"SSAO_DOWNSAMPLE", 2}};
    // Everything but the include folder is in the asset tree.
    const shaderc::AssetFileResolver resolve = [](const std::string& path, shaderc::AssetWithModificationDate& out) {
        // Refusing a path leaves it out of the meta record but does not fail the conversion. The
        // expected record therefore lacks lighting.sh, although the fragment stage includes it.
        if (path.find("/include/") != std::string::npos)
            return false;
        // The date depends on the path's length, so a date paired with the wrong file is noticed:
        // shaders/lit.fs has 14 characters and gets 1014, shaders/common.sh has 17 and gets 1017.
        out = {path, 1000 + path.size()};
        return true;
    };
    const std::filesystem::path library = conversion.libraryFolder;

    SECTION("a good asset")
    {
        std::string error;
        REQUIRE(shaderc::convertShaderAsset(conversion, resolve, error));
        for (const char* id : {"glsl_vertex", "glsl_fragment", "noop_vertex", "noop_fragment"})
        {
            const std::vector<uint8_t> bytes = readFile(library / id);
            kgfx::ShaderBinary binary;
            INFO(id);
            // The entries for both backends must parse as shader binaries and carry the asset's
            // name, not the path of the stage source.
            CHECK(kgfx::parseShaderBinary(bytes.data(), uint32_t(bytes.size()), binary, error));
            CHECK(binary.name == "shaders/lit.asset");
        }
        const std::vector<uint8_t> meta = readFile(library / "glsl_fragment.meta");
        CHECK(std::string(meta.begin(), meta.end())
              == "ShaderLibraryMeta:\n"
                 "  modificationDates:\n"
                 "    - assetPath: shaders/lit.fs\n"
                 "      modificationDate: 1014\n"
                 "    - assetPath: shaders/common.sh\n"
                 "      modificationDate: 1017\n"
                 "  importerVersion: 10\n"
                 "  defines:\n"
                 "    - name: SHADOW_TAPS\n"
                 "      intValue: 1\n"
                 "    - name: SSAO_DOWNSAMPLE\n"
                 "      intValue: 2\n");
    }
    SECTION("a stage that fails leaves the folder untouched")
    {
        // A valid vertex source in the fragment role is refused for its extension. The vertex
        // stage itself is good in both attempts here, so a converter that wrote each stage as soon
        // as it compiled would leave a folder behind.
        conversion.fragmentSource = "shaders/lit.vs";
        std::string error;
        CHECK_FALSE(shaderc::convertShaderAsset(conversion, resolve, error));
        CHECK(error == "shaders/lit.vs: expected a .fs file for this stage");
        conversion.fragmentSource = "shaders/missing.fs";
        CHECK_FALSE(shaderc::convertShaderAsset(conversion, resolve, error));
        CHECK_FALSE(std::filesystem::exists(library));
    }
}

TEST_CASE("A binary whose GLSL does not compile gives an invalid handle naming the shader", "[shaderc][gl]")
{
    GlFixture gl(16, 16);
    shaderc::ShaderCompileOptions options;
    options.sourcePath = "shaders/broken.fs";
    options.name = "shaders/broken.asset";
    // With validation on, the compiler could refuse this source. Switching it off lets the bad
    // GLSL reach the binary, so that the driver is the one to reject it.
    options.validate = false;
    shaderc::CompiledShader compiled;
    std::string error;
    REQUIRE(shaderc::compileShader(options, compiled, error));
    const std::vector<uint8_t> bytes = kgfx::writeShaderBinary(compiled.binary);
    // The binary itself is well formed. The failure comes from compiling its GLSL, and it must end
    // in an invalid handle with the asset's name in the log.
    CHECK_FALSE(kgfx::isValid(kgfx::createShader(kgfx::copy(bytes.data(), uint32_t(bytes.size())))));
    CHECK(gl.log.hasError("shaders/broken.asset"));
    gl.log.clear();   // the driver reports the failed compile too; it was expected
}
