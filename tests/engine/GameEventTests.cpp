/*
 * Checks what GameEvent does when its list of handlers changes while it is being invoked, forward
 * and reversed, and how it numbers handles. Handlers append a letter or add to a sum, so one
 * comparison shows which of them ran and in what order.
 */
#include "KEngine/GameEvent.h"

#include "TestSupport.h"

#include <string>

namespace
{
    // Four handlers that record their letter; handler `actor` unsubscribes `victim` on its first call.
    struct Fixture
    {
        GameEvent<> event;
        GameEventHandle handles[4];
        std::string calls;

        // The lambdas hold this and read the victim's handle when called, not when subscribed.
        // That lets an actor remove a handler subscribed after it, but the fixture must stay at
        // its address.
        Fixture(int actor, int victim)
        {
            for (int i = 0; i < 4; i++)
            {
                handles[i] = event.Subscribe([this, i, actor, victim] {
                    calls += static_cast<char>('a' + i);
                    if (i == actor)
                    {
                        event.Unsubscribe(handles[victim]);
                    }
                });
            }
        }
    };
}

TEST_CASE("Game event unsubscribing during an invocation runs every remaining handler once")
{
    struct Case
    {
        int actor;
        int victim;
        const char* forward;
        const char* forwardAgain;
        const char* reversed;
        const char* reversedAgain;
    };
    // Example for actor 2 and victim 0: going forward, a has already run when c removes it, so the
    // passes give "abcd" and then "bcd". In reverse, c removes a before its turn, so both passes
    // give "dcb".
    const Case cases[] = {
        {1, 1, "abcd", "acd", "dcba", "dca"}, // self
        {1, 2, "abd", "abd", "dcba", "dba"},  // a later handler (a later one in reverse is an earlier one)
        {2, 0, "abcd", "bcd", "dcb", "dcb"},  // an earlier handler
        {3, 3, "abcd", "abc", "dcba", "cba"}, // the last one, itself
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.actor, c.victim);
        auto invokeTwice = [&c](void (GameEvent<>::*invoke)(), const char* first, const char* again) {
            // A new fixture for each direction, since the first pass has already removed the
            // victim.
            Fixture fixture(c.actor, c.victim);
            (fixture.event.*invoke)();
            CHECK(fixture.calls == first);
            fixture.calls.clear();
            (fixture.event.*invoke)();
            // On this pass the actor may unsubscribe a handle that is already gone, which must
            // change nothing.
            CHECK(fixture.calls == again);
        };
        invokeTwice(&GameEvent<>::Invoke, c.forward, c.forwardAgain);
        invokeTwice(&GameEvent<>::InvokeReversedOrder, c.reversed, c.reversedAgain);
    }
}

TEST_CASE("Game event subscriptions made during an invocation")
{
    GameEvent<int> event;
    std::string calls;
    bool subscribed = false;
    auto subscribeLate = [&](int) {
        calls += 'x';
        // Without this guard the second reversed invocation would subscribe another handler.
        if (!subscribed)
        {
            subscribed = true;
            event.Subscribe([&](int) { calls += 'n'; });
        }
    };

    SECTION("run in the same forward invocation")
    {
        event.Subscribe(subscribeLate);
        event.Invoke(1);
        CHECK(calls == "xn");
    }
    SECTION("wait for the next reversed invocation")
    {
        event.Subscribe(subscribeLate);
        event.InvokeReversedOrder(1);
        CHECK(calls == "x");
        event.InvokeReversedOrder(1);
        // The second pass starts with the newest handler, so "nx" follows the first "x".
        CHECK(calls == "xnx");
    }
}

TEST_CASE("Game event handles keep counting and unknown handles are ignored")
{
    GameEvent<int> event;
    int sum = 0;
    CHECK(event.Subscribe([&](int v) { sum += v; }).id == 0);
    CHECK(event.Subscribe([&](int v) { sum += 10 * v; }).id == 1);
    event.Invoke(2);
    // 2 from the first handler and 10 * 2 from the second.
    CHECK(sum == 22);

    event.Unsubscribe(GameEventHandle{7});
    event.Unsubscribe(GameEventHandle{0});
    event.Unsubscribe(GameEventHandle{0});
    event.Invoke(1);
    // Handle 7 was never given out and the second removal of 0 finds nothing, so the handler with
    // id 1 remains and adds 10.
    CHECK(sum == 32);

    event.UnsubscribeAll();
    event.Invoke(1);
    CHECK(sum == 32);
    // Ids go on after UnsubscribeAll, so an old handle cannot match a new handler.
    CHECK(event.Subscribe([&](int) {}).id == 2);

    // An empty function counts as a subscriber, and invoking the event with it must not fail.
    event.Subscribe(tinystl::function<void(int)>());
    event.Invoke(1);
    CHECK(event.GetSubscribersCount() == 2);
}

TEST_CASE("Game event emptied by one of its handlers stops the invocation")
{
    for (bool reversed : {false, true})
    {
        CAPTURE(reversed);
        GameEvent<> event;
        std::string calls;
        for (int i = 0; i < 4; i++)
        {
            event.Subscribe([&event, &calls, i] {
                calls += static_cast<char>('a' + i);
                // The handler that empties the event is c: forward a and b ran before it, in
                // reverse just d.
                if (i == 2)
                {
                    event.UnsubscribeAll();
                }
            });
        }
        if (reversed)
        {
            event.InvokeReversedOrder();
        }
        else
        {
            event.Invoke();
        }
        CHECK(calls == (reversed ? "dc" : "abc"));
        CHECK(event.GetSubscribersCount() == 0);
    }
}
