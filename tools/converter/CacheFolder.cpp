/*
 * Collects the files of one cache entry in memory and puts them on disk as a whole. Commit checks
 * the ids, writes the files to a staging folder beside the target, moves the old entry aside and
 * renames the staging folder into its place, undoing the move if that fails. The free functions
 * read files and times for the converters and settle how the cache and asset folders may lie to
 * each other.
 */
#include "CacheFolder.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace kconvert
{
    namespace fs = std::filesystem;

    namespace
    {
        // Drops leading slashes and repeats, so an id always becomes a relative path: "//a///b/"
        // gives "a/b/".
        std::string CollapseSlashes(const std::string& id)
        {
            std::string path;
            for (const char c : id)
                if (c != '/' || (!path.empty() && path.back() != '/'))
                    path.push_back(c);
            return path;
        }

        bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
        {
            FILE* file = fopen(path.c_str(), "wb");
            if (file == nullptr)
                return false;
            // An empty file skips fwrite, which would be handed a pointer that may be null.
            const bool written = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
            // fclose comes first so that it runs even after a failed write; it also reports errors
            // that show up only when buffered data is flushed.
            return fclose(file) == 0 && written;
        }

        // Judges the text of the path alone: "a/../b" is refused although it would end up inside.
        bool IsInside(const fs::path& relative)
        {
            if (relative.empty() || relative.is_absolute())
                return false;
            for (const fs::path& part : relative)
                if (part == ".." || part == ".")
                    return false;
            return true;
        }

        // The path as the file system resolves it, without a trailing separator.
        fs::path Resolved(const fs::path& path, std::error_code& ec)
        {
            const fs::path absolute = fs::absolute(path, ec);
            if (ec)
                return {};
            fs::path resolved = fs::weakly_canonical(absolute, ec);
            // "/data/cache/" has no file name and becomes "/data/cache", so that comparisons do
            // not depend on how the folder was typed. The root "/" has no relative part and stays.
            if (!resolved.has_filename() && resolved.has_relative_path())
                resolved = resolved.parent_path();
            return resolved;
        }

        // Sharing the parent folder lets a plain rename move the entry. The leading dot hides the
        // folder from the asset walk, and the process id keeps parallel runs apart: "cache/a.png"
        // with id 42 gives "cache/.a.png.staging-42".
        fs::path SiblingPath(const fs::path& folder, const char* purpose)
        {
            return folder.parent_path() /
                   ("." + folder.filename().string() + "." + purpose + "-" + std::to_string(getpid()));
        }

        bool WriteStaging(const fs::path& staging, const std::vector<std::pair<fs::path, const std::vector<uint8_t>*>>& files,
                          std::string& error)
        {
            std::error_code ec;
            // Leftovers of an earlier process with the same id would otherwise become part of the
            // new entry.
            fs::remove_all(staging, ec);
            // The call also returns false when the folder already exists, so only a set error code
            // counts as failure.
            if (!fs::create_directories(staging, ec) && ec)
            {
                error = "cannot create '" + staging.string() + "': " + ec.message();
                return false;
            }
            for (const auto& [relative, bytes] : files)
            {
                const fs::path target = staging / relative;
                fs::create_directories(target.parent_path(), ec);
                if (!WriteFile(target, *bytes))
                {
                    error = "cannot write '" + target.string() + "'";
                    return false;
                }
            }
            return true;
        }
    }

    void CacheFolder::Add(const std::string& id, std::vector<uint8_t> bytes)
    {
        // Ids are not compared: of two equal ones the later is written last and replaces the
        // earlier.
        m_files.push_back({CollapseSlashes(id), std::move(bytes)});
    }

    void CacheFolder::Add(const std::string& id, const std::string& text)
    {
        Add(id, std::vector<uint8_t>(text.begin(), text.end()));
    }

    bool CacheFolder::Commit(const fs::path& folder, std::string& error) const
    {
        std::vector<std::pair<fs::path, const std::vector<uint8_t>*>> files;
        for (const File& file : m_files)
        {
            // Every id is checked before the disk is touched. The list then points into m_files,
            // which avoids copying the bytes and holds because Commit changes no member.
            if (!IsInside(file.relativePath))
            {
                error = "the cache id '" + file.relativePath + "' leaves its folder";
                return false;
            }
            files.emplace_back(fs::path(file.relativePath), &file.bytes);
        }

        std::error_code ec;
        fs::create_directories(folder.parent_path(), ec);
        const fs::path staging = SiblingPath(folder, "staging");
        if (!WriteStaging(staging, files, error))
        {
            fs::remove_all(staging, ec);
            return false;
        }

        const fs::path old = SiblingPath(folder, "old");
        fs::remove_all(old, ec);
        // Links are not followed, so a link at the target is refused below even if it leads to a
        // folder.
        const fs::file_status status = fs::symlink_status(folder, ec);
        const bool hadFolder = fs::exists(status);
        if (hadFolder && !fs::is_directory(status))
        {
            error = "'" + folder.string() + "' is not a cache folder; it is left as it is";
            fs::remove_all(staging, ec);
            return false;
        }
        if (hadFolder)
        {
            // Moved aside rather than deleted, so that it can be put back if the next rename
            // fails.
            fs::rename(folder, old, ec);
            if (ec)
            {
                error = "cannot replace '" + folder.string() + "': " + ec.message();
                fs::remove_all(staging, ec);
                return false;
            }
        }
        fs::rename(staging, folder, ec);
        if (ec)
        {
            error = "cannot move the new entry to '" + folder.string() + "': " + ec.message();
            std::error_code restore;
            if (hadFolder)
                fs::rename(old, folder, restore);
            fs::remove_all(staging, restore);
            return false;
        }
        // The new entry is already in place, so failing to delete the old one does not fail the
        // commit.
        fs::remove_all(old, ec);
        return true;
    }

    FileReadResult ReadWholeFile(const fs::path& path, std::vector<uint8_t>& bytes, std::string& reason)
    {
        return shaderc::readRegularFile(path.string(), bytes, reason);
    }

    FileReadResult ReadWholeFile(const fs::path& path, std::string& text, std::string& reason)
    {
        return shaderc::readRegularFile(path.string(), text, reason);
    }

    // Whole seconds, with 0 for a file that is missing or dated before 1970.
    uint64_t ModificationTime(const fs::path& path)
    {
        struct stat info;
        if (stat(path.c_str(), &info) != 0 || info.st_mtime < 0)
            return 0;
        return uint64_t(info.st_mtime);
    }

    bool CheckCacheRoot(const fs::path& assetsRoot, const fs::path& cacheRoot, fs::path& cacheInsideAssets,
                        std::string& error)
    {
        std::error_code ec;
        const fs::path assets = Resolved(assetsRoot, ec);
        // Skipped after a first error, since a second call would overwrite the error code.
        const fs::path cache = ec ? fs::path() : Resolved(cacheRoot, ec);
        if (ec)
        {
            error = "cannot resolve the folders '" + assetsRoot.string() + "' and '" + cacheRoot.string() + "': " +
                    ec.message();
            return false;
        }
        // Assets "/p/c/src" with cache "/p/c" give "src" and are refused. Equal folders give ".",
        // which IsInside rejects, hence the separate comparison.
        if (IsInside(assets.lexically_relative(cache)) || assets == cache)
        {
            error = "the cache folder '" + cacheRoot.string() + "' holds the asset folder '" + assetsRoot.string() +
                    "': its entries would replace the sources";
            return false;
        }
        const fs::path relative = cache.lexically_relative(assets);
        // For assets "/p/a", the cache "/p/a/c" gives "c", while "/p/c" gives "../c" and so an
        // empty path.
        cacheInsideAssets = IsInside(relative) ? relative : fs::path();
        return true;
    }
}
