#include "kprof/kprof.h"

#include <atomic>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kprof
{
    namespace
    {
        constexpr size_t notRecorded = ~size_t(0);

        int64_t NowNanoseconds()
        {
            using namespace std::chrono;
            return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
        }

        struct RecordedEvent
        {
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
            std::string name;
            std::mutex mutex;
            std::vector<RecordedEvent> events;
        };

        struct OpenEvent
        {
            uint64_t captureId; // 0 when the event was not recorded
            size_t index;
        };

        struct ThreadState
        {
            ThreadRecord* record = nullptr;
            std::vector<OpenEvent> openEvents;
        };

        thread_local ThreadState t_thread;

        struct FrameMark
        {
            uint64_t number;
            int64_t time;
        };

        struct Profiler
        {
            std::mutex mutex; // guards threads, frames and the capture bounds
            std::vector<std::unique_ptr<ThreadRecord>> threads;
            std::vector<FrameMark> frames;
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

        void AppendFormat(std::string& out, const char* format, ...)
        {
            char line[1024];
            va_list args;
            va_start(args, format);
            const int length = vsnprintf(line, sizeof(line), format, args);
            va_end(args);
            if (length > 0)
                out.append(line, static_cast<size_t>(length) < sizeof(line) ? static_cast<size_t>(length) : sizeof(line) - 1);
        }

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

        bool WriteFileReplacing(const char* path, const std::string& text)
        {
            std::string temporaryPath = std::string(path) + ".XXXXXX";
            const int fd = mkstemp(temporaryPath.data());
            if (fd < 0)
                return false;

            const mode_t mask = umask(0);
            umask(mask);
            bool ok = fchmod(fd, 0666 & ~mask) == 0;

            size_t written = 0;
            while (ok && written < text.size())
            {
                const ssize_t count = write(fd, text.data() + written, text.size() - written);
                ok = count > 0;
                if (ok)
                    written += static_cast<size_t>(count);
            }
            ok = (close(fd) == 0) && ok;
            ok = ok && rename(temporaryPath.c_str(), path) == 0;
            if (!ok)
                unlink(temporaryPath.c_str());
            return ok;
        }
    }

    bool RegisterThread(const char* name)
    {
        if (t_thread.record)
            return false;

        Profiler& profiler = GetProfiler();
        std::lock_guard<std::mutex> lock(profiler.mutex);
        std::unique_ptr<ThreadRecord> record = std::make_unique<ThreadRecord>();
        record->name = name ? name : "";
        t_thread.record = record.get();
        profiler.threads.push_back(std::move(record));
        return true;
    }

    uint64_t NextFrame()
    {
        Profiler& profiler = GetProfiler();
        const uint64_t number = ++profiler.frameNumber;
        if (profiler.runningCaptureId.load(std::memory_order_acquire) != 0)
        {
            std::lock_guard<std::mutex> lock(profiler.mutex);
            if (profiler.runningCaptureId.load(std::memory_order_relaxed) != 0)
                profiler.frames.push_back({number, NowNanoseconds()});
        }
        return number;
    }

    uint64_t GetFrameNumber()
    {
        return GetProfiler().frameNumber.load();
    }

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
        thread.openEvents.push_back({captureId, events.size()});
        events.push_back({&description, dynamicName ? dynamicName : "", 0, 0,
                          static_cast<uint32_t>(thread.openEvents.size() - 1)});
        events.back().startTime = NowNanoseconds();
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

        const int64_t endTime = NowNanoseconds();
        std::lock_guard<std::mutex> lock(thread.record->mutex);
        if (GetProfiler().runningCaptureId.load(std::memory_order_acquire) == open.captureId &&
            open.index < thread.record->events.size())
            thread.record->events[open.index].endTime = endTime;
    }

    bool StartCapture(Mode mode)
    {
        Profiler& profiler = GetProfiler();
        std::lock_guard<std::mutex> lock(profiler.mutex);
        if (profiler.runningCaptureId.load() != 0)
            return false;

        profiler.frames.clear();
        for (const std::unique_ptr<ThreadRecord>& thread : profiler.threads)
        {
            std::lock_guard<std::mutex> threadLock(thread->mutex);
            thread->events.clear();
        }
        profiler.hasStoppedCapture = false;
        profiler.captureStart = NowNanoseconds();
        profiler.captureEnd = profiler.captureStart;
        profiler.mode.store(mode);
        profiler.runningCaptureId.store(++profiler.lastCaptureId, std::memory_order_release);
        return true;
    }

    void StopCapture()
    {
        Profiler& profiler = GetProfiler();
        std::lock_guard<std::mutex> lock(profiler.mutex);
        if (profiler.runningCaptureId.load() == 0)
            return;

        profiler.runningCaptureId.store(0, std::memory_order_release);
        profiler.mode.store(OFF);
        profiler.captureEnd = NowNanoseconds();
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

    bool SaveCapture(const char* path)
    {
        if (!path || !*path)
            return false;

        Profiler& profiler = GetProfiler();
        std::string text;
        {
            std::lock_guard<std::mutex> lock(profiler.mutex);
            if (profiler.runningCaptureId.load() != 0 || !profiler.hasStoppedCapture)
                return false;
            text = FormatCapture(profiler);
        }
        return WriteFileReplacing(path, text);
    }
}
