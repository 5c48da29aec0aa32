/*
 * Makes Texture assets from images already converted into the asset database's library; the source
 * picture is never decoded here. ImportAll reads the import options and folds the sampler bits
 * into them, then calls ImportInternal, which also serves textures embedded in models. That has
 * LoadFromCache fill a local Texture, and only on success registers an asset and moves the GPU
 * handle over to it. A failed load therefore leaves no new asset behind.
 */
#include "KEngine/Resources/TextureImporter.h"

#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/Render/Render.h"
#include "KEngine/Resources/TextureReader.h"
#include "KEngine/StringConversions.h"

using ke::string_conversions::Concat;
using ke::string_conversions::ToKeView;

namespace
{
    constexpr const char* kFailedToLoad = "Failed to load texture";

    enum class CacheResult
    {
        Loaded,
        NoImage,   // no readable image: the asset's own failure is reported as well
        Refused,   // the graphics layer refused the image
    };

    // Reads and creates the GPU texture into `loaded`; logs every failure through the handle.
    CacheResult LoadFromCache(const TextureMeta& meta, const ke::string_view& sublocation,
                              const AssetDatabase_BinaryImporterHandle& handle, Texture& loaded)
    {
        // Forced reconversion rules out the cached image, and there is no other source to load
        // from here, so the import fails.
        if (handle.GetDatabaseConfig().forceReconvert)
        {
            handle.LogError(kFailedToLoad);
            return CacheResult::NoImage;
        }
        ke::vector<unsigned char> bytes;
        // The cache path already ends in '/': a sublocation's own leading '/' would make an empty segment.
        ke::string_view folder = sublocation;
        // Only the view moves forward, nothing is copied: "/tex0/" becomes "tex0/" and reads
        // "tex0/texture", while an empty sublocation reads "texture".
        while (!folder.empty() && folder[0] == '/')
            folder = ke::string_view(folder.data() + 1, folder.size() - 1);
        const ke::string id = Concat(folder, "texture");
        if (!handle.ReadFromLibraryFile(ToKeView(id), bytes))
        {
            handle.LogError(kFailedToLoad);
            return CacheResult::NoImage;
        }
        const char* reason = nullptr;
        // The buffer is moved into the loader, so `bytes` must not be used after this. `reason` is
        // only read in the Image case.
        switch (LoadTextureImage(BinaryBuffer(std::move(bytes)), true, meta, loaded, reason))
        {
        case TextureLoadError::None:
            return CacheResult::Loaded;
        case TextureLoadError::Decompress:
            handle.LogError("Failed to decompress buffer");
            return CacheResult::NoImage;
        case TextureLoadError::Image:
            handle.LogError(reason);
            return CacheResult::NoImage;
        case TextureLoadError::Validate:
            handle.LogError("!bgfx::isTextureValid");
            return CacheResult::Refused;
        case TextureLoadError::Create:
            handle.LogError("!bgfx::isValid");
            return CacheResult::Refused;
        }
        // Reached only if the loader returns a value that none of the cases names.
        return CacheResult::NoImage;
    }
}

ke::vector<ke::string> TextureImporter::GetListOfAcceptableFileExtentions() const
{
    ke::vector<ke::string> extensions;
    for (const char* extension : {"dds", "png", "tga", "exr", "hdr"})
        extensions.push_back(extension);
    return extensions;
}

void TextureImporter::GetListOfObjectInfos(ke::vector<ObjectInfo>& outObjectInfos,
                                           const AssetDatabase_BinaryImporterHandle& handle)
{
    (void)handle;
    // This name has to match the id that ImportInternal builds for an empty sublocation.
    outObjectInfos.push_back(ObjectInfo(Texture::TypeOf(), "texture"));
}

bool TextureImporter::ImportAll(AssetDatabase_BinaryImporterHandle& handle)
{
    TextureMeta meta;
    bool unreadable = false;
    // Three outcomes are told apart: options read, no options read but nothing unreadable, which
    // goes on with the defaults, and unreadable options, which stop the import.
    if (handle.ReadMeta(false, &meta, TextureMeta::TypeOf(), "meta", &unreadable))
        meta.isLoaded = true;
    // The defaults could differ from the options the cache entry was converted with.
    if (unreadable)
    {
        handle.LogError(kFailedToLoad);
        return false;
    }
    // Done here because ImportInternal takes flags as given. Textures embedded in models skip this
    // step, so their caller has to supply flags already complete.
    meta.flags = meta.GetCreationFlags();
    return ImportInternal(nullptr, 0, meta, ke::string_view(), handle) != nullptr;
}

tinystl::shared_ptr<Texture> TextureImporter::ImportInternal(const uint8_t* data, size_t size, const TextureMeta& meta,
                                                            const ke::string_view& sublocation,
                                                            const AssetDatabase_BinaryImporterHandle& handle)
{
    (void)data;
    (void)size;
    // Owns the GPU texture until the handover below, so an early return frees whatever was
    // created.
    Texture loaded;
    const CacheResult result = LoadFromCache(meta, sublocation, handle, loaded);
    if (result == CacheResult::NoImage)
        handle.LogError(kFailedToLoad);
    if (result != CacheResult::Loaded)
        return {};

    // The id keeps the sublocation exactly as given, including a leading '/', unlike the cache
    // file name: "/tex0/" gives "/tex0/texture".
    const ke::string id = Concat(sublocation, "texture");
    tinystl::shared_ptr<Texture> texture = handle.AddAssetNewToLoaded<Texture>(ToKeView(id));
    // Writing the handle directly frees nothing, so the registered object must hold none at this
    // point. A CPU copy in `loaded` is not carried over and is deleted with it.
    texture->handle = loaded.handle;
    texture->size = loaded.size;
    texture->mipCount = loaded.mipCount;
    texture->isCubemap = loaded.isCubemap;
    texture->minSampledAlpha = loaded.minSampledAlpha;
    // Without this reset the destructor of `loaded` would destroy the texture that was just
    // registered.
    loaded.handle = kgfx::invalidHandle<kgfx::TextureHandle>();  // now owned by the registered texture

    // Ties the texture to the option file beside the asset; embedded textures depend on the same
    // file as their model.
    handle.AddDependsOn(texture, ToKeView(Concat(handle.GetAssetFilePath(), ".meta")));
    const ke::string name = Concat(handle.GetAssetFilePath(), sublocation);
    kgfx::setName(texture->handle, name.c_str());
    // The matching unregister call is in Texture::Release.
    if (Render* render = Render::Get())
        render->DbgRegisterTexture(texture->handle, ToKeView(name));
    return texture;
}

tinystl::shared_ptr<Texture> Texture::ImportTextureFromRawContainer(const uint8_t* data, size_t size,
                                                                   const ke::string_view& sublocation,
                                                                   const AssetDatabase_BinaryImporterHandle& handle,
                                                                   TextureMeta meta)
{
    // The importer keeps no state, so the import is the same whether or not "png" is registered.
    return TextureImporter::ImportInternal(data, size, meta, sublocation, handle);
}

// Runs at static initialization and ties this importer to the Texture type.
static BinaryAssetImporterRegistrator<TextureImporter> BinaryAssetImporterRegistrator_Texture(Texture::TypeOf());
