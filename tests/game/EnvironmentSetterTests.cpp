// The environment setter: the last one enabled sets the scene's environment; disabling restores
// nothing.

#include "GameTestSupport.h"
#include "Gloamrun/EnvironmentSetter.h"
#include "KEngine/Render/SceneEnvironment.h"

namespace
{
    tinystl::shared_ptr<EnvironmentSetter> AddSetter(Arena& arena, const tinystl::shared_ptr<SceneEnvironment>& environment)
    {
        auto setter = tinystl::make_shared<EnvironmentSetter>();
        setter->environment = environment;
        arena.AddObject({0.0f, 0.0f, 0.0f})->AddComponent(setter);
        arena.Step();
        return setter;
    }
}

TEST_CASE("The setter enabled last decides the scene's environment")
{
    Arena arena;
    auto dusk = tinystl::make_shared<SceneEnvironment>();
    auto dawn = tinystl::make_shared<SceneEnvironment>();

    auto first = AddSetter(arena, dusk);
    CHECK(arena.scene->environment == dusk);
    auto second = AddSetter(arena, dawn);
    CHECK(arena.scene->environment == dawn);
    // Disabling restores nothing; re-enabling applies again.
    second->SetEnabled(false);
    CHECK(arena.scene->environment == dawn);
    first->SetEnabled(false);
    first->SetEnabled(true);
    CHECK(arena.scene->environment == dusk);
    // One without an environment clears the scene's.
    AddSetter(arena, nullptr);
    CHECK(arena.scene->environment == nullptr);
}
