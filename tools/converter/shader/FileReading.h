#pragma once
// Whole-file reads that never block and never read what is not a regular
// file: a FIFO, device, socket or folder in place of a file is refused
// before it is opened, and again on the opened descriptor, so a swap between
// the check and the open cannot block either.

#include <cstdint>
#include <string>
#include <vector>

namespace shaderc
{
    enum class FileReadResult { Read, Missing, Failed };

    // Files larger than this are refused rather than read into memory.
    constexpr uint64_t kMaxReadFileBytes = (uint64_t(1) << 31) - 1;

    // Missing when nothing exists at path; Failed with the reason in reason
    // for anything else that is not a readable regular file.
    FileReadResult readRegularFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason);
    FileReadResult readRegularFile(const std::string& path, std::string& text, std::string& reason);
}
