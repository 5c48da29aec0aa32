#pragma once
// A world: its game objects with their components, the per-type sets of enabled components that
// receive Update and RenderUpdate, one instance of every registered scene system, and the lists
// that renderers, lights, cameras and decals fill while they are enabled. Objects are taken in
// and let go through two queues, so adding and removing is safe while components run.
//
// Reentrancy: components' OnEnable, OnDisable, Update and RenderUpdate may add and remove game
// objects and enable and disable components. The queue cursors are members and sizes are re-read
// every step; a component disabled during the pass over its type is taken out at once, and a
// component that is in its type's set when the pass reaches that set, or enters it during that
// set's walk, is called exactly once unless it leaves first.
//
// Always made through a shared pointer (tinystl::make_shared or the reflected type's MakeShared):
// the scene hands its own weak handle to its systems and game objects.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/ComponentsUpdateSet.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/UnorderedMap.h"
#include "KEngine/Types/Vector.h"
#include <TINYSTL/pair.h>

class Component;
class GameObject;
class SceneSystemBase;
class ICamera;
class PhysicsWorld;
class DirLight;
class PointLight;
class SpotLight;
class Camera;
class Decal;
class InstancedMeshRenderer;
class SceneEnvironment;

class Scene : public Object,
              public IOnBeforeSerializeCallback,
              public IOnAfterSerializeCallback,
              public IOnBeforeDeserializeCallback,
              public IOnAfterDeserializeCallback,
              public tinystl::enable_shared_from_this<Scene>
{
    KE_REFLECTED_OBJECT()

    using GameObjectPtr = tinystl::shared_ptr<GameObject>;
    using ComponentSets = ke::unordered_map<ReflectedTypeBase*, SparseComponentsSet>;
    // The sets of one ComponentSets map in creation order.
    using SetsInCreationOrder = ke::vector<tinystl::pair<ReflectedTypeBase*, SparseComponentsSet*>>;

    // Renderer lists: filled by the rendering components while they are enabled.
    SparseComponentsSet enabledMeshRenderers;
    SparseComponentsSet enabledShadowCasters;
    ke::vector<DirLight*> dirLights;
    ke::vector<PointLight*> pointLights;
    ke::vector<Camera*> cameras;
    ke::vector<SpotLight*> spotLights;
    ke::vector<Decal*> decals;
    ke::vector<InstancedMeshRenderer*> enabledInstancedMeshRenderers;
    // Sky, exposure and baked lighting the renderer draws the scene with; may be empty.
    tinystl::shared_ptr<SceneEnvironment> environment;
    // Created by Init once the physics subsystem provides worlds.
    tinystl::shared_ptr<PhysicsWorld> physicsWorld;

    SparseGameObjectsSet gameObjectsSet;
    // The root objects as written to or read from the document; empty otherwise.
    ke::vector<GameObjectPtr> gameObjects;
    SparseGameObjectsSet activeGameObjectsSet;

    ke::unordered_map<const ReflectedTypeBase*, SceneSystemBase*> sceneSystems;  // owned
    ke::vector<SceneSystemBase*> sceneSystemsList;  // by priority

    bool isInitCalled = false;
    bool isInited = false;
    bool isEditMode = false;

    ke::vector<GameObjectPtr> addedGameObjects;
    ke::vector<GameObjectPtr> removedGameObjects;

    ComponentSets enabledRenderUpdateComponentsSet;
    ComponentSets enabledUpdateComponentsSet;
    int currentRenderUpdateIdx = -1;
    int currentUpdateIdx = -1;
    ReflectedTypeBase* currentUpdateType = nullptr;
    ReflectedTypeBase* currentRenderUpdateType = nullptr;
    int currentProcessAddedGameObjectsIdx = -1;
    bool isInsideRemoveGameObject = false;
    bool disableProcessAddedGameObjects = false;

    Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    // A scene dropped while running is stopped first.
    ~Scene() override;

    // Creates the scene systems, takes in the objects added so far and enables their components.
    // A second call does nothing.
    void Init(bool isEditMode);
    // Lets every object go (components disabled), then terminates and deletes the systems.
    void Term();
    void Update();
    void RenderUpdate();
    void DrawSystems(const ICamera& camera);

    void AddGameObject(GameObjectPtr go);
    // Ignored for an empty pointer and for objects this scene has not taken in.
    void RemoveGameObject(GameObjectPtr go);
    void SetGameObjectActive(const GameObjectPtr& go, bool active);

    void AddComponent(const GameObjectPtr& go, const tinystl::shared_ptr<Component>& c);
    void RemoveComponent(const GameObjectPtr& go, const tinystl::shared_ptr<Component>& c);
    // The only place where a component's IS_ENABLED changes in a scene.
    void SetComponentEnabledInternal(Component* c, bool enabled);

    SparseComponentsSet& GetFixedUpdateSet(ReflectedTypeBase* type);
    SparseComponentsSet& GetRenderUpdateSet(ReflectedTypeBase* type);

    GameObjectPtr FindGameObjectByTag(const ke::string& tag);
    ke::vector<GameObjectPtr> FindAllGameObjectByTag(const ke::string& tag);
    // Every object the scene holds, in set order.
    const ke::vector<GameObjectPtr>& GetAllGameObjects() const { return gameObjectsSet.dense; }

    // The system stored under `type`, else the first one whose type derives from it; null when none.
    void* GetSystem(const ReflectedTypeBase* type) const;
    const ke::vector<SceneSystemBase*>& GetAllSystems() const { return sceneSystemsList; }
    bool IsInEditMode() const { return isEditMode; }
    bool IsInited() const { return isInited; }

    void OnBeforeSerializeCallback() override;
    void OnAfterSerializeCallback() override;
    void OnBeforeDeserializeCallback() override;
    void OnAfterDeserializeCallback() override;

private:
    void CreateSceneSystems();
    void ProcessAddedGameObjects();
    void ProcessRemovedGameObjects();
    void TakeIn(const GameObjectPtr& go);
    void LetGo(const GameObjectPtr& go);
    void EnableComponentsOf(GameObject& go);
    void DisableComponentsOf(GameObject& go);
    bool IsOwnHandle(const tinystl::weak_ptr<Scene>& handle) const;
    bool RunsCallbacksOf(const Component* c) const;
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    // Takes `c` out of its type's set of `sets`, keeping a running pass exact; false when `c`
    // holds no slot there.
    bool LeaveSet(ComponentSets& sets, SetsInCreationOrder& order, uint32_t slotType, Component* c,
                  ReflectedTypeBase* walkedType, int& cursor);
    SparseComponentsSet& FindOrCreateSet(ComponentSets& sets, SetsInCreationOrder& order, ReflectedTypeBase* type,
                                         uint32_t slotType);
    void RunPass(SetsInCreationOrder& order, ReflectedTypeBase*& walkedType, int& cursor, bool renderPass);

    // The sets of each map in creation order: passes walk these, so a set created during a pass
    // is visited later in that pass and no rehash of the map can reorder a running pass.
    SetsInCreationOrder updateSetsOrder;
    SetsInCreationOrder renderUpdateSetsOrder;
};
