#pragma once
// The generated content: procedural models (a textured box, a sphere, a
// capsule and a skinned two-bone character with a walk cycle), PNG textures
// and WAV sounds (a shot, a hit, a footstep and an explosion), with the asset
// paths they are written under.

#include "GlbScene.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace contentgen
{
    struct GeneratedFile
    {
        std::string path;  // relative to the asset root, '/' separated
        std::vector<uint8_t> bytes;
    };

    GlbScene BoxScene();
    GlbScene SphereScene();
    GlbScene CapsuleScene();
    // The renderer's own meshes (the unit cube is also the sky's): a cube of side 1 and a
    // sphere of radius 1, both centred on the origin.
    GlbScene UnitCubeScene();
    GlbScene UnitSphereScene();
    // Nodes: 0 "Character" (the skinned mesh), 1 "Hips" (root bone), 2 "Chest"
    // (its child, 0.9 above it); the animation "Walk" lasts one second.
    GlbScene CharacterScene();

    // The renderer's lookup textures with their option files.
    bool AddLookupTextures(std::vector<GeneratedFile>& files, std::string& error);
    // Every sound, model and texture, in a fixed order.
    bool GenerateContent(std::vector<GeneratedFile>& files, std::string& error);
    // Writes the files under root. A file whose bytes are already there is
    // left alone, so its modification time (which decides reconversion)
    // stays. Each file is written beside its place and renamed over it.
    bool WriteContent(const std::filesystem::path& root, const std::vector<GeneratedFile>& files, int& written,
                      std::string& error);
}
