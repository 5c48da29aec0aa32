// Reflected types from scripts: fields, methods, argument checks and value conversion.
#include "ScriptTestSupport.h"

#include <lua.hpp>
#include "KEngine/Lua/LuaReflect.h"

namespace
{
    // One probe per test case, shared by both sides: scripts reach it as the global `probe`, and
    // the test reads the same object to see what a script really wrote.
    struct ProbeFixture : ScriptFixture
    {
        tinystl::shared_ptr<ScriptProbe> probe = tinystl::make_shared<ScriptProbe>();
        ProbeFixture() { host.RegisterGlobalObject("probe", tinystl::static_pointer_cast<Object>(probe)); }
    };
}

TEST_CASE("Object fields and methods through the object table")
{
    ProbeFixture f;
    CHECK(f.Run("return probe.hp") == "10");
    // The fraction is cut towards zero: 2.9 becomes 2, and -2.9 below becomes -2, where rounding
    // down would give -3.
    CHECK(f.Run("probe.hp = 2.9 return probe.hp") == "2");
    CHECK(f.probe->hp == 2);
    CHECK(f.Run("probe.hp = -2.9 return probe.hp") == "-2");
    CHECK(f.Run("probe.name = 'abc' return probe.name") == "abc");
    CHECK(f.Run("probe.direction = vector(1, 2, 3) return probe.direction.z") == "3");
    CHECK(f.probe->direction.y == 2.0f);
    // Reading this field gives a userdata, not a Lua number, so the write below is checked on the
    // native side instead of through the script's result.
    CHECK(f.Run("return type(probe.count)") == "userdata");
    CHECK(f.Run("probe.count = 7 return 1") == "1");
    CHECK(f.probe->count == 7u);
    CHECK(f.Run("probe:Scale(2) return probe.speed") == "2");
    CHECK(f.Run("return ScriptProbe.Add(2, 3)") == "5");
    // A name the type does not have is stored in the object table itself. rawget skips
    // metamethods, so the 4 can only come from there.
    CHECK(f.Run("probe.mine = 4 return rawget(probe, 'mine')") == "4");
    // The same native object gives the same table.
    CHECK(f.Run("local other = ScriptProbe.new() probe.other = other return probe.other == other") == "true");
    CHECK(f.probe->other);
    CHECK(f.Run("probe.other = nil return tostring(probe.other)") == "nil");
    CHECK(!f.probe->other);
    CHECK(f.Run("local v = Vector3.new() return v.x") == "0");
    // Instantiate makes a deep copy: another object with the same values.
    CHECK(f.Run("probe.hp = 12 local copy = Instantiate(probe) return copy ~= probe and copy.hp == 12") == "true");
    CHECK(f.Run("return Instantiate(1)").find("from Lua object of type 'number'") != std::string::npos);
}

TEST_CASE("Wrong uses of reflected members raise errors naming the member")
{
    ProbeFixture f;
    struct Case
    {
        const char* code;
        const char* error;
    };
    // Lua numbers are doubles, so 0/0 and 1/0 are values that reach the conversion, and 1e300 is
    // finite but too large for the field. In a method call the object counts as an argument:
    // probe:Scale(1, 2) passes three, hence "Expected 2, Got 3". rawget(probe, 0) takes what the
    // object table keeps at index 0; without its table it is refused both as self and for field
    // reads.
    const std::vector<Case> cases = {
        {"probe.hp = 0/0", "Cannot store nan in 'hp'"},
        {"probe.hp = 1/0", "Cannot store inf in 'hp'"},
        {"probe.hp = 1e300", "in 'hp' of type"},
        {"probe.count = -1", "in 'count' of type"},
        {"probe.hp = 'ten'", "from Lua object of type 'string' (for 'hp')"},
        {"probe.hp = {}", "from Lua object of type 'table' (for 'hp')"},
        {"probe.name = true", "(for 'name')"},
        {"probe.view = 'dangling'", "(for 'view')"},
        {"probe.direction = 3", "(for 'direction')"},
        {"probe.other = Vector3.new()", "Expected lua object of type"},
        {"probe.other = { }", "(userdata is nullptr)"},
        {"probe.Scale(2)", "Calling Scale with no self object! (try to use ':' instead of '.')"},
        {"probe:Scale()", "Unexpected number of arguments for function"},
        {"probe:Scale(1, 2)", "Expected 2, Got 3"},
        {"probe:Scale('x')", "(for 'factor')"},
        {"ScriptProbe.Add(1)", "Expected 2, Got 1"},
        {"local v = Vector3.new() return v.nothing", "No field with name 'nothing' in object of type 'Vector3'"},
        {"probe.Scale(rawget(probe, 0), 2)", "no self object"},
        {"local h = rawget(probe, 0) return h.hp", "an object table expected"},
        {"local v = Vector3.new() v.w = 1", "No field with name 'w'"},
        {"return length(5)", "vector expected"},
    };
    for (const Case& c : cases)
    {
        INFO(c.code);
        const std::string result = f.Run(c.code);
        // Run hands an error back as text with this prefix, so a case that unexpectedly succeeds
        // fails here.
        CHECK(result.find("error: ") == 0);
        CHECK(result.find(c.error) != std::string::npos);
    }
    // Nothing was written by the failed conversions.
    CHECK(f.probe->hp == 10);
    CHECK(f.probe->count == 0u);
    CHECK(f.probe->speed == 1.0f);
}

TEST_CASE("Record values take Lua tables and enums are numbers")
{
    ProbeFixture f;
    CHECK(f.Run("local v = Vector3.new() v = probe.direction return tostring(v)") == "0, 0, 0");
    // A table into a record type field keeps absent keys.
    CHECK(f.Run("local d = RigidBody.new() d.centerOfMass = vector(1, 2, 3) return d.centerOfMass.y") == "2");
    CHECK(f.Run("return type(AllowedDOFs)") == "table");
    CHECK(f.Run("local b = RigidBody.new() b.allowedDOFs = AllowedDOFs.TranslationX return b.allowedDOFs == AllowedDOFs.TranslationX") == "true");
}

TEST_CASE("Vector fields read as value copies indexed from 1")
{
    ProbeFixture f;
    for (int value : {4, 5, 6})
        f.probe->numbers.push_back(value);
    // Reading index 0 gives nil, while writing to it, below, raises an error.
    CHECK(f.Run("local v = probe.numbers return tostring(v[0])") == "nil");
    CHECK(f.Run("local v = probe.numbers return v[3]") == "6");
    CHECK(f.Run("local v = probe.numbers return v:size()") == "3");
    // The write lands in the copy held by `v`; the native vector still starts with 4.
    CHECK(f.Run("local v = probe.numbers v[1] = 9 return v[1]") == "9");
    CHECK(f.probe->numbers[0] == 4);
    CHECK(f.Run("local v = probe.numbers v[0] = 1").find("Array out of index (size is 3, idx from lua is 0)") != std::string::npos);
    // Index 4 is one past the end of three elements: writing there does not append.
    CHECK(f.Run("local v = probe.numbers v[4] = 1").find("Array out of index (size is 3, idx from lua is 4)") != std::string::npos);
    // Changing the native vector takes an assignment to the whole field. The table replaces the
    // three old elements, and its second entry becomes numbers[1].
    CHECK(f.Run("probe.numbers = { 7, 8 } return probe.numbers:size()") == "2");
    CHECK(f.probe->numbers[1] == 8);
}

TEST_CASE("The identity map gives one table per object until the engine lets go")
{
    ProbeFixture f;
    auto other = tinystl::make_shared<ScriptProbe>();
    other->hp = 33;
    f.probe->other = other;
    CHECK(f.Run("_G.kept = probe.other return probe.other == _G.kept") == "true");
    const size_t entries = f.host.sharedPointersInLua.size();
    // The field and the local `other` still own the object, so this update must keep its entry.
    f.host.Update();
    CHECK(f.host.sharedPointersInLua.size() == entries);

    // Only the script holds it now: the sweep drops the entry, the table keeps the object alive.
    f.probe->other.reset();
    // Watches the object without owning it; it has to be taken before the last native owner is
    // reset.
    tinystl::weak_ptr<ScriptProbe> watch = other;
    other.reset();
    f.host.Update();
    CHECK(f.host.sharedPointersInLua.size() == entries - 1);
    CHECK(f.Run("return _G.kept.hp") == "33");
    CHECK(watch.lock());
    // With the table unreachable, a full collection frees it, and with it the last owner of the
    // object.
    CHECK(f.Run("_G.kept = nil collectgarbage() return 1") == "1");
    CHECK(!watch.lock());
}

TEST_CASE("Native data merges into script tables")
{
    ProbeFixture f;
    f.probe->hp = 5;
    f.probe->name = "merged";
    f.probe->direction = {1.0f, 2.5f, 0.0f};
    std::string result;
    REQUIRE(f.host.RunProtected("merge", [&](lua_State* L) {
        lua_newtable(L);
        lua_pushstring(L, "kept");
        lua_setfield(L, -2, "extra");
        LuaReflect::MergeToLua(L, ScriptProbe::TypeOf(), f.probe.get(), -1, ke::string());
        // This merge goes into a table of its own under "copy"; the first one put its fields next
        // to "extra", which must survive both.
        LuaReflect::MergeToLua(L, ScriptProbe::TypeOf(), f.probe.get(), -1, ke::string("copy"));
        // Each read pushes a value, so the table's own index moves down: -1, -2, -3, and -5 once
        // the element of `direction` is pushed too.
        lua_getfield(L, -1, "hp");
        lua_getfield(L, -2, "name");
        lua_getfield(L, -3, "direction");
        // The vector arrives as a table with elements from 1, so element 2 is y, 2.5.
        lua_rawgeti(L, -1, 2);
        lua_getfield(L, -5, "extra");
        lua_getfield(L, -6, "copy");
        lua_getfield(L, -1, "hp");
        // From the top, the stack now holds the copy's hp, the copy, extra, the y element,
        // direction, name and hp. std::to_string writes a double with six decimals, hence
        // 2.500000.
        result = std::to_string(lua_tointeger(L, -7)) + " " + lua_tostring(L, -6) + " " + std::to_string(lua_tonumber(L, -4)) + " " +
                 lua_tostring(L, -3) + " " + std::to_string(lua_tointeger(L, -1));
    }));
    CHECK(result == "5 merged 2.500000 kept 5");
}
