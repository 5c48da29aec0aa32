/*
 * Turns input steps into YAML text and puts it where a replaying scene reads it. RecordText writes
 * one item per step, and ReplayScope stores the text under ArenaFolder before it raises the global
 * replay flag. Its destructor lowers the flag, so with two overlapping scopes the first to end
 * turns replay off for both.
 */
#include "ReplayRecord.h"
#include "GameTestSupport.h"

#include "GameTestSupport.h"

#include <filesystem>
#include <fstream>
#include "KEngine/Input/GlobalInputsState.h"
#include "KEngine/SceneManager.h"

namespace
{
    std::string Number(float value)
    {
        char text[32];
        // Six significant digits are kept: 12.3456789 is written as 12.3457.
        snprintf(text, sizeof(text), "%g", double(value));
        return text;
    }

    std::string List(const std::vector<int>& values)
    {
        std::string text = "[";
        for (size_t i = 0; i < values.size(); ++i)
            text += (i ? ", " : "") + std::to_string(values[i]);
        return text + "]";
    }

    bool SameRect(const InputStep& a, const InputStep& b)
    {
        return std::equal(std::begin(a.windowRect), std::end(a.windowRect), std::begin(b.windowRect));
    }
}

std::string RecordText(const std::vector<InputStep>& steps)
{
    std::string text;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const InputStep& step = steps[i];
        // The first step has no predecessor and is compared with itself, so its delta is 0; a move
        // from x 50 to 60 gives 10.
        const ke::Vector2 previous = i ? steps[i - 1].mousePos : step.mousePos;
        text += "- mouseScrollY: 0\n";
        text += "  mouseDeltaPos: [" + Number(step.mousePos.x - previous.x) + ", " + Number(step.mousePos.y - previous.y) + "]\n";
        text += "  mousePos: [" + Number(step.mousePos.x) + ", " + Number(step.mousePos.y) + "]\n";
        text += "  mouseState: " + std::to_string(step.mouseState) + "\n";
        text += std::string("  isTouchModeActive: ") + (step.touchMode ? "true" : "false") + "\n";
        if (!step.pressed.empty())
            text += "  pressedButtons: " + List(step.pressed) + "\n";
        if (!step.justPressed.empty())
            text += "  justPressedButtons: " + List(step.justPressed) + "\n";
        if (!step.justReleased.empty())
            text += "  justReleasedButtons: " + List(step.justReleased) + "\n";
        if (i == 0 || !SameRect(step, steps[i - 1]))
            text += "  windowRect:\n    min: [" + std::to_string(step.windowRect[0]) + ", " + std::to_string(step.windowRect[1]) +
                    "]\n    max: [" + std::to_string(step.windowRect[2]) + ", " + std::to_string(step.windowRect[3]) + "]\n";
    }
    return text;
}

ReplayScope::ReplayScope(const std::vector<InputStep>& steps)
{
    const std::filesystem::path folder = ArenaFolder() / GlobalInputsState::recordFolder;
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // flag is set. Binary mode keeps the line ends the same on Windows.
    std::ofstream(folder / "inputs.yaml", std::ios::binary) << RecordText(steps);
    dbg_readInputsFromFile = true;
}

ReplayScope::~ReplayScope()
{
    // Only the flag is reset; the record stays on disk until the next scope overwrites it.
    dbg_readInputsFromFile = false;
}
