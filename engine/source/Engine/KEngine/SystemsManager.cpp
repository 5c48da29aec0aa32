/*
 * Creates the registered systems, starts them, drives them and shuts them down. Init builds the
 * list in registration order, offers the systems to the script host, sorts them, then initialises
 * them; Update, RenderUpdate and Draw walk the sorted list, and Term walks it backwards. System
 * names are kept in a map beside the list, which GetSystemName reads for logs and profiling, so
 * the map has to last until Term has finished its loop.
 */
#include "KEngine/SystemsManager.h"

#include "KEngine/Engine.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Logging.h"
#include "KEngine/Lua/LuaSystem.h"
#include "KEngine/Profiler.h"
#include "KEngine/Types/UnorderedMap.h"

#include <cstring>

SystemsManager* SystemsManager::manager = nullptr;

namespace
{
    ke::unordered_map<SystemBase*, ke::string>& SystemNames()
    {
        static ke::unordered_map<SystemBase*, ke::string> names;
        return names;
    }

    // Scripts see every system as a global under its registered name; the host records it and
    // publishes it when its machine starts.
    void PublishToScripts(const ke::string& name, SystemBase* system)
    {
        if (LuaSystem* host = LuaSystem::Get())
            host->RegisterRawGlobalObject(name, system->GetType(), system);
    }

    // Stable merge sort by priority: equal orders keep registration order.
    void SortByPriority(ke::vector<SystemBase*>& systems)
    {
        ke::vector<SystemBase*> scratch = systems;
        for (size_t width = 1; width < systems.size(); width *= 2)
        {
            for (size_t left = 0; left < systems.size(); left += 2 * width)
            {
                // The ends are clamped for a short last run: with 5 systems and width 2, left 4
                // gives mid 5 and right 5, so the single system is copied over.
                size_t mid = left + width < systems.size() ? left + width : systems.size();
                size_t right = left + 2 * width < systems.size() ? left + 2 * width : systems.size();
                size_t a = left;
                size_t b = mid;
                for (size_t out = left; out < right; out++)
                {
                    // On equal orders the left run wins, which keeps the sort stable. Orders 0,
                    // -1000, 0, -500 become -1000, 0, -500, 0 at width 1 and -1000, -500, 0, 0 at
                    // width 2.
                    bool takeLeft = b >= right ||
                                    (a < mid && systems[a]->GetPriorityInfo().order <= systems[b]->GetPriorityInfo().order);
                    scratch[out] = takeLeft ? systems[a++] : systems[b++];
                }
            }
            systems.swap(scratch);
        }
    }
}

const ke::string& SystemsManager::GetSystemName(SystemBase* system)
{
    // Returned by reference, so the empty name must outlive the call.
    static const ke::string empty;
    auto it = SystemNames().find(system);
    return it != SystemNames().end() ? it->second : empty;
}

bool SystemsManager::Init()
{
    KPROFILE_SCOPE("SystemsManager::Init");
    manager = this;
    SystemNames().clear();

    auto& registry = static_cast<GameLibraryStaticStorageImpl&>(GameLibraryStaticStorage::Get());
    for (SystemRegistratorBase* registrator : registry.systemRegistrators)
    {
        bool isEngine = strcmp(registrator->systemName, "Engine") == 0;
        SystemBase* system = isEngine ? Engine::Get() : registrator->CreateSystem();
        if (system == nullptr)
        {
            continue;
        }
        systems.push_back(system);
        SystemNames()[system] = ke::string(registrator->systemName);
    }
    // Runs once all systems exist, so a script host created late in the loop above can still
    // receive the earlier ones.
    for (SystemBase* system : systems)
    {
        PublishToScripts(GetSystemName(system), system);
    }
    SortByPriority(systems);

    KPROFILE_SCOPE("Init systems");
    for (SystemBase* system : systems)
    {
        const ke::string& name = GetSystemName(system);
        KPROFILE_SCOPE_DYNAMIC(name.c_str());
        Log(LogLevel::Log, "Init %s", name.c_str());
        if (!system->Init())
        {
            Log(LogLevel::Log, "Failed to init '%s' system", name.c_str());
            return false;
        }
    }
    Log(LogLevel::Log, "All systems inited");
    return true;
}

void SystemsManager::Update()
{
    KPROFILE_SCOPE("SystemsManager::Update");
    for (SystemBase* system : systems)
    {
        KPROFILE_SCOPE_DYNAMIC(GetSystemName(system).c_str());
        system->Update();
    }
}

void SystemsManager::RenderUpdate()
{
    KPROFILE_SCOPE("SystemsManager::RenderUpdate");
    for (SystemBase* system : systems)
    {
        KPROFILE_SCOPE_DYNAMIC(GetSystemName(system).c_str());
        system->RenderUpdate();
    }
}

void SystemsManager::Draw(const ICamera& camera)
{
    KPROFILE_SCOPE("SystemsManager::Draw");
    for (SystemBase* system : systems)
    {
        KPROFILE_SCOPE_DYNAMIC(GetSystemName(system).c_str());
        system->Draw(camera);
    }
}

void SystemsManager::Term()
{
    KPROFILE_SCOPE("SystemsManager::Term");
    // The index is unsigned, so it is tested before it is decremented: 3 systems give 2, 1, 0, and
    // an empty list gives no pass.
    for (size_t i = systems.size(); i-- > 0;)
    {
        SystemBase* system = systems[i];
        KPROFILE_SCOPE_DYNAMIC(GetSystemName(system).c_str());
        Log(LogLevel::Log, "Term %s", GetSystemName(system).c_str());
        if (system == Engine::Get())
        {
            // EngineMain owns the engine.
            Log(LogLevel::Log, "Found engine");
        }
        else
        {
            system->Term();
            delete system;
        }
        // Systems terminated later can still read the list through GetSystems; they find null
        // here, not a deleted object.
        systems[i] = nullptr;
    }
    systems.clear();
    SystemNames().clear();
    manager = nullptr;
}
