#pragma once
// The Gloamrun level as one table: the static geometry (floors, walls, ramps, the roof the second
// wave drops from, the goal platform), the five doors with their lamps, the building's hide plane,
// the player's start and the route a player walks from the start to the goal. The model
// ("models/level.glb") and the scene ("scenes/level.asset") are both made from it, and the level
// tests read it, so a change here moves everything together.
//
// World coordinates, Y up, metres. The level script's wave centres, checkpoints and trigger spheres
// are fixed; the layout is built around them: a floor under each, and door k standing between
// checkpoint k - 1 and the sphere that closes it.

#include "GlbScene.h"

#include <string>
#include <vector>

namespace contentgen
{
    struct LevelVec3
    {
        float x = 0, y = 0, z = 0;
    };

    struct LevelBox
    {
        LevelVec3 min;
        LevelVec3 max;

        LevelVec3 Center() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2}; }
        LevelVec3 Size() const { return {max.x - min.x, max.y - min.y, max.z - min.z}; }
    };

    // Which mesh of the model a block joins; each has its own material.
    enum class LevelSurface
    {
        Ground,
        Plateau,
        Wall,
        Ramp,
        Roof,
        Goal,
    };

    // A ramp's top rises from box.min.y at its low end to box.max.y at its high end.
    enum class RampRise
    {
        None,
        TowardsPlusZ,
        TowardsMinusX,
    };

    struct LevelBlock
    {
        LevelSurface surface;
        LevelBox box;
        RampRise rise = RampRise::None;
    };

    struct LevelDoor
    {
        const char* tag;  // "door1" .. "door5"; its lamp is tagged tag + "_light"
        LevelBox box;
        LevelVec3 lamp;
    };

    // One point of the route: walk there (on the floor), then, when clearWave is set, kill the
    // wave the arrival spawned before walking on.
    struct LevelWaypoint
    {
        float x, z;
        bool clearWave;
    };

    // A place the level script uses: a wave centre, a checkpoint or a trigger sphere.
    struct LevelAnchor
    {
        const char* name;
        LevelVec3 at;
        float radius;  // trigger spheres; 0 for wave centres and checkpoints
        bool isWave;
    };

    struct LevelLayout
    {
        std::vector<LevelBlock> blocks;
        std::vector<LevelDoor> doors;
        LevelBox hidePlane;
        LevelVec3 playerStart;
        std::vector<LevelWaypoint> route;
        std::vector<LevelAnchor> anchors;
    };

    const LevelLayout& GetLevelLayout();

    // One mesh node per surface, every block of a surface baked into its vertices, with
    // world-space texture coordinates so the textures tile at one repeat per two metres.
    GlbScene LevelModelScene();
    // The option file of the model: its collision shapes are baked by the converter.
    std::string LevelModelOptions();
}
