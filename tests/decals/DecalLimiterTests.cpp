// The decal amount limiter: lists by name, the fade of the entry at count - 50, fading from the
// lowest alpha of the object's decals, and the removal of the object after the fade.
#include "TestSupport.h"

#include <string>
#include <vector>
#include "KEngine/GameObject.h"
#include "KEngine/KTime.h"
#include "KEngine/Render/Decal.h"
#include "KEngine/Render/DecalAmountLimiter.h"
#include "KEngine/Scene.h"
#include "KEngine/Transform.h"

using Catch::Matchers::WithinAbs;

namespace
{
    // One step is 0.1 seconds, so a fade of 1 second takes ten steps.
    constexpr int32_t stepsPerSecond = 10;

    // Owns a scene with a running clock for one test. Spawn fills it, Step moves time on, and the
    // destructor ends the scene.
    struct LimiterScene
    {
        tinystl::shared_ptr<Scene> scene = tinystl::make_shared<Scene>();

        LimiterScene()
        {
            TimeClock::Init(ClockSettings{1.0f, stepsPerSecond});
            scene->Init(false);
            // The scene clock steps after the components: one step gives it its delta time.
            Step(1);
        }
        ~LimiterScene() { scene->Term(); }

        // An object with a decal of the alpha (none for alpha < 0) and a limiter of the name.
        tinystl::shared_ptr<DecalAmountLimiter> Spawn(const char* name, float alpha = 1.0f, float fadeDuration = 1.0f,
                                                      std::vector<float> childAlphas = {})
        {
            tinystl::shared_ptr<GameObject> object = tinystl::make_shared<GameObject>();
            object->AddComponent(tinystl::make_shared<Transform>());
            // A negative alpha stands for an object without any decal.
            if (alpha >= 0.0f)
            {
                tinystl::shared_ptr<Decal> decal = tinystl::make_shared<Decal>();
                decal->alpha = alpha;
                object->AddComponent(decal);
            }
            // The children are attached before the root enters the scene; only the root is added
            // to the scene directly.
            for (float childAlpha : childAlphas)
            {
                tinystl::shared_ptr<GameObject> child = tinystl::make_shared<GameObject>();
                child->AddComponent(tinystl::make_shared<Transform>());
                tinystl::shared_ptr<Decal> decal = tinystl::make_shared<Decal>();
                decal->alpha = childAlpha;
                child->AddComponent(decal);
                child->SetParent(object);
            }
            // The name and the duration are set before the limiter is attached, because it already
            // counts in the list of that name when Spawn returns, without a step in between.
            tinystl::shared_ptr<DecalAmountLimiter> limiter = tinystl::make_shared<DecalAmountLimiter>();
            limiter->decalTypeName = name;
            limiter->fadeDuration = fadeDuration;
            object->AddComponent(limiter);
            scene->AddGameObject(object);
            return limiter;
        }

        void Step(int count)
        {
            for (int i = 0; i < count; ++i)
            {
                // The clock moves on before the scene updates, so the components see the time of
                // this step.
                TimeClock::Update(ClockSettings{1.0f, stepsPerSecond});
                scene->Update();
            }
        }

        size_t ListLength(const char* name)
        {
            // Looks the name up with find, so that asking for an unknown name gives 0 and adds no
            // empty list.
            DecalAmountLimiterSystem* system = SceneSystem<DecalAmountLimiterSystem>::Get(scene);
            auto found = system->limiters.find(ke::string(name));
            return found == system->limiters.end() ? 0 : found->second.size();
        }
    };

    // Reads the decal on the limiter's own object and not those of its children. The object must
    // still exist and have a decal.
    float DecalAlpha(const DecalAmountLimiter& limiter)
    {
        return limiter.gameObject()->GetComponent<Decal>()->alpha;
    }
}

TEST_CASE("The 51st limiter of a name fades the second one, the 52nd the third, and other names are apart")
{
    LimiterScene s;
    std::vector<tinystl::shared_ptr<DecalAmountLimiter>> blood;
    // Exactly 50 entries are still within the limit, so none of them fades yet.
    for (int i = 0; i < 50; ++i)
        blood.push_back(s.Spawn("blood"));
    for (const auto& limiter : blood)
    {
        CHECK_FALSE(limiter->destructionActivated);
        // An idle limiter is left out of the fixed update.
        CHECK(limiter->HasFlag(Component::IGNORE_UPDATE));
    }
    // Each name has its own list, and the empty name is a name like the others, so neither of
    // these two adds to the count of "blood".
    const auto holes = s.Spawn("holes");
    const auto unnamed = s.Spawn("");
    // With 51 entries the one at index 51 - 50 = 1 starts to fade, and with 52 the one at index 2.
    // The entry at index 0 is passed over.
    blood.push_back(s.Spawn("blood"));
    CHECK_FALSE(blood[0]->destructionActivated);
    CHECK(blood[1]->destructionActivated);
    // The flag has to be cleared when the fade starts, or the fixed update would go on skipping
    // the limiter.
    CHECK_FALSE(blood[1]->HasFlag(Component::IGNORE_UPDATE));
    CHECK_FALSE(blood[2]->destructionActivated);
    blood.push_back(s.Spawn("blood"));
    CHECK(blood[2]->destructionActivated);
    CHECK_FALSE(blood[3]->destructionActivated);
    CHECK_FALSE(holes->destructionActivated);
    CHECK_FALSE(unnamed->destructionActivated);
    // Fading limiters stay listed until their object goes.
    CHECK(s.ListLength("blood") == 52);
    CHECK(s.ListLength("holes") == 1);
    CHECK(s.ListLength("") == 1);
}

TEST_CASE("A fade starts from the lowest alpha of the object's decals and removes the object at its end")
{
    LimiterScene s;
    const auto first = s.Spawn("holes");
    // The alphas are 0.6 on the object and 0.8 and 0.5 on its children, so the fade starts at 0.5.
    const auto faded = s.Spawn("holes", 0.6f, 1.0f, {0.8f, 0.5f});
    // Together with the two above this makes 51 entries, which puts the fade on index 1.
    for (int i = 0; i < 49; ++i)
        s.Spawn("holes");
    REQUIRE(faded->destructionActivated);
    CHECK(faded->originalAlpha == 0.5f);
    s.Step(5);
    CHECK_THAT(faded->timeSpent, WithinAbs(0.5, 1e-4));
    // Five steps are half of the duration, so 0.5 * (1 - 0.5) = 0.25. The children get the same
    // value, whatever alpha they had before.
    CHECK_THAT(DecalAlpha(*faded), WithinAbs(0.25, 1e-4));
    // This pointer keeps the object alive after the scene has dropped it, so that it can still be
    // asked for its scene below.
    const tinystl::shared_ptr<GameObject> object = faded->gameObject();
    for (const tinystl::shared_ptr<GameObject>& child : object->GetDirectChildren())
        CHECK_THAT(child->GetComponent<Decal>()->alpha, WithinAbs(0.25, 1e-4));
    CHECK(DecalAlpha(*first) == 1.0f);

    // Eleven steps make 1.1 seconds, which is past the end of the fade even if the sum of the
    // steps is slightly off.
    s.Step(6);
    CHECK(object->GetScene() == nullptr);
    CHECK(s.ListLength("holes") == 50);
    // The next one starts the fade of the entry at count - 50 again.
    const auto next = s.Spawn("holes");
    CHECK(s.ListLength("holes") == 51);
    // The list is back at 51, and index 1 now holds a limiter that was spawned after the removed
    // one. The entry at index 0 stays as it was.
    CHECK_FALSE(first->destructionActivated);
    int fading = 0;
    DecalAmountLimiterSystem* system = SceneSystem<DecalAmountLimiterSystem>::Get(s.scene);
    for (DecalAmountLimiter* limiter : system->limiters[ke::string("holes")])
        fading += limiter->destructionActivated ? 1 : 0;
    CHECK(fading == 1);
    CHECK(system->limiters[ke::string("holes")][1]->destructionActivated);
    CHECK_FALSE(next->destructionActivated);
}

TEST_CASE("A fade of a single decal of alpha 0.6 halves it at half time, and one without decal still removes its object")
{
    LimiterScene s;
    s.Spawn("blood");
    const auto faded = s.Spawn("blood", 0.6f, 2.0f);
    // Has no decal and a duration of 0. It is alone under its name, so the limit never reaches it
    // and the test starts its fade by hand.
    const auto bare = s.Spawn("bare", -1.0f, 0.0f);
    for (int i = 0; i < 49; ++i)
        s.Spawn("blood");
    bare->StartDestruction();
    s.Step(10);
    // Ten steps are 1 of 2 seconds, so 0.6 * (1 - 0.5) = 0.3.
    CHECK_THAT(DecalAlpha(*faded), WithinAbs(0.3, 1e-4));
    // Either the limiter has lost its object or the object has left the scene; both count as
    // removed.
    CHECK((bare->gameObject() == nullptr || bare->gameObject()->GetScene() == nullptr));
    CHECK(s.ListLength("bare") == 0);
}
