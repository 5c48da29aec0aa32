#pragma once
// The generated files of the game's actors: the zombie and survivor models
// with their textures, the grenade and pickup models, the touch stick images
// and the actors' sounds.

#include "ContentSet.h"

namespace contentgen
{
    // Appends the files in a fixed order; false with the failing path in error.
    bool AddActorContent(std::vector<GeneratedFile>& files, std::string& error);
}
