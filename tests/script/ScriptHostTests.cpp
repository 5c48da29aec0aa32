// The host's machine, its globals, modules, require and reload.
#include "ScriptTestSupport.h"

#include <lua.hpp>
#include <fstream>
#include <functional>
#include <iterator>
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Lua/LuaBytecode.h"
#include "KEngine/Lua/LuaReflect.h"
#include "KEngine/System.h"
#include <algorithm>

TEST_CASE("The host's globals: log functions, assert, vectors, systems and Instantiate")
{
    ScriptFixture f;
    // print returns nothing, hence the added `return 1`. The arguments are joined by spaces, nil
    // included, and the percent sign must come out unchanged instead of being taken as a format.
    CHECK(f.Run("print('a', 1, nil, true, '100%') return 1") == "1");
    CHECK(f.Logged(LogLevel::Log, "a 1 nil true 100%"));
    CHECK(f.Run("LogError('bad') return 1") == "1");
    CHECK(f.Logged(LogLevel::Error, "bad"));
    // assert passes its arguments on when the first is true, so two values come back.
    CHECK(f.Run("return select('#', assert(1, 2))") == "2");
    CHECK(f.Run("assert(false)").find("assertion failed!") != std::string::npos);
    CHECK(f.Run("local v = vector(1, 2) return tostring(v)") == "1, 2, 0");
    CHECK(f.Run("return length(vector(3, 4, 0))") == "5");
    // (1, 2, 3) * 2 is (2, 4, 6); adding (1, 1, 1) gives (3, 5, 7), whose sum is 15.
    CHECK(f.Run("local v = vector(1, 2, 3) * 2 + vector(1, 1, 1) return v.x + v.y + v.z") == "15");
    CHECK(f.Run("return vector(1, 2, 3) == vector(1, 2, 3)") == "true");
    CHECK(f.Run("local v = vector(1, 2, 3) v.x = 5").find("cannot be changed") != std::string::npos);

    // Systems published before the machine exists become globals when it starts, and again
    // after a reload; so does Instantiate.
    f.host.RegisterRawGlobalObject("LuaSystem", LuaSystem::TypeOf(), &f.host);
    f.host.ReloadScripts();
    REQUIRE(f.Logged(LogLevel::Log, "Reloading Lua scripts"));
    CHECK(f.Run("return type(LuaSystem)") == "userdata");
    CHECK(f.Run("return type(Instantiate)") == "function");
    CHECK(f.Run("return require('globals').systemType and require('globals').hasInstantiate and require('globals').hasVector") == "true");
    // A module's own globals stay private to it.
    CHECK(f.Run("return tostring(leakedGlobal)") == "nil");
}

TEST_CASE("Modules: start-up run, require, cycles, bad results and refused bytecode")
{
    ScriptFixture f;
    // Modules are keyed by name without folder or extension: scripts/mover.lua is found as
    // "mover".
    CHECK(f.host.compiledCode.find("mover") != f.host.compiledCode.end());
    CHECK(f.Run("return type(require('mover').new)") == "function");

    // aa_root -> zz_a -> zz_b -> zz_a fails in the innermost require, naming the chain.
    CHECK(f.LoggedContaining(LogLevel::Error, "Circular module require: \n\tzz_a\n\tzz_b\n\tzz_a"));
    // The innermost error travels up the chain, so the module that started it fails to load too.
    CHECK(f.LoggedContaining(LogLevel::Error, "Failed to load module 'aa_root' : "));

    // A module that returns a number and a module that is not known end in the same message; only
    // the type it names differs, 'number' or 'nil'.
    CHECK(f.Run("return require('badreturn')").find("Module 'badreturn' returned 'number' as a result") != std::string::npos);
    CHECK(f.Run("return require('missing')").find("Module 'missing' returned 'nil' as a result") != std::string::npos);
    // A syntax error gets no cache entry: the module is reported missing, never run stale.
    CHECK(f.LoggedContaining(LogLevel::Error, "Failed to convert 'scripts/broken.lua'"));
    CHECK(f.LoggedContaining(LogLevel::Error, "Failed to read bytecode from library"));
}

TEST_CASE("Reload re-runs changed modules and raises its events in order")
{
    ScriptFixture f;
    // Collects the event calls of both reloads below in one list.
    std::vector<std::string> order;
    f.host.onBeforeScriptsReloading.Subscribe([&] { order.push_back("before 1"); });
    f.host.onBeforeScriptsReloading.Subscribe([&] { order.push_back("before 2"); });
    f.host.onAfterScriptsReloading.Subscribe([&] { order.push_back("after 1"); });
    f.host.onAfterScriptsReloading.Subscribe([&] { order.push_back("after 2"); });
    CHECK(f.Run("return require('version').number") == "1");

    // A source newer than its cache entry is refused until the converter rebuilds it.
    std::ofstream(f.assetsRoot + "/scripts/version.lua", std::ios::binary) << "return { number = 3 }\n";
    // The flag makes the next Update reload, while the second reload below calls ReloadScripts
    // directly. Both ways raise the events.
    f.host.needToReloadScripts = true;
    f.host.Update();
    CHECK(f.LoggedContaining(LogLevel::Error, "the source changed since it was converted"));
    // Neither the old number 1 nor the new 3 is served while the cache entry is out of date.
    CHECK(f.Run("return require('version')").find("returned 'nil'") != std::string::npos);

    // Unlike the plain file write above, WriteSource leaves a cache entry that matches the new
    // source, so this reload accepts it.
    f.WriteSource("scripts/version.lua", "return { number = 2 }\n");
    f.host.ReloadScripts();
    CHECK(f.Run("return require('version').number") == "2");
    // The before handlers run in the order of subscription, the after handlers in reverse. The
    // sequence appears twice, once per reload, and the first one is complete although `version`
    // was refused.
    CHECK(order == std::vector<std::string>{"before 1", "before 2", "after 2", "after 1", "before 1", "before 2", "after 2", "after 1"});
}

TEST_CASE("Bytecode entries are refused when any header field or byte disagrees")
{
    const std::string source = "return { value = 7 }";
    ke::vector<uint8_t> entry;
    ke::string error;
    REQUIRE(LuaBytecode::Compile(source.c_str(), source.size(), "probe", false, entry, error));
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0;
    // The untouched entry has to pass first; otherwise the refusals below would say nothing about
    // the damage.
    REQUIRE(LuaBytecode::Validate(entry, source.c_str(), source.size(), payload, payloadSize, error));

    struct Case
    {
        const char* name;
        std::function<void(ke::vector<uint8_t>&)> damage;
        const char* reason;
    };
    // The single-byte cases hit the magic at 0, the version at 4, the mode at 8, the source hash
    // at 16 and the payload near the end. An xor with a non-zero value changes the byte whatever
    // it held. The length must match exactly: three bytes missing, one byte too many and a header
    // without payload are refused alike.
    const std::vector<Case> cases = {
        {"empty", [](ke::vector<uint8_t>& e) { e.clear(); }, "bad magic"},
        {"magic", [](ke::vector<uint8_t>& e) { e[0] = 'X'; }, "bad magic"},
        {"version", [](ke::vector<uint8_t>& e) { e[4] ^= 1; }, "another LuaJIT version"},
        {"mode", [](ke::vector<uint8_t>& e) { e[8] ^= 0x40; }, "another mode"},
        {"truncated", [](ke::vector<uint8_t>& e) { e.resize(e.size() - 3); }, "length"},
        {"padded", [](ke::vector<uint8_t>& e) { e.push_back(0); }, "length"},
        {"header only", [](ke::vector<uint8_t>& e) { e.resize(LuaBytecode::kHeaderSize); }, "length"},
        {"source hash", [](ke::vector<uint8_t>& e) { e[16] ^= 1; }, "source changed"},
        {"payload byte", [](ke::vector<uint8_t>& e) { e[e.size() - 2] ^= 0x55; }, "checksum"},
    };
    for (const Case& c : cases)
    {
        INFO(c.name);
        // A fresh copy for each case, so that the damages do not add up and the reason belongs to
        // one of them.
        ke::vector<uint8_t> damaged = entry;
        c.damage(damaged);
        CHECK_FALSE(LuaBytecode::Validate(damaged, source.c_str(), source.size(), payload, payloadSize, error));
        CHECK(std::string(error.c_str()).find(c.reason) != std::string::npos);
    }
    // The same entry against another source.
    CHECK_FALSE(LuaBytecode::Validate(entry, "return 1", 8, payload, payloadSize, error));

    // In the engine: a tampered cache entry is refused and the module stays unknown.
    ScriptFixture f;
    const std::string path = f.cacheRoot + "/scripts/version.lua/bytecode";
    // The unnamed stream lives until the whole declaration is evaluated, so the iterators can
    // still read from its buffer.
    std::vector<char> bytes((std::istreambuf_iterator<char>(std::ifstream(path, std::ios::binary).rdbuf())), std::istreambuf_iterator<char>());
    // The last byte belongs to the payload, so the header and the source still agree and only the
    // checksum can notice the change.
    bytes[bytes.size() - 1] ^= 0x11;
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    f.host.ReloadScripts();
    CHECK(f.LoggedContaining(LogLevel::Error, "the bytecode does not match its checksum"));
    // The code loaded at start-up must be gone as well, or the module would go on running from it.
    CHECK(f.host.compiledCode.find("version") == f.host.compiledCode.end());
}

TEST_CASE("The script host registers among the engine's systems right before the debug text")
{
    std::vector<std::string> names;
    for (SystemRegistratorBase* registrator : static_cast<GameLibraryStaticStorageImpl&>(GameLibraryStaticStorage::Get()).systemRegistrators)
        names.push_back(registrator->systemName);
    // Gives the position in the list, or the list's size when the name is absent; the REQUIRE
    // below turns that into a failure.
    const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    REQUIRE(at("LuaSystem") < std::ptrdiff_t(names.size()));
    CHECK(at("MeshColliderStorageSystem") < at("LuaSystem"));
    CHECK(at("LuaSystem") + 1 == at("UIDebugTextSystem"));
}

TEST_CASE("ExecuteLuaString runs text, never bytecode, and prints its results")
{
    ScriptFixture f;
    CHECK(f.host.ExecuteLuaString("return 1 + 1, 'x'").empty());
    CHECK(f.Logged(LogLevel::Log, "2 x"));
    // Escape followed by LJ is how LuaJIT bytecode begins; a load limited to text answers with
    // "wrong mode".
    CHECK(std::string(f.host.ExecuteLuaString("\x1bLJ").c_str()).find("wrong mode") != std::string::npos);
    // The returned string reports a failure to load the text. An error raised while it runs goes
    // to the log, and the returned string stays empty.
    CHECK(f.host.ExecuteLuaString("error('boom')").empty());
    CHECK(f.LoggedContaining(LogLevel::Error, "stdin:1: boom"));
}

TEST_CASE("Compile options follow the settings, and registrations made without a machine appear with the next one")
{
    ScriptFixture f;
    struct Case
    {
        bool optimize, debug;
        int optimizationLevel, debugLevel;
    };
    // Debug holds the optimization down: with both settings on, the level is 1 instead of 2.
    // Without optimize it is 0, and the debug level is 2 or 0 by the debug setting alone.
    for (const Case& c : {Case{true, true, 1, 2}, Case{true, false, 2, 0}, Case{false, true, 0, 2}, Case{false, false, 0, 0}})
    {
        f.host.settings->optimize = c.optimize;
        f.host.settings->debug = c.debug;
        // The settings are changed first and the machine restarted after, because the options are
        // checked as InitLua leaves them.
        f.host.TermLua();
        REQUIRE(f.host.InitLua());
        CHECK(f.host.compilerOptions->optimizationLevel == c.optimizationLevel);
        CHECK(f.host.compilerOptions->debugLevel == c.debugLevel);
        CHECK(strcmp(f.host.compilerOptions->vectorCtor, "vector") == 0);
    }

    f.host.TermLua();
    CHECK(f.host.L == nullptr);
    // No machine is running here, so the host has to remember the function until InitLua can make
    // it a global.
    f.host.RegisterFunction(GenerateMethodBinding("AddNumbers", types<int, void, int, int>{}, &ScriptProbe::Add, "a", "b"));
    REQUIRE(f.host.InitLua());
    CHECK(f.Run("return AddNumbers(20, 22)") == "42");

    // Where a module's source is, and back (a reload imports the modules again).
    f.host.ReloadScripts();
    const ke::string path = f.host.GetModuleFullFilePathDbg("mover");
    CHECK(std::string(path.c_str()).find("/scripts/mover.lua") != std::string::npos);
    CHECK(f.host.GetModuleNameFromModuleFullFilePathDbg(path.c_str()) == ke::string("mover"));
    // The outer CHECK catches a Lua error in the call; the inner ones check that the module's
    // function is on top of the stack.
    CHECK(f.host.RunProtected("root", [&](lua_State* L) { CHECK(f.host.PushModuleRootFuncDbg("mover")); CHECK(lua_isfunction(L, -1)); }));
}

TEST_CASE("Reloads register every type once: the type lists do not grow")
{
    ScriptFixture f;
    // These lists do not belong to the host and outlive a reload, so registering the same types
    // again without noticing would lengthen them.
    const size_t simple = LuaReflect::registeredTypesSimpleInLua.size();
    const size_t shared = LuaReflect::registeredTypesInLua.size();
    // With an empty list the comparison below would pass without testing anything.
    CHECK(shared > 0);
    f.host.ReloadScripts();
    f.host.ReloadScripts();
    CHECK(LuaReflect::registeredTypesSimpleInLua.size() == simple);
    CHECK(LuaReflect::registeredTypesInLua.size() == shared);
    CHECK(f.Run("return RigidBody.typeName") == "RigidBody");
}
