#pragma once
// Reader of converted textures: the "texture" cache entry is a DDS image,
// inside the LZ4 envelope when compressed. The GPU texture is created with
// the options' flags (used as given) and as a cube map when the options say so.

#include <stdint.h>
#include "KEngine/BinaryBuffer.h"

class Texture;
class TextureMeta;

enum class TextureLoadError
{
    None,
    Decompress,  // the envelope does not decompress
    Image,       // not a DDS image this engine reads, or one that does not match the options
    Validate,    // the graphics layer refuses the format and flags
    Create,      // the graphics layer did not create the texture
};

// Replaces the texture's handle and facts on success; leaves it as it was
// otherwise, with reason pointing at a description of the failure.
TextureLoadError LoadTextureImage(const BinaryBuffer& file, bool isCompressed, const TextureMeta& meta,
                                  Texture& texture, const char*& reason);
// The same, logging a failure as Error "Failed to load texture '<name>': <reason>".
bool LoadTextureFile(const BinaryBuffer& file, bool isCompressed, const TextureMeta& meta, const char* assetName,
                     Texture& texture);
