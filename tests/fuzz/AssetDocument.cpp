// YAML asset documents loaded through the asset database from a tree in memory: the input is
// "docs/main.asset" up to the first line "#@ <path>", and each such line starts the file at that
// path; paths under "library/" are converted data. Each tree is a Quake PAK archive, mounted at
// "assets" and "library"; every object of the main document is loaded, with the references,
// parents, owned copies and imported files it asks for.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kgfx/kgfx.h"
#include "FuzzSupport.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Object.h"
#include "KEngine/Resources/AssetDatabase.h"
#include "kyaml/Error.h"

namespace
{
    struct File
    {
        std::string path;
        std::string_view content;
    };

    constexpr size_t kPakNameBytes = 56;

    void PutU32(std::string& out, size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out[at + i] = char((value >> (8 * i)) & 0xff);
    }

    // "PACK", directory offset, directory bytes; then the contents; then 64-byte entries of a
    // 56-byte name, offset and size.
    std::string PakArchive(const std::vector<File>& files)
    {
        std::string out(12, '\0');
        out.replace(0, 4, "PACK");
        std::vector<uint32_t> offsets;
        for (const File& file : files)
        {
            offsets.push_back(uint32_t(out.size()));
            out.append(file.content);
        }
        const size_t directory = out.size();
        PutU32(out, 4, uint32_t(directory));
        PutU32(out, 8, uint32_t(files.size() * 64));
        for (size_t i = 0; i < files.size(); ++i)
        {
            const size_t entry = out.size();
            out.append(64, '\0');
            out.replace(entry, files[i].path.size(), files[i].path);
            PutU32(out, entry + kPakNameBytes, offsets[i]);
            PutU32(out, entry + kPakNameBytes + 4, uint32_t(files[i].content.size()));
        }
        return out;
    }

    std::vector<File> SplitFiles(std::string_view text)
    {
        std::vector<File> files{{"docs/main.asset", {}}};
        size_t start = 0;
        size_t lineStart = 0;
        while (lineStart < text.size())
        {
            size_t lineEnd = text.find('\n', lineStart);
            if (lineEnd == std::string_view::npos)
                lineEnd = text.size();
            const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
            if (line.size() > 3 && line.substr(0, 3) == "#@ " && line.size() - 3 < kPakNameBytes &&
                line.find('\0') == std::string_view::npos)
            {
                files.back().content = text.substr(start, lineStart - start);
                files.push_back({std::string(line.substr(3)), {}});
                start = lineEnd < text.size() ? lineEnd + 1 : text.size();
            }
            lineStart = lineEnd + 1;
        }
        files.back().content = text.substr(start);
        return files;
    }

    void Setup()
    {
        static bool done = [] {
            GameLibraryStaticStorage::Get().Init();
            kgfx::Init init;
            init.type = kgfx::RendererType::Noop;
            if (!kgfx::init(init))
                abort();
            kyaml::SetErrorHook([](const char*, size_t, kyaml::Location, void*) {});
            return true;
        }();
        (void)done;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    std::vector<File> assetFiles;
    std::vector<File> libraryFiles;
    for (File& file : SplitFiles(fuzz::Text(data, size)))
    {
        const bool isLibrary = file.path.compare(0, 8, "library/") == 0;
        if (isLibrary)
            file.path.erase(0, 8);
        (isLibrary ? libraryFiles : assetFiles).push_back(file);
    }
    fuzz::MemoryFile assets(PakArchive(assetFiles));
    fuzz::MemoryFile library(PakArchive(libraryFiles));
    {
        AssetDatabase db;
        if (!db.Init())
            abort();
        PhysfsMount(ke::string(assets.Path().c_str()), "assets");
        PhysfsMount(ke::string(library.Path().c_str()), "library");
        db.LoadAll(ke::string_view("docs/main.asset"));
        db.Term();
    }
    kgfx::frame();
    return 0;
}
