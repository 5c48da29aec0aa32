// Enabling and disabling components, and the Update / RenderUpdate passes while components
// enable, disable, add and remove things from inside their hooks.
#include "SceneTestSupport.h"

#include <algorithm>
#include <memory>
#include "CaptureSink.h"

namespace
{
    using Pointer = tinystl::shared_ptr<ScriptedComponent>;

    // A running scene with one object per component, named a, b, c, ... in enable order.
    struct PassFixture
    {
        tinystl::shared_ptr<Scene> scene = MakeInitedScene();
        std::vector<Pointer> components;
        std::vector<tinystl::shared_ptr<GameObject>> objects;

        // Each component is attached before its object enters the scene, so it is enabled by
        // AddGameObject and the enable order follows the letters. A count of 3 gives a, b and c.
        explicit PassFixture(int count)
        {
            for (int i = 0; i < count; ++i)
            {
                const std::string name(1, char('a' + i));
                Pointer c = MakeScripted(name);
                auto go = MakeObject(name.c_str());
                go->AddComponent(c);
                scene->AddGameObject(go);
                components.push_back(c);
                objects.push_back(go);
            }
            // Drops the OnEnable entries of the setup, so that a test sees only what happens
            // afterwards.
            Journal().clear();
        }

        // Turns a letter into an index, so 'c' gives 2. The letter has to be one the constructor
        // handed out; components added later by an action, such as n or o, cannot be reached this
        // way.
        Pointer& operator[](char name) { return components[size_t(name - 'a')]; }

        // The names called by one pass, in call order.
        std::vector<std::string> RunPass(bool renderPass)
        {
            // Cleared before the pass and not after it, so a test can still count other entries,
            // such as OnDisable, once this returns.
            Journal().clear();
            if (renderPass)
                scene->RenderUpdate();
            else
                scene->Update();
            std::vector<std::string> called;
            const std::string hook = renderPass ? ".RenderUpdate" : ".Update";
            for (const std::string& entry : Journal())
            {
                // Keeps the entries that end in the hook's name and cuts it off: "a.Update"
                // becomes "a". The leading dot matters, because "a.RenderUpdate" also ends in
                // "Update" but not in ".Update".
                if (entry.size() > hook.size() && entry.compare(entry.size() - hook.size(), hook.size(), hook) == 0)
                    called.push_back(entry.substr(0, entry.size() - hook.size()));
            }
            return called;
        }
    };

    void SetPassAction(ScriptedComponent& c, bool renderPass, ScriptedComponent::Action action)
    {
        (renderPass ? c.onRenderUpdate : c.onUpdate) = std::move(action);
    }

    // Installs an action that fires on the first call of the hook only. The tests run a second
    // pass over the same components, and that pass has to find the set at rest.
    void RunOnce(ScriptedComponent& c, bool renderPass, std::function<void(ScriptedComponent&)> action)
    {
        // The flag lives on the heap because std::function may copy the lambda, and all copies
        // have to see the same flag. It is set before the action runs, so a hook entered again
        // from inside the action does not repeat it.
        auto done = std::make_shared<bool>(false);
        SetPassAction(c, renderPass, [done, action](ScriptedComponent& self) {
            if (!*done)
            {
                *done = true;
                action(self);
            }
        });
    }
}

TEST_CASE("A pass calls every component that stays enabled exactly once while its hooks change the set")
{
    // One scenario: of count components, the one named actor runs action during the first pass.
    // The expected calls are in call order, while the other two lists are used for membership
    // only.
    struct Row
    {
        const char* what;
        int count;
        char actor;
        std::function<void(PassFixture&, ScriptedComponent&)> action;
        std::vector<std::string> expectedCalls;
        std::vector<std::string> expectedDisabled;
        // Those that received OnDisable, when not the same as expectedDisabled.
        std::vector<std::string> expectedOnDisable = {"-"};
    };
    // The rows matter most where removal fills a gap with the last member. When c disables a out
    // of a, b, c, d, the slot of a is already behind the pass; if d simply moved there, it would
    // be missed. The row therefore still expects d after c. When b disables itself, c may land in
    // the slot being visited and must not be skipped either.
    const std::vector<Row> rows = {
        {"disables itself (the last member moves into its place)", 3, 'b',
         [](PassFixture&, ScriptedComponent& self) { self.SetEnabled(false); }, {"a", "b", "c"}, {"b"}},
        {"the last member disables itself", 3, 'c',
         [](PassFixture&, ScriptedComponent& self) { self.SetEnabled(false); }, {"a", "b", "c"}, {"c"}},
        {"disables an earlier member", 4, 'c',
         [](PassFixture& f, ScriptedComponent&) { f['a']->SetEnabled(false); }, {"a", "b", "c", "d"}, {"a"}},
        {"disables the first member from the second", 2, 'b',
         [](PassFixture& f, ScriptedComponent&) { f['a']->SetEnabled(false); }, {"a", "b"}, {"a"}},
        {"disables a later member", 4, 'a',
         [](PassFixture& f, ScriptedComponent&) { f['c']->SetEnabled(false); }, {"a", "b", "d"}, {"c"}},
        {"disables an earlier and a later member", 5, 'c',
         [](PassFixture& f, ScriptedComponent&) {
             // One removal lies behind the pass and one ahead of it. Member a has already been
             // called and stays in the list of calls, e must no longer be called, and d must still
             // get its turn.
             f['a']->SetEnabled(false);
             f['e']->SetEnabled(false);
         },
         {"a", "b", "c", "d"}, {"a", "e"}},
        {"removes its own game object", 3, 'b',
         [](PassFixture& f, ScriptedComponent&) { f.scene->RemoveGameObject(f.objects[1]); }, {"a", "b", "c"}, {"b"}},
        {"removes an earlier game object", 3, 'c',
         [](PassFixture& f, ScriptedComponent&) { f.scene->RemoveGameObject(f.objects[0]); }, {"a", "b", "c"}, {"a"}},
        {"adds a component of the same type to its game object", 2, 'a',
         [](PassFixture&, ScriptedComponent& self) { self.gameObject()->AddComponent(MakeScripted("n")); }, {"a", "b", "n"}, {}},
        {"adds a game object with a component of the same type", 2, 'b',
         [](PassFixture& f, ScriptedComponent&) {
             // The new object enters the scene while the pass is running, and its component is
             // called in that same pass, after the members that were already there.
             auto go = MakeObject("new");
             go->AddComponent(MakeScripted("n"));
             f.scene->AddGameObject(go);
         },
         {"a", "b", "n"}, {}},
        {"adds a component of a type without a set yet", 2, 'a',
         [](PassFixture&, ScriptedComponent& self) {
             // A different component type needs a set of its own, which does not exist when the
             // pass starts. The running pass still has to reach it, so o is expected after a and
             // b.
             auto other = tinystl::make_shared<OtherScriptedComponent>();
             other->name = "o";
             self.gameObject()->AddComponent(other);
         },
         {"a", "b", "o"}, {}},
        {"disables and re-enables an earlier member", 3, 'c',
         [](PassFixture& f, ScriptedComponent&) {
             // Leaving and coming back counts as a new entry: a is called first, then again after
             // c. It ends enabled but did receive one OnDisable, which is why this row fills in
             // the separate list.
             f['a']->SetEnabled(false);
             f['a']->SetEnabled(true);
         },
         {"a", "b", "c", "a"}, {}, {"a"}},
    };
    for (const bool renderPass : {false, true})
    {
        for (const Row& row : rows)
        {
            INFO((renderPass ? "RenderUpdate: " : "Update: ") << row.what);
            // Every row gets a new scene for each kind of pass, because the action leaves the
            // scene and its components changed.
            PassFixture fixture(row.count);
            PassFixture* f = &fixture;
            const auto action = row.action;
            RunOnce(*fixture[row.actor], renderPass, [f, action](ScriptedComponent& self) { action(*f, self); });
            CHECK(fixture.RunPass(renderPass) == row.expectedCalls);
            // No component is named "-", so that default means the row gave no list of its own. An
            // empty list could not serve as the marker, since it is a valid expectation.
            const std::vector<std::string>& onDisable = row.expectedOnDisable == std::vector<std::string>{"-"}
                                                            ? row.expectedDisabled
                                                            : row.expectedOnDisable;
            // Covers the components made by the fixture. Those an action added are checked through
            // the lists of calls instead.
            for (const Pointer& c : fixture.components)
            {
                const auto listed = [&](const std::vector<std::string>& names) {
                    return std::find(names.begin(), names.end(), c->name) != names.end();
                };
                CHECK(c->IsEnabled() == !listed(row.expectedDisabled));
                // Has to come before the second RunPass, which clears the journal and with it the
                // OnDisable entries of the first pass.
                CHECK(JournalCount(c->name + ".OnDisable") == (listed(onDisable) ? 1 : 0));
            }
            // The next pass calls every enabled member once and nothing else.
            std::vector<std::string> next = fixture.RunPass(renderPass);
            // Removals may have changed the order inside a set, so the second pass is compared as
            // sorted names.
            std::sort(next.begin(), next.end());
            std::vector<std::string> expectedNext = row.expectedCalls;
            for (const std::string& name : row.expectedDisabled)
                expectedNext.erase(std::remove(expectedNext.begin(), expectedNext.end(), name), expectedNext.end());
            std::sort(expectedNext.begin(), expectedNext.end());
            // A member called twice in the first pass is expected once in the next: a, b, c, a is
            // sorted to a, a, b, c and reduced to a, b, c.
            expectedNext.erase(std::unique(expectedNext.begin(), expectedNext.end()), expectedNext.end());
            CHECK(next == expectedNext);
            // Between passes the position is -1 and the type is null for both kinds of pass. A
            // value left over from a hook that changed the set would show up here.
            CHECK(fixture.scene->currentUpdateIdx == -1);
            CHECK(fixture.scene->currentRenderUpdateIdx == -1);
            CHECK(fixture.scene->currentUpdateType == nullptr);
            CHECK(fixture.scene->currentRenderUpdateType == nullptr);
        }
    }
}

TEST_CASE("OnEnable and OnDisable changing components and objects while a hierarchy is enabled or disabled")
{
    // Object x holds a and b, object y holds c (in the scene from the start); x enters the scene,
    // or leaves the hierarchy, as the row's trigger says.
    struct Fixture
    {
        tinystl::shared_ptr<Scene> scene = MakeInitedScene();
        tinystl::shared_ptr<GameObject> x = MakeObject("x"), y = MakeObject("y"), z = MakeObject("z");
        Pointer a = MakeScripted("a"), b = MakeScripted("b"), c = MakeScripted("c"), n = MakeScripted("n");
        // Only y is in the scene at first, so c is already enabled while a, b and n are not. The
        // scene takes in x later, and z only if a hook adds it.
        Fixture()
        {
            x->AddComponent(a);
            x->AddComponent(b);
            y->AddComponent(c);
            z->AddComponent(n);
            scene->AddGameObject(y);
        }
    };
    // In both cases x enters the scene first. XDeactivated then switches it off, which is why the
    // journals of those rows also begin with the OnEnable of a and b.
    enum class Trigger
    {
        XEnters,
        XDeactivated,
    };
    struct Row
    {
        const char* what;
        Trigger trigger;
        // Runs before x enters the scene, so it can install hooks and change c, which is already
        // enabled.
        std::function<void(Fixture&)> setup;
        // Holds the whole journal in order. Components of one object are enabled in the order they
        // were added and disabled in reverse, so b comes before a when x is switched off.
        std::vector<std::string> expectedJournal;
        std::function<void(Fixture&)> check;
    };
    const std::vector<Row> rows = {
        {"OnEnable removes its own component: the next one is still enabled", Trigger::XEnters,
         [](Fixture& f) { f.a->onEnable = [&f](ScriptedComponent& self) { f.x->RemoveComponent(Component::ToShared(&self)); }; },
         {"a.OnEnable", "b.OnEnable"},
         [](Fixture& f) {
             // The list of x shrinks from two entries to one while it is being walked. If the walk
             // went on by position alone, b would move to index 0 and be passed over.
             CHECK_FALSE(f.a->IsEnabled());
             CHECK(f.b->IsEnabled());
             CHECK(f.x->GetComponents().size() == 1);
         }},
        {"OnEnable removes its own game object: the rest stays disabled", Trigger::XEnters,
         [](Fixture& f) { f.a->onEnable = [&f](ScriptedComponent&) { f.scene->RemoveGameObject(f.x); }; },
         {"a.OnEnable"},
         [](Fixture& f) {
             // Here x has left the scene before b gets its turn, so b receives no OnEnable at all.
             // Component a ends disabled too, and the journal has no OnDisable for it because it
             // was still inside its own OnEnable.
             CHECK_FALSE(f.a->IsEnabled());
             CHECK_FALSE(f.b->IsEnabled());
             CHECK_FALSE(f.x->GetScene());
         }},
        {"OnEnable disables a component of another object", Trigger::XEnters,
         [](Fixture& f) { f.a->onEnable = [&f](ScriptedComponent&) { f.c->SetEnabled(false); }; },
         {"a.OnEnable", "c.OnDisable", "b.OnEnable"}, [](Fixture& f) { CHECK_FALSE(f.c->IsEnabled()); }},
        {"OnEnable enables a disabled component of another object", Trigger::XEnters,
         [](Fixture& f) {
             // Setup runs after the journal was cleared, so this call is recorded and c.OnDisable
             // opens the expected list.
             f.c->SetEnabled(false);
             f.a->onEnable = [&f](ScriptedComponent&) { f.c->SetEnabled(true); };
         },
         {"c.OnDisable", "a.OnEnable", "c.OnEnable", "b.OnEnable"}, [](Fixture& f) { CHECK(f.c->IsEnabled()); }},
        {"OnEnable adds a game object: taken in at once, by the queue already running", Trigger::XEnters,
         [](Fixture& f) { f.a->onEnable = [&f](ScriptedComponent&) { f.scene->AddGameObject(f.z); }; },
         {"a.OnEnable", "n.OnEnable", "b.OnEnable"}, [](Fixture& f) { CHECK(f.z->GetScene() == f.scene); }},
        {"OnDisable removes its own component", Trigger::XDeactivated,
         [](Fixture& f) { f.b->onDisable = [&f](ScriptedComponent& self) { f.x->RemoveComponent(Component::ToShared(&self)); }; },
         {"a.OnEnable", "b.OnEnable", "b.OnDisable", "a.OnDisable"},
         [](Fixture& f) {
             // Component b drops out of the list during its own OnDisable, and the walk must still
             // reach a.
             CHECK(f.x->GetComponents().size() == 1);
             CHECK_FALSE(f.a->IsEnabled());
         }},
        {"OnDisable adds a game object and disables a component of another object", Trigger::XDeactivated,
         [](Fixture& f) {
             // Both calls take effect at once, inside the hook of b. Their entries n.OnEnable and
             // c.OnDisable therefore stand between b.OnDisable and a.OnDisable.
             f.b->onDisable = [&f](ScriptedComponent&) {
                 f.scene->AddGameObject(f.z);
                 f.c->SetEnabled(false);
             };
         },
         {"a.OnEnable", "b.OnEnable", "b.OnDisable", "n.OnEnable", "c.OnDisable", "a.OnDisable"},
         [](Fixture& f) { CHECK(f.z->GetScene() == f.scene); }},
        {"OnDisable activates its object again: every component ends enabled", Trigger::XDeactivated,
         [](Fixture& f) { f.b->onDisable = [&f](ScriptedComponent&) { f.x->SetActive(true); }; },
         {"a.OnEnable", "b.OnEnable", "b.OnDisable", "b.OnEnable"},
         [](Fixture& f) {
             // The nested activation overrides the switch-off still in progress. Only b had been
             // disabled by then, so only b gets a second OnEnable; a stays enabled throughout and
             // must not be disabled once the hook returns.
             CHECK(f.x->IsActiveInHierarchy());
             CHECK(f.a->IsEnabled());
             CHECK(f.b->IsEnabled());
         }},
    };
    for (const Row& row : rows)
    {
        INFO(row.what);
        Fixture f;
        // Removes the OnEnable of c that the fixture caused. Clearing any later would lose the
        // entries that setup makes on purpose.
        Journal().clear();
        row.setup(f);
        f.scene->AddGameObject(f.x);
        if (row.trigger == Trigger::XDeactivated)
            f.x->SetActive(false);
        CHECK(Journal() == row.expectedJournal);
        row.check(f);
        // Includes n, which stays outside the scene in most rows. It is then disabled and has no
        // slot, so the same comparison holds for it.
        for (const Pointer& p : {f.a, f.b, f.c, f.n})
        {
            INFO(p->name);
            // Set membership follows the enabled state.
            CHECK((p->sparseIndex[Component::UPDATE] != Component::NO_SLOT) == p->IsEnabled());
        }
        // Comes after the checks and while f still exists, because the installed hooks refer to
        // it.
        f.scene->Term();
    }
}

TEST_CASE("Hooks of OnEnable and OnDisable decide set membership and callbacks")
{
    Journal().clear();
    auto scene = MakeInitedScene();
    auto go = MakeObject("go");
    scene->AddGameObject(go);

    SECTION("disabled from its own OnEnable: ends disabled, in no set, without OnDisable")
    {
        Pointer c = MakeScripted("c");
        // A component that turns itself off here gets no matching OnDisable, so whatever its
        // OnEnable has set up by then is not undone by that hook.
        c->onEnable = [](ScriptedComponent& self) { self.SetEnabled(false); };
        go->AddComponent(c);
        CHECK_FALSE(c->IsEnabled());
        CHECK(c->sparseIndex[Component::UPDATE] == Component::NO_SLOT);
        CHECK(c->sparseIndex[Component::RENDER_UPDATE] == Component::NO_SLOT);
        CHECK(JournalCount("c.OnDisable") == 0);
        scene->Update();
        CHECK(JournalCount("c.Update") == 0);
    }
    SECTION("IGNORE_UPDATE set in OnEnable: enabled, rendered, never updated, still disabled with OnDisable")
    {
        Pointer c = MakeScripted("c");
        // The new flag is combined with the existing ones so that none of those are lost. Setting
        // it this late still keeps the component out of Update, while RenderUpdate is not
        // affected.
        c->onEnable = [](ScriptedComponent& self) { self.SetFlags(self.GetFlags() | Component::IGNORE_UPDATE); };
        go->AddComponent(c);
        scene->Update();
        scene->RenderUpdate();
        CHECK(c->IsEnabled());
        CHECK(JournalCount("c.Update") == 0);
        CHECK(JournalCount("c.RenderUpdate") == 1);
        c->SetEnabled(false);
        CHECK(JournalCount("c.OnDisable") == 1);
        CHECK(c->sparseIndex[Component::RENDER_UPDATE] == Component::NO_SLOT);
    }
    SECTION("IGNORE flags set while enabled: disabling still takes it out of both sets")
    {
        Pointer c = MakeScripted("c");
        go->AddComponent(c);
        // From here on the flags say that the component belongs in neither set, although it joined
        // both when it was enabled. Removal therefore cannot be decided by the flags, or a
        // disabled component would stay behind in a set and go on being called.
        c->SetFlags(c->GetFlags() | Component::IGNORE_UPDATE | Component::IGNORE_RENDER_UPDATE);
        c->SetEnabled(false);
        CHECK(c->sparseIndex[Component::UPDATE] == Component::NO_SLOT);
        CHECK(c->sparseIndex[Component::RENDER_UPDATE] == Component::NO_SLOT);
        CHECK(JournalCount("c.OnDisable") == 1);
        scene->Update();
        scene->RenderUpdate();
        CHECK(JournalCount("c.Update") == 0);
        CHECK(JournalCount("c.RenderUpdate") == 0);
    }
    SECTION("a type without Update or RenderUpdate is in no set")
    {
        // Being enabled and being in a set are separate things: this component has no slot in
        // either set and is still enabled and disabled like any other.
        auto plain = tinystl::make_shared<PlainComponent>();
        go->AddComponent(plain);
        CHECK(plain->IsEnabled());
        CHECK(plain->sparseIndex[Component::UPDATE] == Component::NO_SLOT);
        CHECK(plain->sparseIndex[Component::RENDER_UPDATE] == Component::NO_SLOT);
        go->RemoveComponent(plain);
        CHECK_FALSE(plain->IsEnabled());
    }
    SECTION("OnDisable disabling a sibling and removing its own object again")
    {
        Pointer first = MakeScripted("first");
        Pointer second = MakeScripted("second");
        go->AddComponent(first);
        go->AddComponent(second);
        // The hook runs while the outer RemoveGameObject is disabling the components of go, and it
        // starts the same removal again from inside.
        second->onDisable = [&](ScriptedComponent&) {
            first->SetEnabled(false);
            scene->RemoveGameObject(go);
        };
        Journal().clear();
        scene->RemoveGameObject(go);
        // Each component gets OnDisable exactly once. Second goes first because of the reverse
        // order, its hook then disables first, and neither the inner nor the outer removal may
        // repeat that call.
        CHECK(Journal() == std::vector<std::string>{"second.OnDisable", "first.OnDisable"});
        CHECK_FALSE(first->IsEnabled());
        CHECK_FALSE(second->IsEnabled());
        CHECK(scene->GetAllGameObjects().empty());
        CHECK_FALSE(go->GetScene());
    }
}

TEST_CASE("Components of an inactive object stay disabled until it is activated")
{
    Journal().clear();
    auto scene = MakeInitedScene();
    auto go = MakeObject("go");
    scene->AddGameObject(go);
    // The object has to be in the scene before this call, since SetActive leaves an object outside
    // a scene as it is.
    go->SetActive(false);
    Pointer c = MakeScripted("c");
    go->AddComponent(c);
    CHECK(go->GetComponents().size() == 1);
    CHECK_FALSE(c->IsEnabled());
    // Cleared just before the activation, so the single entry expected below can only come from
    // SetActive.
    Journal().clear();
    go->SetActive(true);
    CHECK(c->IsEnabled());
    CHECK(Journal() == std::vector<std::string>{"c.OnEnable"});
}

TEST_CASE("A scene opened for editing only runs component types marked for edit mode")
{
    Journal().clear();
    auto scene = MakeInitedScene(true);
    auto go = MakeObject("go");
    Pointer plain = MakeScripted("plain");
    // This is the type marked for edit mode; ScriptedComponent is not.
    auto editable = tinystl::make_shared<OtherScriptedComponent>();
    editable->name = "editable";
    go->AddComponent(plain);
    go->AddComponent(editable);
    scene->AddGameObject(go);
    scene->Update();
    scene->RenderUpdate();
    // Edit mode holds back the hooks and not the state: plain counts as enabled and later as
    // disabled, yet no entry in the journal carries its name.
    CHECK(plain->IsEnabled());
    CHECK(editable->IsEnabled());
    scene->RemoveGameObject(go);
    CHECK_FALSE(plain->IsEnabled());
    CHECK(Journal() == std::vector<std::string>{"editable.OnEnable", "editable.Update", "editable.RenderUpdate", "editable.OnDisable"});
}

TEST_CASE("Component defaults, requests outside a scene, and a type without ComponentAttribute")
{
    // The reflected type hands back an untyped pointer. The cast is valid because the object was
    // made from the type of Component itself.
    auto made = tinystl::reinterpret_pointer_cast<Component>(Component::TypeOf()->MakeShared());
    REQUIRE(made);
    CHECK_FALSE(made->IsEnabled());
    CHECK(made->sparseIndex[Component::UPDATE] == Component::NO_SLOT);
    CHECK(made->sparseIndex[Component::RENDER_UPDATE] == Component::NO_SLOT);
    CHECK_FALSE(made->gameObject());

    auto go = MakeObject();
    Pointer c = MakeScripted("c");
    go->AddComponent(c);
    // Outside a scene the request has no visible effect, and IsEnabled stays false until the
    // object enters a scene.
    c->SetEnabled(true);
    CHECK_FALSE(c->IsEnabled());
    auto scene = MakeInitedScene();
    scene->AddGameObject(go);
    CHECK(c->IsEnabled());

    // The base type declares no per-step work: enabled with a logged error, in no set.
    auto bare = tinystl::reinterpret_pointer_cast<Component>(Component::TypeOf()->MakeShared());
    // Has to exist before AddComponent: go is already in a running scene, so the component is
    // enabled, and the error logged, during that call.
    CaptureSink sink;
    go->AddComponent(bare);
    CHECK(bare->IsEnabled());
    CHECK(sink.Contains(LogLevel::Error, "Component type 'Component' has no ComponentAttribute: it is never updated"));
    CHECK(bare->sparseIndex[Component::UPDATE] == Component::NO_SLOT);
    go->RemoveComponent(bare);
    CHECK_FALSE(bare->IsEnabled());
}
