// The converter's bytecode step for script modules.
#include "AssetConverter.h"
#include "ConverterTestSupport.h"

#include "KEngine/Lua/LuaBytecode.h"

#include <catch2/catch.hpp>

namespace
{
    namespace fs = std::filesystem;
    using namespace kconvert;

    // The folder must be declared first: members are initialised in order of declaration, and both
    // paths are built from it.
    struct ScriptTree
    {
        ScratchFolder folder;
        fs::path assets = folder.Path() / "assets";
        fs::path cache = folder.Path() / "cache";

        void Write(const std::string& path, const std::string& text) const { folder.Write("assets/" + path, text); }
        // Builds a new converter for each run, so no converter object carries what it knows from
        // one run to the next.
        ConvertSummary Run() const { return AssetConverter({assets, cache, false}).Run(); }
        ke::vector<uint8_t> Entry(const std::string& path) const
        {
            const std::vector<uint8_t> bytes = ReadBytes(cache / path / "bytecode");
            return ke::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size());
        }
        // Checks the stored entry against the given source text, so an entry left from an earlier
        // text does not count as valid.
        bool Valid(const std::string& path, const std::string& source) const
        {
            const uint8_t* payload = nullptr;
            size_t size = 0;
            ke::string error;
            return LuaBytecode::Validate(Entry(path), source.data(), source.size(), payload, size, error);
        }
    };

    uint32_t Mode(const ke::vector<uint8_t>& entry)
    {
        REQUIRE(entry.size() > 12);
        // Assembles bytes 8 to 11, low byte first: 1, 0, 0, 0 gives 1. Each byte is widened to
        // unsigned before shifting, as a byte of 128 or more shifted by 24 would not fit a signed
        // int.
        return uint32_t(entry[8]) | uint32_t(entry[9]) << 8 | uint32_t(entry[10]) << 16 | uint32_t(entry[11]) << 24;
    }
}

TEST_CASE("Scripts under scripts/ become checked bytecode entries, converted again only when changed", "[converter][tool]")
{
    ScriptTree tree;
    LogCapture log;
    const std::string source = "return { answer = 42 }\n";
    tree.Write("scripts/sub/answer.lua", source);
    tree.Write("notes/readme.lua", "not a module");
    // Two files were written but one is converted, since the other lies outside scripts/.
    REQUIRE(tree.Run().converted == 1);
    CHECK(tree.Valid("scripts/sub/answer.lua", source));
    CHECK(!fs::exists(tree.cache / "notes/readme.lua"));
    // Without script settings the bytecode is stripped.
    CHECK((Mode(tree.Entry("scripts/sub/answer.lua")) & LuaBytecode::kModeStripped) != 0);

    REQUIRE(tree.Run().upToDate == 1);
    // As long as the first version, so comparing file sizes alone would miss the change.
    const std::string changed = "return { answer = 43 }\n";
    tree.Write("scripts/sub/answer.lua", changed);
    REQUIRE(tree.Run().converted == 1);
    CHECK(tree.Valid("scripts/sub/answer.lua", changed));

    // Settings that keep debug information make every entry convert again, with lines.
    tree.Write("resources/settings.asset", "LuaSettings:\n  debug: true\n");
    // The script itself did not change; the new settings alone cause this. The count of one also
    // shows that the settings file is not counted as converted.
    REQUIRE(tree.Run().converted == 1);
    CHECK((Mode(tree.Entry("scripts/sub/answer.lua")) & LuaBytecode::kModeStripped) == 0);

    // A syntax error is reported and removes the old entry: nothing stale is left to run.
    tree.Write("scripts/sub/answer.lua", "return {");
    CHECK(tree.Run().failed == 1);
    // The message must name the file and also carry the script's name and line from the Lua error.
    CHECK(log.Has(LogLevel::Error, {"Failed to convert 'scripts/sub/answer.lua'", "answer:1:"}));
    CHECK(!fs::exists(tree.cache / "scripts/sub/answer.lua/bytecode"));
}
