#pragma once
// The library meta records written beside converted files: one-key YAML
// documents named after the record type. Readers take the first top-level
// key whose type part (the text before its last '$') is the type's name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kyaml
{
    class Tree;
    class NodeRef;
}

namespace kconvert
{
    constexpr int kTextureImporterVersion = 14;
    constexpr int kMeshImporterVersion = 16;

    struct TextureLibraryMeta
    {
        int32_t importerVersion = kTextureImporterVersion;
        uint64_t changeDate = 0;      // source texture mtime, seconds since the epoch
        uint64_t metaChangeDate = 0;  // option file mtime, 0 when it does not exist
        bool isCompressed = true;
    };

    struct LibraryMeshMeta
    {
        uint64_t lastAssetChangeTime = 0;
        uint64_t lastMetaChangeTime = 0;
        int32_t importerVersion = kMeshImporterVersion;
        std::vector<std::string> listOfMeshes;
        std::vector<std::string> listOfAnimations;
        std::vector<std::string> listOfTextures;
        std::vector<std::string> listOfMaterials;
    };

    std::string WriteMetaYaml(const TextureLibraryMeta& meta);
    std::string WriteMetaYaml(const LibraryMeshMeta& meta);

    // False when the text does not parse, has no key of the type, or a field
    // does not convert; out then holds what was read so far.
    bool ReadMetaYaml(std::string_view text, TextureLibraryMeta& out);
    bool ReadMetaYaml(std::string_view text, LibraryMeshMeta& out);

    // The ModelMeta options of a model's option file that the converter
    // honours: precalculatePhysics (left as it is when absent). False when the
    // text does not parse or the value is no boolean.
    bool ReadModelOptionFile(std::string_view text, std::string_view fileName, bool& precalculatePhysics, std::string& error);

    // The value of the first top-level key of tree's root whose type part is
    // typeName; a null ref when there is none.
    kyaml::NodeRef FindTypedEntry(kyaml::Tree& tree, std::string_view typeName);
}
