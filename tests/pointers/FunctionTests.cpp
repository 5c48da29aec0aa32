/*
 * Checks tinystl::function when empty, when called, when copied and when moved. CopyCounter is
 * captured in a lambda to reveal how often the stored callable is duplicated, while NetAllocations
 * shows whether a move changes the heap. The copying sections share one setup, which the framework
 * runs afresh for each section, so a section may empty or move from original without disturbing
 * the others.
 */
#include "AllocationCounter.h"
#include "PointerFixtures.h"
#include "TestSupport.h"

#include <TINYSTL/function.h>

#include <string>
#include <utility>

using namespace pointers_test;
using tinystl::function;

namespace
{
    // Counts its copies, to see what copying a function duplicates.
    struct CopyCounter
    {
        explicit CopyCounter(int& copies) : copies(&copies) {}
        // Declaring a copy constructor suppresses the implicit move constructor, so moving a
        // lambda that captured a CopyCounter counts as a copy too.
        CopyCounter(const CopyCounter& other) : copies(other.copies) { ++*copies; }

        int* copies;
    };

    int Twice(int value) { return value * 2; }
}

TEST_CASE("Calling an empty function does nothing", "[function]")
{
    function<void()> empty;
    CHECK_FALSE(empty);
    empty();

    function<int(int)> emptyWithResult = nullptr;
    CHECK(emptyWithResult(4) == 0);

    // A typed null function pointer is a different conversion from nullptr, yet it must also give
    // an empty function and not one that calls through null.
    int (*noFunction)(int) = nullptr;
    function<int(int)> fromNullPointer = noFunction;
    CHECK_FALSE(fromNullPointer);
    CHECK(fromNullPointer(4) == 0);
}

TEST_CASE("A function forwards its arguments and result", "[function]")
{
    function<int(int, int)> add = [](int a, int b) { return a + b; };
    CHECK(add);
    CHECK(add(2, 3) == 5);

    function<void(std::string&)> append = [](std::string& text) { text += "!"; };
    std::string text = "hi";
    append(text);
    CHECK(text == "hi!");

    function<void(int)> ignoresResult = [](int value) { return value * 2; };
    ignoresResult(1);

    function<int(int)> fromFunction = Twice;
    CHECK(fromFunction(4) == 8);
}

TEST_CASE("Copying a function clones its callable", "[function]")
{
    int copies = 0;
    {
        CopyCounter counter(copies);
        std::string label = "a captured text long enough to live on the heap";
        function<std::string()> original = [counter, label] { return label; };
        // Capturing counter and storing the lambda have already raised copies, so the count
        // restarts here.
        copies = 0;

        SECTION("copy construction")
        {
            function<std::string()> copy = original;
            CHECK(copies == 1);
            original = nullptr;
            CHECK_FALSE(original);
            CHECK(copy() == label);
        }

        SECTION("copy assignment replaces the callable")
        {
            function<std::string()> copy = [] { return std::string("old"); };
            copy = original;
            CHECK(copies == 1);
            { function<std::string()> discarded = std::move(original); }
            CHECK(copy() == label);
        }

        SECTION("the copies hold independent state")
        {
            int calls = 0;
            function<int()> counting = [calls]() mutable { return ++calls; };
            counting();
            function<int()> copy = counting;
            // The first call left calls at 1 and the copy was taken then; two more calls bring the
            // source to 3, while the copy goes from 1 to 2.
            CHECK(counting() == 2);
            CHECK(counting() == 3);
            CHECK(copy() == 2);
        }

        SECTION("assignment to itself keeps the callable")
        {
            original = Same(original);
            CHECK(copies == 0);
            CHECK(original() == label);
            original = std::move(Same(original));
            CHECK(original() == label);
        }

        SECTION("moving takes the callable without copying it")
        {
            function<std::string()> moved;
            // Zero net allocations together with zero copies mean the stored callable changed
            // hands and was not rebuilt.
            CHECK(NetAllocations([&] { moved = std::move(original); }) == 0);
            CHECK(copies == 0);
            CHECK_FALSE(original);
            CHECK(moved() == label);
            function<std::string()> empty;
            moved = empty;
            CHECK_FALSE(moved);
        }
    }
}
