/*
 * Stores one compiled stage on disk as a binary and a YAML record for each backend in kBackends.
 * writeShaderCacheEntries creates the folder, renders the record once, and then writes both files
 * per backend through writeFileReplacing, under the name given by shaderCacheId. The bytes and the
 * record are the same for each backend; only the file name differs.
 */
#include "ShaderLibrary.h"

#include <cstdio>
#include <filesystem>

#include "KEngine/Logging.h"
#include "native_file/NativeFiles.h"

namespace shaderc
{
    namespace
    {
        const char* const kBackends[] = {"glsl", "noop"};

        bool isPlainScalar(const std::string& text)
        {
            // These words would be read back by YAML as null or a boolean, and an empty value as
            // null, so they have to be quoted to stay strings.
            if (text.empty() || text == "~" || text == "null" || text == "true" || text == "false")
                return false;
            for (char c : text)
            {
                const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                                  || c == '/' || c == '.' || c == '-' || c == '$';
                if (!safe)
                    return false;
            }
            // A leading digit could make the text a number, and a leading '-' or '.' could start a
            // number or a YAML marker. "2d/blur" is therefore quoted, while "fx/blur.fs" is
            // written as it is.
            return text[0] != '-' && text[0] != '.' && !(text[0] >= '0' && text[0] <= '9');
        }

        std::string scalar(const std::string& text)
        {
            if (isPlainScalar(text))
                return text;
            std::string quoted = "\"";
            for (char c : text)
            {
                char escaped[8];
                // The unsigned casts keep UTF-8 bytes, negative where char is signed, from being
                // taken for control characters; they are copied unchanged. A tab becomes \x09,
                // which with its terminator takes five of the eight bytes.
                if (c == '"' || c == '\\')
                    quoted += std::string("\\") + c;
                else if (static_cast<unsigned char>(c) < 0x20)
                {
                    snprintf(escaped, sizeof(escaped), "\\x%02x", static_cast<unsigned char>(c));
                    quoted += escaped;
                }
                else
                    quoted += c;
            }
            return quoted + "\"";
        }

        bool writeFileReplacing(const std::filesystem::path& path, const void* data, size_t size, std::string& error)
        {
            switch (native_file::Replace(path.c_str(), data, size))
            {
            case native_file::ReplaceStatus::Done:
                return true;
            case native_file::ReplaceStatus::OpenFailed:
            case native_file::ReplaceStatus::WriteFailed:
                error = path.string() + ": cannot write the file";
                return false;
            case native_file::ReplaceStatus::RenameFailed:
                error = path.string() + ": cannot replace the file";
                return false;
            }
            return false;
        }
    }

    std::string shaderLibraryMetaYaml(const ShaderLibraryMeta& meta)
    {
        std::string yaml = "ShaderLibraryMeta:\n";
        // An empty list needs an explicit [], because a key with nothing below it would read as
        // null. A define FOO of 1 gives "- name: FOO" with "intValue: 1" aligned under it.
        yaml += meta.modificationDates.empty() ? "  modificationDates: []\n" : "  modificationDates:\n";
        for (const AssetWithModificationDate& date : meta.modificationDates)
        {
            yaml += "    - assetPath: " + scalar(date.assetPath) + "\n";
            yaml += "      modificationDate: " + std::to_string(date.modificationDate) + "\n";
        }
        yaml += "  importerVersion: " + std::to_string(meta.importerVersion) + "\n";
        yaml += meta.defines.empty() ? "  defines: []\n" : "  defines:\n";
        for (const ShaderDefine& define : meta.defines)
        {
            yaml += "    - name: " + scalar(define.name) + "\n";
            yaml += "      intValue: " + std::to_string(define.intValue) + "\n";
        }
        return yaml;
    }

    std::string shaderCacheId(const char* backend, kgfx::ShaderStage stage)
    {
        // Any stage other than Vertex gets the "_fragment" suffix.
        return std::string(backend) + (stage == kgfx::ShaderStage::Vertex ? "_vertex" : "_fragment");
    }

    bool writeShaderCacheEntries(const std::string& folder, kgfx::ShaderStage stage, const std::vector<uint8_t>& binary,
                                 const ShaderLibraryMeta& meta, std::string& error)
    {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        // A folder that already exists does not set ec, so repeated conversions pass.
        if (ec)
        {
            error = folder + ": cannot create the folder";
            Log(LogLevel::Error, "%s", error.c_str());
            return false;
        }
        const std::string yaml = shaderLibraryMetaYaml(meta);
        for (const char* backend : kBackends)
        {
            const std::filesystem::path path = std::filesystem::path(folder) / shaderCacheId(backend, stage);
            // The binary goes first and its record second. The first failure ends the loop, and
            // files replaced before it stay replaced.
            if (!writeFileReplacing(path, binary.data(), binary.size(), error)
                || !writeFileReplacing(path.string() + ".meta", yaml.data(), yaml.size(), error))
            {
                Log(LogLevel::Error, "%s", error.c_str());
                return false;
            }
        }
        return true;
    }
}
