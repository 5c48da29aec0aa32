/*
 * Carries out one pending load or unload per Update in a fixed order: retire the top stack entry
 * unless it is to be paused, choose the scene, make it current and initialise it, then place it on
 * the stack. ChooseScene falls back to an empty scene, so an unload goes through the same steps as
 * a load until PlaceScene. Paused entries stay initialised below the top, while RenderUpdate
 * reaches currentScene alone. PreTerm empties this static state before the systems go.
 */
#include "KEngine/SceneManager.h"

#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/StringConversions.h"
#include "KEngine/DbgVars.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Input/GlobalInputsState.h"
#include "KEngine/Logging.h"
#include "KEngine/Object.h"
#include "KEngine/Profiler.h"
#include "KEngine/Reflect.h"
#include "KEngine/Scene.h"

using namespace ke::string_conversions;

bool dbg_readInputsFromFile = false;
static DbgVarBool dbgVar_dbg_readInputsFromFile(&dbg_readInputsFromFile, "dbg_readInputsFromFile", "read inputs from file", false);

static SystemRegistrator<SceneManager> sceneManagerRegistrator("SceneManager");
static TypeRegistrator sceneManagerTypeRegistrator(SceneManager::TypeOf());

tinystl::shared_ptr<Scene> SceneManager::currentScene;
ke::string SceneManager::currentScenePath;
bool SceneManager::requestedToLoad = false;
GameEvent<> SceneManager::onSceneLoaded;
GameEvent<> SceneManager::onBeforeSceneEnabled;
GameEvent<> SceneManager::onAfterSceneDisabled;

static GameEvent<> onBeforeSceneDisabledEvent;
// Each entry lists the scenes of one load; the last entry is the top.
static ke::vector<ke::vector<tinystl::shared_ptr<Scene>>> currentScenesStack;
static SceneManager::LoadSceneParams lastLoadRequestParams;

GameEvent<>& SceneManager::onBeforeSceneDisabled()
{
    return onBeforeSceneDisabledEvent;
}

ReflectedTypeBase* SceneManager::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<SceneManager>(staticType, "SceneManager", [](ReflectedTypeBase* type) {
        ReflectUtils::AddMethod(type, GenerateMethodBinding("GetCurrentScene", types<tinystl::shared_ptr<Scene>, void>{},
                                                            &SceneManager::GetCurrentScene));
    });
}

bool SceneManager::LoadScene(const LoadSceneParams& params)
{
    requestedToLoad = true;
    lastLoadRequestParams = params;
    return true;
}

void SceneManager::UnloadScene()
{
    requestedToLoad = true;
    lastLoadRequestParams = LoadSceneParams();
    lastLoadRequestParams.isForEditing = true;
}

tinystl::shared_ptr<Scene> SceneManager::GetCurrentScene()
{
    return currentScene;
}

ke::string SceneManager::GetCurrentScenePath()
{
    // RetireTopEntry resets currentScene but leaves the path as it was, so a stale path is hidden
    // here.
    return currentScene ? currentScenePath : ke::string();
}

static ke::string SceneFilePath(const tinystl::shared_ptr<Scene>& scene)
{
    AssetDatabase* database = AssetDatabase::Get();
    return database && scene ? ToKeString(database->GetAssetFilePath(scene)) : ke::string();
}

void SceneManager::Update()
{
    KPROFILE_SCOPE("virtual void SceneManager::Update()");
    if (!requestedToLoad)
        return;
    // Work on a copy and clear the flag before handlers run: a handler that calls LoadScene
    // overwrites the shared parameters and sets the flag again, and the next Update serves that
    // request.
    LoadSceneParams request = lastLoadRequestParams;
    Log(LogLevel::Log, "Loading scene '%s'", request.sceneName.c_str());
    requestedToLoad = false;

    // Decided now because ChooseScene empties both fields. A request by name whose load fails
    // still counts as a load, and its empty scene gets a stack entry.
    const bool isUnloadOnly = !request.scene && request.sceneName.empty() && request.addType == AddType::ReplacePrevious;
    // Retiring comes before choosing: an edited scene leaves the database here, so a request for
    // the same name does not get the old one back.
    if (request.addType == AddType::ReplacePrevious && !currentScenesStack.empty())
        RetireTopEntry();
    const tinystl::shared_ptr<Scene> chosen = ChooseScene(request);
    MakeCurrent(chosen, request);
    PlaceScene(isUnloadOnly);
    // A request made by a handler during this one stays pending.
    if (!requestedToLoad)
        lastLoadRequestParams = LoadSceneParams();
}

void SceneManager::RetireTopEntry()
{
    onBeforeSceneDisabled().Invoke();
    // The copy holds its own references, keeping the scenes alive through the handlers, the
    // database unload and the pop.
    const ke::vector<tinystl::shared_ptr<Scene>> top = currentScenesStack.back();
    for (const tinystl::shared_ptr<Scene>& scene : top)
        scene->Term();
    onAfterSceneDisabled.Invoke();
    // An edited scene is read afresh next time.
    if (AssetDatabase* database = AssetDatabase::Get())
    {
        for (const tinystl::shared_ptr<Scene>& scene : top)
        {
            if (!scene->IsInEditMode())
                continue;
            const ke::string_view path = database->GetAssetFilePath(scene);
            if (!path.empty())
                database->Unload(path);
        }
    }
    currentScenesStack.pop_back();
    currentScene.reset();
}

// Takes the scene from the name if there is one, else from the pointer. If that yields nothing it
// makes an empty scene, so the result is never null. Both fields of the request are cleared on the
// way.
tinystl::shared_ptr<Scene> SceneManager::ChooseScene(LoadSceneParams& request)
{
    tinystl::shared_ptr<Scene> chosen;
    if (!request.sceneName.empty())
    {
        KPROFILE_SCOPE("Load scene by name");
        AssetDatabase* database = AssetDatabase::Get();
        if (database)
            chosen = tinystl::static_pointer_cast<Scene>(database->Load(ToKeView(request.sceneName), Scene::TypeOf()));
        if (!chosen)
            Log(LogLevel::Error, "Failed to load scene '%s'", request.sceneName.c_str());
    }
    else
        chosen = request.scene;
    request.scene.reset();
    request.sceneName.clear();
    if (!chosen)
        chosen = tinystl::make_shared<Scene>();
    return chosen;
}

void SceneManager::MakeCurrent(const tinystl::shared_ptr<Scene>& chosen, const LoadSceneParams& request)
{
    KPROFILE_SCOPE("Instantiate Scene");
    // Looked up for the chosen scene, since currentScene may be a copy that the database did not
    // load.
    currentScenePath = SceneFilePath(chosen);
    // The running game never changes the scene the asset database holds.
    currentScene = request.isForEditing ? chosen : Object::Instantiate(chosen);
    if (!currentScene)
        return;
    onBeforeSceneEnabled.Invoke();
    // Init creates the scene systems, so the input recorder can be looked up only after it.
    currentScene->Init(request.isForEditing);
    // A scene loaded for play replays the recorded input or records its own.
    GlobalInputsState* recorder = SceneSystem<GlobalInputsState>::Get(currentScene);
    if (recorder && !request.isForEditing)
    {
        if (dbg_readInputsFromFile)
            recorder->SetAsReading();
        else
            recorder->SetAsRecording();
    }
    onSceneLoaded.Invoke();
}

void SceneManager::PlaceScene(bool isUnloadOnly)
{
    if (!isUnloadOnly)
    {
        currentScenesStack.emplace_back();
        if (currentScene)
            currentScenesStack.back().push_back(currentScene);
        return;
    }
    // With A paused under B, an unload pops B in RetireTopEntry and an empty scene becomes
    // current; here that scene is terminated and A is made current again. With nothing paused, the
    // empty scene stays current and has no stack entry.
    if (currentScenesStack.empty() || currentScenesStack.back().empty())
        return;
    // The paused scene resumes as it was; the temporary empty scene is let go cleanly.
    if (currentScene && currentScene->IsInited())
        currentScene->Term();
    currentScene = currentScenesStack.back().back();
    currentScenePath = SceneFilePath(currentScene);
}

void SceneManager::RenderUpdate()
{
    KPROFILE_SCOPE("virtual void SceneManager::RenderUpdate()");
    if (currentScene)
        currentScene->RenderUpdate();
}

// Replaces a pending load with an unload, so the top entry goes with its events; scenes left on
// the stack are terminated without them.
void SceneManager::PreTerm()
{
    KPROFILE_SCOPE("void SceneManager::PreTerm()");
    UnloadScene();
    Update();
    // Must follow Update, which raises onSceneLoaded once more for the empty scene.
    onSceneLoaded.UnsubscribeAll();
    // Nothing initialised outlives the systems: paused scenes and the last empty scene end here.
    while (!currentScenesStack.empty())
    {
        for (const tinystl::shared_ptr<Scene>& scene : currentScenesStack.back())
        {
            if (scene->IsInited())
                scene->Term();
        }
        currentScenesStack.pop_back();
    }
    // The current scene may be one the loop has just terminated, hence another IsInited check.
    if (currentScene && currentScene->IsInited())
        currentScene->Term();
    currentScene.reset();
    currentScenePath.clear();
    // Drops a request that a handler made during the Update above.
    requestedToLoad = false;
    lastLoadRequestParams = LoadSceneParams();
}
