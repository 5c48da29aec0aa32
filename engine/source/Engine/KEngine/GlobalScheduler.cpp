#include "KEngine/GlobalScheduler.h"

#include "KEngine/TimeSystem.h"

static SystemRegistrator<GlobalScheduler> globalSchedulerRegistrator("GlobalScheduler");

GlobalScheduler::CallHandle GlobalScheduler::CallDelayed(int delay, tinystl::function<void()> f)
{
    // A negative delay wraps around and never becomes due, as with the unsigned count it is added to.
    uint64_t target = Time::updatesCount() + static_cast<uint64_t>(static_cast<int64_t>(delay));
    return Schedule(calls, nextCallHandle++, target, f);
}

GlobalScheduler::CallHandle GlobalScheduler::CallRenderDelayed(int delay, tinystl::function<void()> f)
{
    uint64_t target = Time::renderFramesCount() + static_cast<uint64_t>(static_cast<int64_t>(delay));
    return Schedule(callsRender, nextCallHandle++, target, f);
}

void GlobalScheduler::Update()
{
    RunDue(calls, Time::updatesCount());
}

void GlobalScheduler::RenderUpdate()
{
    RunDue(callsRender, Time::renderFramesCount());
}

GlobalScheduler::CallHandle GlobalScheduler::Schedule(ke::vector<CallStored>& list, CallHandle handle,
                                                      uint64_t target, tinystl::function<void()> f)
{
    size_t insertAt = list.size();
    while (insertAt > 0 && list[insertAt - 1].frameToCall < target)
    {
        insertAt--;
    }
    CallStored call;
    call.handle = handle;
    call.f = f;
    call.frameToCall = target;
    list.insert(list.begin() + insertAt, call);
    return handle;
}

void GlobalScheduler::RunDue(ke::vector<CallStored>& list, uint64_t now)
{
    size_t stop = list.size();
    while (stop > 0 && list[stop - 1].frameToCall <= now)
    {
        stop--;
    }
    // Take the due calls out first, so calls scheduled while they run land in the list intact.
    ke::vector<CallStored> due;
    for (size_t i = list.size(); i > stop; i--)
    {
        due.push_back(list[i - 1]);
    }
    list.resize(stop);
    for (const CallStored& call : due)
    {
        call.f();
    }
}
