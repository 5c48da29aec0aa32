#pragma once
// Input records in the replay format ("temp/inputs.yaml", one item per fixed step) for arena
// tests: written into the arena's folder before the arena starts, and replayed by its scene
// while ReplayScope lives.

#include <string>
#include <vector>
#include "KEngine/Math/Vector.h"

struct InputStep
{
    ke::Vector2 mousePos{0.0f, 0.0f};
    // SDL's mask: 1 left, 4 right.
    uint32_t mouseState = 0;
    bool touchMode = false;
    std::vector<int> pressed;
    std::vector<int> justPressed;
    std::vector<int> justReleased;
    // The game view (min x, min y, max x, max y, window pixels); written in the first step and
    // whenever it changes.
    int windowRect[4] = {0, 0, 100, 100};
};

// The record's text; mouseDeltaPos follows from the positions.
std::string RecordText(const std::vector<InputStep>& steps);

// Writes the record into the folder the arena runs in and turns replay on for scenes loaded
// while it lives.
class ReplayScope
{
public:
    explicit ReplayScope(const std::vector<InputStep>& steps);
    ~ReplayScope();
};
