/*
 * Reads texture options from YAML into a TextureMeta, writes them back as YAML, and turns the wrap
 * and sampling modes into sampler bits. Both readers parse the text and then share ReadFields, one
 * handing it the "TextureMeta" entry and the other the document root. Fields are read over what
 * the caller passes in, so a value already in the struct survives when its key is absent. The
 * first bad field ends the read, and its message is the one reported.
 */
#include "TextureMeta.h"

#include "MetaRecords.h"

#include <kyaml/kyaml.h>

namespace kconvert
{
    namespace
    {
        template<typename T>
        bool ReadNumber(kyaml::NodeRef fields, std::string_view key, T& out, std::string& error)
        {
            // An absent key counts as success and leaves out untouched, which is how defaults
            // survive. Only a key that is present and does not parse as T is an error.
            const kyaml::NodeRef field = fields.Find(key);
            if (!field.Valid() || kyaml::ParseScalar(field.Val(), out))
                return true;
            error = "field '" + std::string(key) + "' has the bad value '" + std::string(field.Val()) + "'";
            return false;
        }

        template<typename Enum>
        bool ReadEnum(kyaml::NodeRef fields, std::string_view key, Enum& out, std::string& error)
        {
            // Starts from the current value, so an absent field passes the range check below and
            // is written back unchanged.
            int32_t value = static_cast<int32_t>(out);
            if (!ReadNumber(fields, key, value, error))
                return false;
            // Count is one past the last valid value: a wrapMode of 2 gives Mirror, while 3 is
            // refused. The check comes before the cast, so out never receives a number without an
            // enumerator.
            if (value < 0 || value >= static_cast<int32_t>(Enum::Count))
            {
                error = "field '" + std::string(key) + "' is out of range: " + std::to_string(value);
                return false;
            }
            out = static_cast<Enum>(value);
            return true;
        }

        // Fields are stored as they are read. When this returns false, meta can already hold the
        // new values of the fields before the bad one.
        bool ReadFields(kyaml::NodeRef fields, TextureMeta& meta, std::string& error)
        {
            if (!fields.IsMap())
            {
                // An empty document or an empty value sets nothing.
                if (fields.Val().empty())
                    return true;
                error = "the options are not a map";
                return false;
            }
            if (!ReadNumber(fields, "formatEnum", meta.formatEnum, error))
                return false;
            // formatEnum is a plain integer, so it cannot go through ReadEnum. It is read straight
            // into meta and checked there, which means a refused number is still in meta on
            // return.
            if (meta.formatEnum < 0 || meta.formatEnum >= kgfx::TextureFormat::Count)
            {
                error = "field 'formatEnum' is out of range: " + std::to_string(meta.formatEnum);
                return false;
            }
            // The && chain stops at the first failure, so a later field cannot overwrite its error
            // text.
            return ReadNumber(fields, "hasMips", meta.hasMips, error) &&
                   ReadEnum(fields, "wrapMode", meta.wrapMode, error) &&
                   ReadNumber(fields, "flags", meta.flags, error) &&
                   ReadNumber(fields, "isNormalMap", meta.isNormalMap, error) &&
                   ReadEnum(fields, "samplingMode", meta.samplingMode, error) &&
                   ReadNumber(fields, "isCubemap", meta.isCubemap, error) &&
                   ReadNumber(fields, "isSrgbIn", meta.isSrgbIn, error) &&
                   ReadNumber(fields, "isSrgbOut", meta.isSrgbOut, error) &&
                   ReadNumber(fields, "maxSize", meta.maxSize, error) &&
                   ReadNumber(fields, "sameSizeForAllPlatforms", meta.sameSizeForAllPlatforms, error) &&
                   ReadNumber(fields, "enableReadOnCPUInEditor", meta.enableReadOnCPUInEditor, error);
        }
    }

    uint64_t WrapModeFlags(TextureWrapMode mode)
    {
        switch (mode)
        {
        case TextureWrapMode::Clamp: return 0x2a;
        case TextureWrapMode::Mirror: return 0x15;
        default: return 0;
        }
    }

    uint64_t SamplingModeFlags(TextureSamplingMode mode)
    {
        switch (mode)
        {
        case TextureSamplingMode::Linear: return 0x280;
        case TextureSamplingMode::Point: return 0x540;
        default: return 0;
        }
    }

    uint64_t EffectiveTextureFlags(const TextureMeta& meta)
    {
        // The wrap bits lie within 0x3f and the sampling bits above them, so the two groups never
        // collide: Clamp with Point gives 0x2a | 0x540 = 0x56a. OR only adds bits, so whatever
        // meta.flags already has set stays set whichever modes are chosen.
        return meta.flags | WrapModeFlags(meta.wrapMode) | SamplingModeFlags(meta.samplingMode);
    }

    bool ReadTextureOptionFile(std::string_view text, std::string_view fileName, TextureMeta& meta, std::string& error)
    {
        kyaml::Tree tree;
        if (!kyaml::Parse(tree, text, fileName))
        {
            error = "the option file is not valid YAML";
            return false;
        }
        const kyaml::NodeRef entry = FindTypedEntry(tree, "TextureMeta");
        return !entry.Valid() || ReadFields(entry, meta, error);
    }

    bool ReadTextureMetaFields(std::string_view text, TextureMeta& meta, std::string& error)
    {
        kyaml::Tree tree;
        if (!kyaml::Parse(tree, text))
        {
            error = "the texture options are not valid YAML";
            return false;
        }
        return ReadFields(tree.Root(), meta, error);
    }

    std::string WriteTextureMetaFields(const TextureMeta& meta)
    {
        kyaml::Tree tree;
        kyaml::NodeRef root = tree.Root();
        root.SetType(kyaml::MAP);
        // The keys must match those in ReadFields exactly. A key spelled differently there would
        // count as absent and keep its old value without an error.
        root.AppendChild("hasMips") << meta.hasMips;
        // Written as a number because ReadEnum parses an int32_t, not a name.
        root.AppendChild("wrapMode") << static_cast<int32_t>(meta.wrapMode);
        root.AppendChild("formatEnum") << meta.formatEnum;
        root.AppendChild("flags") << meta.flags;
        root.AppendChild("isNormalMap") << meta.isNormalMap;
        root.AppendChild("samplingMode") << static_cast<int32_t>(meta.samplingMode);
        root.AppendChild("isCubemap") << meta.isCubemap;
        root.AppendChild("isSrgbIn") << meta.isSrgbIn;
        root.AppendChild("isSrgbOut") << meta.isSrgbOut;
        root.AppendChild("maxSize") << meta.maxSize;
        root.AppendChild("sameSizeForAllPlatforms") << meta.sameSizeForAllPlatforms;
        root.AppendChild("enableReadOnCPUInEditor") << meta.enableReadOnCPUInEditor;
        return kyaml::Emit(tree);
    }
}
