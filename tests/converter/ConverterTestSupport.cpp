/*
 * Gives the converter tests their files, log records and glTF inputs. Generated scenes are written
 * to .glb bytes and then imported, while hand-written JSON is wrapped into the same container with
 * no check of its content, so that invalid models can reach the importer. Folder and log capture
 * tie their cleanup to their lifetime. Failures of the helpers' own file and conversion steps end
 * the test through REQUIRE.
 */
#include "ConverterTestSupport.h"

#include "GlbWriter.h"

#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder()
{
    std::string pattern = (fs::temp_directory_path() / "kelmir-converter-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable string, and the path is
    // taken from it afterwards.
    REQUIRE(mkdtemp(pattern.data()) != nullptr);
    m_path = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // The error code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

void ScratchFolder::Write(const std::string& relative, const std::vector<uint8_t>& bytes) const
{
    const fs::path path = m_path / relative;
    fs::create_directories(path.parent_path());
    FILE* file = fopen(path.c_str(), "wb");
    REQUIRE(file != nullptr);
    // An empty file skips fwrite, as an empty vector's data may be null.
    REQUIRE((bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()));
    fclose(file);
}

void ScratchFolder::Write(const std::string& relative, const std::string& text) const
{
    Write(relative, std::vector<uint8_t>(text.begin(), text.end()));
}

LogCapture::LogCapture()
{
    logHandlers.push_back(this);
}

LogCapture::~LogCapture()
{
    // Finds this object by address, so other handlers stay registered whatever the order of
    // destruction.
    for (size_t i = 0; i < logHandlers.size(); ++i)
        if (logHandlers[i] == this)
        {
            logHandlers.erase(logHandlers.begin() + i);
            break;
        }
}

void LogCapture::Log(LogLevel level, const char* text)
{
    messages.emplace_back(level, text);
}

bool LogCapture::Has(LogLevel level, const std::vector<std::string>& parts) const
{
    for (const auto& [messageLevel, text] : messages)
    {
        // All parts must occur in one message, in any order. With no parts, any message of the
        // level matches.
        bool all = messageLevel == level;
        for (const std::string& part : parts)
            all = all && text.find(part) != std::string::npos;
        if (all)
            return true;
    }
    return false;
}

std::vector<uint8_t> GlbBytes(const contentgen::GlbScene& scene)
{
    std::vector<uint8_t> bytes;
    std::string error;
    INFO(error);
    REQUIRE(contentgen::WriteGlb(scene, bytes, error));
    return bytes;
}

std::vector<uint8_t> GlbFromJson(std::string json, std::vector<uint8_t> bin)
{
    // Chunks are padded to four bytes, JSON with spaces and binary with zeros; the lengths below
    // include the padding.
    while (json.size() % 4 != 0)
        json += ' ';
    while (bin.size() % 4 != 0)
        bin.push_back(0);
    std::vector<uint8_t> glb;
    auto put32 = [&glb](size_t value) {
        for (int i = 0; i < 4; ++i)
            glb.push_back(uint8_t(value >> (8 * i)));
    };
    put32(0x46546c67);
    put32(2);
    // 12 bytes of file header and 8 per chunk header: 16 bytes of JSON and 4 of binary make 48.
    put32(12 + 8 + json.size() + (bin.empty() ? 0 : 8 + bin.size()));
    put32(json.size());
    put32(0x4e4f534a);
    glb.insert(glb.end(), json.begin(), json.end());
    if (!bin.empty())
    {
        put32(bin.size());
        put32(0x004e4942);
        glb.insert(glb.end(), bin.begin(), bin.end());
    }
    return glb;
}

std::vector<uint8_t> NodeChainGlb(size_t count, bool closed)
{
    std::string nodes;
    for (size_t n = 0; n < count; ++n)
    {
        // Three closed nodes have the children 1, 2 and 0; when open, the last is "{}".
        const size_t child = n + 1 < count ? n + 1 : 0;
        nodes += n == 0 ? "{" : ",{";
        if (n + 1 < count || closed)
            nodes += "\"children\":[" + std::to_string(child) + "]";
        nodes += "}";
    }
    return GlbFromJson(R"({"asset":{"version":"2.0"},"nodes":[)" + nodes + "]}", {});
}

kconvert::ConvertedModel ConvertScene(const contentgen::GlbScene& scene)
{
    const std::vector<uint8_t> bytes = GlbBytes(scene);
    kconvert::ConvertedModel model;
    std::string error;
    const bool converted = kconvert::ConvertGlb(bytes.data(), bytes.size(), model, error);
    INFO(error);
    REQUIRE(converted);
    return model;
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::vector<uint8_t> bytes;
    FILE* file = fopen(path.c_str(), "rb");
    REQUIRE(file != nullptr);
    uint8_t chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(file);
    return bytes;
}
