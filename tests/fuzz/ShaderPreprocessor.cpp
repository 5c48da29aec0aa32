// The shader preprocessor over a main file and the files it may include: the input is cut at
// lines "//@file"; part 0 is "main.glsl", part N is "incN.glsl", all in one temporary folder
// that is also the include folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "FuzzSupport.h"
#include "ShaderPreprocessor.h"

namespace
{
    constexpr size_t kMaxFiles = 8;

    const std::filesystem::path& Folder()
    {
        static const std::filesystem::path folder = [] {
            std::filesystem::path path = std::filesystem::temp_directory_path() / ("kelmir-fuzz-shader-" + std::to_string(getpid()));
            std::filesystem::create_directories(path);
            atexit([] { std::filesystem::remove_all(Folder()); });
            return path;
        }();
        return folder;
    }

    std::string FileName(size_t index)
    {
        return index == 0 ? std::string("main.glsl") : "inc" + std::to_string(index) + ".glsl";
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string_view> parts = fuzz::SplitAtLines(fuzz::Text(data, size), "//@file");
    for (size_t i = 0; i < kMaxFiles; ++i)
    {
        const std::filesystem::path path = Folder() / FileName(i);
        if (i < parts.size())
            std::ofstream(path, std::ios::binary).write(parts[i].data(), std::streamsize(parts[i].size()));
        else
            std::filesystem::remove(path);
    }
    shaderc::ShaderPreprocessor preprocessor({Folder().string()}, {{"KELMIR_FUZZ", 1}});
    shaderc::PreprocessedSource source;
    std::string error;
    if (preprocessor.run((Folder() / "main.glsl").string(), source, error) && source.origins.size() != source.lines.size())
        abort();
    return 0;
}
