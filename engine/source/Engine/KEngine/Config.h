#pragma once
// The two process-wide YAML trees: the configuration ("config.yaml" or --config_path, overridden
// from the command line, never written) and the settings ("settings.yaml" or --settings_path,
// written back to "settings.yaml" at shutdown). Keys are top-level keys of the root map; a key
// counts as set when it is present, whatever its text.

#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

#include <kyaml/Tree.h>

class ReflectedTypeBase;

class Config
{
public:
    // Reads both files and applies the overrides; never fails (a bad file leaves its tree empty).
    bool Init(int argc, const char** argv);
    // Writes the settings back when allowed and the settings file did not fail to parse, then
    // empties both trees.
    void Term();

    bool enableSettinsSave = true;
};

enum class YamlFileStatus
{
    Parsed,
    Missing,
    Malformed,
};

// Replaces tree with the content of the file; a missing or malformed file gives an empty map.
// Only a regular file is read. Malformed: the file exists but could not be read or parsed, and
// is to be kept as it is.
YamlFileStatus RymlParseFile(kyaml::Tree& tree, const ke::string& path);

// True when the key is present; *value is then read from it through the type's reader.
bool CfgTryGet(const ke::string& name, void* value, ReflectedTypeBase* type);
bool SettingsTryGet(const ke::string& name, void* value, ReflectedTypeBase* type);
// Writes *value through the type's writer under the key, replacing what the key held.
void SettingsSet(const ke::string& name, const void* value, ReflectedTypeBase* type);

// The same for the key types the engine reads: true when the key is present; value is then
// read from it (and left as it was when the text does not suit the type). A list is read only
// from a sequence.
bool CfgTryGet(const ke::string& name, bool& value);
bool CfgTryGet(const ke::string& name, int& value);
bool CfgTryGet(const ke::string& name, ke::string& value);
bool CfgTryGet(const ke::string& name, ke::vector<ke::string>& value);

bool SettingsTryGet(const ke::string& name, bool& value);
bool SettingsTryGet(const ke::string& name, int& value);
bool SettingsTryGet(const ke::string& name, ke::string& value);

// Creates the key when absent, rewrites its node when present.
void SettingsSet(const ke::string& name, bool value);
void SettingsSet(const ke::string& name, int value);
void SettingsSet(const ke::string& name, const ke::string& value);

// The value of a configuration key, or defaultValue when the key is absent.
template <typename T>
T CfgGet(const ke::string& name, const T& defaultValue = T())
{
    T value = defaultValue;
    if (!CfgTryGet(name, value))
    {
        value = defaultValue;
    }
    return value;
}
