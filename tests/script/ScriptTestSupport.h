#pragma once
// Fixtures of the script tests: a copy of the fixture tree in the build folder converted by the
// converter, an asset database over it, the physics system and a script host.

#include <string>
#include "CaptureSink.h"
#include "PhysicsTestSupport.h"
#include "TestSupport.h"
#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Lua/LuaSystem.h"
#include "KEngine/Math/Vector.h"

// A reflected object the binding tests reach from scripts as the global "probe".
class ScriptProbe : public Object
{
    KE_REFLECTED_OBJECT()

    int hp = 10;
    unsigned int count = 0;
    float speed = 1.0f;
    ke::string name;
    ke::string_view view;
    ke::Vector3 direction{0.0f, 0.0f, 0.0f};
    tinystl::shared_ptr<ScriptProbe> other;
    ke::vector<int> numbers;

    static int Add(int a, int b) { return a + b; }
    void Scale(float factor) { speed *= factor; }
};

struct ScriptFixture
{
    CaptureSink log;
    ScopedPhysics physics;
    AssetDatabase db;
    LuaSystem host;
    std::string assetsRoot;
    std::string cacheRoot;

    // Copies the tree, converts it and starts the host (which runs every module).
    ScriptFixture();
    ~ScriptFixture();

    // Rewrites a source of the copied tree and converts the tree again.
    void WriteSource(const std::string& assetPath, const std::string& text);
    void Convert();
    // Runs `code` as a chunk with a module's environment; the text of its first result, or
    // "error: <message>".
    std::string Run(const std::string& code);
    bool Logged(LogLevel level, const std::string& text) const { return log.Contains(level, text); }
    bool LoggedContaining(LogLevel level, const std::string& part) const;
};
