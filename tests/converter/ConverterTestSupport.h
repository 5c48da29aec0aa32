#pragma once
// Shared pieces of the converter tests: a scratch folder, a log sink and
// conversions of generated scenes.

#include "GlbScene.h"
#include "GltfImporter.h"

#include "KEngine/Logging.h"

#include <filesystem>
#include <string>
#include <vector>

// A fresh folder under the system's temp folder, removed with its content.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    void Write(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path m_path;
};

// Records every logged message while it lives.
class LogCapture : public LogHandler
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void Log(LogLevel level, const char* text) override;
    // True when a message of the level contains every one of the parts.
    bool Has(LogLevel level, const std::vector<std::string>& parts) const;

    std::vector<std::pair<LogLevel, std::string>> messages;
};

std::vector<uint8_t> GlbBytes(const contentgen::GlbScene& scene);
// A ".glb" of the JSON text and binary chunk as given (an empty bin: no binary chunk).
std::vector<uint8_t> GlbFromJson(std::string json, std::vector<uint8_t> bin);
// count nodes, each the parent of the next; closed: the last is the parent of the first.
std::vector<uint8_t> NodeChainGlb(size_t count, bool closed);
// The generated scene through the glTF import; fails the test when it does not convert.
kconvert::ConvertedModel ConvertScene(const contentgen::GlbScene& scene);
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
