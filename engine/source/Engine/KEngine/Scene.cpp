/*
 * Owns the game objects of a scene and drives their components, the scene systems and the physics
 * world. Objects enter and leave through two queues, which lets component hooks add or remove
 * objects while a queue is being worked on. An object active in its hierarchy has its components
 * enabled, and enabled components sit in per-type sets that Update and RenderUpdate walk. Init
 * must run before objects go live; Term empties the scene again, and deserialization uses the pair
 * to restart a running scene.
 */
#include "KEngine/Scene.h"

#include <string.h>
#include "KEngine/Component.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/GameObject.h"
#include "KEngine/Logging.h"
#include "KEngine/Physics/PhysicsWorld.h"
#include "KEngine/Profiler.h"
#include "KEngine/Render/SceneEnvironment.h"
#include "KEngine/SceneSystem.h"
#include "KEngine/SimpleFieldAttributes.h"

// The scene's physics world: created after the scene systems, told once the loaded objects'
// bodies exist, stepped after the scene systems' updates and terminated once the objects are gone.
namespace ScenePhysicsHooks
{
    void Init(Scene& scene)
    {
        scene.physicsWorld = tinystl::make_shared<PhysicsWorld>();
        scene.physicsWorld->Init(scene.weak_from_this());
    }
    void OnAfterSceneLoaded(Scene& scene)
    {
        if (scene.physicsWorld)
            scene.physicsWorld->OnAfterSceneLoaded();
    }
    void Update(Scene& scene)
    {
        if (scene.physicsWorld)
            scene.physicsWorld->Update();
    }
    void RenderUpdate(Scene& scene)
    {
        if (scene.physicsWorld)
            scene.physicsWorld->RenderUpdate();
    }
    void Term(Scene& scene)
    {
        if (scene.physicsWorld)
            scene.physicsWorld->Term();
    }
}

namespace
{
    // Positions in GameObject::sparseIndex; each set records in its own slot where it holds the
    // object.
    enum GameObjectSlot : int32_t
    {
        ALL_OBJECTS = 0,
        ACTIVE_OBJECTS = 1,
    };

    bool IsInSet(const GameObject& go, GameObjectSlot slot)
    {
        return go.sparseIndex[slot] != GameObject::NO_SLOT;
    }

    // The first ComponentAttribute of the component's type; null for a type that declares none.
    const ComponentAttribute* FindComponentAttribute(const Component* c)
    {
        return static_cast<const ComponentAttribute*>(c->GetType()->FindAttribute(ComponentAttribute::TypeOf()));
    }

    bool HasTag(const GameObject& go, const ke::string& tag)
    {
        // Exact, case-sensitive match; comparing lengths first keeps memcmp inside both strings.
        return go.tag.size() == tag.size() && memcmp(go.tag.c_str(), tag.c_str(), tag.size()) == 0;
    }

    // The type's attribute offers the update and the component's own flag can decline it. Both are
    // read at the time of the call, so the answer may change while a component is enabled.
    bool WantsSet(const Component* c, const ComponentAttribute* attribute, bool renderSet)
    {
        if (!attribute)
            return false;
        if (renderSet)
            return attribute->hasRenderUpdate && !c->HasFlag(Component::IGNORE_RENDER_UPDATE);
        return attribute->hasUpdate && !c->HasFlag(Component::IGNORE_UPDATE);
    }
}

ReflectedTypeBase* Scene::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Scene>(staticType, "Scene", [](ReflectedTypeBase* type) {
        // Used for serialization only: OnBeforeSerializeCallback fills it from gameObjectsSet,
        // where the live objects are, and OnAfterDeserializeCallback moves loaded objects there.
        ReflectUtils::AddVar(type, "gameObjects", &Scene::gameObjects).AddAttribute<OwnedObjectFieldAttribute>();
        ReflectUtils::AddVar(type, "environment", &Scene::environment);
        ReflectUtils::AddMethod(type, GenerateMethodBinding("FindGameObjectByTag", types<GameObjectPtr, Scene, const ke::string&>{},
                                                            &Scene::FindGameObjectByTag, ""));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("AddGameObject", types<void, Scene, GameObjectPtr>{},
                                                            &Scene::AddGameObject, ""));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("RemoveGameObject", types<void, Scene, GameObjectPtr>{},
                                                            &Scene::RemoveGameObject, ""));
    });
}

Scene::Scene() = default;

Scene::~Scene()
{
    // Term runs here while the members it works on still exist; a scene that was never started or
    // has already stopped skips it.
    if (isInited)
        Term();
    // Objects that outlive the scene must not keep slots of its sets.
    gameObjectsSet.Clear();
    activeGameObjectsSet.Clear();
}

// ---------------------------------------------------------------------------
// Life.

void Scene::Init(bool editMode)
{
    KPROFILE_SCOPE("void Scene::Init(bool)");
    activeGameObjectsSet.type = ACTIVE_OBJECTS;
    enabledShadowCasters.type = Component::RENDER_UPDATE;
    if (isInitCalled)
        return;
    // Set before anything is taken in, so that objects added by hooks during Init go to the queue
    // and not straight into the set.
    isInitCalled = true;
    isEditMode = editMode;

    // Systems and physics come before the objects, so they exist when the first OnEnable runs.
    CreateSceneSystems();
    ScenePhysicsHooks::Init(*this);

    // The objects added before Init are taken in through the queue.
    addedGameObjects = gameObjectsSet.dense;
    // Clearing frees the objects' slots; ProcessAddedGameObjects would otherwise reject them as
    // already added.
    gameObjectsSet.Clear();

    // Holds back removals requested by hooks during the first intake: they collect in
    // removedGameObjects until the flag is lowered below.
    isInsideRemoveGameObject = true;
    disableProcessAddedGameObjects = false;
    ProcessAddedGameObjects();

    // Must precede ProcessRemovedGameObjects, because LetGo disables the components only in an
    // initialised scene.
    isInited = true;
    isInsideRemoveGameObject = false;
    ProcessRemovedGameObjects();
    ProcessAddedGameObjects();
    ScenePhysicsHooks::OnAfterSceneLoaded(*this);
}

void Scene::CreateSceneSystems()
{
    const tinystl::weak_ptr<Scene> handle = weak_from_this();
    for (SceneSystemRegistratorBase* registrator : GameLibraryStaticStorage::Get().GetSceneSystemRegistrators())
    {
        SceneSystemBase* system = registrator->CreateSystem(handle);
        if (!system)
            continue;
        const ReflectedTypeBase* type = system->GetType();
        // Refused are systems without a type of their own and a second system of a type already
        // present; the first one created stays.
        if (!type || type == Object::TypeOf() || sceneSystems.find(type) != sceneSystems.end())
        {
            delete system;
            continue;
        }
        // Registered before its Init, so GetSystem can already find it there. Systems created
        // later are not visible yet.
        sceneSystems[type] = system;
        // Insertion after every system of lower or equal order keeps creation order among equals.
        const int order = system->GetPriorityInfo().order;
        size_t position = sceneSystemsList.size();
        // With orders -5, 0, 0, 10 and a new 0, position goes from 4 to 3 and stops, placing it
        // after the existing zeros.
        while (position > 0 && sceneSystemsList[position - 1]->GetPriorityInfo().order > order)
            --position;
        sceneSystemsList.insert(sceneSystemsList.begin() + position, system);
        system->Init();
    }
}

void Scene::Term()
{
    KPROFILE_SCOPE("void Scene::Term()");
    // Roots first, each with its hierarchy; then whatever is left (objects whose parent is not in
    // this scene), so that every component is disabled before the scene stops.
    while (!gameObjectsSet.dense.empty())
    {
        // A fresh search on each turn, because removal takes whole hierarchies out and hooks may
        // change the set. The pointer is a copy, so the object stays alive while it is removed.
        GameObjectPtr next;
        for (const GameObjectPtr& go : gameObjectsSet.dense)
        {
            if (!go->parent.was_set())
            {
                next = go;
                break;
            }
        }
        if (!next)
            next = gameObjectsSet.dense[0];
        const size_t countBefore = gameObjectsSet.dense.size();
        RemoveGameObject(next);
        if (gameObjectsSet.dense.size() == countBefore)
        {
            // Not taken in by this scene (added before Init): dropped from the set as it is.
            gameObjectsSet.Remove(next);
        }
    }
    // Additions still waiting at this point are discarded without being taken in.
    addedGameObjects.clear();
    ScenePhysicsHooks::Term(*this);

    for (auto& entry : sceneSystems)
    {
        entry.second->Term();
        delete entry.second;
    }
    sceneSystemsList.clear();
    // Swapping with a temporary empties the map and releases its storage as well.
    ke::unordered_map<const ReflectedTypeBase*, SceneSystemBase*>().swap(sceneSystems);
    // isInitCalled stays true, and that pair of values tells OnAfterDeserializeCallback to start
    // the scene again.
    isInited = false;
}

void Scene::Update()
{
    KPROFILE_SCOPE("void Scene::Update()");
    // Components go first, then the systems in priority order, then physics, so physics sees what
    // both changed in this step.
    RunPass(updateSetsOrder, currentUpdateType, currentUpdateIdx, false);
    for (size_t i = 0; i < sceneSystemsList.size(); ++i)
        sceneSystemsList[i]->Update();
    ScenePhysicsHooks::Update(*this);
}

void Scene::RenderUpdate()
{
    KPROFILE_SCOPE("void Scene::RenderUpdate()");
    RunPass(renderUpdateSetsOrder, currentRenderUpdateType, currentRenderUpdateIdx, true);
    // The queues are worked off after the component pass has ended and before the systems run, so
    // systems see the updated set of objects.
    ProcessRemovedGameObjects();
    ProcessAddedGameObjects();
    for (size_t i = 0; i < sceneSystemsList.size(); ++i)
        sceneSystemsList[i]->RenderUpdate();
    ScenePhysicsHooks::RenderUpdate(*this);
}

void Scene::DrawSystems(const ICamera& camera)
{
    // Goes in the map's order, not in the priority order of sceneSystemsList.
    for (auto& entry : sceneSystems)
        entry.second->Draw(camera);
}

// walkedType and cursor refer to members of the scene, through which LeaveSet corrects the walk
// when a callback disables a component. A component that joins the walked set during the pass is
// still called in it.
void Scene::RunPass(SetsInCreationOrder& order, ReflectedTypeBase*& walkedType, int& cursor, bool renderPass)
{
    // `order` may grow during the pass; its size is re-read like the sets' sizes.
    for (size_t i = 0; i < order.size(); ++i)
    {
        // The order list holds pointers into the set map, so the map must keep its sets in place
        // when new types are added.
        SparseComponentsSet& set = *order[i].second;
        walkedType = order[i].first;
        for (cursor = 0; cursor < int(set.dense.size()); ++cursor)
        {
            Component* c = set.dense[size_t(cursor)];
            if (renderPass)
                c->RenderUpdate();
            else
                c->Update();
        }
        // A negative cursor tells LeaveSet that no position of this set needs correcting any more.
        cursor = -1;
    }
    walkedType = nullptr;
}

// ---------------------------------------------------------------------------
// Taking objects in and letting them go.

bool Scene::IsOwnHandle(const tinystl::weak_ptr<Scene>& handle) const
{
    // Compares the shared control blocks, so nothing has to be locked. The null check keeps an
    // empty handle from matching a scene that no shared_ptr owns.
    const tinystl::weak_ptr<Scene> own = weak_from_this();
    return own.mRefCount != nullptr && handle.mRefCount == own.mRefCount;
}

void Scene::AddGameObject(GameObjectPtr go)
{
    if (!go)
        return;
    // Before Init an object is only stored: it gets no scene handle and no component is enabled.
    // Adding it twice has no effect.
    if (!isInitCalled)
    {
        if (!IsInSet(*go, ALL_OBJECTS))
            gameObjectsSet.Insert(go);
        return;
    }
    addedGameObjects.push_back(go);
    ProcessAddedGameObjects();
}

void Scene::RemoveGameObject(GameObjectPtr go)
{
    // The scene handle is set in TakeIn, so objects of another scene and objects never taken in
    // are ignored here.
    if (!go || !IsOwnHandle(go->sceneWeak))
        return;
    // Only the named object is detached from its parent. Its children stay attached and follow it
    // through the queue.
    go->SetParent(GameObjectPtr());
    removedGameObjects.push_back(go);
    ProcessRemovedGameObjects();
}

void Scene::ProcessAddedGameObjects()
{
    KPROFILE_SCOPE("void Scene::ProcessAddedGameObjects()");
    if (disableProcessAddedGameObjects)
        return;
    // The cursor is a member so that a nested call, made by a hook that adds an object, goes on
    // where this one stands. With A and B queued, if A's hook adds C, the nested call takes in B
    // and C, clears the queue and resets the cursor; this loop then finds 0 < 0 false and ends.
    while (++currentProcessAddedGameObjectsIdx < int(addedGameObjects.size()))
    {
        // A copy, because the queue may grow or be cleared while the object is taken in.
        const GameObjectPtr go = addedGameObjects[size_t(currentProcessAddedGameObjectsIdx)];
        if (!go)
            continue;
        // Also an object held by a set already (inactive here, or in another scene): its slot is taken.
        if (IsInSet(*go, ACTIVE_OBJECTS) || IsInSet(*go, ALL_OBJECTS))
        {
            Log(LogLevel::Error, "Trying to add already added gameObject");
            continue;
        }
        TakeIn(go);
    }
    currentProcessAddedGameObjectsIdx = -1;
    addedGameObjects.clear();
}

void Scene::TakeIn(const GameObjectPtr& go)
{
    // Empty entries go first, since the loop below dereferences each child without a check.
    GameObject::DropEmptyEntries(go->children);
    for (const GameObjectPtr& child : go->children)
    {
        child->parent = go;
        // Children are queued, not taken in here, so their parent is already activated when their
        // turn comes and they can read its hierarchy state.
        addedGameObjects.push_back(child);
    }
    gameObjectsSet.Insert(go);
    GameObject::DropEmptyEntries(go->components);
    for (const tinystl::shared_ptr<Component>& c : go->components)
        c->m_gameObject = go;
    go->sceneWeak = weak_from_this();
    // SetGameObjectActive returns early without this flag, so it has to be set first.
    go->SetRuntimeFlag(GameObject::RuntimeFlags::IsInActiveScene, true);
    SetGameObjectActive(go, go->IsActiveSelf());
}

void Scene::ProcessRemovedGameObjects()
{
    KPROFILE_SCOPE("void Scene::ProcessRemovedGameObjects()");
    // A removal requested from an OnDisable hook only joins the queue; the loop already running
    // re-reads the size and reaches it.
    if (isInsideRemoveGameObject)
        return;
    isInsideRemoveGameObject = true;
    for (size_t i = 0; i < removedGameObjects.size(); ++i)
    {
        const GameObjectPtr go = removedGameObjects[i];
        if (!go)
            continue;
        LetGo(go);
        // Children are let go after their parent. One may still be in the queue of additions when
        // a hook removed the parent during its own intake.
        for (const GameObjectPtr& child : go->children)
            removedGameObjects.push_back(child);
    }
    removedGameObjects.clear();
    isInsideRemoveGameObject = false;
}

void Scene::LetGo(const GameObjectPtr& go)
{
    if (!IsInSet(*go, ALL_OBJECTS))
    {
        // Still waiting in the queue of additions: it is never taken in.
        for (size_t i = 0; i < addedGameObjects.size(); ++i)
        {
            if (addedGameObjects[i] == go)
            {
                addedGameObjects.erase(addedGameObjects.begin() + i);
                // Erasing at or before the cursor shifts the later entries down by one; stepping
                // back keeps the next one from being skipped.
                if (int(i) <= currentProcessAddedGameObjectsIdx)
                    --currentProcessAddedGameObjectsIdx;
                break;
            }
        }
        return;
    }
    if (isInited)
    {
        // SetGameObjectActive overwrites the object's own active state. It is restored afterwards,
        // so the object comes back as it was if it is added again.
        const bool wasActiveSelf = go->IsActiveSelf();
        SetGameObjectActive(go, false);
        go->SetActiveSelfFlag(wasActiveSelf);
        // Cleared only after deactivation, which needs the flag; OnDisable hooks therefore still
        // find the object in its scene.
        go->SetRuntimeFlag(GameObject::RuntimeFlags::IsInActiveScene, false);
        go->sceneWeak.reset();
    }
    gameObjectsSet.Remove(go);
}

void Scene::SetGameObjectActive(const GameObjectPtr& go, bool active)
{
    if (!go)
        return;
    // The object's own state is stored even outside a scene, and TakeIn applies it later.
    go->SetActiveSelfFlag(active);
    if (!go->HasRuntimeFlag(GameObject::RuntimeFlags::IsInActiveScene))
        return;
    if (active)
    {
        // Under a parent that is inactive in its hierarchy, an object asked to be active falls
        // through to the leaving branch below.
        const GameObjectPtr parentGo = go->GetParent();
        if (!parentGo || parentGo->IsActiveInHierarchy())
        {
            // Already active: going on would insert the object into the set a second time.
            if (go->IsActiveInHierarchy())
                return;
            // Set before the components are enabled, because EnableComponentsOf stops as soon as
            // it finds the flag cleared.
            go->SetRuntimeFlag(GameObject::RuntimeFlags::IsActiveInHierarchy, true);
            activeGameObjectsSet.Insert(go);
            EnableComponentsOf(*go);
            return;
        }
    }
    // Leaving the hierarchy; children keep their own state.
    const bool wasActive = go->IsActiveInHierarchy();
    go->SetRuntimeFlag(GameObject::RuntimeFlags::IsActiveInHierarchy, false);
    if (!wasActive || !IsInSet(*go, ACTIVE_OBJECTS))
        return;
    // Taken out before the hooks run, so a component added by an OnDisable hook is not enabled by
    // AddComponent.
    activeGameObjectsSet.Remove(go);
    DisableComponentsOf(*go);
}

void Scene::EnableComponentsOf(GameObject& go)
{
    // A hook may remove components from the list (then the next one sits at the same position)
    // or let the object leave the hierarchy (then the rest stays disabled).
    for (size_t i = 0; i < go.components.size() && go.IsActiveInHierarchy();)
    {
        Component* c = go.components[i].get();
        SetComponentEnabledInternal(c, true);
        // With A, B, C, if A's hook removes A, B moves to position 0 and i stays there, so B is
        // not skipped.
        if (i < go.components.size() && go.components[i].get() == c)
            ++i;
    }
}

void Scene::DisableComponentsOf(GameObject& go)
{
    // Runs in the reverse of the enabling order and stops if a hook makes the object active again.
    for (size_t i = go.components.size(); i > 0 && !go.IsActiveInHierarchy(); --i)
    {
        // A hook may shorten the list: when it goes from 4 entries to 2, i = 3 is passed over and
        // i = 2 continues.
        if (i <= go.components.size())
            SetComponentEnabledInternal(go.components[i - 1].get(), false);
    }
}

Scene::GameObjectPtr Scene::FindGameObjectByTag(const ke::string& tag)
{
    // Inactive objects are searched too. When several carry the tag, the first in the set's
    // present order is returned.
    for (const GameObjectPtr& go : gameObjectsSet.dense)
    {
        if (HasTag(*go, tag))
            return go;
    }
    return GameObjectPtr();
}

ke::vector<Scene::GameObjectPtr> Scene::FindAllGameObjectByTag(const ke::string& tag)
{
    ke::vector<GameObjectPtr> found;
    for (const GameObjectPtr& go : gameObjectsSet.dense)
    {
        if (HasTag(*go, tag))
            found.push_back(go);
    }
    return found;
}

void* Scene::GetSystem(const ReflectedTypeBase* type) const
{
    // The exact type wins; otherwise a system whose type is assignable to the requested one is
    // returned, in map order if several fit. The void pointer is the address of the
    // SceneSystemBase.
    const auto exact = sceneSystems.find(type);
    if (exact != sceneSystems.end())
        return exact->second;
    for (const auto& entry : sceneSystems)
    {
        if (ReflectedTypeBase::IsAssignable(type, entry.first))
            return entry.second;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Components.

void Scene::AddComponent(const GameObjectPtr& go, const tinystl::shared_ptr<Component>& c)
{
    if (!go || !c)
        return;
    go->components.push_back(c);
    c->m_gameObject = go;
    // On an object that is not active this leaves a new component disabled; activating the object
    // enables it later.
    SetComponentEnabledInternal(c.get(), IsInSet(*go, ACTIVE_OBJECTS));
}

void Scene::RemoveComponent(const GameObjectPtr& go, const tinystl::shared_ptr<Component>& c)
{
    if (!go || !c)
        return;
    bool holds = false;
    for (const tinystl::shared_ptr<Component>& entry : go->components)
        holds = holds || entry.get() == c.get();
    // Without this check a component of another object would be disabled here.
    if (!holds)
        return;
    // Disabled while the object still lists it, so OnDisable runs on a component that is still
    // attached.
    SetComponentEnabledInternal(c.get(), false);
    go->EraseComponentEntry(c);
}

// In edit mode only types marked with ExecuteInEditModeAttribute run. Others still carry the
// enabled flag, but get no hooks and join no update set.
bool Scene::RunsCallbacksOf(const Component* c) const
{
    return !isEditMode || c->GetType()->FindAttribute(ExecuteInEditModeAttribute::TypeOf()) != nullptr;
}

void Scene::SetComponentEnabledInternal(Component* c, bool enabled)
{
    // Repeated requests end here, so OnEnable and OnDisable are not called twice in a row for the
    // same state.
    if (!c || c->IsEnabled() == enabled)
        return;
    if (enabled)
        EnableComponent(c);
    else
        DisableComponent(c);
}

void Scene::EnableComponent(Component* c)
{
    // Set before the hook, so that a component disabling itself inside OnEnable is noticed by the
    // check after it and stays out of the sets.
    c->flags = c->flags | Component::IS_ENABLED;
    if (!RunsCallbacksOf(c))
        return;
    c->OnEnable();
    if (!c->IsEnabled())
        return;
    const ComponentAttribute* attribute = FindComponentAttribute(c);
    if (!attribute)
    {
        Log(LogLevel::Error, "Component type '%s' has no ComponentAttribute: it is never updated", c->GetType()->GetName());
        return;
    }
    ReflectedTypeBase* type = c->GetType();
    if (WantsSet(c, attribute, true))
        GetRenderUpdateSet(type).Insert(c);
    if (WantsSet(c, attribute, false))
        GetFixedUpdateSet(type).Insert(c);
}

void Scene::DisableComponent(Component* c)
{
    // Cleared first, so a nested request to disable the same component returns at once.
    c->flags = Component::FLAGS(c->flags & ~uint32_t(Component::IS_ENABLED));
    if (!RunsCallbacksOf(c))
        return;
    // The component leaves every set it holds a slot in, whatever its flags say by now. One that
    // should be in a set but is not was disabled inside its own OnEnable: it gets no OnDisable.
    const bool leftRenderSet = LeaveSet(enabledRenderUpdateComponentsSet, renderUpdateSetsOrder, Component::RENDER_UPDATE, c,
                                        currentRenderUpdateType, currentRenderUpdateIdx);
    const bool leftUpdateSet =
        LeaveSet(enabledUpdateComponentsSet, updateSetsOrder, Component::UPDATE, c, currentUpdateType, currentUpdateIdx);
    const ComponentAttribute* attribute = FindComponentAttribute(c);
    if ((WantsSet(c, attribute, true) && !leftRenderSet) || (WantsSet(c, attribute, false) && !leftUpdateSet))
        return;
    // Called after the component has left its sets, so no update from them can follow unless it is
    // enabled again.
    c->OnDisable();
}

// Returns whether the component was really in the set, which DisableComponent uses to decide on
// OnDisable. walkedType and cursor describe the pass that may be running over these sets.
bool Scene::LeaveSet(ComponentSets& sets, SetsInCreationOrder& order, uint32_t slotType, Component* c,
                     ReflectedTypeBase* walkedType, int& cursor)
{
    if (c->sparseIndex[slotType] == Component::NO_SLOT)
        return false;
    ReflectedTypeBase* type = c->GetType();
    SparseComponentsSet& set = FindOrCreateSet(sets, order, type, slotType);
    // The slot may be held in a renderer list instead (types without per-step work use theirs there).
    if (!set.Contains(c))
        return false;
    // Read before Remove, which gives the position to another member or drops it.
    const int position = set.PositionOf(c);
    set.Remove(c);
    // No correction is needed when another type is being walked, no pass is running, or the
    // component has not had its turn yet.
    if (walkedType != type || cursor < 0 || position > cursor)
        return true;
    // Positions up to the cursor have been called in this pass. When the last member moved into a
    // passed position, it trades places with the member at the cursor (called already), so that it
    // is still called once; either way the pass steps back by one.
    if (position < cursor && cursor < int(set.dense.size()))
        set.SwapPositions(position, cursor);
    // With A, B, C, D and the cursor on C, removing A gives D, B, C; the swap makes it C, B, D and
    // the cursor drops to 1, so D is called next.
    --cursor;
    return true;
}

SparseComponentsSet& Scene::FindOrCreateSet(ComponentSets& sets, SetsInCreationOrder& order, ReflectedTypeBase* type,
                                            uint32_t slotType)
{
    auto found = sets.find(type);
    if (found == sets.end())
    {
        SparseComponentsSet& created = sets[type];
        // Types are walked in the order in which their sets were first needed, since this list
        // only grows at its end here.
        order.push_back(tinystl::pair<ReflectedTypeBase*, SparseComponentsSet*>(type, &created));
        found = sets.find(type);
    }
    // Tells the set which sparseIndex slot of its components to use, so it has to be in place
    // before the caller works with the set.
    found->second.type = slotType;
    return found->second;
}

SparseComponentsSet& Scene::GetFixedUpdateSet(ReflectedTypeBase* type)
{
    return FindOrCreateSet(enabledUpdateComponentsSet, updateSetsOrder, type, Component::UPDATE);
}

SparseComponentsSet& Scene::GetRenderUpdateSet(ReflectedTypeBase* type)
{
    return FindOrCreateSet(enabledRenderUpdateComponentsSet, renderUpdateSetsOrder, type, Component::RENDER_UPDATE);
}

// ---------------------------------------------------------------------------
// Serialization.

void Scene::OnBeforeSerializeCallback()
{
    // Starts empty because the list of an earlier save is left in place by
    // OnAfterSerializeCallback.
    gameObjects.clear();
    for (const GameObjectPtr& go : gameObjectsSet.dense)
    {
        // Only roots are listed; after loading, TakeIn gives the children their parent again from
        // each root's children list.
        if (!go->parent.was_set() && !go->HasRuntimeFlag(GameObject::RuntimeFlags::DontSerialize))
            gameObjects.push_back(go);
    }
}

void Scene::OnAfterSerializeCallback()
{
    // The writer still collects the owned objects from `gameObjects` after this call.
}

void Scene::OnBeforeDeserializeCallback()
{
    // The old objects are let go and their components disabled before loading overwrites the
    // fields.
    if (isInitCalled && isInited)
        Term();
}

void Scene::OnAfterDeserializeCallback()
{
    for (const GameObjectPtr& go : gameObjects)
    {
        // Empty entries and objects that already hold a slot are passed over.
        if (go && !IsInSet(*go, ALL_OBJECTS))
            gameObjectsSet.Insert(go);
    }
    gameObjects.clear();
    // The scene was running before the load: Init would return early unless isInitCalled is reset.
    // A scene not yet started keeps the objects in its set until Init.
    if (isInitCalled && !isInited)
    {
        isInitCalled = false;
        Init(isEditMode);
    }
}

static TypeRegistrator sceneRegistrator(Scene::TypeOf());
