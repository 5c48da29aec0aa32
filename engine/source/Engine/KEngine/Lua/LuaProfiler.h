#pragma once
// The sampling script profiler. It rides on the ticks of LuaJIT's profiler that the machine's
// LuaGuard owns (1 ms apart, delivered on the main thread at a safe point of the running
// script): while kprof's capture mode has AUTOSAMPLING, each tick walks the running script's
// stack, turns every named frame into a pseudo-address standing for (source, function, current
// line) and hands the call stack to kprof; the Sampler, kprof's symbol engine, turns the
// addresses back into "module:function" frames with their file and line when a capture is
// saved. It also keeps folded stack texts with their accumulated microseconds (luaProfilerDump).
//
// A sample weighs the time since the previous sample, counted only inside calls into scripts.
// At most kMaxSampledFrames frames of a stack are kept, the innermost ones.

#include <stdint.h>
#include <kprof/kprof.h>
#include "KEngine/Types/String.h"
#include "KEngine/Types/UnorderedMap.h"
#include "KEngine/Types/Vector.h"

struct lua_State;

struct LuaProfilerDataInfo
{
    ke::string fileName;
    ke::string fullFileName;  // filled when the key is first stored; not part of the key
    ke::string funcName;
    int line = 0;

    LuaProfilerDataInfo() = default;
    LuaProfilerDataInfo(const ke::string& file, const ke::string& function, int currentLine)
        : fileName(file), funcName(function), line(currentLine) {}
    bool operator==(const LuaProfilerDataInfo& other) const
    {
        return line == other.line && fileName == other.fileName && funcName == other.funcName;
    }
};

// Found by the hash tables through argument-dependent lookup.
size_t hash(const LuaProfilerDataInfo& info);

struct LuaProfilerData
{
    static constexpr int kMaxSampledFrames = 254;  // with the root, kprof's 8-bit count

    int frequency = 1000;
    bool running = false;
    uint64_t ticks = 0;           // microseconds sampled, accumulated
    uint64_t samples = 0;         // samples taken
    uint64_t gcTicks = 0;         // microseconds of samples taken inside the collector
    uint64_t lastSampleNs = 0;
    ke::string stackScratch;
    ke::unordered_map<ke::string, uint64_t> data;  // folded stack -> microseconds
    ke::unordered_map<LuaProfilerDataInfo, uint64_t> funcNameAndLineToIdx;
    ke::vector<LuaProfilerDataInfo> idxToInfo;     // pseudo-address -> key
    kprof::CallstackCollector stackCollector;
};

// Starts sampling the machine L; nothing while running. frequency is at most 1000 (one sample
// per tick of the guard's profiler); lower values skip ticks.
void luaProfilerStart(lua_State* L, int frequency);
void luaProfilerStop();
bool luaProfilerIsRunning();
LuaProfilerData* luaGetProfilerData();
// Writes the folded stacks ("<microseconds> <stack>" lines) to path and a summary to standard output.
void luaProfilerDump(const char* path);
// Installs the Sampler as kprof's symbol engine unless kprof has one.
void InitLuaProfiling();
void TermLuaProfiling();

class Sampler : public kprof::SymbolEngine
{
public:
    // Hands the held call stacks to kprof, then the module list: "luaModule" from address 1
    // over the keys known at the first call.
    const std::vector<kprof::Module>& GetModules() override;
    // A new symbol "<module>:<function>" for a known pseudo-address; null otherwise.
    const kprof::Symbol* GetSymbol(uint64_t address) override;
    ~Sampler() override;

private:
    kprof::SymbolEngine* parent = nullptr;  // owned; asked for addresses this one does not know
    ke::vector<kprof::Symbol*> symbols;
    std::vector<kprof::Module> modules;
};
