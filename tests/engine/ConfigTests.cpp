/*
 * Runs Config from Init to Term on real files and checks which value wins, what happens to broken
 * files and when settings.yaml is written. ConfigLife spans one such life, and the free functions
 * CfgTryGet, CfgGet, SettingsTryGet and SettingsSet work on the configuration that is alive at
 * that moment. ScratchDir provides the folder in which the relative file names are found, so it
 * has to be created before the ConfigLife and outlive it. Tests that look at the saved file let
 * the life end first.
 */
#include "KEngine/Config.h"
#include "KEngine/Reflect.h"

#include "EngineTestSupport.h"
#include "TestSupport.h"

#include <kyaml/Error.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
    // Runs Config::Init over "prog" + args; Term is left to the caller through the returned object.
    struct ConfigLife
    {
        explicit ConfigLife(std::vector<std::string> args)
        {
            // Takes the place of the program name, so the tests list only the real arguments.
            args.insert(args.begin(), "prog");
            for (const std::string& arg : args)
            {
                argv.push_back(arg);
            }
            // The pointers are collected only after argv has stopped growing, because growth can
            // move the strings and leave earlier pointers dangling. The member argv keeps the
            // texts alive as long as config.
            std::vector<const char*> pointers;
            for (const std::string& arg : argv)
            {
                pointers.push_back(arg.c_str());
            }
            config.Init(static_cast<int>(pointers.size()), pointers.data());
        }
        ~ConfigLife() { config.Term(); }

        std::vector<std::string> argv;
        Config config;
    };

    // The default fallback tells a missing key from a key with an empty text: "a=" gives an empty
    // string, and an unknown key gives "<absent>".
    std::string CfgText(const char* key, const char* fallback = "<absent>")
    {
        ke::string value;
        return CfgTryGet(key, value) ? std::string(value.c_str()) : std::string(fallback);
    }

    struct HookRecord
    {
        std::string file;
        size_t line = 0;
        size_t col = 0;
        int calls = 0;
    };

    // The user pointer must be the HookRecord that was given to SetErrorHook. Only the first error
    // stores its place, while later ones just raise the count.
    void RecordingHook(const char*, size_t, kyaml::Location loc, void* user)
    {
        HookRecord& record = *static_cast<HookRecord*>(user);
        if (record.calls++ == 0)
        {
            record.file = std::string(loc.name);
            record.line = loc.line;
            record.col = loc.col;
        }
    }
}

TEST_CASE("Configuration overrides from the command line")
{
    ScratchDir scratch;
    ScratchDir::WriteFile("config.yaml", "fromFile: file\nshared: file\nlist: [a, b]\n");
    struct Case
    {
        std::vector<std::string> args;
        const char* key;
        const char* expected;
    };
    // Words of the form key=value count only before the first option, so "headless=true" after
    // --config_path has no effect. The last value given for a key wins, and --setcfg wins over
    // key=value. A --setcfg without a value changes nothing, and a word without "=" defines no
    // key.
    const Case cases[] = {
        {{"headless=true"}, "headless", "true"},
        {{"", "headless=true"}, "headless", "true"},
        {{"--config_path", "config.yaml", "headless=true"}, "headless", "<absent>"},
        {{"x", "headless=true"}, "headless", "true"},
        {{"a="}, "a", ""},
        {{"=v"}, "", "v"},
        {{"k=1", "k=2"}, "k", "2"},
        {{"k=1", "k=2", "--setcfg", "k", "3", "--setcfg", "k", "4"}, "k", "4"},
        {{"k=1", "--setcfg", "k"}, "k", "1"},
        {{"--setcfg", "a", "1", "--setcfg", "b"}, "b", "<absent>"},
        {{"--setcfg", "a", "1", "--setcfg", "b"}, "a", "1"},
        {{"shared=cmd"}, "shared", "cmd"},
        {{"shared=cmd"}, "fromFile", "file"},
        {{"quit"}, "quit", "<absent>"},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.args, c.key);
        ConfigLife life(c.args);
        CHECK(CfgText(c.key) == c.expected);
    }

    SECTION("a text value leaves a list key as the file gives it")
    {
        ConfigLife life({"list=x"});
        ke::vector<ke::string> list = CfgGet<ke::vector<ke::string>>("list");
        REQUIRE(list.size() == 2);
        CHECK(std::string(list[1].c_str()) == "b");
    }
    SECTION("typed reads")
    {
        ConfigLife life({"flag=true", "number=42", "word=abc"});
        CHECK(CfgGet<bool>("flag") == true);
        CHECK(CfgGet<int>("number") == 42);
        CHECK(CfgGet<int>("missing", 7) == 7);
        // A text that does not suit the type still defines the key and keeps the value.
        int value = 5;
        // A result of true means that the key exists, not that the value was converted, so the
        // caller's variable needs a sensible start value.
        CHECK(CfgTryGet("word", value));
        CHECK(value == 5);
    }
}

TEST_CASE("Configuration file paths")
{
    ScratchDir scratch;
    ScratchDir::WriteFile("config.yaml", "which: default\n");
    ScratchDir::WriteFile("other.yaml", "which: other\n");
    // Created before any ConfigLife, because the messages checked below are logged while Init
    // runs.
    LogCapture log;

    SECTION("--config_path names the file")
    {
        ConfigLife life({"--config_path", "other.yaml"});
        CHECK(CfgText("which") == "other");
    }
    SECTION("--config_path as the last argument is ignored")
    {
        ConfigLife life({"--config_path"});
        CHECK(CfgText("which") == "default");
    }
    SECTION("an empty path reads nothing")
    {
        // The empty path is used as given and does not fall back to config.yaml, which exists here
        // and would give "default".
        ConfigLife life({"--config_path", ""});
        CHECK(CfgText("which") == "<absent>");
        CHECK(log.Contains("Failed to find ''"));
    }
    SECTION("a folder reads nothing, and settings.yaml is kept")
    {
        ScratchDir::WriteFile("settings.yaml", "kept: 1\n");
        REQUIRE(mkdir("folder", 0755) == 0);
        {
            // The inner block ends the life before settings.yaml is read, so a save at the end
            // would show.
            ConfigLife life({"--config_path", "folder", "--settings_path", "folder"});
            CHECK(CfgText("which") == "<absent>");
            CHECK(log.Contains("Failed to read 'folder': it is not a file"));
        }
        std::string settings;
        CHECK(ScratchDir::ReadFile("settings.yaml", settings));
        CHECK(settings == "kept: 1\n");
    }
}

TEST_CASE("Malformed configuration files start the engine on defaults")
{
    ScratchDir scratch;
    // The first line is valid by itself, but the error in the second drops the whole file, so
    // "headless" is absent as well.
    ScratchDir::WriteFile("config.yaml", "headless: true\nbroken: [unclosed\n");
    HookRecord record;
    // The hook is global to kyaml. It is put back below, because the record it writes to is gone
    // once the test returns.
    kyaml::ErrorHook previous = kyaml::GetErrorHook();
    void* previousUser = kyaml::GetErrorHookUser();
    kyaml::SetErrorHook(RecordingHook, &record);
    LogCapture log;
    {
        ConfigLife life({});
        CHECK(CfgText("headless") == "<absent>");
        CHECK(log.Contains("Failed to parse 'config.yaml'"));
    }
    kyaml::SetErrorHook(previous, previousUser);
    CHECK(record.calls > 0);
    CHECK(record.file == "config.yaml");
    CHECK(record.line >= 2);
    CHECK(record.col > 0);
}

TEST_CASE("Settings round-trip through settings.yaml")
{
    ScratchDir scratch;
    ScratchDir::WriteFile("settings.yaml", "untouched: 5\nscreenWidth: 10\n");
    {
        ConfigLife life({});
        int width = 0;
        CHECK(SettingsTryGet("screenWidth", width));
        CHECK(width == 10);
        SettingsSet("screenWidth", 800);
        // Written without quotes, a colon followed by a space would read back as a mapping and not
        // as this text.
        SettingsSet("title", ke::string("a: b"));
        SettingsSet("fullscreen", true);
    }
    // The second life starts from the file again, so the values below come from disk and not from
    // memory.
    ConfigLife life({});
    int width = 0;
    int untouched = 0;
    ke::string title;
    bool fullscreen = false;
    CHECK(SettingsTryGet("screenWidth", width));
    CHECK(SettingsTryGet("untouched", untouched));
    CHECK(SettingsTryGet("title", title));
    CHECK(SettingsTryGet("fullscreen", fullscreen));
    CHECK(width == 800);
    CHECK(untouched == 5);
    CHECK(std::string(title.c_str()) == "a: b");
    CHECK(fullscreen);
}

TEST_CASE("Settings are written only when allowed and never over a file that failed to parse")
{
    ScratchDir scratch;
    struct Case
    {
        const char* title;
        std::string fileText;
        std::vector<std::string> args;
        bool rewritten;
    };
    // The text with the NUL is 8 + 1 + 8 = 17 bytes and needs its length spelled out. The bytes C0
    // AF are an overlong form of "/", which UTF-8 does not allow.
    const Case cases[] = {
        {"saving switched off", "keep: 1\n", {"--setcfg", "enableSettingsSave", "false"}, false},
        {"settings file failed to parse", "keep: [1\n", {}, false},
        // The parser once stopped early at these without an error, and the rest was lost.
        {"a NUL byte", std::string("keep: 1\n\0lost: 2\n", 17), {}, false},
        {"malformed UTF-8", "keep: 1\nname: \"\xc0\xaf\"\nlost: 2\n", {}, false},
        {"saving allowed", "keep: 1\n", {}, true},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.title);
        ScratchDir::WriteFile("settings.yaml", c.fileText);
        {
            ConfigLife life(c.args);
            // Gives every case something to save, so an unchanged file means that saving was held
            // back.
            SettingsSet("added", 3);
        }
        std::string after;
        REQUIRE(ScratchDir::ReadFile("settings.yaml", after));
        CHECK((after != c.fileText) == c.rewritten);
        // The listing equals this one name only if the folder holds nothing else, hidden files
        // included.
        CHECK(system("test \"$(ls -A)\" = settings.yaml") == 0);  // no temporary file left behind
    }

    SECTION("--settings_path reads another file and writes settings.yaml")
    {
        ScratchDir::WriteFile("settings.yaml", "which: default\n");
        ScratchDir::WriteFile("other.yaml", "which: other\n");
        {
            // The option changes only where settings are read from. Nothing is set here, yet
            // settings.yaml receives the content of the other file.
            ConfigLife life({"--settings_path", "other.yaml"});
            ke::string which;
            CHECK(SettingsTryGet("which", which));
            CHECK(std::string(which.c_str()) == "other");
        }
        std::string written;
        REQUIRE(ScratchDir::ReadFile("settings.yaml", written));
        CHECK(written.find("other") != std::string::npos);
    }
}

TEST_CASE("Settings are saved through a temporary file of a unique name")
{
    ScratchDir scratch;
    ScratchDir::WriteFile("settings.yaml", "keep: 1\n");
    ScratchDir::WriteFile("victim.txt", "precious\n");
    // Links planted at the names a fixed temporary name would take.
    REQUIRE(symlink("victim.txt", "settings.yaml.tmp") == 0);
    // A link at the bare pattern catches a save that uses the name without filling in its X
    // characters; the write would go through the link into victim.txt.
    REQUIRE(symlink("victim.txt", "settings.yaml.XXXXXX") == 0);
    {
        ConfigLife life({});
        SettingsSet("added", 3);
    }
    std::string victim;
    REQUIRE(ScratchDir::ReadFile("victim.txt", victim));
    CHECK(victim == "precious\n");
    std::string written;
    REQUIRE(ScratchDir::ReadFile("settings.yaml", written));
    // The existing key keeps its place, and the new one is added after it.
    CHECK(written == "keep: 1\nadded: 3\n");
    struct stat info;
    // lstat does not follow links, so it would show settings.yaml itself having become one.
    REQUIRE(lstat("settings.yaml", &info) == 0);
    CHECK(S_ISREG(info.st_mode));
    // The four entries are settings.yaml, victim.txt and the two links.
    CHECK(system("test $(ls -A | wc -l) -eq 4") == 0);  // no temporary file left behind
}

TEST_CASE("Configuration files that are no regular files are refused without blocking")
{
    struct Case
    {
        const char* file;
        const char* kind;
    };
    const Case cases[] = {
        {"config.yaml", "fifo"}, {"settings.yaml", "fifo"}, {"config.yaml", "folder"}, {"settings.yaml", "folder"}};
    for (const Case& c : cases)
    {
        CAPTURE(c.file, c.kind);
        ScratchDir scratch;
        // No one writes to the fifo, so an ordinary blocking open would hang in Init.
        REQUIRE((std::string(c.kind) == "fifo" ? mkfifo(c.file, 0600) : mkdir(c.file, 0755)) == 0);
        LogCapture log;
        {
            ConfigLife life({});
            CHECK(CfgText("headless") == "<absent>");
            // A changed setting gives the end of the life a reason to write, which is what could
            // replace the fifo or folder.
            SettingsSet("added", 3);
        }
        CHECK(log.Contains("Failed to read '" + std::string(c.file) + "': it is not a file"));
        struct stat info;
        REQUIRE(lstat(c.file, &info) == 0);
        // A settings file that failed to read is never replaced.
        CHECK((std::string(c.kind) == "fifo" ? S_ISFIFO(info.st_mode) : S_ISDIR(info.st_mode)));
    }
}

TEST_CASE("Configuration reads outside a configuration life see no keys")
{
    // Starts as true, so a failed read that still stored false would be noticed.
    bool value = true;
    CHECK_FALSE(CfgTryGet("headless", value));
    CHECK(value);
    CHECK(CfgGet<int>("test_param", 3) == 3);
}

TEST_CASE("Configuration and settings keys read and written through reflected types")
{
    ScratchDir scratch;
    ScratchDir::WriteFile("config.yaml", "number: 12\n");
    ConfigLife life({"flag=true"});
    int number = 0;
    bool flag = false;
    // This overload takes an untyped pointer, so the reflected type must be that of the variable
    // it points to.
    CHECK(CfgTryGet("number", &number, GetReflectedType<int>()));
    CHECK(CfgTryGet("flag", &flag, GetReflectedType<bool>()));
    CHECK(number == 12);
    CHECK(flag);
    int untouched = 4;
    CHECK_FALSE(CfgTryGet("absent", &untouched, GetReflectedType<int>()));
    CHECK(untouched == 4);

    int width = 640;
    SettingsSet("screenWidth", &width, GetReflectedType<int>());
    int readBack = 0;
    CHECK(SettingsTryGet("screenWidth", &readBack, GetReflectedType<int>()));
    CHECK(readBack == 640);
    // Written through the reflected type first and through the template now: both forms share one
    // key, and the later value replaces the earlier.
    SettingsSet("screenWidth", 800);
    CHECK(SettingsTryGet("screenWidth", readBack));
    CHECK(readBack == 800);
}
