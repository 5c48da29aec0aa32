#pragma once
// Owns the loaded scenes on a stack and decides which one is current. LoadScene and UnloadScene
// only record a request (the last one wins); the next fixed step's Update carries it out. A scene
// loaded for play is a working copy (Object::Instantiate) of the one the asset database holds.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/GameEvent.h"
#include "KEngine/System.h"
#include "KEngine/Types/String.h"

class Scene;

class SceneManager : public System<SceneManager>
{
public:
    enum class AddType : int32_t
    {
        ReplacePrevious = 0,
        PausePrevious = 1,
    };

    struct LoadSceneParams
    {
        bool isForEditing = false;
        AddType addType = AddType::ReplacePrevious;
        ke::string sceneName;
        tinystl::shared_ptr<Scene> scene;
        bool readInputsFromFile = false;

        LoadSceneParams() = default;
        explicit LoadSceneParams(const ke::string& name) : sceneName(name) {}
        explicit LoadSceneParams(const tinystl::shared_ptr<Scene>& givenScene) : scene(givenScene) {}
    };

    static GameEvent<> onSceneLoaded;
    static GameEvent<> onBeforeSceneEnabled;
    static GameEvent<> onAfterSceneDisabled;
    static GameEvent<>& onBeforeSceneDisabled();

    static bool LoadScene(const LoadSceneParams& params);
    static void UnloadScene();
    static tinystl::shared_ptr<Scene> GetCurrentScene();
    static ke::string GetCurrentScenePath();

    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() override { return TypeOf(); }
    PriorityInfo GetPriorityInfo() const override { return PriorityInfo{PriorityInfo::SCENE_MANAGER}; }
    bool Init() override { return true; }
    void Term() override {}
    void Update() override;
    void RenderUpdate() override;
    // Before the systems terminate: unloads the current scene and terminates every scene left.
    void PreTerm();

private:
    static tinystl::shared_ptr<Scene> currentScene;
    static ke::string currentScenePath;
    static bool requestedToLoad;

    void RetireTopEntry();
    tinystl::shared_ptr<Scene> ChooseScene(LoadSceneParams& request);
    void MakeCurrent(const tinystl::shared_ptr<Scene>& chosen, const LoadSceneParams& request);
    void PlaceScene(bool isUnloadOnly);
};

extern bool dbg_readInputsFromFile;
