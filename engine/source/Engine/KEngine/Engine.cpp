#include "KEngine/Engine.h"

#include "KEngine/Config.h"
#include "KEngine/DbgVars.h"
#include "KEngine/EngineImpl.h"
#include "KEngine/Logging.h"
#include "KEngine/Profiler.h"
#include "KEngine/Reflect.h"
#include "KEngine/ReflectEnum.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

bool needToStartEngine = true;
int kengineReturnCode = 0;
ke::string exePathForTests;

bool dbg_force30fps = false;
bool dbg_force10fps = false;
bool dbg_capturePerf = false;
static DbgVarBool dbgVar_dbg_force30fps(&dbg_force30fps, "dbg_force30fps", "Force 30 fps", false);
static DbgVarBool dbgVar_dbg_force10fps(&dbg_force10fps, "dbg_force10fps", "Force 10 fps", false);
static DbgVarBool dbgVar_dbg_capturePerf(&dbg_capturePerf, "dbg_capturePerf", "CapturePerf", false);

static SystemRegistrator<Engine> engineRegistrator("Engine");
static TypeRegistrator platformTypeRegistrator(GetReflectedType<Platform>());
static TypeRegistrator engineTypeRegistrator(Engine::TypeOf());

Engine::~Engine()
{
    if (impl != nullptr)
    {
        Log(LogLevel::Warning, "Engine was not terminated. Terminating on destructor");
        Terminate();
    }
}

// Memory freed and taken again every frame (a software rasteriser's bins, transient buffers) stays
// with the process: with glibc's defaults large blocks are mapped anew and the heap's top is handed
// back, so every frame pays for page faults, and how many depends on the allocation history.
static void KeepFrameMemoryMapped()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
#endif
}

bool Engine::Initialize(int argc, const char** argv)
{
    KeepFrameMemoryMapped();
    if (argc > 0)
    {
        exePath = argv[0];
    }
    if (impl != nullptr && impl->initCalled)
    {
        // A second start-up must not tear down the engine that is running.
        Log(LogLevel::Error, "Engine::Init called twice");
        return false;
    }
    if (impl == nullptr)
    {
        impl = new EngineImpl();
    }
    if (impl->Init(argc, argv))
    {
        return true;
    }
    // The implementation stays allocated; Terminate or the destructor frees it.
    impl->Term();
    return false;
}

void Engine::MainLoop()
{
    while (impl != nullptr && !impl->isQuitPending)
    {
        impl->MainLoopTick(false);
    }
}

void Engine::MainLoopTick(bool forceFixedTick)
{
    if (impl != nullptr && impl->initCalled)
    {
        impl->MainLoopTick(forceFixedTick);
    }
}

void Engine::Terminate()
{
    KPROFILE_SCOPE("Term");
    if (impl == nullptr)
    {
        return;
    }
    impl->Term();
    delete impl;
    impl = nullptr;
}

void Engine::Quit()
{
    if (impl != nullptr)
    {
        impl->isQuitPending = true;
    }
}

bool Engine::IsQuitPending() const
{
    return impl != nullptr && impl->isQuitPending;
}

bool Engine::IsInRenderUpdate() const
{
    return impl != nullptr && impl->isInRenderUpdate;
}

ke::string Engine::GetFirstSceneName() const
{
    ke::string scene;
    CfgTryGet("scene", scene);
    return scene;
}

void Engine::SetReturnCode(int code) const
{
    kengineReturnCode = code;
}

ReflectedTypeBase* Engine::GetType()
{
    return TypeOf();
}

ReflectedTypeBase* Engine::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Engine>(staticType, "Engine", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<Engine, SystemBase>(type);
        ReflectUtils::AddMethod(type, GenerateMethodBinding("GetCurrentPlatform", types<Platform, Engine>{},
                                                            &Engine::GetCurrentPlatform));
    });
}

template <>
ReflectedTypeBase* GetReflectedType<Platform>()
{
    return GetEnumDescription<Platform, false>("Platform");
}
