#pragma once
// Writes a GlbScene as a binary glTF file: one buffer holding every
// accessor's data and the PNG bytes of the textures.

#include "GlbScene.h"

#include <string>
#include <vector>

namespace contentgen
{
    bool WriteGlb(const GlbScene& scene, std::vector<uint8_t>& out, std::string& error);
}
