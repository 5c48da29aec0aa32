#pragma once
// The importer of texture files ("dds", "png", "tga", "exr", "hdr"): reads the
// texture's options from its option file (textures/wall.png.meta), the
// converted image from the cache ("texture"), and registers one Texture under
// the local id "texture". The engine never converts: a missing or damaged
// cache entry is a failed import.

#include <stddef.h>
#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include "KEngine/Resources/AssetImporter.h"
#include "KEngine/Resources/Texture.h"
#include "KEngine/Types/StringView.h"

class TextureImporter : public AssetImporter
{
public:
    ke::vector<ke::string> GetListOfAcceptableFileExtentions() const override;
    void GetListOfObjectInfos(ke::vector<ObjectInfo>& outObjectInfos, const AssetDatabase_BinaryImporterHandle& handle) override;
    bool ImportAll(AssetDatabase_BinaryImporterHandle& handle) override;

    // The texture at sublocation + "texture" of the handle's cache folder,
    // created with meta's flags as given. data and size are not used.
    static tinystl::shared_ptr<Texture> ImportInternal(const uint8_t* data, size_t size, const TextureMeta& meta,
                                                      const ke::string_view& sublocation,
                                                      const AssetDatabase_BinaryImporterHandle& handle);
};
