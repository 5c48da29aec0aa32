/*
 * Drives kprof through whole captures and checks the text it saves. CaptureText starts a capture,
 * runs a body, stops, saves to a temporary file and returns the contents, which the tests search
 * for expected lines. Capture state and thread registration are global to the process, so each
 * test has to leave capturing stopped and its events closed. The tests cover event nesting and
 * pairing, refused saves, the profiling macros, and call stacks that a symbol engine hands over
 * during the save.
 */
#include "KEngine/Profiler.h"
#include "TestSupport.h"

#include <kprof/kprof.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
    // The file names and line numbers are made up; they come back in the saved text, as in
    // "(KprofTests.cpp:20)".
    const kprof::EventDescription outerEvent{"OuterEvent", "KprofTests.cpp", 10};
    const kprof::EventDescription innerEvent{"InnerEvent", "KprofTests.cpp", 20};

    std::string ReadFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    std::string TemporaryPath(const char* name)
    {
        // The process id keeps test runs at the same time from using the same file.
        return "/tmp/kelmir-kprof-" + std::to_string(getpid()) + "-" + name;
    }

    // Runs one capture around body and returns the saved text.
    template<typename Body>
    std::string CaptureText(Body body)
    {
        // The order matters: a second start is refused while capturing, and a save is refused
        // until the capture has stopped.
        REQUIRE(kprof::StartCapture());
        body();
        kprof::StopCapture();
        const std::string path = TemporaryPath("capture.txt");
        REQUIRE(kprof::SaveCapture(path.c_str()));
        std::string text = ReadFile(path);
        remove(path.c_str());
        return text;
    }

    size_t CountOf(const std::string& text, const std::string& word)
    {
        size_t count = 0;
        // Continues one character after each hit, so overlapping matches are counted as well.
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            ++count;
        return count;
    }
}

TEST_CASE("kprof records the events and frames of registered threads during a capture", "[kprof]")
{
    // A thread keeps its first name. The other tests register the same name and ignore the result,
    // so they work in any order.
    kprof::RegisterThread("MainThread");
    CHECK_FALSE(kprof::RegisterThread("AnotherName"));

    // Outside a capture nothing is kept.
    kprof::BeginEvent(outerEvent, "before");
    kprof::EndEvent();

    const std::string text = CaptureText([] {
        CHECK(kprof::IsCapturing());
        CHECK((kprof::GetMode() & kprof::AUTOSAMPLING) != 0);
        kprof::NextFrame();
        {
            // The inner event is destroyed first, so it closes inside the outer one and is saved
            // one level deeper.
            kprof::ScopedEvent outer(outerEvent, "label");
            kprof::ScopedEvent inner(innerEvent);
        }
        std::thread([] {
            // Unregistered threads are not recorded.
            kprof::ScopedEvent ignored(innerEvent, "unregistered");
        }).join();
        // The thread is joined before the capture stops, and its event must be saved although the
        // thread itself has ended.
        std::thread([] {
            kprof::RegisterThread("Worker");
            kprof::ScopedEvent worker(innerEvent, "on worker");
        }).join();
        kprof::NextFrame();
    });
    CHECK_FALSE(kprof::IsCapturing());
    CHECK(kprof::GetMode() == kprof::OFF);

    // rfind with position 0 can match only at the start, which makes this a prefix check.
    CHECK(text.rfind("kprof capture\n", 0) == 0);
    CHECK(text.find("frames 2\n") != std::string::npos);
    CHECK(text.find("thread 'MainThread' events 2\n") != std::string::npos);
    CHECK(text.find("thread 'Worker' events 1\n") != std::string::npos);
    // The leading newline fixes the indentation: two spaces for an outermost event, four for one
    // nested in it.
    CHECK(text.find("\n  OuterEvent 'label' at ") != std::string::npos);
    CHECK(text.find("\n    InnerEvent at ") != std::string::npos);
    CHECK(text.find("'on worker'") != std::string::npos);
    CHECK(text.find("(KprofTests.cpp:20)") != std::string::npos);
    CHECK(text.find("before") == std::string::npos);
    CHECK(text.find("unregistered") == std::string::npos);
    CHECK(CountOf(text, " open ") == 0);
}

TEST_CASE("kprof keeps events paired across capture start and stop", "[kprof]")
{
    kprof::RegisterThread("MainThread");
    std::string text;
    // Labels are saved whole, however long.
    const std::string longLabel(3000, 'x');
    // The end of this event arrives during the capture. It must be matched with this begin, or it
    // would close some other event or upset the nesting.
    kprof::BeginEvent(outerEvent, "spans the start");
    text = CaptureText([&] {
        kprof::BeginEvent(innerEvent, "closed inside");
        kprof::EndEvent();
        kprof::BeginEvent(innerEvent, longLabel.c_str());
        kprof::EndEvent();
        kprof::EndEvent(); // closes the event begun before the capture
        kprof::EndEvent(); // nothing open: ignored
        kprof::BeginEvent(innerEvent, "still open at stop");
    });
    // Closes the event left open at the stop, so that this thread enters the next test with
    // nothing open.
    kprof::EndEvent();

    CHECK(text.find("spans the start") == std::string::npos);
    CHECK(text.find("'" + longLabel + "' at ") != std::string::npos);
    CHECK(text.find("  InnerEvent 'closed inside' at ") != std::string::npos);
    CHECK(text.find("'still open at stop' at ") != std::string::npos);
    // Just the event without an end before the stop is marked open; the one begun before the
    // capture is not listed.
    CHECK(CountOf(text, " open (") == 1);

    // A new capture starts empty.
    const std::string next = CaptureText([] {});
    CHECK(next.find("InnerEvent") == std::string::npos);
}

TEST_CASE("kprof saves only a stopped capture, replacing the file whole", "[kprof]")
{
    const std::string path = TemporaryPath("replaced.txt");
    // Gives the refused and failed saves below something to damage; the content must survive all
    // of them.
    std::ofstream(path) << "old content";

    REQUIRE(kprof::StartCapture());
    CHECK_FALSE(kprof::StartCapture());
    CHECK_FALSE(kprof::SaveCapture(path.c_str()));
    kprof::StopCapture();
    CHECK_FALSE(kprof::SaveCapture(nullptr));
    // The directory does not exist, so the file cannot be created.
    CHECK_FALSE(kprof::SaveCapture(TemporaryPath("no-such-dir/capture.txt").c_str()));
    CHECK(ReadFile(path) == "old content");

    REQUIRE(kprof::SaveCapture(path.c_str()));
    CHECK(ReadFile(path).rfind("kprof capture\n", 0) == 0);
    remove(path.c_str());
}

namespace
{
    void ProfiledWork()
    {
        // Both scopes last until the function returns, so the second is nested in the first and is
        // saved with deeper indentation.
        KPROFILE_FUNCTION();
        KPROFILE_SCOPE("WaitForTargetFps");
    }
}

TEST_CASE("The profiling macros open kprof events beside the tiny-profiler scopes", "[kprof]")
{
    kprof::RegisterThread("MainThread");
    const std::string text = CaptureText([] { ProfiledWork(); });
    CHECK(text.find("\n  ProfiledWork at ") != std::string::npos);
    CHECK(text.find("\n    WaitForTargetFps at ") != std::string::npos);
}

namespace
{
    // Stands for the script profiler: holds sampled call stacks until the
    // save asks for the modules, and resolves its own pseudo-addresses.
    class ScriptSymbols : public kprof::SymbolEngine
    {
    public:
        // The save calls this to get the modules, and the held stacks are reported at that moment.
        // They therefore reach the capture after it has stopped, and their time stamps decide
        // whether they belong to it.
        const std::vector<kprof::Module>& GetModules() override
        {
            pending.ReportAll();
            // Without clearing, a second save would report the same stacks again.
            pending.Clear();
            return modules;
        }

        const kprof::Symbol* GetSymbol(uint64_t address) override
        {
            // An address is simply an index into the symbols, so 2 gives player:Update, while 7
            // gives null and is saved as the bare number 0x7.
            return address < symbols.size() ? &symbols[address] : nullptr;
        }

        kprof::CallstackCollector pending;
        std::vector<kprof::Module> modules{{"luaModule", 1, 3}};
        std::vector<kprof::Symbol> symbols{
            {0, 0, "", "???:???", 0},
            {1, 0, "", "Lua:Lua", 0},
            {2, 0, "scripts/player.lua", "player:Update", 12},
        };
    };

    struct InstalledSymbolEngine
    {
        explicit InstalledSymbolEngine(kprof::SymbolEngine* engine) { kprof::SetSymbolEngine(engine); }
        // Removes the engine so that kprof keeps no pointer to an object that is about to be
        // destroyed.
        ~InstalledSymbolEngine() { kprof::SetSymbolEngine(nullptr); }
    };
}

TEST_CASE("kprof saves reported call stacks resolved through the symbol engine", "[kprof]")
{
    kprof::RegisterThread("MainThread");
    ScriptSymbols symbols;
    // Declared after the symbols and so destroyed before them, which takes the engine out while it
    // still exists.
    InstalledSymbolEngine installed(&symbols);
    CHECK(kprof::GetSymbolEngine() == &symbols);

    const uint64_t beforeCapture[] = {2};
    // Read before CaptureText starts the capture, so a stack with this time lies outside it.
    const int64_t earlier = kprof::GetHighPrecisionTime();
    const std::string text = CaptureText([&] {
        // The first address is the top line of the saved stack: 2 and 1 give player:Update above
        // Lua:Lua. These arrays are gone by the time of the save, so the collector has to hold its
        // own copy.
        const uint64_t sampled[] = {2, 1};
        const uint64_t unknown[] = {7, 1};
        symbols.pending.Add({kprof::GetThreadID(), kprof::GetHighPrecisionTime(), sampled, 2});
        // The changed thread id belongs to no registered thread, yet the stack must be kept.
        symbols.pending.Add({kprof::GetThreadID() + 1000000, kprof::GetHighPrecisionTime(), unknown, 2});
        // Taken before the capture began: dropped when reported.
        symbols.pending.Add({kprof::GetThreadID(), earlier, beforeCapture, 1});
    });
    CHECK(symbols.pending.GetCount() == 0);

    CHECK(text.find("modules 1\nmodule 'luaModule' at 0x1 size 3\n") != std::string::npos);
    // Three stacks were added and the one with the earlier time is dropped.
    CHECK(text.find("callstacks 2\n") != std::string::npos);
    CHECK(text.find("callstack thread 'MainThread' at ") != std::string::npos);
    CHECK(text.find(" ms\n  player:Update (scripts/player.lua:12)\n  Lua:Lua (:0)\n") != std::string::npos);
    CHECK(text.find(" ms\n  0x7\n  Lua:Lua (:0)\n") != std::string::npos);

    // After the stop, stacks taken later are not added to the stopped capture.
    const uint64_t late[] = {2};
    kprof::ReportCallstack({kprof::GetThreadID(), kprof::GetHighPrecisionTime(), late, 1});
    const std::string path = TemporaryPath("again.txt");
    // A stopped capture can be saved again. The collector is empty by now and the late stack is
    // refused, so the count stays at 2.
    REQUIRE(kprof::SaveCapture(path.c_str()));
    CHECK(ReadFile(path).find("callstacks 2\n") != std::string::npos);
    remove(path.c_str());
}
