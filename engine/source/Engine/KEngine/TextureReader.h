#pragma once
// Reader of converted textures: the "texture" cache entry is a DDS image,
// inside the LZ4 envelope when compressed. The GPU texture is created with
// the options' flags (used as given) and as a cube map when the options say so.
//
// A damaged entry fails with Error "Failed to load texture '<name>': <reason>";
// the texture is then left as it was.

#include <stdint.h>
#include "KEngine/BinaryBuffer.h"

class Texture;
class TextureMeta;

bool LoadTextureFile(const BinaryBuffer& file, bool isCompressed, const TextureMeta& meta, const char* assetName,
                     Texture& texture);
