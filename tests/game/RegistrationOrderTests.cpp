// The game's registration order: its files register before the engine's, in the order of the
// game's source list, so its systems and scene systems come first among equal priorities.

#include <string>
#include <vector>
#include "RegistryNames.h"
#include "TestSupport.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/ReflectedTypeBase.h"
#include "KEngine/System.h"

// Nothing is started here: the test only reads lists that registration filled before its body
// runs.
TEST_CASE("The game registers its systems, scene systems, types and library before the engine's, in file order")
{
    GameLibraryStaticStorage& storage = GameLibraryStaticStorage::Get();

    // The list's own size is passed as the limit, so only the head of the registry is compared and
    // later entries may change freely.
    const std::vector<std::string> systems = {"GameEvents", "GloamrunGame", "AudioSystem"};
    CHECK(FirstNames(storage.GetSystemRegistrators(), systems.size(),
                     [](SystemRegistratorBase* registrator) { return std::string(registrator->systemName); }) == systems);

    // The comparison is by position, so a scene system registered ahead of these shifts them all
    // and fails the test.
    const std::vector<std::string> sceneSystems = {"TouchGamepadsSystem", "CorpseRemoveSystem", "BulletSystem",
                                                   "BulletDecalsSystem", "UISystem"};
    CHECK(FirstNames(storage.GetSceneSystemRegistrators(), sceneSystems.size(),
                     [](SceneSystemRegistratorBase* registrator) { return std::string(registrator->systemName); }) ==
          sceneSystems);

    // A type added to the game, or a source file moved in its list, needs the same change at the
    // matching place here; adding the name at the end is not enough.
    const std::vector<std::string> types = {"TouchGamepads", "TopDownCameraRig", "PrefabWithWeight",
                                            "RandomObjectSpawner", "PostProcessingEffect", "PlayerController",
                                            "Health", "Gun", "Grenade", "CheckpointAmmo", "GameplaySceneScenario", "EnvironmentSetter", "EnemyCreepController",
                                            "CorpseRemoveSystem", "BulletSystem", "BulletSettings",
                                            "BulletSystemSettings", "BulletDecalsSystem", "BulletDecal", "Test"};
    CHECK(FirstNames(storage.GetRegisteredTypes(), types.size(),
                     [](ReflectedTypeBase* type) { return std::string(type->GetName()); }) == types);

    const auto& libraries = storage.GetStaticLibraries();
    // REQUIRE stops the test before libraries[0] is read from an empty list.
    REQUIRE(libraries.size() >= 1);
    CHECK(std::string(libraries[0].first) == "Gloamrun");
}
