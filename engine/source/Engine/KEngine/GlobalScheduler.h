#pragma once
// Runs a function a given number of fixed steps or rendered frames later. Each list is kept
// ordered from the latest target to the earliest, so due calls sit at the end; among equal
// targets the most recent call is nearest the end. Calls cannot be cancelled.

#include "KEngine/System.h"
#include "KEngine/Types/Vector.h"
#include <TINYSTL/function.h>

#include <cstdint>

class GlobalScheduler : public System<GlobalScheduler>
{
public:
    using CallHandle = int32_t;

    struct CallStored
    {
        CallHandle handle = 0;
        tinystl::function<void()> f;
        uint64_t frameToCall = 0;
    };

    // Due once Time::updatesCount() reaches its count now plus delay.
    CallHandle CallDelayed(int delay, tinystl::function<void()> f);
    // Due once Time::renderFramesCount() reaches its count now plus delay.
    CallHandle CallRenderDelayed(int delay, tinystl::function<void()> f);

    void Update() override;
    void RenderUpdate() override;

    // Scheduling and running against an explicit count; the overrides above pass the clock's.
    static CallHandle Schedule(ke::vector<CallStored>& list, CallHandle handle, uint64_t target,
                               tinystl::function<void()> f);
    static void RunDue(ke::vector<CallStored>& list, uint64_t now);

private:
    ke::vector<CallStored> calls;
    ke::vector<CallStored> callsRender;
    CallHandle nextCallHandle = 1;
};
