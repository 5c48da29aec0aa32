/*
 * Takes the debug-variable system through short lives in a scratch folder and checks when it
 * loads, saves or refuses to touch dbgvars.yaml. The start of a life resets the bool variables to
 * their defaults and, in god mode with the file not switched off, overlays the values from the
 * file; the end writes them back under the same condition, unless the read failed. The variables
 * under test are globals that outlive a life, so tests set them to known values first. The
 * remaining tests cover triggers, the registration lists and the window.
 */
#include "KEngine/Config.h"
#include "KEngine/DbgVars.h"

#include "EngineTestSupport.h"
#include "ImGuiContexts.h"
#include "TestSupport.h"

#include <imgui.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
    bool dbg_testBool = false;
    bool dbg_testBoolOn = true;
    float dbg_testFloat = 0.25f;
    bool dbg_testTrigger = false;
    // Constructing these objects puts them in the lists the system works from, before any system
    // exists. The last argument of a bool is the default a life resets it to; the last two of the
    // float are its range.
    DbgVarBool dbgVar_dbg_testBool(&dbg_testBool, "dbg_testBool", "Test/Bool", false);
    DbgVarBool dbgVar_dbg_testBoolOn(&dbg_testBoolOn, "dbg_testBoolOn", "Test/BoolOn", true);
    DbgVarFloat dbgVar_dbg_testFloat(&dbg_testFloat, "dbg_testFloat", "Test/Float", 0.25f, 0.0f, 1.0f);
    DbgVarTrigger dbgVar_dbg_testTrigger(&dbg_testTrigger, "dbg_testTrigger", "Test/Trigger");

    // A debug-variable system over a configuration given as key=value arguments.
    struct DbgVarsLife
    {
        explicit DbgVarsLife(std::vector<const char*> settings)
        {
            // Init takes an argv-style array, so the slot of the program name has to be filled.
            settings.insert(settings.begin(), "prog");
            config.Init(static_cast<int>(settings.size()), settings.data());
            system.Init();
        }
        ~DbgVarsLife()
        {
            // Saving depends on the settings just as loading does, so the system ends before the
            // configuration.
            system.Term();
            config.Term();
        }

        Config config;
        DbgVarsSystem system;
    };
}

TEST_CASE("Debug variables are read from and written to dbgvars.yaml only in god mode")
{
    ScratchDir scratch;
    const std::string fileText = "dbg_testBool: true\ndbg_testBoolOn: false\nunknownKey: true\n";
    struct Case
    {
        std::vector<const char*> config;
        bool loaded;
        bool saved;
    };
    const Case cases[] = {
        {{}, false, false},
        {{"godMode=true"}, true, true},
        {{"godMode=true", "disableDbgVars=true"}, false, false},
        {{"godMode=false", "disableDbgVars=false"}, false, false},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.config);
        ScratchDir::WriteFile("dbgvars.yaml", fileText);
        // The opposite of its default, so a life that does not load must turn it to false. The
        // float's 0.75 has to survive, which shows that floats are not reset.
        dbg_testBool = true;
        dbg_testFloat = 0.75f;
        {
            DbgVarsLife life(c.config);
            CHECK(dbg_testBool == c.loaded);
            CHECK(dbg_testBoolOn == !c.loaded);
            CHECK(dbg_testFloat == 0.75f);
        }
        std::string after;
        REQUIRE(ScratchDir::ReadFile("dbgvars.yaml", after));
        CHECK((after != fileText) == c.saved);
        if (c.saved)
        {
            // The file is built anew from the registered bool variables, the engine's own
            // included. Keys that belong to no variable are lost, and floats are not written.
            CHECK(after.find("dbg_testBool: true") != std::string::npos);
            CHECK(after.find("dbg_testBoolOn: false") != std::string::npos);
            CHECK(after.find("dbg_force30fps: false") != std::string::npos);
            CHECK(after.find("unknownKey") == std::string::npos);
            CHECK(after.find("dbg_testFloat") == std::string::npos);
        }
    }
}

TEST_CASE("A dbgvars.yaml that cannot be written is logged")
{
    ScratchDir scratch;
    // Declared outside the life, because the message comes from the save at its end.
    LogCapture log;
    {
        DbgVarsLife life({"godMode=true"});
        // A folder put in its place after the load: nothing renames over it.
        REQUIRE(mkdir("dbgvars.yaml", 0755) == 0);
    }
    CHECK(log.Contains("Failed to write 'dbgvars.yaml'"));
}

TEST_CASE("A dbgvars.yaml that cannot be read or parsed is kept as it is")
{
    struct Case
    {
        const char* title;
        std::string text;  // written as the file; empty for the cases that make something else
        const char* message;
    };
    // The text with the NUL byte needs its length spelled out, or the string would end at the NUL:
    // 19 characters before it, the NUL itself and 22 after it make 42.
    const Case cases[] = {
        {"malformed YAML", "dbg_testBool: [true\n", "Failed to parse 'dbgvars.yaml'"},
        {"a NUL byte", std::string("dbg_testBool: true\n\0dbg_testBoolOn: false\n", 42), "Failed to parse 'dbgvars.yaml'"},
        {"malformed UTF-8", "dbg_testBool: true\n\xc3(: 1\n", "Failed to parse 'dbgvars.yaml'"},
        {"not a map", "- dbg_testBool\n", "Failed to parse 'dbgvars.yaml': the document is not a map of keys"},
        {"a folder", "", "Failed to read 'dbgvars.yaml': it is not a file"},
        {"a FIFO", "", "Failed to read 'dbgvars.yaml': it is not a file"},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.title);
        ScratchDir scratch;
        if (std::string(c.title) == "a folder")
            REQUIRE(mkdir("dbgvars.yaml", 0755) == 0);
        else if (std::string(c.title) == "a FIFO")
            REQUIRE(mkfifo("dbgvars.yaml", 0600) == 0);
        else
            ScratchDir::WriteFile("dbgvars.yaml", c.text);
        // The inode number tells whether the entry itself was replaced: a write by renaming would
        // change it even if the text came out the same.
        struct stat before;
        REQUIRE(lstat("dbgvars.yaml", &before) == 0);
        LogCapture log;
        dbg_testBool = true;
        {
            DbgVarsLife life({"godMode=true"});
            // A failed load leaves the default, not the value set above.
            CHECK_FALSE(dbg_testBool);
            // Gives a save something new to write. Both the explicit Save and the one at the end
            // of the life must refuse.
            dbg_testBool = true;
            life.system.Save();
        }
        CHECK(log.Contains(c.message));
        CHECK(log.Contains("Not writing 'dbgvars.yaml': it failed to read and is kept as it is"));
        CHECK_FALSE(log.Contains("Failed to write"));
        struct stat after;
        REQUIRE(lstat("dbgvars.yaml", &after) == 0);
        CHECK(after.st_ino == before.st_ino);
        CHECK((after.st_mode & S_IFMT) == (before.st_mode & S_IFMT));
        std::string text;
        // Opening a FIFO to read would block while it has no writer, and a folder has no text.
        if (S_ISREG(after.st_mode))
        {
            REQUIRE(ScratchDir::ReadFile("dbgvars.yaml", text));
            CHECK(text == c.text);
        }
    }
}

TEST_CASE("A trigger variable is true for exactly one update, and only in god mode")
{
    ScratchDir scratch;
    for (bool godMode : {true, false})
    {
        CAPTURE(godMode);
        DbgVarsLife life({godMode ? "godMode=true" : "godMode=false"});
        CHECK_FALSE(dbg_testTrigger);
        // One request gives one update with true, and the update after it sets false again.
        // Outside god mode the value stays false throughout.
        dbgVar_dbg_testTrigger.toggleNextFrame = true;
        std::vector<bool> seen;
        for (int i = 0; i < 3; i++)
        {
            life.system.Update();
            seen.push_back(dbg_testTrigger);
        }
        CHECK(seen == (godMode ? std::vector<bool>{true, false, false} : std::vector<bool>{false, false, false}));
        // The variable outlives the life, so a request left pending must not reach a later one.
        dbgVar_dbg_testTrigger.toggleNextFrame = false;
    }
}

TEST_CASE("Debug variables register in their lists")
{
    // No system is alive here, so the lists were filled by the variables' constructors alone.
    CHECK(DbgVarsSystem::Get() == nullptr);
    bool found = false;
    for (DbgVarBool* var : GetBoolVars())
    {
        found = found || var == &dbgVar_dbg_testBool;
    }
    CHECK(found);
    CHECK(GetFloatVars().size() >= 2);
    // The trigger of this file is the only one in the program; a second one added to the engine
    // breaks this count.
    CHECK(GetTriggerVars().size() == 1);
    CHECK(dbgVar_dbg_testFloat.min == 0.0f);
    CHECK(dbgVar_dbg_testFloat.max == 1.0f);
}

namespace
{
    // One Dear ImGui frame around the debug-variable window.
    void DrawWindowOnce(DbgVarsSystem& system)
    {
        CreateUnrenderedImGuiContext(800.0f, 600.0f);
        ImGui::NewFrame();
        system.Draw();
        // Closes the frame before its context is destroyed.
        ImGui::Render();
        ImGui::DestroyContext();
    }
}

TEST_CASE("The debug-variable window saves a changed bool variable unless the file is switched off")
{
    ScratchDir scratch;
    for (bool disabled : {false, true})
    {
        CAPTURE(disabled);
        // Otherwise the file saved in the first round would still be there in the round that
        // expects none.
        remove("dbgvars.yaml");
        DbgVarsLife life({disabled ? "disableDbgVars=true" : "disableDbgVars=false"});
        DrawWindowOnce(life.system);
        CHECK_FALSE(ScratchDir::Exists("dbgvars.yaml"));
        // Changed from outside and not by a click: Draw finds the change by comparing with a
        // remembered value. God mode is not set here, so this save does not need it.
        dbg_testBool = !dbg_testBool;
        DrawWindowOnce(life.system);
        CHECK(ScratchDir::Exists("dbgvars.yaml") == !disabled);
    }
    DbgVarsSystem system;
    CHECK(std::string(system.GetName()) == "Debug Vars");
    CHECK(system.GetDefaultHotkey().key == SDL_SCANCODE_F2);
    CHECK(system.AllowedToDrawInFullScreen());
    CHECK_FALSE(system.ShownByDefault());
}
