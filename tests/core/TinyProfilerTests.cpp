/*
 * Checks what the tiny profiler records between two calls of TinyProfilerFrame. The first call
 * starts a frame, scopes add events while they are open, and the second call hands the events over
 * to TinyProfilerGetLastFrameEvents. Events are listed in the order in which their scopes began,
 * and each names its parent by its index in the same list. Recording belongs to the calling
 * thread, which is why one case needs a new thread.
 */
#include "KEngine/Profiler.h"
#include "KEngine/TinyProfiler.h"
#include "TestSupport.h"

#include <string>
#include <thread>

namespace
{
    // Events point to their description and do not copy it, so the descriptions must outlive the
    // events; the tests also compare these addresses.
    const TinyProfilerScopeDescription outerDescription(__FILE__, "void Outer()", 1, "Outer");
    const TinyProfilerScopeDescription innerDescription(__FILE__, "void Inner()", 2, "Inner");
}

TEST_CASE("The tiny profiler records nothing before a thread's first frame", "[tiny_profiler]")
{
    // A fresh thread has never seen a frame boundary.
    bool begun = true;
    // Both values start as the wrong answer, so the checks hold only if the thread has overwritten
    // them. The join makes them ready to read.
    size_t lastFrameEvents = 1;
    std::thread([&] {
        begun = TinyProfilerBegin(outerDescription, nullptr);
        TinyProfilerEnd();
        { TinyProfilerScope scope(innerDescription); }
        lastFrameEvents = TinyProfilerGetLastFrameEvents().size();
    }).join();
    CHECK_FALSE(begun);
    CHECK(lastFrameEvents == 0);
}

TEST_CASE("The tiny profiler records nested scopes with parents, per frame", "[tiny_profiler]")
{
    // Ends whatever an earlier test recorded on this thread, so the indices below start at 0.
    TinyProfilerFrame();
    {
        TinyProfilerScope outer(outerDescription, "dynamic");
        {
            TinyProfilerScope inner(innerDescription);
        }
        {
            TinyProfilerScope secondInner(innerDescription);
        }
    }
    {
        TinyProfilerScope sibling(outerDescription);
    }
    TinyProfilerFrame();

    const ke::vector<TinyProfilerEvent>& events = TinyProfilerGetLastFrameEvents();
    // The order is outer 0, its two inner scopes 1 and 2, and sibling 3. Scopes 1 and 2 have
    // parent 0, while outer and sibling were opened on an empty stack and have -1.
    REQUIRE(events.size() == 4);
    CHECK(events[0].description == &outerDescription);
    CHECK(std::string(events[0].dynamicName) == "dynamic");
    CHECK(events[0].parentIndex == -1);
    CHECK(events[1].description == &innerDescription);
    CHECK(events[1].dynamicName == nullptr);
    CHECK(events[1].parentIndex == 0);
    CHECK(events[2].parentIndex == 0);
    CHECK(events[3].parentIndex == -1);
    for (const TinyProfilerEvent& event : events)
    {
        CHECK(event.endTime >= event.startTime);
        CHECK(event.index == 0);
    }
    CHECK(events[0].endTime >= events[2].endTime);
    CHECK(events[1].startTime >= events[0].startTime);

    // The next boundary hands over only what was recorded since.
    TinyProfilerFrame();
    CHECK(TinyProfilerGetLastFrameEvents().empty());
    CHECK(TinyProfilerGetTimeFrequency() > 0);
}

TEST_CASE("A frame with more than 10000 scopes records all of them", "[tiny_profiler]")
{
    TinyProfilerFrame();
    // Each scope closes at the end of its round, so these are 12000 siblings and not a nest 12000
    // deep.
    for (int i = 0; i < 12000; ++i)
        TinyProfilerScope scope(innerDescription);
    TinyProfilerFrame();
    const ke::vector<TinyProfilerEvent>& events = TinyProfilerGetLastFrameEvents();
    REQUIRE(events.size() == 12000);
    CHECK(events[11999].parentIndex == -1);
    CHECK(events[11999].endTime != 0);
}

TEST_CASE("Ending a scope on an empty stack does nothing", "[tiny_profiler]")
{
    TinyProfilerFrame();
    TinyProfilerEnd();
    {
        // A scope that spans a frame boundary ends after the stack was cleared.
        TinyProfilerScope spanning(outerDescription);
        // This call hands over the event of the spanning scope and clears the stack. The scope
        // inside therefore has no parent, and the later end of the spanning scope finds nothing to
        // close.
        TinyProfilerFrame();
        {
            TinyProfilerScope inside(innerDescription);
        }
    }
    TinyProfilerEnd();
    TinyProfilerFrame();

    const ke::vector<TinyProfilerEvent>& events = TinyProfilerGetLastFrameEvents();
    REQUIRE(events.size() == 1);
    CHECK(events[0].description == &innerDescription);
    CHECK(events[0].parentIndex == -1);
    CHECK(events[0].endTime != 0);
}

namespace
{
    // The three scopes stay open until the function returns, so each one is the child of the one
    // before it.
    void ProfiledFunction(int value)
    {
        KPROFILE_FUNCTION();
        KPROFILE_SCOPE("Block");
        // The label dies before the frame ends; the macro interns it.
        KPROFILE_SCOPE_DYNAMIC(("label " + std::to_string(value)).c_str());
    }
}

TEST_CASE("The profiling macros open nested tiny-profiler scopes", "[tiny_profiler]")
{
    TinyProfilerFrame();
    ProfiledFunction(7);
    TinyProfilerFrame();

    const ke::vector<TinyProfilerEvent>& events = TinyProfilerGetLastFrameEvents();
    REQUIRE(events.size() == 3);
    CHECK(events[0].description->scopeName == nullptr);
    CHECK(std::string(events[0].description->functionName).find("ProfiledFunction(int)") != std::string::npos);
    CHECK(std::string(events[0].description->fileName).find("TinyProfilerTests.cpp") != std::string::npos);
    CHECK(std::string(events[1].description->scopeName) == "Block");
    CHECK(events[1].parentIndex == 0);
    // Comparing pointers is enough, because interning the same text gives the same address.
    CHECK(events[2].dynamicName == StringsStorage::Get("label 7"));
    CHECK(events[2].parentIndex == 1);
    // The two macros stand two lines apart with a comment between them. Adding or removing a line
    // there breaks this check.
    CHECK(events[2].description->line == events[1].description->line + 2);
}
