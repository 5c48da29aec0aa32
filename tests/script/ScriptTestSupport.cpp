/*
 * Builds the surroundings of a script test and turns what a script returns into text to compare.
 * The constructor copies and converts the fixture tree, opens the database, mounts both folders
 * and then starts the host; the destructor closes the host before the database and removes the
 * folder last. Run sends a chunk through the host's protected call and, when it fails, reads the
 * message back from the captured log. The probe type registers itself during static
 * initialisation.
 */
#include "ScriptTestSupport.h"

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <lua.hpp>
#include "AssetConverter.h"
#include "KEngine/Lua/LuaGuard.h"
#include "KEngine/Lua/LuaSandbox.h"
#include "KEngine/Reflect.h"

ReflectedTypeBase* ScriptProbe::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<ScriptProbe>(staticType, "ScriptProbe", [](ReflectedTypeBase* type) {
        using T = ScriptProbe;
        ReflectUtils::AddVar(type, "hp", &T::hp);
        ReflectUtils::AddVar(type, "count", &T::count);
        ReflectUtils::AddVar(type, "speed", &T::speed);
        ReflectUtils::AddVar(type, "name", &T::name);
        ReflectUtils::AddVar(type, "view", &T::view);
        ReflectUtils::AddVar(type, "direction", &T::direction);
        ReflectUtils::AddVar(type, "other", &T::other);
        ReflectUtils::AddVar(type, "numbers", &T::numbers);
        ReflectUtils::AddMethod(type, GenerateMethodBinding("Add", types<int, void, int, int>{}, &T::Add, "a", "b"));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("Scale", types<void, T, float>{}, &T::Scale, "factor"));
    });
}

static TypeRegistrator scriptProbeRegistrator(ScriptProbe::TypeOf());

namespace fs = std::filesystem;

namespace
{
    // One folder per process: ctest runs the cases side by side.
    std::string Scratch()
    {
        return std::string(SCRIPT_TEST_SCRATCH) + "/" + std::to_string(getpid());
    }
}

ScriptFixture::ScriptFixture() : assetsRoot(Scratch() + "/assets"), cacheRoot(Scratch() + "/library")
{
    // fs::copy fails on files that already exist, so leftovers must go first. Two fixtures alive
    // in one process would share this folder.
    fs::remove_all(Scratch());
    fs::create_directories(Scratch());
    fs::copy(SCRIPT_TEST_TREE, assetsRoot, fs::copy_options::recursive);
    Convert();
    REQUIRE(db.Init());
    PhysfsMount(ke::string(assetsRoot.c_str()), "assets");
    PhysfsMount(ke::string(cacheRoot.c_str()), "library");
    host.settings = tinystl::make_shared<LuaSettings>();
    host.settings->timeBudgetMs = 50.0f;
    host.settings->memoryLimitMB = 64;
    REQUIRE(host.InitLua());
}

ScriptFixture::~ScriptFixture()
{
    host.Term();
    db.Term();
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(Scratch(), ec);
}

void ScriptFixture::Convert()
{
    kconvert::ConvertOptions options;
    options.assetsRoot = assetsRoot;
    options.cacheRoot = cacheRoot;
    kconvert::AssetConverter(options).Run();
}

void ScriptFixture::WriteSource(const std::string& assetPath, const std::string& text)
{
    // The temporary stream closes at the end of this statement, so the text is written out before
    // Convert reads it.
    std::ofstream(assetsRoot + "/" + assetPath, std::ios::binary) << text;
    Convert();
}

std::string ScriptFixture::Run(const std::string& code)
{
    std::string result;
    const bool ran = host.RunProtected("chunk", [&](lua_State* L) {
        // A compile error leaves its message on the stack, and lua_error raises it like a run-time
        // one. The name "=test" shows up as "test" in error positions and profiler frames.
        if (luaL_loadbufferx(L, code.c_str(), code.size(), "=test", "t") != 0)
            lua_error(L);
        LuaSandbox::PushModuleEnvironment(L);
        lua_setfenv(L, -2);
        lua_call(L, 0, 1);
        // Booleans and nil go first because lua_tostring gives null for both. Numbers come out as
        // text, 5 as "5", and a table as "table".
        if (lua_isboolean(L, -1))
            result = lua_toboolean(L, -1) ? "true" : "false";
        else if (lua_isnil(L, -1))
            result = "nil";
        else if (const char* text = lua_tostring(L, -1))
            result = text;
        else
            result = luaL_typename(L, -1);
    });
    if (!ran)
    {
        // The chunk's own error; closing what it left open may log after it.
        for (auto it = log.messages.rbegin(); it != log.messages.rend(); ++it)
            if (it->text.rfind("chunk: ", 0) == 0)
                return "error: " + it->text.substr(7);
        return "error";
    }
    return result;
}

bool ScriptFixture::LoggedContaining(LogLevel level, const std::string& part) const
{
    for (const CaptureSink::Message& message : log.messages)
        if (message.level == level && message.text.find(part) != std::string::npos)
            return true;
    return false;
}
