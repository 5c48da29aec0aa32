#pragma once
// The cache folder of one asset file, replaced as a whole: the converted
// files are collected in memory, written into a hidden staging folder beside
// the final one, and only then swapped in. A failed write leaves the old
// folder as it was, so the cache never holds a half-written entry. Only a
// folder is ever replaced: a file in the entry's place is left as it is.

#include "FileReading.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kconvert
{
    class CacheFolder
    {
    public:
        // id: a cache id of the asset ("MeshAsset", "/textures/wallmeta");
        // leading and doubled '/' are dropped, as the file system does.
        void Add(const std::string& id, std::vector<uint8_t> bytes);
        void Add(const std::string& id, const std::string& text);

        bool Commit(const std::filesystem::path& folder, std::string& error) const;

    private:
        struct File
        {
            std::string relativePath;
            std::vector<uint8_t> bytes;
        };
        std::vector<File> m_files;
    };

    // Reads a regular file whole; anything else (a FIFO, device or folder) is
    // refused without blocking, with the reason.
    using shaderc::FileReadResult;
    FileReadResult ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string& reason);
    FileReadResult ReadWholeFile(const std::filesystem::path& path, std::string& text, std::string& reason);
    // Modification time in seconds since the epoch, 0 for a missing file.
    uint64_t ModificationTime(const std::filesystem::path& path);

    // Checks that writing cache entries below cacheRoot can never replace a
    // source below assetsRoot, comparing the folders as the file system
    // resolves them (symlinks, "..", "."). Refused: the same folder, and an
    // asset folder inside the cache. For a cache folder inside the asset
    // folder, cacheInsideAssets is its path relative to the asset folder
    // (empty when it lies elsewhere): the asset walk must skip it.
    bool CheckCacheRoot(const std::filesystem::path& assetsRoot, const std::filesystem::path& cacheRoot,
                        std::filesystem::path& cacheInsideAssets, std::string& error);
}
