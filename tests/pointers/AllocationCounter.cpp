/*
 * Replaces the global operator new and delete with versions that go through one pair of helpers,
 * so the test executable's heap use can be observed. Both helpers consult static flags: one turns
 * on a signed net counter, the other sends the addresses of new blocks to a fixed list. Starting a
 * count or constructing a recorder clears the earlier result, and stopping either leaves its
 * result in place.
 */
#include "AllocationCounter.h"

#include <stdlib.h>
#include <string.h>

#include <new>

namespace
{
    constexpr unsigned char kFreshMemoryByte = 0xA5;

    bool s_counting = false;
    long s_netAllocations = 0;
    bool s_recording = false;
    int s_recordedCount = 0;
    void* s_recorded[pointers_test::AllocationRecorder::kMaxRecorded] = {};

    void* CountedAllocate(size_t bytes)
    {
        // A zero-byte request still takes one byte, so null from malloc means failure and not an
        // empty block.
        void* block = malloc(bytes ? bytes : 1);
        if (!block)
            abort();
        memset(block, kFreshMemoryByte, bytes);
        if (s_counting)
            ++s_netAllocations;
        // Once the list is full, further addresses are dropped while allocation goes on, so
        // Count() stops at 8.
        if (s_recording && s_recordedCount < pointers_test::AllocationRecorder::kMaxRecorded)
            s_recorded[s_recordedCount++] = block;
        return block;
    }

    void CountedFree(void* block)
    {
        // Deleting null is legal and frees nothing, so it must not lower the count.
        if (!block)
            return;
        if (s_counting)
            --s_netAllocations;
        free(block);
    }
}

void* operator new(size_t bytes) { return CountedAllocate(bytes); }
void* operator new[](size_t bytes) { return CountedAllocate(bytes); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return CountedAllocate(bytes); }
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept { return CountedAllocate(bytes); }
void operator delete(void* block) noexcept { CountedFree(block); }
void operator delete[](void* block) noexcept { CountedFree(block); }
void operator delete(void* block, size_t) noexcept { CountedFree(block); }
void operator delete[](void* block, size_t) noexcept { CountedFree(block); }

namespace pointers_test
{
    void StartCountingAllocations()
    {
        s_netAllocations = 0;
        s_counting = true;
    }

    long StopCountingAllocations()
    {
        s_counting = false;
        return s_netAllocations;
    }

    AllocationRecorder::AllocationRecorder()
    {
        s_recordedCount = 0;
        s_recording = true;
    }

    AllocationRecorder::~AllocationRecorder() { s_recording = false; }

    int AllocationRecorder::Count() const { return s_recordedCount; }

    void* AllocationRecorder::Address(int index) const { return index < s_recordedCount ? s_recorded[index] : nullptr; }
}
