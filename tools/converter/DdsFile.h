#pragma once
// DDS files, the container of converted textures: the graphics layer's reader
// and writer (kgfx/Dds.h) with the converter's std::string errors.

#include <kgfx/Dds.h>

#include <string>

namespace kconvert
{
    using kgfx::DdsDescription;
    using kgfx::DdsImage;

    inline bool WriteDds(const DdsDescription& description, const std::vector<std::vector<uint8_t>>& surfaces,
                         std::vector<uint8_t>& out, std::string& error)
    {
        const char* reason = nullptr;
        if (kgfx::writeDds(description, surfaces, out, reason))
            return true;
        error = reason;
        return false;
    }

    inline bool ParseDds(const uint8_t* data, size_t size, DdsImage& image, std::string& error)
    {
        const char* reason = nullptr;
        if (kgfx::parseDds(data, size, image, reason))
            return true;
        error = reason;
        return false;
    }
}
