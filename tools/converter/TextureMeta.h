#pragma once
// The import options of one texture, as stored in its option file (the
// texture path with ".meta" appended, a document whose first "TextureMeta"
// entry counts) or, for textures embedded in a model, as the YAML text of the
// fields in the model's texture record. Enums are stored as numbers.

#include <kgfx/Types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace kconvert
{
    enum class TextureWrapMode : int32_t { Repeat = 0, Clamp = 1, Mirror = 2, Count = 3 };
    enum class TextureSamplingMode : int32_t { Linear = 0, Point = 1, Count = 2 };

    struct TextureMeta
    {
        bool hasMips = true;
        TextureWrapMode wrapMode = TextureWrapMode::Repeat;
        int32_t formatEnum = kgfx::TextureFormat::RGBA8;
        uint64_t flags = 0;
        bool isNormalMap = false;
        TextureSamplingMode samplingMode = TextureSamplingMode::Linear;
        bool isCubemap = false;
        bool isSrgbIn = true;
        bool isSrgbOut = true;
        int32_t maxSize = 0;
        bool sameSizeForAllPlatforms = false;
        bool enableReadOnCPUInEditor = false;
    };

    // Sampler bits the texture importer derives from the modes: Clamp 0x2a,
    // Mirror 0x15, Repeat 0; Linear 0x280 (anisotropic), Point 0x540.
    uint64_t WrapModeFlags(TextureWrapMode mode);
    uint64_t SamplingModeFlags(TextureSamplingMode mode);
    // flags | wrap bits | sampling bits: the flags a texture is created with.
    uint64_t EffectiveTextureFlags(const TextureMeta& meta);

    // Reads an option file's text. Fields absent from it keep their values;
    // a file without a "TextureMeta" entry leaves meta unchanged. False, with
    // error set, when the text does not parse or a field has a bad value.
    bool ReadTextureOptionFile(std::string_view text, std::string_view fileName, TextureMeta& meta, std::string& error);
    // The same for a map of fields at the document's root.
    bool ReadTextureMetaFields(std::string_view text, TextureMeta& meta, std::string& error);
    // The fields as a YAML map at the document's root, in stored order.
    std::string WriteTextureMetaFields(const TextureMeta& meta);
}
