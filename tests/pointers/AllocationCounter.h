#pragma once
// Counts the test executable's heap allocations (global operator new and delete
// are replaced) over chosen stretches of code, and records the addresses they
// hand out. Fresh blocks are filled with a non-zero pattern, so that
// value-initialisation is observable.

namespace pointers_test
{
    void StartCountingAllocations();
    // Blocks allocated minus blocks freed since the matching start.
    long StopCountingAllocations();

    // Net allocations made by work() alone (the test framework allocates too, so
    // work must not contain assertions).
    template<typename Work>
    long NetAllocations(Work&& work)
    {
        StartCountingAllocations();
        work();
        return StopCountingAllocations();
    }

    // Records the addresses of the allocations made during its lifetime (up to
    // kMaxRecorded).
    class AllocationRecorder
    {
    public:
        static constexpr int kMaxRecorded = 8;

        AllocationRecorder();
        ~AllocationRecorder();

        int Count() const;
        void* Address(int index) const;
    };
}
