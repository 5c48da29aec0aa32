// The configuration and settings files and the command-line overrides: the input is cut at
// lines "#@settings" and "#@argv" into the configuration text, the settings text and the
// arguments (one a line). Both files are read from memory; nothing is written back.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "KEngine/Config.h"
#include "kyaml/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kyaml::SetErrorHook([](const char*, size_t, kyaml::Location, void*) {});
    const std::string_view text = fuzz::Text(data, size);
    const size_t settingsAt = text.find("\n#@settings\n");
    const size_t argvAt = text.find("\n#@argv\n");
    const std::string_view configText = text.substr(0, std::min(settingsAt, argvAt));
    std::string_view settingsText;
    if (settingsAt != std::string_view::npos)
        settingsText = text.substr(settingsAt + 12, argvAt > settingsAt ? argvAt - settingsAt - 12 : std::string_view::npos);
    std::vector<std::string> args;
    if (argvAt != std::string_view::npos)
    {
        for (std::string_view line : fuzz::SplitAtLines(text.substr(argvAt + 8), ""))
            args.emplace_back(line);
    }
    fuzz::MemoryFile configFile(configText);
    fuzz::MemoryFile settingsFile(settingsText);
    args.insert(args.begin(), "Kelmir");
    args.push_back("--config_path");
    args.push_back(configFile.Path());
    args.push_back("--settings_path");
    args.push_back(settingsFile.Path());
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());

    Config config;
    config.Init(int(argv.size()), argv.data());
    bool flag = false;
    int number = 0;
    ke::string word;
    ke::vector<ke::string> list;
    CfgTryGet("headless", flag);
    CfgTryGet("width", number);
    CfgTryGet("title", word);
    CfgTryGet("mountAssets", list);
    SettingsTryGet("fullscreen", flag);
    SettingsTryGet("volume", number);
    SettingsTryGet("language", word);
    SettingsSet("volume", 3);
    SettingsSet("language", ke::string("en"));
    config.enableSettinsSave = false;
    config.Term();
    return 0;
}
