// The engine's registration order: systems, scene systems and reflected types register in the
// order of the engine's object files, which the engine's source list gives. The test executable's
// own registrators come after the engine's.

#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/ReflectedTypeBase.h"
#include "KEngine/System.h"

#include "RegistryNames.h"
#include "TestSupport.h"

#include <string>
#include <vector>

namespace
{
    // Get() returns the registry by its base type, while the registrator and type lists are read
    // here as members of GameLibraryStaticStorageImpl. The static_cast has no check at run time,
    // so it holds only as long as the object behind Get() really is of that class.
    GameLibraryStaticStorageImpl& EngineStorage()
    {
        return static_cast<GameLibraryStaticStorageImpl&>(GameLibraryStaticStorage::Get());
    }
}

// Each check passes the length of its expected list to FirstNames, so only the front of a registry
// is compared and the test executable's own entries behind it don't matter. A system or type added
// among these has to be put in the list at the same position, or the names after it are off by
// one.
TEST_CASE("The engine registers its systems, scene systems and types in its source order")
{
    // C++ fixes the order of static initialisation within one source file but not between files,
    // so across files this order comes from how the object files are linked. Moving a file in the
    // engine's source list therefore changes this list even when no code has changed.
    const std::vector<std::string> systems = {
        "AudioSystem", "AudioSystemInternal", "PhysicsSystem", "MeshColliderStorageSystem", "ImGuiTestSystem", "LuaSystem", "UIDebugTextSystem", "SceneEnvironmentSystem",
        "StringsStorageSystem", "ShadowmapBufferSystem",
        "SceneManager",
        "Time", "Resources", "RenderEvents", "Render", "ParticleSystemLayout", "VertexLayoutSystem", "Input", "Graphics", "GlobalScheduler", "Engine", "DecalSystem", "DbgVarsSystem",
        "CompressionSystem", "Cmd", "AssetDatabase"};
    // The names are turned into std::string so that == compares their characters and not the
    // addresses of the literals.
    CHECK(FirstNames(EngineStorage().systemRegistrators, systems.size(),
                     [](SystemRegistratorBase* registrator) { return std::string(registrator->systemName); }) == systems);

    // These seven also occur in the list of types below, in the same relative order, because both
    // lists follow the same object files. Moving one of those files means editing both.
    const std::vector<std::string> sceneSystems = {"UISystem", "SceneTime", "ParticleSystem", "SceneInput",
                                                   "GlobalInputsState", "GameplayRenderData",
                                                   "DecalAmountLimiterSystem"};
    // The TestSceneSystem registrator in SystemTests.cpp lands in this same list, which is why the
    // comparison must stop after the expected names.
    CHECK(FirstNames(EngineStorage().sceneSystemRegistrators, sceneSystems.size(),
                     [](SceneSystemRegistratorBase* registrator) { return std::string(registrator->systemName); }) ==
          sceneSystems);

    // A name can stand both here and among the systems: Time is in both lists, Resources only in
    // the systems. TimeSettings, Time and SceneTime must stay neighbours, since the time module's
    // test expects their indices to follow one another.
    const std::vector<std::string> types = {
        "Test", "TestInh", "void", "uint32_t", "uint64_t", "int32_t", "int64_t", "float", "double", "bool", "string",
        "string_view", "Object", "FloatFieldRangeAttribute", "OwnedObjectFieldAttribute",
        "DependOnObjectFieldAttribute", "FloatCurveRangeAttribute", "EditorButtonAttribute", "FunctionAttribute",
        "Vector2", "Vector3", "Vector4", "Quaternion", "Vector2Int", "Vector3Int", "Matrix4", "Mathf", "Random",
        "RectInt", "Color", "AABB", "AudioSystem", "PhysicsInterpolationMode", "RemoveOnRenderUpdate", "PhysicsLayer",
        "PhysicsSettings", "PhysicsWorld", "MeshCollider", "LuaSystem", "LuaSettings", "UISystem", "UITransform",
        "UICanvas", "UICanvas3DPivot", "UIText", "UIImage", "TextAlignHorizontal", "TextAlignVertical", "UIButton",
        "UISimpleButtonColors", "PackedSH", "BakedLightmapData", "SceneEnvironment", "SHField", "ShadowSettings", "SceneManager",
        "TimeSettings", "Time", "SceneTime",
        "BgfxRendererType", "BackBufferFormat", "RenderDebugDrawType", "Render", "MsaaType", "RenderSettings", "ParticleSystem",
        "SDL_Scancode", "SDL_GamepadButton", "SDL_GamepadAxis", "MouseButton", "InputButtonMapping",
        "InputAxisMapping", "InputSettings", "Input", "SceneInput", "GlobalInputsState",
        "GlobalInputsDebugSettings", "Graphics", "GameplayRenderData", "Platform", "Engine", "DecalParameters",
        "Decal", "DecalAmountLimiterSystem", "DecalAmountLimiter", "AssetDatabase",
        "SystemBase", "DbgDrawHandle", "Dbg", "Component", "ComponentAttribute", "ExecuteInEditModeAttribute",
        "GameObject", "GameObject::Flags", "Transform", "Prefab", "Scene", "TextureWrapMode", "TextureSamplingMode",
        "TextureFormat", "TextureMeta", "TextureLibraryMeta", "Texture", "Sprite", "FullMeshAsset", "Mesh",
        "ModelAnimationsMeta", "ModelMeta", "LibraryMeshMeta", "Animator", "MeshAnimation", "ShaderDefine",
        "ShaderInclude", "VertexShader", "PixelShader", "Shader", "ShaderLibraryMeta", "AssetWithModificationDate",
        "MaterialProperty_Color", "MaterialProperty_Vector", "MaterialProperty_Texture", "ShaderParameters",
        "Material", "RenderPreset", "DefaultRenderAssets", "ShadowDrawingMode", "Light", "DirLight", "PointLight",
        "SpotLight", "CameraFovType", "Camera", "RandomDistributionType", "ParticleEmitterSourceType",
        "ParticleEmitter", "ParticleEmitterRoot", "FloatCurveKeyValue", "FloatCurve", "ColorCurveKeyValue", "ColorCurve",
        "RandomDistribution", "RandomDistributionVector3", "RenderDebugging", "OnTriggerEnterEvent", "AllowedDOFs", "RigidBody", "PhysicsBody",
        "Collider", "SphereCollider", "BoxCollider", "CapsuleCollider", "MeshRendererAbstract", "MeshRenderer",
        "BlenderClassLoaderMaterialMapping", "BlenderClassLoaderAssetMapping", "BlenderSceneLoader", "AudioClip",
        "AudioListenerComponent", "AudioSourceComponent", "LuaScript", "LuaComponent", "InstancedMeshRendererComponent"};
    // Types carry their name behind GetName(), where the registrators above have a systemName
    // field.
    CHECK(FirstNames(EngineStorage().registeredTypes, types.size(),
                     [](ReflectedTypeBase* type) { return std::string(type->GetName()); }) == types);
}
