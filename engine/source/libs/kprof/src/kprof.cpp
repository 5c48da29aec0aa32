/*
 * Records timed events per thread, frame marks and call stacks during a capture, and turns a
 * stopped capture into text. Each thread keeps a private stack of open events and, once
 * registered, appends to its own locked event list, so recording threads do not contend with each
 * other. The running capture's id links the two: it switches recording on and lets an event's end
 * recognise whether its list is still the same one. Starting a capture empties the old data, and
 * saving needs a stop first. Where both locks are needed, the profiler's is taken before a
 * thread's; the reverse order could deadlock.
 */
#include "kprof/kprof.h"

#include "native_file/NativeFiles.h"

#include <atomic>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace kprof
{
    namespace
    {
        constexpr size_t notRecorded = ~size_t(0);

        struct RecordedEvent
        {
            // Borrowed, not copied: name, file and line are read through it when the capture is
            // saved.
            const EventDescription* description;
            std::string dynamicName;
            int64_t startTime;
            int64_t endTime; // 0 while open
            uint32_t depth;
        };

        // One registered thread. The thread appends to events; a save on the
        // controlling thread reads them, hence the lock.
        struct ThreadRecord
        {
            // Name and id are set before the record joins the profiler's list and do not change
            // afterwards, so the mutex matters just for events.
            std::string name;
            uint64_t threadID;
            std::mutex mutex;
            std::vector<RecordedEvent> events;
        };

        // Refers to a recorded event by index, since a pointer would dangle when the event vector
        // grows. The index means something only within the capture named by captureId.
        struct OpenEvent
        {
            uint64_t captureId; // 0 when the event was not recorded
            size_t index;
        };

        // Open events are tracked for unregistered threads and outside captures too, so that
        // begins and ends stay paired when a capture starts midway.
        struct ThreadState
        {
            // Owned by the profiler, which does not remove records, so the pointer stays good.
            // Null until RegisterThread is called on this thread.
            ThreadRecord* record = nullptr;
            std::vector<OpenEvent> openEvents;
        };

        thread_local ThreadState t_thread;

        struct FrameMark
        {
            uint64_t number;
            int64_t time;
        };

        struct ReportedCallstack
        {
            uint64_t threadID;
            int64_t timestamp;
            std::vector<uint64_t> entries;
        };

        struct Profiler
        {
            std::mutex mutex; // guards threads, frames, call stacks and the capture bounds
            std::vector<std::unique_ptr<ThreadRecord>> threads;
            std::vector<FrameMark> frames;
            std::vector<ReportedCallstack> callstacks;
            std::atomic<SymbolEngine*> symbolEngine{nullptr};
            // 0 while no capture runs. Other values come from lastCaptureId, which only counts up,
            // so an old id does not match a later capture.
            std::atomic<uint64_t> runningCaptureId{0};
            std::atomic<uint32_t> mode{OFF};
            std::atomic<uint64_t> frameNumber{0};
            uint64_t lastCaptureId = 0;
            int64_t captureStart = 0;
            int64_t captureEnd = 0;
            bool hasStoppedCapture = false;
        };

        // Never destroyed: threads may still record while statics are torn down.
        Profiler& GetProfiler()
        {
            static Profiler* profiler = new Profiler;
            return *profiler;
        }

        double ToMilliseconds(int64_t nanoseconds)
        {
            return static_cast<double>(nanoseconds) / 1e6;
        }

        void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

        // Appends the whole formatted text, however long (labels and paths are outside text).
        void AppendFormat(std::string& out, const char* format, ...)
        {
            va_list args;
            va_start(args, format);
            va_list measureArgs;
            // The measuring pass uses up its argument list, so the writing pass needs a separate
            // one.
            va_copy(measureArgs, args);
            const int length = vsnprintf(nullptr, 0, format, measureArgs);
            va_end(measureArgs);
            // An empty result or a formatting error appends nothing.
            if (length > 0)
            {
                const size_t start = out.size();
                out.resize(start + static_cast<size_t>(length));
                // The extra byte is for the terminator, which lands where the string already keeps
                // its own.
                vsnprintf(&out[start], static_cast<size_t>(length) + 1, format, args);
            }
            va_end(args);
        }

        // The caller must hold profiler.mutex. Each thread's mutex is then taken in turn, as that
        // thread may still be finishing an append. Times are printed relative to the start of the
        // capture.
        std::string FormatCapture(const Profiler& profiler)
        {
            std::string out;
            AppendFormat(out, "kprof capture\n");
            AppendFormat(out, "duration %.3f ms\n", ToMilliseconds(profiler.captureEnd - profiler.captureStart));
            AppendFormat(out, "frames %zu\n", profiler.frames.size());
            for (const FrameMark& frame : profiler.frames)
                AppendFormat(out, "frame %llu at %.3f ms\n", static_cast<unsigned long long>(frame.number),
                             ToMilliseconds(frame.time - profiler.captureStart));

            AppendFormat(out, "threads %zu\n", profiler.threads.size());
            for (const std::unique_ptr<ThreadRecord>& thread : profiler.threads)
            {
                std::lock_guard<std::mutex> lock(thread->mutex);
                AppendFormat(out, "thread '%s' events %zu\n", thread->name.c_str(), thread->events.size());
                for (const RecordedEvent& event : thread->events)
                {
                    // Nesting shows as indentation: depth 0 gets two spaces, depth 2 gets six.
                    out.append(2 * (event.depth + 1), ' ');
                    out.append(event.description->name ? event.description->name : "?");
                    if (!event.dynamicName.empty())
                        AppendFormat(out, " '%s'", event.dynamicName.c_str());
                    AppendFormat(out, " at %.3f ms", ToMilliseconds(event.startTime - profiler.captureStart));
                    if (event.endTime != 0)
                        AppendFormat(out, " for %.3f ms", ToMilliseconds(event.endTime - event.startTime));
                    else
                        AppendFormat(out, " open");
                    AppendFormat(out, " (%s:%u)\n", event.description->file ? event.description->file : "?",
                                 event.description->line);
                }
            }
            return out;
        }

        // The pointer refers to the record's string, and walking the list needs profiler.mutex.
        // Null means that the thread never registered.
        const char* ThreadNameOf(const Profiler& profiler, uint64_t threadID)
        {
            for (const std::unique_ptr<ThreadRecord>& thread : profiler.threads)
            {
                if (thread->threadID == threadID)
                    return thread->name.c_str();
            }
            return nullptr;
        }

        // Call stacks with their entries resolved through the symbol engine;
        // runs without the profiler lock, since the engine is outside code.
        std::string FormatCallstacks(const std::vector<ReportedCallstack>& callstacks,
                                     const std::vector<std::string>& threadNames, const std::vector<Module>& modules,
                                     SymbolEngine* engine, int64_t captureStart)
        {
            std::string out;
            AppendFormat(out, "modules %zu\n", modules.size());
            for (const Module& module : modules)
                AppendFormat(out, "module '%s' at 0x%llx size %llu\n", module.path.c_str(),
                             static_cast<unsigned long long>(module.address),
                             static_cast<unsigned long long>(module.size));

            AppendFormat(out, "callstacks %zu\n", callstacks.size());
            for (size_t i = 0; i < callstacks.size(); ++i)
            {
                const ReportedCallstack& stack = callstacks[i];
                // threadNames runs parallel to callstacks. An empty entry stands for an
                // unregistered thread as well as one registered without a name, and both are shown
                // by id.
                if (!threadNames[i].empty())
                    AppendFormat(out, "callstack thread '%s'", threadNames[i].c_str());
                else
                    AppendFormat(out, "callstack thread %llu", static_cast<unsigned long long>(stack.threadID));
                AppendFormat(out, " at %.3f ms\n", ToMilliseconds(stack.timestamp - captureStart));
                for (uint64_t address : stack.entries)
                {
                    // Without an engine, or for an address it does not know, the raw address is
                    // printed so that no entry is lost.
                    const Symbol* symbol = engine ? engine->GetSymbol(address) : nullptr;
                    if (symbol)
                        AppendFormat(out, "  %s (%s:%u)\n", symbol->function.c_str(), symbol->file.c_str(),
                                     symbol->line);
                    else
                        AppendFormat(out, "  0x%llx\n", static_cast<unsigned long long>(address));
                }
            }
            return out;
        }
    }

    bool RegisterThread(const char* name)
    {
        // Needs no lock, because the pointer is thread-local and set only by its own thread.
        if (t_thread.record)
            return false;

        Profiler& profiler = GetProfiler();
        std::lock_guard<std::mutex> lock(profiler.mutex);
        std::unique_ptr<ThreadRecord> record = std::make_unique<ThreadRecord>();
        record->name = name ? name : "";
        record->threadID = GetThreadID();
        // The raw pointer is taken before the record is moved into the list. The record itself
        // stays at its heap address, even when the list later grows.
        t_thread.record = record.get();
        profiler.threads.push_back(std::move(record));
        return true;
    }

    // Frames are counted whether or not a capture runs, so the first frame of a capture may carry
    // a high number.
    uint64_t NextFrame()
    {
        Profiler& profiler = GetProfiler();
        const uint64_t number = ++profiler.frameNumber;
        if (profiler.runningCaptureId.load(std::memory_order_acquire) != 0)
        {
            std::lock_guard<std::mutex> lock(profiler.mutex);
            // Checked again under the lock, since the capture may have stopped after the first,
            // lock-free test. That first test spares the lock when no capture runs.
            if (profiler.runningCaptureId.load(std::memory_order_relaxed) != 0)
                profiler.frames.push_back({number, GetHighPrecisionTime()});
        }
        return number;
    }

    uint64_t GetFrameNumber()
    {
        return GetProfiler().frameNumber.load();
    }

    // Each path pushes exactly one entry on the open stack, recorded or not. EndEvent relies on
    // this to pop the entry that belongs to it.
    void BeginEvent(const EventDescription& description, const char* dynamicName)
    {
        ThreadState& thread = t_thread;
        Profiler& profiler = GetProfiler();
        const uint64_t captureId = profiler.runningCaptureId.load(std::memory_order_acquire);
        if (captureId == 0 || !thread.record)
        {
            thread.openEvents.push_back({0, notRecorded});
            return;
        }

        std::lock_guard<std::mutex> lock(thread.record->mutex);
        // A capture may have stopped or restarted since the id was read.
        if (profiler.runningCaptureId.load(std::memory_order_acquire) != captureId)
        {
            thread.openEvents.push_back({0, notRecorded});
            return;
        }
        std::vector<RecordedEvent>& events = thread.record->events;
        // The index is read before the event is appended, so it is the new event's position. Depth
        // counts the enclosing open events, including those opened before the capture: with two
        // such scopes open, the first recorded event has depth 2.
        thread.openEvents.push_back({captureId, events.size()});
        events.push_back({&description, dynamicName ? dynamicName : "", 0, 0,
                          static_cast<uint32_t>(thread.openEvents.size() - 1)});
        // Taken last, so waiting for the lock, copying the label and growing the list do not count
        // towards the event.
        events.back().startTime = GetHighPrecisionTime();
    }

    void EndEvent()
    {
        ThreadState& thread = t_thread;
        if (thread.openEvents.empty())
            return;

        const OpenEvent open = thread.openEvents.back();
        thread.openEvents.pop_back();
        if (open.captureId == 0)
            return;

        // Read before the lock is taken, so that waiting for it does not lengthen the event.
        const int64_t endTime = GetHighPrecisionTime();
        std::lock_guard<std::mutex> lock(thread.record->mutex);
        // If the capture has stopped, the event stays open in the saved text. If a new one has
        // started, the list was cleared and the index could hit an unrelated event; the id
        // comparison prevents that.
        if (GetProfiler().runningCaptureId.load(std::memory_order_acquire) == open.captureId &&
            open.index < thread.record->events.size())
            thread.record->events[open.index].endTime = endTime;
    }

    // Clears the previous capture, saved or not, while holding the profiler lock. A call during a
    // running capture changes nothing.
    bool StartCapture(Mode mode)
    {
        Profiler& profiler = GetProfiler();
        std::lock_guard<std::mutex> lock(profiler.mutex);
        if (profiler.runningCaptureId.load() != 0)
            return false;

        profiler.frames.clear();
        profiler.callstacks.clear();
        for (const std::unique_ptr<ThreadRecord>& thread : profiler.threads)
        {
            std::lock_guard<std::mutex> threadLock(thread->mutex);
            thread->events.clear();
        }
        profiler.hasStoppedCapture = false;
        profiler.captureStart = GetHighPrecisionTime();
        profiler.captureEnd = profiler.captureStart;
        profiler.mode.store(mode);
        // Published last with release order, so a thread that sees the new id finds the emptied
        // lists and the new start time already in place.
        profiler.runningCaptureId.store(++profiler.lastCaptureId, std::memory_order_release);
        return true;
    }

    void StopCapture()
    {
        Profiler& profiler = GetProfiler();
        std::lock_guard<std::mutex> lock(profiler.mutex);
        if (profiler.runningCaptureId.load() == 0)
            return;

        // Recording is switched off before the end time is taken. Stopping without a running
        // capture returns earlier and keeps the bounds of the last one.
        profiler.runningCaptureId.store(0, std::memory_order_release);
        profiler.mode.store(OFF);
        profiler.captureEnd = GetHighPrecisionTime();
        profiler.hasStoppedCapture = true;
    }

    bool IsCapturing()
    {
        return GetProfiler().runningCaptureId.load() != 0;
    }

    Mode GetMode()
    {
        return static_cast<Mode>(GetProfiler().mode.load());
    }

    // Works in three steps: check under the lock, ask the engine for modules without it, then
    // format and copy under it again. The stopped capture is kept, so it can be saved more than
    // once.
    bool SaveCapture(const char* path)
    {
        if (!path || !*path)
            return false;

        Profiler& profiler = GetProfiler();
        {
            std::lock_guard<std::mutex> lock(profiler.mutex);
            if (profiler.runningCaptureId.load() != 0 || !profiler.hasStoppedCapture)
                return false;
        }

        // The engine may report its pending call stacks from GetModules.
        SymbolEngine* engine = profiler.symbolEngine.load();
        std::vector<Module> modules;
        // Must run without profiler.mutex: reporting a call stack from here locks that mutex, and
        // a std::mutex cannot be locked twice by one thread.
        if (engine)
            modules = engine->GetModules();

        std::string text;
        std::vector<ReportedCallstack> callstacks;
        std::vector<std::string> threadNames;
        int64_t captureStart = 0;
        {
            std::lock_guard<std::mutex> lock(profiler.mutex);
            text = FormatCapture(profiler);
            // Call stacks and thread names are copied out so that symbols can be resolved after
            // the lock is dropped. This comes after GetModules, so stacks reported from there are
            // included.
            callstacks = profiler.callstacks;
            for (const ReportedCallstack& stack : callstacks)
            {
                const char* name = ThreadNameOf(profiler, stack.threadID);
                threadNames.push_back(name ? name : "");
            }
            captureStart = profiler.captureStart;
        }
        text += FormatCallstacks(callstacks, threadNames, modules, engine, captureStart);
        return native_file::Replace(path, text.data(), text.size()) == native_file::ReplaceStatus::Done;
    }

    SymbolEngine* GetSymbolEngine()
    {
        return GetProfiler().symbolEngine.load();
    }

    void SetSymbolEngine(SymbolEngine* engine)
    {
        GetProfiler().symbolEngine.store(engine);
    }

    void CallstackCollector::Add(const CallstackDesc& desc)
    {
        // Copies the entries, so the caller's array may be reused straight away.
        stacks.push_back({desc.threadID, desc.timestamp, std::vector<uint64_t>(desc.callstack, desc.callstack + desc.count)});
    }

    void CallstackCollector::ReportAll() const
    {
        // The cast loses nothing, since each stack was added with an 8-bit count. The stacks stay
        // held, so reporting again without Clear would add them twice.
        for (const Stack& stack : stacks)
            ReportCallstack({stack.threadID, stack.timestamp, stack.entries.data(), static_cast<uint8_t>(stack.entries.size())});
    }

    void CallstackCollector::Clear()
    {
        stacks.clear();
    }

    void ReportCallstack(const CallstackDesc& desc)
    {
        Profiler& profiler = GetProfiler();
        std::lock_guard<std::mutex> lock(profiler.mutex);
        const bool running = profiler.runningCaptureId.load() != 0;
        if (!running && !profiler.hasStoppedCapture)
            return;
        // Both bounds are inclusive. While a capture runs there is no upper bound, because
        // captureEnd still equals captureStart then and would reject nearly everything.
        if (desc.timestamp < profiler.captureStart || (!running && desc.timestamp > profiler.captureEnd))
            return;
        profiler.callstacks.push_back({desc.threadID, desc.timestamp,
                                       std::vector<uint64_t>(desc.callstack, desc.callstack + desc.count)});
    }

    uint64_t GetThreadID()
    {
        // The kernel's thread id, stored at registration and compared by ThreadNameOf to put a
        // name to a call stack.
        return static_cast<uint64_t>(syscall(SYS_gettid));
    }

    int64_t GetHighPrecisionTime()
    {
        using namespace std::chrono;
        // steady_clock never runs backwards, so durations cannot come out negative. Its epoch is
        // arbitrary, so only differences between times mean anything.
        return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    }
}
