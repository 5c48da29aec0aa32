// The script API annotation file: its text for a few test types, and where it may be written.
#include "ScriptTestSupport.h"

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "KEngine/Component.h"
#include "KEngine/FunctionAttributes/FunctionAttributes.h"
#include "KEngine/GameObject.h"
#include "KEngine/Lua/LuaBindingsFile.h"
#include "KEngine/Lua/LuaComponent.h"
#include "KEngine/ReflectEnum.h"

namespace
{
    // Copies a braced list into a ke::vector, one element at a time and in the order given.
    template <class T>
    ke::vector<T> List(std::initializer_list<T> items)
    {
        ke::vector<T> list;
        for (const T& item : items)
            list.push_back(item);
        return list;
    }

    // A small reflected type with a float, an integer, a vector, a shared pointer, a member method
    // and a static method, so the generated text has to handle each of these kinds.
    class AnnotatedThing : public Object
    {
        KE_REFLECTED_OBJECT()

        float speed = 1.0f;
        int count = 0;
        ke::vector<float> weights;
        tinystl::shared_ptr<ScriptProbe> target;

        void Boost(float amount) { speed += amount; }
        static int Sum(int a, int b) { return a + b; }
    };

    // An enum whose names are not all identifiers.
    class AnnotatedMode : public ReflectedTypeEnumBase
    {
    public:
        AnnotatedMode() : ReflectedTypeEnumBase("AnnotatedMode", sizeof(int)) {}
        const ke::vector<EnumEntry>& GetEnumEntries() const override
        {
            // Built on the first call and kept for the rest of the program, so the returned
            // reference stays valid. The names are a plain identifier, one with a space and one
            // with a backslash; the last value is -1 held as an unsigned 64-bit number with all
            // bits set.
            static const ke::vector<EnumEntry> entries = List<EnumEntry>(
                {{0, ke::string_view("Idle")}, {2, ke::string_view("Two Words")}, {uint64_t(-1), ke::string_view("Back\\slash")}});
            return entries;
        }
        bool IsFlags() const override { return false; }
        void Serialize(SerializationContext&, const void*) const override {}
        void Deserialize(const SerializationContext&, void*) const override {}
    };

    // Binary mode keeps line endings as they are on disk. A file that cannot be opened gives an
    // empty string rather than an error, so a missing file shows up as a failed comparison.
    std::string ReadFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Runs with the working directory in a scratch folder holding "temp/".
    struct ScopedScratchDirectory
    {
        // Members are initialised in order before the constructor body runs, so this records the
        // directory from before the switch. It is needed to return there later.
        std::filesystem::path previous = std::filesystem::current_path();
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        std::filesystem::path folder = std::filesystem::path(SCRIPT_TEST_SCRATCH) / ("annotations-" + std::to_string(getpid()));
        ScopedScratchDirectory()
        {
            std::filesystem::create_directories(folder / "temp");
            std::filesystem::current_path(folder);
        }
        ~ScopedScratchDirectory()
        {
            // Go back first, then delete: the scratch folder should not be the working directory
            // while it is being removed.
            std::filesystem::current_path(previous);
            std::filesystem::remove_all(folder);
        }
    };
}

// The static pointer is handed to DescribeType together with a callback that adds the fields and
// methods to the new type.
ReflectedTypeBase* AnnotatedThing::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<AnnotatedThing>(staticType, "AnnotatedThing", [](ReflectedTypeBase* type) {
        ReflectUtils::AddVar(type, "speed", &AnnotatedThing::speed);
        ReflectUtils::AddVar(type, "count", &AnnotatedThing::count);
        ReflectUtils::AddVar(type, "weights", &AnnotatedThing::weights);
        ReflectUtils::AddVar(type, "target", &AnnotatedThing::target);
        // The type list gives the return type, the class and then the arguments. Boost also passes
        // a name for its parameter, whereas Sum below passes none.
        ReflectUtils::AddMethod(type, GenerateMethodBinding("Boost", types<void, AnnotatedThing, float>{}, &AnnotatedThing::Boost, "amount"));
        // For a static function, void stands in the place of the class.
        ReflectUtils::AddMethod(type, GenerateMethodBinding("Sum", types<int, void, int, int>{}, &AnnotatedThing::Sum));
    });
}

TEST_CASE("The annotation file of a few test types matches its fixture")
{
    ScriptFixture f;
    AnnotatedMode mode;
    // Listed twice, as after a reload: each is written once.
    const ke::vector<ReflectedTypeBase*> simple = List<ReflectedTypeBase*>({&mode, GetReflectedType<float>(), &mode});
    const ke::vector<ReflectedTypeBase*> shared =
        List<ReflectedTypeBase*>({AnnotatedThing::TypeOf(), GetReflectedType<ke::string>(), AnnotatedThing::TypeOf()});
    ke::vector<ReflectedMethod> functions = f.host.registeredFunctions;
    // Repeats the first function, so functions go through the same duplicate handling as the two
    // type lists. The REQUIRE pins down which function that is.
    functions.push_back(f.host.registeredFunctions[0]);
    REQUIRE(ke::string(functions[0].name) == ke::string("Instantiate"));
    const ke::string text = LuaBindingsFile::BuildText(functions, simple, shared);
    // Compares the whole text, so any change in order, spacing or wording of the generator needs a
    // matching change in the fixture.
    CHECK(std::string(text.c_str()) == ReadFile(std::string(SCRIPT_TEST_TREE) + "/../expected/annotatedTypes.lua"));
}

TEST_CASE("Annotation names: components, vectors, pointers, and the generic component lookups")
{
    // A null type is accepted and named void.
    CHECK(LuaBindingsFile::GetLuaNameForType(nullptr) == ke::string("void"));
    CHECK(LuaBindingsFile::GetLuaNameForType(Component::TypeOf()) == ke::string("NativeComponent"));
    CHECK(LuaBindingsFile::GetLuaNameForType(GetReflectedType<ke::vector<float>>()) == ke::string("number[]"));
    CHECK(LuaBindingsFile::GetLuaNameForType(GetReflectedType<tinystl::shared_ptr<GameObject>>()) == ke::string("GameObject"));
    CHECK(LuaBindingsFile::GetLuaNameForType(GetReflectedType<uint64_t>()) == ke::string("integer"));
    CHECK(LuaBindingsFile::GetLuaNameForType(GetReflectedType<ke::string_view>()) == ke::string("string"));

    // The text is copied into a std::string within this statement, because the pointer from
    // c_str() is valid only while the temporary result lives.
    const std::string text = LuaBindingsFile::BuildText(
        {}, {}, List<ReflectedTypeBase*>({Component::TypeOf(), LuaComponent::TypeOf(), GameObject::TypeOf()})).c_str();
    CHECK(text.find("---@class NativeComponent") != std::string::npos);
    CHECK(text.find("---@class LuaComponent : NativeComponent\n") != std::string::npos);
    // The backticks around T tell the Lua language server to take the type from the name passed as
    // the argument, so a lookup by component name gets that component as its return type.
    CHECK(text.find("---@generic T\n---@param type `T`\n---@return T\nfunction GameObject:AddComponent(type) end\n\n") != std::string::npos);
    CHECK(text.find("---@generic T\n---@param type `T`\n---@return T\nfunction GameObject:GetComponent(type) end\n\n") != std::string::npos);
}

TEST_CASE("The annotation file is written only under temp/, and a failed write returns false")
{
    ScriptFixture f;
    ScopedScratchDirectory scratch;
    // As the systems manager publishes it.
    f.host.RegisterRawGlobalObject("LuaSystem", LuaSystem::TypeOf(), &f.host);
    CHECK(f.Run("return LuaSystem:GenerateLuaBindings('temp/luaBindings.lua')") == "true");
    CHECK(f.Logged(LogLevel::Log, "lua bindings wrote to 'temp/luaBindings.lua'"));
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test of the file's opening lines.
    CHECK(ReadFile("temp/luaBindings.lua").rfind("---@meta\n\n---@param x number\n", 0) == 0);

    // A parent folder, an absolute path, a path that begins with temp/ but climbs out again, and a
    // plain file name. The third shows that looking at the prefix alone is not enough.
    for (const char* path : {"../escape.lua", "/tmp/escape.lua", "temp/../escape.lua", "luaBindings.lua"})
    {
        INFO(path);
        CHECK(f.Run(std::string("return LuaSystem:GenerateLuaBindings('") + path + "')") == "false");
        CHECK(f.LoggedContaining(LogLevel::Error, std::string("Refused to write lua bindings to '") + path + "'"));
    }
    CHECK_FALSE(std::filesystem::exists("../escape.lua"));

    // A folder that does not exist is not created.
    CHECK_FALSE(f.host.GenerateLuaBindings(ke::string("temp/missing/luaBindings.lua")));
    // This path lies under temp/ and so passes the location rule. It fails later, at opening the
    // file, and therefore logs a different message from the refusals above.
    CHECK(f.Logged(LogLevel::Error, "Failed to open file to write lua bindings to 'temp/missing/luaBindings.lua'"));

    // The settings' editor button writes the fixed file.
    std::filesystem::remove("temp/luaBindings.lua");
    // Stays null if no method has the expected name, so the REQUIRE must come before the
    // attributes are read. The file was deleted first, so that the last check can pass only if the
    // settings' own method writes it again.
    const ReflectedMethod* button = nullptr;
    for (const ReflectedMethod& method : LuaSettings::TypeOf()->GetMethods())
        if (ke::string(method.name) == ke::string("GenerateLuaBindings"))
            button = &method;
    REQUIRE(button != nullptr);
    REQUIRE(button->attributes.size() == 1);
    CHECK(button->attributes[0]->GetType() == EditorButtonAttribute::TypeOf());
    f.host.settings->GenerateLuaBindings();
    CHECK(std::filesystem::exists("temp/luaBindings.lua"));
}

TEST_CASE("Script annotation file benchmark", "[!benchmark]")
{
    ScriptFixture f;
    ScopedScratchDirectory scratch;
    const bool measuring = !ke::test::SkipBenchmarks();
    double best = 1e30, rawBest = 1e30;
    size_t bytes = 0;
    // Five runs when measuring, otherwise one that only proves that the code works.
    for (int run = 0; run < (measuring ? 5 : 1); ++run)
    {
        auto start = std::chrono::steady_clock::now();
        REQUIRE(f.host.GenerateLuaBindings(ke::string("temp/luaBindings.lua")));
        // The clock is read before the file is loaded back, so the time for reading it is in
        // neither figure.
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        const std::string text = ReadFile("temp/luaBindings.lua");
        bytes = text.size();
        start = std::chrono::steady_clock::now();
        // The temporary stream is destroyed at the end of this statement, so flushing and closing
        // are part of the measured write.
        std::ofstream("temp/raw.lua", std::ios::binary) << text;
        rawBest = std::min(rawBest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // Guards the comparison against a nearly empty file, for which the ratio would mean little.
    CHECK(bytes > 1000);
    if (measuring)
        printf("%-46s generated %9.4f ms   raw write of its %zu bytes %9.4f ms   ratio %6.1f\n", "script annotation file", best, bytes,
               rawBest, best / rawBest);
}
