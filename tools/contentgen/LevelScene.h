#pragma once
// The level's scene document ("scenes/level.asset"), written from the level layout: the main
// camera with its rig first, the light, the geometry through its model loader, the doors and
// their lamps, the building's hide plane, the player, the HUD, the screen effect, the lighting
// environment and, last so that it finds everything above by tag, the level script.

#include "ContentSet.h"

#include <string>
#include <vector>

namespace contentgen
{
    std::string LevelSceneText();
    // "models/level.glb", its option file and "scenes/level.asset".
    bool AddLevel(std::vector<GeneratedFile>& files, std::string& error);
}
