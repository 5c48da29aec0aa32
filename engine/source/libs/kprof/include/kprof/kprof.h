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
#include <string>
#include <vector>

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

    // Call stacks of code the profiler cannot walk itself (scripts): their
    // entries are pseudo-addresses that a symbol engine resolves when a
    // capture is saved.
    struct Symbol
    {
        uint64_t address;
        uint64_t offset;
        std::string file;     // UTF-8
        std::string function; // UTF-8
        uint32_t line;
    };

    struct Module
    {
        std::string path;
        uint64_t address;
        uint64_t size;
    };

    // Resolves pseudo-addresses. SaveCapture calls GetModules first (an
    // engine may report its pending call stacks from there), then GetSymbol
    // for each address of the saved call stacks; both on the saving thread.
    class SymbolEngine
    {
    public:
        virtual const std::vector<Module>& GetModules() = 0;
        // Null for an address the engine does not know. The symbol must stay
        // valid until the save returns.
        virtual const Symbol* GetSymbol(uint64_t address) = 0;
        virtual ~SymbolEngine() = default;
    };

    // The installed engine (not owned; it must outlive every later save), or null.
    SymbolEngine* GetSymbolEngine();
    void SetSymbolEngine(SymbolEngine* engine);

    // One call stack, innermost entry first.
    struct CallstackDesc
    {
        uint64_t threadID;
        int64_t timestamp; // GetHighPrecisionTime() when it was taken
        const uint64_t* callstack;
        uint8_t count;
    };

    // Holds call stacks (copies of their entries) until they are reported.
    class CallstackCollector
    {
    public:
        void Add(const CallstackDesc& desc);
        // Hands every held call stack to ReportCallstack, in the order added.
        void ReportAll() const;
        void Clear();
        size_t GetCount() const { return stacks.size(); }

    private:
        struct Stack
        {
            uint64_t threadID;
            int64_t timestamp;
            std::vector<uint64_t> entries;
        };
        std::vector<Stack> stacks;
    };

    // Adds a call stack to the current capture: kept when its time lies
    // within a running capture, or within a stopped one not yet replaced.
    void ReportCallstack(const CallstackDesc& desc);

    // The calling thread's platform id, as CallstackDesc::threadID expects.
    uint64_t GetThreadID();
    // The clock of events and call stacks, in nanoseconds.
    int64_t GetHighPrecisionTime();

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
