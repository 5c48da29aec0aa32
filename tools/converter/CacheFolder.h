#pragma once
// The cache folder of one asset file, replaced as a whole: the converted
// files are collected in memory, written into a hidden staging folder beside
// the final one, and only then swapped in. A failed write leaves the old
// folder as it was, so the cache never holds a half-written entry.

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

    // Whole-file helpers; false / 0 when the file cannot be read.
    bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes);
    // Modification time in seconds since the epoch, 0 for a missing file.
    uint64_t ModificationTime(const std::filesystem::path& path);
}
