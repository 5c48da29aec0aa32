/*
 * Samples running scripts on the guard's ticks and charges the time since the previous sample to
 * the stack found there. Starting resets the key tables and installs Trigger as the sampler;
 * Trigger turns frames into indexes of idxToInfo and files the stack both as folded text and as an
 * address list for kprof. When a capture is saved, Sampler looks those indexes up in the same
 * table. Everything works on the one gProfiler, so a restart resets the addresses while the folded
 * times keep adding up.
 */
#include "KEngine/Lua/LuaProfiler.h"

#include <stdio.h>
#include <chrono>
#include <lua.hpp>
#include "KEngine/Lua/LuaGuard.h"
#include "KEngine/Lua/LuaSystem.h"

namespace
{
    LuaProfilerData gProfiler;

    constexpr uint64_t kUnknownAddress = 0;
    constexpr uint64_t kRootAddress = 1;

    uint64_t NowNs()
    {
        return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch()).count());
    }

    // An address is an index into idxToInfo, so the push order here must match kUnknownAddress (0)
    // and kRootAddress (1). The first script key stored afterwards gets address 2.
    void ResetKeys()
    {
        gProfiler.funcNameAndLineToIdx.clear();
        gProfiler.idxToInfo.clear();
        const LuaProfilerDataInfo unknown(ke::string("???"), ke::string("???"), 0);
        const LuaProfilerDataInfo root(ke::string("Lua"), ke::string("Lua"), 0);
        gProfiler.idxToInfo.push_back(unknown);
        gProfiler.funcNameAndLineToIdx[unknown] = kUnknownAddress;
        gProfiler.idxToInfo.push_back(root);
        gProfiler.funcNameAndLineToIdx[root] = kRootAddress;
    }

    uint64_t AddressOf(const char* source, const char* function, int line)
    {
        LuaProfilerDataInfo key{ke::string(source), ke::string(function), line};
        auto found = gProfiler.funcNameAndLineToIdx.find(key);
        if (found != gProfiler.funcNameAndLineToIdx.end())
            return found->second;
        const uint64_t address = gProfiler.idxToInfo.size();
        // The full path takes no part in the hash or the comparison, so filling it after the
        // lookup leaves the key findable. It is resolved once per new key.
        if (LuaSystem* host = LuaSystem::Get())
            key.fullFileName = host->GetModuleFullFilePathDbg(source);
        gProfiler.funcNameAndLineToIdx[key] = address;
        gProfiler.idxToInfo.push_back(key);
        return address;
    }

    void AppendFrameText(ke::string& text, const lua_Debug& ar)
    {
        if (!text.empty())
            text.append(";");
        text.append(ar.short_src);
        text.append(",");
        if (ar.name)
            text.append(ar.name);
        text.append(",");
        if (ar.linedefined > 0)
        {
            char number[16];
            snprintf(number, sizeof(number), "%d", ar.linedefined);
            text.append(number);
        }
    }

    // The guard's profiler tick. LuaJIT's own sample count is not used for the weight: ticks due
    // while the engine ran outside scripts arrive with the next script's first tick.
    void Trigger(void*, lua_State* L, int, int vmstate)
    {
        LuaProfilerData& p = gProfiler;
        if (!p.running)
            return;
        const uint64_t now = NowNs();
        // At frequency 250 a sample needs 4000000 ns since the last one. A skipped tick leaves
        // lastSampleNs alone, so its time goes to the next sample. At 1000 the test is bypassed,
        // since a tick arriving slightly early would otherwise be dropped.
        if (p.frequency < 1000 && now - p.lastSampleNs < uint64_t(1000000000 / p.frequency))
            return;
        const LuaGuard* guard = LuaGuard::Of(L);
        const uint64_t entryStart = guard ? guard->GetEntryStartNs() : 0;
        // With the last sample at 10 ms, the script entered at 14 ms and a tick at 15 ms, the
        // sample weighs 1 ms, not 5.
        const uint64_t from = p.lastSampleNs > entryStart ? p.lastSampleNs : entryStart;
        // Moved on before the mode test, so that time passed with AUTOSAMPLING off is not charged
        // to the first sample after it is switched on.
        p.lastSampleNs = now;
        if ((kprof::GetMode() & kprof::AUTOSAMPLING) == 0)
            return;
        const uint64_t elapsedUs = now > from ? (now - from) / 1000 : 0;
        if (elapsedUs == 0)
            return;
        p.ticks += elapsedUs;
        p.samples += 1;

        const bool inCollector = vmstate == 'G';
        p.stackScratch.clear();
        if (inCollector)
            p.stackScratch.append("GC,GC,");
        uint64_t addresses[LuaProfilerData::kMaxSampledFrames + 1];
        int count = 0;
        lua_Debug ar;
        for (int level = 0; level < LuaProfilerData::kMaxSampledFrames && lua_getstack(L, level, &ar); ++level)
        {
            if (!lua_getinfo(L, "Snl", &ar))
                break;
            AppendFrameText(p.stackScratch, ar);
            // An unnamed frame stays in the folded text but gets no address.
            if (ar.name)
                addresses[count++] = AddressOf(ar.short_src, ar.name, ar.currentline);
        }
        // Frames run from the innermost outwards, so the root goes last; it also keeps the list
        // from being empty when no frame has a name.
        addresses[count++] = kRootAddress;
        if (!p.stackScratch.empty())
            p.data[p.stackScratch] += elapsedUs;
        if (inCollector)
            p.gcTicks += elapsedUs;
        p.stackCollector.Add({kprof::GetThreadID(), kprof::GetHighPrecisionTime(), addresses, uint8_t(count)});
    }
}

size_t hash(const LuaProfilerDataInfo& info)
{
    return tinystl::hash(info.fileName) * 31u + tinystl::hash(info.funcName) * 7u + size_t(info.line);
}

void luaProfilerStart(lua_State* L, int frequency)
{
    if (gProfiler.running || !L)
        return;
    ResetKeys();
    // The lower bound also keeps Trigger from dividing by zero.
    gProfiler.frequency = frequency < 1 ? 1 : (frequency > 1000 ? 1000 : frequency);
    gProfiler.lastSampleNs = NowNs();
    gProfiler.running = true;
    LuaGuard::SetSampler(&Trigger, nullptr);
}

void luaProfilerStop()
{
    if (!gProfiler.running)
        return;
    gProfiler.running = false;
    LuaGuard::SetSampler(nullptr, nullptr);
}

bool luaProfilerIsRunning()
{
    return gProfiler.running;
}

LuaProfilerData* luaGetProfilerData()
{
    return &gProfiler;
}

void luaProfilerDump(const char* path)
{
    FILE* file = fopen(path, "wb");
    if (!file)
    {
        fprintf(stderr, "Error opening profile %s\n", path);
        return;
    }
    uint64_t total = 0;
    for (const auto& entry : gProfiler.data)
    {
        fprintf(file, "%lld %s\n", (long long)entry.second, entry.first.c_str());
        total += entry.second;
    }
    fclose(file);
    printf("Profiler dump written to %s (total runtime %.3f seconds, %lld samples, %lld stacks)\n", path, double(total) / 1e6,
           (long long)gProfiler.samples, (long long)gProfiler.data.size());
    if (gProfiler.gcTicks == 0)
        return;
    // LuaJIT reports the collector as one state.
    printf("GC: %.3f seconds (%.2f%%), GC 100.00%%\n", double(gProfiler.gcTicks) / 1e6,
           total > 0 ? double(gProfiler.gcTicks) / double(total) * 100.0 : 0.0);
}

void InitLuaProfiling()
{
    if (kprof::GetSymbolEngine())
        return;
    static Sampler* sampler = new Sampler();
    kprof::SetSymbolEngine(sampler);
}

void TermLuaProfiling() {}

const std::vector<kprof::Module>& Sampler::GetModules()
{
    // Clearing after the report keeps the next capture from receiving the same stacks again.
    gProfiler.stackCollector.ReportAll();
    gProfiler.stackCollector.Clear();
    if (modules.empty())
    {
        if (parent)
            modules = parent->GetModules();
        modules.push_back({"luaModule", 1, gProfiler.idxToInfo.size()});
    }
    return modules;
}

const kprof::Symbol* Sampler::GetSymbol(uint64_t address)
{
    if (address >= gProfiler.idxToInfo.size())
        return parent ? parent->GetSymbol(address) : nullptr;
    const LuaProfilerDataInfo& info = gProfiler.idxToInfo[size_t(address)];
    kprof::Symbol* symbol = new kprof::Symbol{address, 0, info.fullFileName.c_str(),
                                              (info.fileName + ke::string(":") + info.funcName).c_str(), uint32_t(info.line)};
    // Kept until the Sampler is destroyed, which frees it; asking twice for one address makes two
    // symbols.
    symbols.push_back(symbol);
    return symbol;
}

Sampler::~Sampler()
{
    delete parent;
    for (kprof::Symbol* symbol : symbols)
        delete symbol;
}
