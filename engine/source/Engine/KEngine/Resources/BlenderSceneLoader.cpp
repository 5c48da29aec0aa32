/*
 * Builds a tree of game objects from a model's node tree when the component is enabled, and takes
 * it down when the component is disabled. OnEnable starts AddToNodes at the root node; that method
 * makes one object, hands mesh nodes to AddMeshComponents, then calls itself for the children. The
 * accumulated world matrix travels down the recursion, while one renderer counter is shared by
 * reference across the whole walk. createdObjects links the two halves: OnDisable undoes what that
 * list holds. The TypeOf functions describe the types for reflection, and the registrators at the
 * end run them during static initialisation.
 */
#include "KEngine/Resources/BlenderSceneLoader.h"

#include <algorithm>
#include <string.h>
#include "KEngine/Resources/Animation.h"
#include "KEngine/GameObject.h"
#include "KEngine/Logging.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Physics/MeshCollider.h"
#include "KEngine/Physics/RigidBody.h"
#include "KEngine/Profiler.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/MeshRenderer.h"
#include "KEngine/Scene.h"
#include "KEngine/Transform.h"

namespace
{
    constexpr const char* kStaticGeometryLayer = "staticGeom";

    // Matches the word anywhere in the name and is case-sensitive: "wall_hidden_01" is hidden,
    // "Hidden wall" is not.
    bool IsHiddenMesh(const Mesh& mesh)
    {
        return strstr(mesh.name.c_str(), "hidden") != nullptr;
    }
}

ReflectedTypeBase* BlenderClassLoaderMaterialMapping::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<BlenderClassLoaderMaterialMapping>(
        staticType, "BlenderClassLoaderMaterialMapping", [](ReflectedTypeBase* t) {
            ReflectUtils::AddVar(t, "from", &BlenderClassLoaderMaterialMapping::from);
            ReflectUtils::AddVar(t, "to", &BlenderClassLoaderMaterialMapping::to);
        });
}

ReflectedTypeBase* BlenderClassLoaderAssetMapping::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<BlenderClassLoaderAssetMapping>(
        staticType, "BlenderClassLoaderAssetMapping", [](ReflectedTypeBase* t) {
            ReflectUtils::AddVar(t, "prefab", &BlenderClassLoaderAssetMapping::prefab);
            ReflectUtils::AddVar(t, "name", &BlenderClassLoaderAssetMapping::name);
        });
}

// Registers the fields that configure the build. createdObjects is not among them, as it holds
// only the result of the last enable.
ReflectedTypeBase* BlenderSceneLoader::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<BlenderSceneLoader>(staticType, "BlenderSceneLoader", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<BlenderSceneLoader, Component>(t);
        t->AddAttribute<ComponentAttribute>(false, false);
        t->AddAttribute<ExecuteInEditModeAttribute>();
        ReflectUtils::AddVar(t, "materialMapping", &BlenderSceneLoader::materialMapping);
        ReflectUtils::AddVar(t, "forceNonStaticMeshes", &BlenderSceneLoader::forceNonStaticMeshes);
        ReflectUtils::AddVar(t, "scene", &BlenderSceneLoader::scene);
        ReflectUtils::AddVar(t, "addRigidBodies", &BlenderSceneLoader::addRigidBodies);
        ReflectUtils::AddVar(t, "dynamicRigidBodies", &BlenderSceneLoader::dynamicRigidBodies);
        ReflectUtils::AddVar(t, "disableCreation", &BlenderSceneLoader::disableCreation);
        ReflectUtils::AddVar(t, "lightmapMeshIndices", &BlenderSceneLoader::lightmapMeshIndices);
    });
}

void BlenderSceneLoader::OnEnable()
{
    KPROFILE_SCOPE("void BlenderSceneLoader::OnEnable()");
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    if (!scene || disableCreation || !owner)
        return;
    const tinystl::shared_ptr<Transform> ownTransform = owner->transform();
    // The root node is placed relative to the owner's matrix; an owner without a transform counts
    // as sitting at the origin.
    const ke::Matrix4 rootMatrix = ownTransform ? ownTransform->GetMatrix() : ke::Matrix4::Identity();
    // Starts from zero on each enable, so the same model yields the same renderer numbering every
    // time.
    int32_t meshIndex = 0;
    AddToNodes(scene->rootNode, rootMatrix, owner, meshIndex);
}

void BlenderSceneLoader::OnDisable()
{
    KPROFILE_SCOPE("void BlenderSceneLoader::OnDisable()");
    const tinystl::shared_ptr<Scene> ownScene = GetScene();
    // Outside a scene the objects are only children: they are detached instead.
    for (const tinystl::shared_ptr<GameObject>& created : createdObjects)
    {
        if (ownScene)
            ownScene->RemoveGameObject(created);
        else
            created->SetParent(tinystl::shared_ptr<GameObject>());
    }
    // Drops the references held here, so the next enable starts with an empty list and a later
    // disable does not handle the same objects twice.
    createdObjects.clear();
}

void BlenderSceneLoader::AddToNodes(const FullMeshAsset_Node& node, const ke::Matrix4& parentMatrix,
                                    const tinystl::shared_ptr<GameObject>& parent, int32_t& meshIndex)
{
    // Matrices accumulate from the root: with pure translations, an owner at x = 10, a node at 1
    // and its child at 2 give worlds of 11 and 13.
    const ke::Matrix4 world = parentMatrix * node.localTransformMatrix;
    const tinystl::shared_ptr<GameObject> object = tinystl::make_shared<GameObject>();
    object->SetRuntimeFlag(GameObject::RuntimeFlags::DontSerialize, true);
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    const bool ownerIsStatic = owner && owner->isStatic;
    // Objects take over the owner's static flag. A listed mesh name can only switch it off, and
    // nodes without a mesh are never looked up.
    object->isStatic = node.mesh && IsForcedNonStatic(node.mesh->name) ? false : ownerIsStatic;

    const tinystl::shared_ptr<Transform> transform = tinystl::make_shared<Transform>();
    transform->SetMatrix(world);
    object->AddComponent(transform);
    object->SetParent(parent);
    // Below the parent's transform the local matrix is relative to it: placing the world matrix
    // again keeps the object at `world` instead of applying the parent's matrix twice.
    transform->SetMatrix(world);
    createdObjects.push_back(object);

    if (node.mesh)
        AddMeshComponents(*object, node, meshIndex);

    // Children get the accumulated matrix, not their local one, and the same counter, so numbering
    // continues from one sibling's subtree into the next.
    for (const FullMeshAsset_Node& child : node.childNodes)
        AddToNodes(child, world, object, meshIndex);
}

void BlenderSceneLoader::AddMeshComponents(GameObject& object, const FullMeshAsset_Node& node, int32_t& meshIndex)
{
    const tinystl::shared_ptr<Mesh>& mesh = node.mesh;
    object.tag = mesh->name;
    // Leaves after the tag is set but before the counter moves, so hidden meshes use up no
    // lightmap entry. With meshes A, hidden B and C and lightmapMeshIndices {5, 7}, A gets 5 and C
    // gets 7.
    if (IsHiddenMesh(*mesh))
        return;

    ke::string materialName;
    const tinystl::shared_ptr<Material> material = FindMaterial(node, materialName);
    if (material)
    {
        const tinystl::shared_ptr<MeshRenderer> renderer = tinystl::make_shared<MeshRenderer>();
        renderer->mesh = mesh;
        renderer->material = material;
        // A list shorter than the number of renderers is allowed: the remaining renderers keep the
        // default lightmapMeshIndex.
        if (meshIndex >= 0 && size_t(meshIndex) < lightmapMeshIndices.size())
            renderer->lightmapMeshIndex = lightmapMeshIndices[size_t(meshIndex)];
        // Advances for each renderer, with or without a lightmap entry. A mesh without a material
        // makes no renderer and leaves the count alone.
        ++meshIndex;
        object.AddComponent(renderer);
    }
    if (!mesh->bones.empty())
    {
        const tinystl::shared_ptr<Animator> animator = tinystl::make_shared<Animator>();
        // A model with bones but no animations still gets its Animator, just without a default
        // animation being set.
        if (!scene->animations.empty())
            animator->defaultAnimation = scene->animations[0];
        object.AddComponent(animator);
    }
    if (addRigidBodies)
    {
        const tinystl::shared_ptr<MeshCollider> collider = tinystl::make_shared<MeshCollider>();
        collider->mesh = mesh;
        // One flag drives both shape and body: dynamic bodies get a convex collider, static ones
        // the mesh as it is.
        collider->isConvex = dynamicRigidBodies;
        object.AddComponent(collider);
        const tinystl::shared_ptr<RigidBody> body = tinystl::make_shared<RigidBody>();
        body->SetIsStatic(!dynamicRigidBodies);
        body->SetLayer(kStaticGeometryLayer);
        object.AddComponent(body);
    }
}

// Resolves the index to a name and a material, then lets the mappings override the result. Needs a
// node with a mesh, because the warning prints the mesh's name, and a loaded scene.
tinystl::shared_ptr<Material> BlenderSceneLoader::FindMaterial(const FullMeshAsset_Node& node, ke::string& materialName) const
{
    tinystl::shared_ptr<Material> material;
    const int32_t index = node.materialIndex;
    // The two lists may differ in length, so an index is valid if either covers it. With three
    // names and one material, index 2 gives a name but no material, which a mapping can still
    // supply.
    const size_t materialCount = std::max(scene->materialNames.size(), scene->materials.size());
    // An index of -1 passes without a warning and leaves name and material unset. The sign is
    // tested before the cast, since a negative value would turn into a huge size_t.
    if (index < -1 || (index >= 0 && size_t(index) >= materialCount))
        Log(LogLevel::Warning, "BlenderSceneLoader: material index %d of mesh '%s' is outside the %d materials of the model",
            int(index), node.mesh->name.c_str(), int(materialCount));
    else if (index >= 0)
    {
        if (size_t(index) < scene->materialNames.size())
            materialName = scene->materialNames[size_t(index)];
        if (size_t(index) < scene->materials.size())
            material = scene->materials[size_t(index)];
    }
    // Runs even after a warning. Each mapping is compared with the model's own name, so mappings
    // do not chain: with A to B and B to C, a material named A ends up as B. A matching mapping
    // with a null `to` clears the material, and the mesh then gets no renderer.
    for (const BlenderClassLoaderMaterialMapping& mapping : materialMapping)
        if (mapping.from == materialName)
            material = mapping.to;
    return material;
}

bool BlenderSceneLoader::IsForcedNonStatic(const ke::string& meshName) const
{
    for (const ke::string& name : forceNonStaticMeshes)
        if (name == meshName)
            return true;
    return false;
}

static TypeRegistrator blenderMaterialMappingRegistrator(BlenderClassLoaderMaterialMapping::TypeOf());
static TypeRegistrator blenderAssetMappingRegistrator(BlenderClassLoaderAssetMapping::TypeOf());
static TypeRegistrator blenderSceneLoaderRegistrator(BlenderSceneLoader::TypeOf());
