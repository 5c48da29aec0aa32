#pragma once
// Converts a binary glTF model (".glb") into the content of its "MeshAsset"
// and its embedded textures.
//
// Every triangle primitive becomes one mesh (a node whose mesh has several
// primitives gets one child node per primitive); a skinned mesh carries the
// bones of the first node's skin that uses it, parents before children, each
// bone's idx being its joint index; every animation becomes a clip with one
// channel per animated node, keyed at the union of that node's key times.
// The node tree gets one root above the scene's nodes. Material texts name
// "uparam_albedoColor", "sparam_albedoTexture", "uparam_emissiveColor" and
// "sparam_emissiveTexture". Names become local ids: they are sanitised and
// made unique. The model may not reference outside files.

#include "MeshAssetContent.h"
#include "TextureMeta.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kconvert
{
    struct EmbeddedTexture
    {
        std::string name;  // as in the texture record
        TextureMeta meta;
        std::vector<uint8_t> dds;
    };

    struct ConvertedModel
    {
        MeshAssetContent content;
        std::vector<EmbeddedTexture> textures;
        std::vector<std::string> warnings;
    };

    // False, with error set, when the bytes are no valid model or a part of
    // it (geometry, an embedded image) cannot be converted.
    bool ConvertGlb(const uint8_t* data, size_t size, ConvertedModel& model, std::string& error);

    // The cache id of an embedded texture's file ("/textures/" + name + suffix).
    std::string EmbeddedTextureId(const std::string& name, const char* suffix);
}
