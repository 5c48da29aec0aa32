#pragma once
// A per-step fingerprint of the level's whole game state, for proving that a replayed run is the
// recorded one. With the configuration key `stateDigest` naming a file under "temp/", every fixed
// step appends one line: the step number, then one 64-bit hash per section of the exact bits of
// the state as the step begins (the previous step's outcome):
//
//   <step> player=<hex> zombies=<hex> bullets=<hex> corpses=<hex> decals=<hex> scenario=<hex>
//          doors=<hex> lamps=<hex> random=<hex>
//
// so two files differ first at the step and in the section where the runs part. A path outside
// "temp/" (absolute, or climbing with "..") is refused with an Error and nothing is written.

#include <string>
#include <vector>

class Scene;

namespace level_digest
{
    // The sections of the line for the scene's state, in the order above; values in hex.
    std::vector<std::pair<std::string, std::string>> DigestSections(Scene& scene);
    std::string DigestLine(unsigned long long step, Scene& scene);
    // Where two digest files part: empty when they are equal, else the step and the sections
    // whose hashes differ (or which file ends first).
    std::string FirstDifference(const std::string& pathA, const std::string& pathB);
    // A relative path below "temp/" without ".." components.
    bool IsTempPath(const std::string& path);
}
