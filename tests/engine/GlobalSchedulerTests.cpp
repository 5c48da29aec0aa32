/*
 * Drives the scheduler's static functions on a local list, without an engine. Schedule inserts
 * calls by target frame and RunDue runs and removes those whose target has been reached. Calls
 * append a letter to a string, which makes the order visible.
 */
#include "KEngine/GlobalScheduler.h"

#include "TestSupport.h"

#include <string>
#include <vector>

namespace
{
    struct Call
    {
        uint64_t target;
        char name;
    };
}

TEST_CASE("Scheduler runs due calls earliest target first, same target most recent first")
{
    struct Case
    {
        const char* title;
        std::vector<Call> calls;
        uint64_t now;
        const char* ran;
        size_t left;
    };
    // In "mixed" at frame 3, b (1) and d (2) run first, then c before a because both have target 3
    // and c was added later. e (9) stays, which leaves 1.
    const Case cases[] = {
        {"same target", {{2, 'a'}, {2, 'b'}, {2, 'c'}}, 2, "cba", 0},
        {"later target stored in front", {{2, 'a'}, {5, 'b'}}, 2, "a", 1},
        {"mixed", {{3, 'a'}, {1, 'b'}, {3, 'c'}, {2, 'd'}, {9, 'e'}}, 3, "bdca", 1},
        {"nothing due", {{4, 'a'}}, 3, "", 1},
        {"all due", {{0, 'a'}, {1, 'b'}}, 10, "ab", 0},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.title);
        ke::vector<GlobalScheduler::CallStored> list;
        std::string ran;
        GlobalScheduler::CallHandle handle = 1;
        for (const Call& call : c.calls)
        {
            char name = call.name;
            CHECK(GlobalScheduler::Schedule(list, handle, call.target, [&ran, name] { ran += name; }) == handle);
            handle++;
        }
        for (size_t i = 1; i < list.size(); i++)
        {
            // Targets never increase along the list, so the next call due is at the back.
            CHECK(list[i - 1].frameToCall >= list[i].frameToCall);
        }
        GlobalScheduler::RunDue(list, c.now);
        CHECK(ran == c.ran);
        CHECK(list.size() == c.left);
    }
}

TEST_CASE("Scheduler calls that schedule further calls keep every other call")
{
    ke::vector<GlobalScheduler::CallStored> list;
    std::string ran;
    GlobalScheduler::Schedule(list, 1, 5, [&] { ran += 'a'; });
    GlobalScheduler::Schedule(list, 2, 2, [&] {
        ran += 'b';
        GlobalScheduler::Schedule(list, 3, 5, [&] { ran += 'c'; });
        GlobalScheduler::Schedule(list, 4, 2, [&] { ran += 'd'; });
    });
    // An empty function that is due must be dropped without being called.
    GlobalScheduler::Schedule(list, 5, 2, tinystl::function<void()>());

    GlobalScheduler::RunDue(list, 2);
    // d is already due when b schedules it, but it waits for the next RunDue.
    CHECK(ran == "b");
    GlobalScheduler::RunDue(list, 2);
    CHECK(ran == "bd");
    GlobalScheduler::RunDue(list, 5);
    // c and a share target 5, and c was scheduled later, so it runs first.
    CHECK(ran == "bdca");
    CHECK(list.empty());
}
