#pragma once
// Owns the engine-wide systems: creates one per registrator of the engine's registry (the running
// Engine stands in for the "Engine" registrator), sorts them stably by priority, initialises them
// in that order and terminates them in reverse.

#include "KEngine/System.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

class SystemsManager
{
public:
    // Stops at the first system whose Init fails; the created systems stay until Term.
    bool Init();
    void Update();
    void RenderUpdate();
    void Draw(const ICamera& camera);
    // Terminates and deletes every created system, initialised or not, the engine excepted.
    void Term();

    const ke::vector<SystemBase*>& GetSystems() const { return systems; }
    // The registered name of a system of the running manager; empty for unknown systems.
    static const ke::string& GetSystemName(SystemBase* system);

    static SystemsManager* manager;

private:
    ke::vector<SystemBase*> systems;
};
