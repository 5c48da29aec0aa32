#pragma once
// Runs a Dear ImGui test engine idle on the debug-UI context for every engine life: created,
// configured and started in Init (after Render made the context), stopped and destroyed in Term.
// It queues no tests; the test engine sees the frames through its context hooks.

#include "KEngine/System.h"

struct ImGuiTestEngine;

class ImGuiTestSystem : public System<ImGuiTestSystem>
{
public:
    static constexpr const char* fastSpeedKey = "imguiFastTestEngineSpeed";

    bool Init() override;
    void Term() override;

    ImGuiTestEngine* engine = nullptr;  // null outside Init..Term
};
