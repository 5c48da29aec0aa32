#pragma once
// The system model: engine-wide services (System<T>), game-side services (GameSystem<T>) and the
// registrators through which every source file announces its systems at static initialisation.
// Systems are created, initialised in ascending priority order, updated and terminated in reverse
// order by the SystemsManager; equal priorities keep registration order.

#include <TINYSTL/shared_ptr.h>

#include <cstdint>

class ReflectedTypeBase;
class ICamera;
class Scene;

class SystemBase
{
public:
    struct PriorityInfo
    {
        enum Order : int
        {
            DEFAULT_LOGGERS = -3000,
            STRINGS_STORAGE = -2000,
            ASSET_DATABASE = -1000,
            LUA_SYSTEM = -900,
            SCENE_MANAGER = -800,
            RENDER = -500,
            PHYSICS_SYSTEM = -250,
            EDITOR_UI = -250,
            DEFAULT = 0,
        };
        int order = DEFAULT;
    };

    virtual ~SystemBase() = default;
    // Returning false stops the engine's start-up.
    virtual bool Init() { return true; }
    // Once per rendered frame.
    virtual void RenderUpdate() {}
    // Once per fixed step.
    virtual void Update() {}
    virtual void Draw(const ICamera& camera) { (void)camera; }
    // Must be safe on a system that was created but never initialised.
    virtual void Term() {}
    virtual ReflectedTypeBase* GetType();
    virtual PriorityInfo GetPriorityInfo() const { return PriorityInfo{}; }

    static ReflectedTypeBase* TypeOf();
};

// The process-wide instance slot of a system class.
template <typename T>
class SystemSlot
{
public:
    static T* Get() { return GetInternal(); }
    static T*& GetInternal()
    {
        static T* instance = nullptr;
        return instance;
    }

protected:
    // T is not fully built in its bases' constructor nor any more in their destructor, so no
    // static_cast: the slot's class must be T's first base.
    static T* AsT(SystemBase* system) { return reinterpret_cast<T*>(system); }
};

// Engine-wide system: the first instance constructed stays the one Get() returns.
template <typename T>
class System : public SystemBase, public SystemSlot<T>
{
protected:
    System()
    {
        if (SystemSlot<T>::GetInternal() == nullptr)
        {
            SystemSlot<T>::GetInternal() = SystemSlot<T>::AsT(this);
        }
    }
    ~System() override
    {
        if (SystemSlot<T>::GetInternal() == SystemSlot<T>::AsT(this))
        {
            SystemSlot<T>::GetInternal() = nullptr;
        }
    }
};

// Game-side system: the last instance constructed wins, any destruction clears the slot.
template <typename T>
class GameSystem : public SystemBase, public SystemSlot<T>
{
protected:
    GameSystem() { SystemSlot<T>::GetInternal() = SystemSlot<T>::AsT(this); }
    ~GameSystem() override { SystemSlot<T>::GetInternal() = nullptr; }
};

// A static object per system, added to its module's registry on construction.
class SystemRegistratorBase
{
public:
    explicit SystemRegistratorBase(const char* name);
    virtual SystemBase* CreateSystem() = 0;

    const char* systemName;
};

template <typename T, typename Impl = T>
class SystemRegistrator : public SystemRegistratorBase
{
public:
    explicit SystemRegistrator(const char* name) : SystemRegistratorBase(name) {}
    SystemBase* CreateSystem() override { return new Impl(); }
};

// Per-scene system: one per scene, created by the scene from its registrator.
class SceneSystemBase : public SystemBase
{
public:
    // Empty when the scene is gone.
    tinystl::shared_ptr<Scene> GetScene() const { return scene.lock(); }

    tinystl::weak_ptr<Scene> scene;
};

class SceneSystemRegistratorBase
{
public:
    explicit SceneSystemRegistratorBase(const char* name);
    // A new system owned by the caller, already bound to its scene.
    virtual SceneSystemBase* CreateSystem(tinystl::weak_ptr<Scene> scene) = 0;

    const char* systemName;
};

template <typename T, typename Impl = T>
class SceneSystemRegistrator : public SceneSystemRegistratorBase
{
public:
    explicit SceneSystemRegistrator(const char* name) : SceneSystemRegistratorBase(name) {}
    SceneSystemBase* CreateSystem(tinystl::weak_ptr<Scene> scene) override
    {
        Impl* system = new Impl();
        system->scene = scene;
        return system;
    }
};
