#pragma once
// kprof: the engine's CPU event profiler. Instrumented scopes open events on
// the calling thread; while a capture runs, the events of every registered
// thread and the frame marks are recorded, and a stopped capture can be saved
// as text. Outside a capture, events cost a thread-local stack push and pop.
//
// Threads: every function may be called from any thread. Events are recorded
// only for threads that called RegisterThread. Start, stop and save are meant
// for one controlling thread (the main thread).

#include <cstdint>

namespace kprof
{
    // Static description of one instrumented site. Must outlive the process's
    // last capture save (sites keep it as a function-local static).
    struct EventDescription
    {
        const char* name;
        const char* file;
        uint32_t line;
    };

    // Capture modes, as bit flags. AUTOSAMPLING asks the script profiler to
    // sample while the capture runs.
    enum Mode : uint32_t
    {
        OFF = 0,
        INSTRUMENTATION = 3,
        TAGS = 8,
        AUTOSAMPLING = 16,
        DEFAULT = INSTRUMENTATION | TAGS | AUTOSAMPLING,
    };

    // Names the calling thread for captures. The first registration of a
    // thread wins: later calls keep its first name and return false.
    bool RegisterThread(const char* name);

    // Ends the current frame and begins the next; returns the new frame's
    // number (the first call returns 1). Called by the main loop only.
    uint64_t NextFrame();
    uint64_t GetFrameNumber();

    // Opens an event on the calling thread. dynamicName (may be null) is a
    // per-call label; it is copied when recorded, so any text will do.
    void BeginEvent(const EventDescription& description, const char* dynamicName = nullptr);
    // Closes the innermost event of the calling thread; no-op when none is open.
    void EndEvent();

    // Starts a fresh capture (dropping any unsaved one). Returns false when a
    // capture is already running.
    bool StartCapture(Mode mode = DEFAULT);
    // Stops the running capture; events still open are saved as open.
    void StopCapture();
    bool IsCapturing();
    // The running capture's mode, OFF when none runs.
    Mode GetMode();

    // Writes the last stopped capture as text to path (through a temporary
    // file next to it, so an existing file is replaced whole or not at all).
    // Returns false when nothing was captured, a capture still runs, or the
    // file cannot be written.
    bool SaveCapture(const char* path);

    // Begins an event on construction and ends it on destruction.
    class ScopedEvent
    {
    public:
        explicit ScopedEvent(const EventDescription& description, const char* dynamicName = nullptr)
        {
            BeginEvent(description, dynamicName);
        }
        ~ScopedEvent() { EndEvent(); }

        ScopedEvent(const ScopedEvent&) = delete;
        ScopedEvent& operator=(const ScopedEvent&) = delete;
    };
}
