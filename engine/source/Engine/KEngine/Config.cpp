/*
 * Loads the two trees into file-local state that the free CfgTryGet, SettingsTryGet and
 * SettingsSet functions share. Config::Init has to run first: it finds the paths, parses both
 * files, then lays the command-line overrides over the configuration tree. Reads go through
 * FindKey and a ReadValue overload chosen by the target type, while writes go through
 * SettingsNodeForWrite and touch memory only. Config::Term emits the settings tree to disk and
 * then empties both trees. The parse status of the settings file is remembered in between, because
 * it decides whether that write may happen.
 */
#include "KEngine/Config.h"

#include "KEngine/Logging.h"
#include "native_file/NativeFiles.h"
#include "KEngine/ReflectedTypeBase.h"
#include "KEngine/SerializationContext.h"
#include "KEngine/StringConversions.h"

#include <kyaml/Emit.h>
#include <kyaml/NodeRef.h>
#include <kyaml/Parse.h>

#include <cstring>
#include <string>
#include <string_view>

using ke::string_conversions::ToKeString;
using ke::string_conversions::ToStdView;

namespace
{
    constexpr const char* settingsFile = "settings.yaml";

    kyaml::Tree config;
    kyaml::Tree settings;
    // Set by Config::Init and consulted by SaveSettings, so that a file which could not be
    // understood is not overwritten by the empty map that took its place.
    YamlFileStatus settingsStatus = YamlFileStatus::Missing;

    // Clearing alone does not make the root a map; the type is set as well because keys are looked
    // up and appended on a map root.
    void MakeEmptyMap(kyaml::Tree& tree)
    {
        tree.Clear();
        tree.Root().SetType(kyaml::MAP);
    }

    // The first child of the root map named name, or a null reference.
    kyaml::NodeRef FindKey(kyaml::Tree& tree, const ke::string& name)
    {
        // The root is no map before Init and after Term, so a lookup at those times reports the
        // key as absent.
        kyaml::NodeRef root = tree.Root();
        if (!root.IsMap())
        {
            return kyaml::NodeRef();
        }
        return root.Find(ToStdView(name));
    }

    // Sets a top-level key to a plain scalar, appending it when absent.
    void SetKeyText(kyaml::Tree& tree, std::string_view key, std::string_view value)
    {
        // Needs a map root, which RymlParseFile leaves behind whatever its outcome; the overrides
        // therefore run after the parse.
        kyaml::NodeRef node = tree.Root().Find(key);
        if (!node.Valid())
        {
            node = tree.Root().AppendChild(key);
        }
        node.SetVal(value);
    }

    // Returns an empty node under the key, ready for a scalar or for a reflected type's writer.
    // Unlike the readers it repairs a root that is not a map, so a setting can be stored even
    // before a file was loaded.
    kyaml::NodeRef SettingsNodeForWrite(const ke::string& name)
    {
        kyaml::NodeRef root = settings.Root();
        if (!root.IsMap())
        {
            MakeEmptyMap(settings);
            // The reference is fetched again because the tree was cleared after the first one was
            // taken.
            root = settings.Root();
        }
        kyaml::NodeRef node = root.Find(ToStdView(name));
        if (node.Valid())
        {
            // Drops a list or map the key held before and keeps only the key, so that old children
            // do not mix with the new value.
            node.RemoveChildren();
            node.SetType(kyaml::KEY);
            return node;
        }
        return root.AppendChild(ToStdView(name));
    }

    // A text that does not suit the type is reported through the YAML error hook; value stays.
    void ReadValue(kyaml::NodeRef node, bool& value) { node.Read(value); }
    void ReadValue(kyaml::NodeRef node, int& value) { node.Read(value); }

    void ReadValue(kyaml::NodeRef node, ke::string& value)
    {
        value = ToKeString(node.Val());
    }

    // A list is read from a sequence only; a scalar leaves the list as it was.
    void ReadValue(kyaml::NodeRef node, ke::vector<ke::string>& value)
    {
        if (!node.IsSeq())
        {
            return;
        }
        // Cleared only once the node is known to be a sequence: a default of {a} read from [b, c]
        // becomes {b, c}, and an empty sequence gives an empty list.
        value.clear();
        for (kyaml::NodeRef child : node.Children())
        {
            value.push_back(ToKeString(child.Val()));
        }
    }

    bool TryGetReflected(kyaml::Tree& tree, const ke::string& name, void* value, ReflectedTypeBase* type)
    {
        kyaml::NodeRef node = FindKey(tree, name);
        if (!node.Valid())
        {
            return false;
        }
        type->Deserialize(SerializationContext(node), value);
        return true;
    }

    // The result tells only whether the key exists, not whether its text suited T. A ReadValue
    // overload for a further type has to be declared above this template, since lookup at
    // instantiation does not search this unnamed namespace.
    template <typename T>
    bool TryGet(kyaml::Tree& tree, const ke::string& name, T& value)
    {
        kyaml::NodeRef node = FindKey(tree, name);
        if (!node.Valid())
        {
            return false;
        }
        ReadValue(node, value);
        return true;
    }

    // Paths whose flag is absent keep the defaults passed in. The last occurrence of a repeated
    // flag wins, and a flag at the very end is ignored because no value follows it.
    void ReadPathFlags(int argc, const char** argv, ke::string& configPath, ke::string& settingsPath)
    {
        for (int i = 0; i + 1 < argc; i++)
        {
            if (strcmp(argv[i], "--config_path") == 0)
            {
                configPath = argv[i + 1];
            }
            else if (strcmp(argv[i], "--settings_path") == 0)
            {
                settingsPath = argv[i + 1];
            }
        }
    }

    // key=value arguments before the first argument that starts with '-'.
    void ApplyLeadingOverrides(int argc, const char** argv)
    {
        for (int i = 0; i < argc; i++)
        {
            const char* arg = argv[i];
            if (arg[0] == '\0')
            {
                continue;
            }
            if (arg[0] == '-')
            {
                return;
            }
            const char* equals = strchr(arg, '=');
            if (equals != nullptr)
            {
                // Splits at the first '=' only: "title=a=b" sets the key "title" to "a=b".
                // Arguments without '=' are passed over and do not end the scan.
                SetKeyText(config, std::string_view(arg, equals - arg), std::string_view(equals + 1));
            }
        }
    }

    // "--setcfg" key value; applied after the leading overrides, so they win.
    void ApplySetCfgOverrides(int argc, const char** argv)
    {
        for (int i = 0; i < argc; i++)
        {
            if (strcmp(argv[i], "--setcfg") != 0)
            {
                continue;
            }
            // Both a key and a value must follow; an incomplete trailing group is dropped.
            if (i + 2 >= argc)
            {
                return;
            }
            SetKeyText(config, argv[i + 1], argv[i + 2]);
            // Steps over the key and value just used, so neither can be taken for another
            // "--setcfg".
            i += 2;
        }
    }

    // A Missing status does not block the write, so a first run creates the file.
    void SaveSettings()
    {
        if (settingsStatus == YamlFileStatus::Malformed)
        {
            Log(LogLevel::Error, "Not writing '%s': the settings file failed to parse and is kept as it is", settingsFile);
            return;
        }
        std::string text = kyaml::Emit(settings);
        if (native_file::Replace(settingsFile, text.data(), text.size()) != native_file::ReplaceStatus::Done)
        {
            Log(LogLevel::Error, "Failed to write '%s'", settingsFile);
        }
    }
}

// The status separates "nothing there" from "something there that cannot be used": both give an
// empty map, but callers may write a new file only in the first case. A directory at the path
// therefore counts as Malformed.
YamlFileStatus RymlParseFile(kyaml::Tree& tree, const ke::string& path)
{
    std::string text;
    switch (native_file::ReadRegular(path.c_str(), text))
    {
    case native_file::ReadStatus::Missing:
        Log(LogLevel::Warning, "Failed to find '%s'", path.c_str());
        MakeEmptyMap(tree);
        return YamlFileStatus::Missing;
    case native_file::ReadStatus::NotAFile:
        Log(LogLevel::Error, "Failed to read '%s': it is not a file", path.c_str());
        MakeEmptyMap(tree);
        return YamlFileStatus::Malformed;
    case native_file::ReadStatus::Failed:
        Log(LogLevel::Error, "Failed to read '%s'", path.c_str());
        MakeEmptyMap(tree);
        return YamlFileStatus::Malformed;
    case native_file::ReadStatus::Read:
        break;
    }
    if (!kyaml::Parse(tree, text, ToStdView(path)))
    {
        Log(LogLevel::Error, "Failed to parse '%s'", path.c_str());
        MakeEmptyMap(tree);
        return YamlFileStatus::Malformed;
    }
    kyaml::NodeRef root = tree.Root();
    if (!root.IsMap())
    {
        // An empty document is an empty map; any other root has no keys to offer.
        if (root.Type() != kyaml::NOTYPE || root.NumChildren() != 0)
        {
            Log(LogLevel::Error, "Failed to parse '%s': the document is not a map of keys", path.c_str());
            MakeEmptyMap(tree);
            return YamlFileStatus::Malformed;
        }
        MakeEmptyMap(tree);
    }
    return YamlFileStatus::Parsed;
}

bool Config::Init(int argc, const char** argv)
{
    ke::string configPath("config.yaml");
    ke::string settingsPath(settingsFile);
    ReadPathFlags(argc, argv, configPath, settingsPath);
    RymlParseFile(config, configPath);
    settingsStatus = RymlParseFile(settings, settingsPath);
    // Overrides follow the parse, which replaces the whole tree and would discard them.
    ApplyLeadingOverrides(argc, argv);
    ApplySetCfgOverrides(argc, argv);
    // Read after the overrides, so an argument like "enableSettingsSave=false" can switch the
    // saving off for one run.
    enableSettinsSave = CfgGet<bool>("enableSettingsSave", true);
    return true;
}

void Config::Term()
{
    // Saving comes before the clearing below; in the other order an empty tree would be written.
    if (enableSettinsSave)
    {
        SaveSettings();
    }
    config.Clear();
    settings.Clear();
    settingsStatus = YamlFileStatus::Missing;
}

bool CfgTryGet(const ke::string& name, void* value, ReflectedTypeBase* type)
{
    return TryGetReflected(config, name, value, type);
}

bool SettingsTryGet(const ke::string& name, void* value, ReflectedTypeBase* type)
{
    return TryGetReflected(settings, name, value, type);
}

void SettingsSet(const ke::string& name, const void* value, ReflectedTypeBase* type)
{
    SerializationContext context(SettingsNodeForWrite(name));
    type->Serialize(context, value);
}

bool CfgTryGet(const ke::string& name, bool& value) { return TryGet(config, name, value); }
bool CfgTryGet(const ke::string& name, int& value) { return TryGet(config, name, value); }
bool CfgTryGet(const ke::string& name, ke::string& value) { return TryGet(config, name, value); }
bool CfgTryGet(const ke::string& name, ke::vector<ke::string>& value) { return TryGet(config, name, value); }

bool SettingsTryGet(const ke::string& name, bool& value) { return TryGet(settings, name, value); }
bool SettingsTryGet(const ke::string& name, int& value) { return TryGet(settings, name, value); }
bool SettingsTryGet(const ke::string& name, ke::string& value) { return TryGet(settings, name, value); }

void SettingsSet(const ke::string& name, bool value)
{
    SettingsNodeForWrite(name) << value;
}

void SettingsSet(const ke::string& name, int value)
{
    SettingsNodeForWrite(name) << value;
}

// Callers need a real ke::string here: a string literal would select the bool overload, because
// pointer to bool is a standard conversion and is preferred to a user-defined one.
void SettingsSet(const ke::string& name, const ke::string& value)
{
    SettingsNodeForWrite(name) << ToStdView(value);
}
