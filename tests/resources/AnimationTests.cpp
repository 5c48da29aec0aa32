/*
 * Checks how animation clips are sampled and how an animator turns the samples into bone matrices.
 * The small builders make a clip, a two-bone mesh and a game object with renderer and animator,
 * whose expected values can be worked out by hand. The first tests sample clips directly, the next
 * enable and step an animator without a scene, and the later ones let a scene drive it through its
 * clock. A step writes the renderer's local, world and final bone matrices, which the checks read
 * back; elements 12, 13 and 14 are the x, y and z translation. Animators updated by a scene also
 * go through one shared sample store, whose counts are checked too.
 */
#include <math.h>
#include <string.h>
#include "KEngine/Resources/Animation.h"
#include "KEngine/GameObject.h"
#include "KEngine/KTime.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/MeshRenderer.h"
#include "KEngine/Resources/SharedAnimationSamples.h"
#include "KEngine/Scene.h"
#include "KEngine/TimeSystem.h"
#include "KEngine/Transform.h"
#include "ResourceTestSupport.h"

using resources_test::Translation;

namespace
{
    // Rotation and scale keep the defaults of AnimationTransform, so a clip built from these keys
    // moves its bone along x without turning or scaling it.
    AnimationKeyframe Key(float time, float x)
    {
        AnimationKeyframe key;
        key.time = time;
        key.transform.position = ke::Vector3{x, 0.0f, 0.0f};
        return key;
    }

    // One channel "Bone": x = 0 at t 0, 10 at t 1, 20 at t 2.
    tinystl::shared_ptr<MeshAnimation> MakeClip(const char* boneName = "Bone")
    {
        // The time of the last key, 2, is the channel's length, at which sampling wraps. Tests
        // shorten or empty the key list through the returned pointer to change that length.
        auto clip = tinystl::make_shared<MeshAnimation>();
        clip->name = "Clip";
        clip->channelNames.push_back(boneName);
        ke::vector<AnimationKeyframe> keys;
        keys.push_back(Key(0.0f, 0.0f));
        keys.push_back(Key(1.0f, 10.0f));
        keys.push_back(Key(2.0f, 20.0f));
        clip->channelKeyframes.push_back(keys);
        return clip;
    }

    // Samples by channel index, not by bone name, so the result doesn't depend on the name lookup.
    float SampleX(const MeshAnimation& clip, int channel, float t)
    {
        AnimationTransform out;
        clip.GetTransform(out, channel, t);
        return out.position.x;
    }

    // Root "Bone" (idx 0) and its child "Tip" (idx 1) one unit above it.
    tinystl::shared_ptr<Mesh> MakeSkinnedMesh()
    {
        auto mesh = tinystl::make_shared<Mesh>();
        mesh->name = "Skinned";
        Mesh::BoneInfo root;
        root.name = "Bone";
        root.idx = 0;
        // The two rest transforms chain to a tip height of 5 + 1 = 6, which the tip's offset of -6
        // cancels. The root's offset is the identity, so its final matrix equals its world matrix
        // and keeps the 5.
        root.initialLocal = Translation(0, 5, 0);
        root.offset = ke::Matrix4::Identity();
        Mesh::BoneInfo tip;
        tip.name = "Tip";
        tip.idx = 1;
        tip.parentBoneIdx = 0;
        tip.initialLocal = Translation(0, 1, 0);
        tip.offset = Translation(0, -6, 0);
        mesh->bones.push_back(root);
        mesh->bones.push_back(tip);
        return mesh;
    }

    // Channels "Tip" (y from 0 to 4 over [0, 2], turning a quarter about z) and "Bone" (MakeClip's).
    tinystl::shared_ptr<MeshAnimation> MakeTwoBoneClip()
    {
        tinystl::shared_ptr<MeshAnimation> clip = MakeClip();
        AnimationKeyframe start, end;
        end.time = 2.0f;
        end.transform.position = ke::Vector3{0.0f, 4.0f, 0.0f};
        end.transform.rotation = ke::Quaternion{0.0f, 0.0f, 0.70710678f, 0.70710678f};
        // Inserting at the front makes "Tip" channel 0 and "Bone" channel 1, the reverse of the
        // bone indices in MakeSkinnedMesh. Code that used a channel index as a bone index would
        // then pose the wrong bone. The names and the keyframe lists must be inserted at the same
        // place, since they are matched by index.
        clip->channelNames.insert(clip->channelNames.begin(), ke::string("Tip"));
        ke::vector<AnimationKeyframe> keys;
        keys.push_back(start);
        keys.push_back(end);
        clip->channelKeyframes.insert(clip->channelKeyframes.begin(), keys);
        return clip;
    }

    // Stricter than comparing floats: 0 and -0 count as different, and a NaN equals a NaN of the
    // same bits. It shows that two code paths compute the same result, not just a close one.
    bool SameBits(const ke::Matrix4& a, const ke::Matrix4& b)
    {
        return memcmp(&a, &b, sizeof(ke::Matrix4)) == 0;
    }

    // A game object outside any scene with a renderer of `mesh` and an animator, in that order.
    struct Rig
    {
        tinystl::shared_ptr<GameObject> go = tinystl::make_shared<GameObject>();
        tinystl::shared_ptr<MeshRenderer> renderer = tinystl::make_shared<MeshRenderer>();
        tinystl::shared_ptr<Animator> animator = tinystl::make_shared<Animator>();

        // The components are attached but not enabled here. A test either calls OnEnable on the
        // animator itself or adds the game object to a scene, so it can still change the mesh or
        // the default clip first.
        explicit Rig(const tinystl::shared_ptr<Mesh>& mesh)
        {
            renderer->mesh = mesh;
            go->AddComponent(renderer);
            go->AddComponent(animator);
        }
    };
}

TEST_CASE("Channels sample with looping, clamping before the first key and interpolation", "[resources][animation]")
{
    tinystl::shared_ptr<MeshAnimation> clip = MakeClip();
    struct Case
    {
        float t;
        float x;
    };
    // With a length of 2, the time 7.25 wraps to 7.25 - 3 * 2 = 1.25, a quarter of the way from 10
    // to 20, which gives 12.5. The time -0.5 wraps to 1.5 and gives 15.
    const Case cases[] = {
        {0.0f, 0.0f}, {0.5f, 5.0f}, {1.0f, 10.0f}, {1.5f, 15.0f},
        {2.0f, 0.0f},    // the length wraps to 0
        {2.5f, 5.0f},    // looped once
        {7.25f, 12.5f},  // looped three times
        {-0.5f, 15.0f},  // negative times wrap into [0, length)
        {-2.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        INFO("t = " << c.t);
        CHECK(SampleX(*clip, 0, c.t) == Approx(c.x).margin(1e-4));
    }

    SECTION("a first key after 0 holds until its time")
    {
        // The time 0.25 now lies before the first key. Extending the line from (0.5, 0) to (1, 10)
        // backwards would give -5 instead of the first key's 0.
        clip->channelKeyframes[0][0].time = 0.5f;
        CHECK(SampleX(*clip, 0, 0.25f) == Approx(0.0f));
    }
    SECTION("a single keyframe always yields that keyframe")
    {
        // The remaining key has x = 0 and sits at 0.75, so the two samples lie before and far
        // after it. With one key there is no second one to interpolate towards.
        clip->channelKeyframes[0].resize(1);
        clip->channelKeyframes[0][0].time = 0.75f;
        CHECK(SampleX(*clip, 0, 0.0f) == 0.0f);
        CHECK(SampleX(*clip, 0, 100.0f) == 0.0f);
    }
    SECTION("a channel of length 0 with several keyframes yields its last keyframe")
    {
        // A length of 0 can't be used to wrap a time, and the keys have no distance between them
        // to divide by. The last key, x = 20, is the defined answer.
        for (AnimationKeyframe& key : clip->channelKeyframes[0])
            key.time = 0.0f;
        CHECK(SampleX(*clip, 0, 3.0f) == 20.0f);
    }
    SECTION("a channel without keyframes yields the identity")
    {
        clip->channelKeyframes[0].clear();
        AnimationTransform out;
        // The output starts with values that aren't the identity, so the checks fail if
        // GetTransform merely leaves it untouched.
        out.position = ke::Vector3{9.0f, 9.0f, 9.0f};
        clip->GetTransform(out, 0, 1.0f);
        CHECK(out.position.x == 0.0f);
        CHECK(out.scale.y == 1.0f);
    }
    SECTION("times that are not finite yield the last keyframe")
    {
        // Neither value can be wrapped into the clip's length, so a fixed key is returned rather
        // than a NaN that would spread into the bone matrices.
        CHECK(SampleX(*clip, 0, INFINITY) == 20.0f);
        CHECK(SampleX(*clip, 0, NAN) == 20.0f);
    }
    SECTION("lookup by bone name")
    {
        AnimationTransform out;
        // A failed lookup returns false and must not write to the output, which the 42 shows.
        // Callers can therefore keep the previous transform when a bone has no channel.
        out.position.x = 42.0f;
        CHECK_FALSE(clip->GetTransform(out, ke::string("Other"), 0.5f));
        CHECK(out.position.x == 42.0f);
        CHECK(clip->GetTransform(out, ke::string("Bone"), 0.5f));
        CHECK(out.position.x == Approx(5.0f));
        CHECK(clip->GetBoneIdx("Bone") == 0);
        CHECK(clip->GetBoneIdx("Other") == -1);
    }
}

TEST_CASE("Lerp clamps its factor and slerps rotations", "[resources][animation]")
{
    AnimationTransform a;
    // Both transforms start at the default: position 0, scale 1 and no rotation. Halfway to b the
    // scale is therefore (1 + 3) / 2 = 2, and y is 4 / 2 = 2.
    AnimationTransform b;
    b.position = ke::Vector3{2.0f, 4.0f, 6.0f};
    b.scale = ke::Vector3{3.0f, 3.0f, 3.0f};
    b.rotation = ke::Quaternion{0.0f, 0.0f, 1.0f, 0.0f};  // half a turn about z
    CHECK(AnimationTransform::Lerp(a, b, -1.0f).position.x == 0.0f);
    CHECK(AnimationTransform::Lerp(a, b, 2.0f).position.z == 6.0f);
    const AnimationTransform half = AnimationTransform::Lerp(a, b, 0.5f);
    CHECK(half.position.y == Approx(2.0f));
    CHECK(half.scale.x == Approx(2.0f));
    // Halfway through half a turn is a quarter turn, with z = sin(45°) and w = cos(45°), both
    // about 0.707. Blending the components without normalizing would give 0.5 for each.
    CHECK(half.rotation.z == Approx(sqrtf(0.5f)));
    CHECK(half.rotation.w == Approx(sqrtf(0.5f)));
}

TEST_CASE("The animator poses the skeleton of its renderer's mesh", "[resources][animation]")
{
    Rig rig(MakeSkinnedMesh());
    Animator& animator = *rig.animator;
    animator.defaultAnimation = MakeClip();
    // Enabling finds the renderer on the same game object, makes the default clip current and
    // writes the rest pose, so the matrices can be read before the first step.
    animator.OnEnable();
    REQUIRE(animator.meshRenderer == rig.renderer);
    REQUIRE_FALSE(animator.HasFlag(Component::IGNORE_UPDATE));
    REQUIRE(animator.currentAnimation == animator.defaultAnimation);
    MeshRenderer& bones = *rig.renderer;
    REQUIRE(bones.bonesWorldMatrices.size() == 2);
    // Rest pose: root at y 5, tip at y 6; the tip's offset brings it back to the origin.
    CHECK(bones.bonesWorldMatrices[0](13) == 5.0f);
    CHECK(bones.bonesWorldMatrices[1](13) == 6.0f);
    CHECK(bones.bonesFinalMatrices[1](13) == 0.0f);

    SECTION("a step samples the clip; bones without a channel keep their pose")
    {
        animator.Step(0.5);
        CHECK(animator.currentTime == 0.5f);
        CHECK(bones.bonesLocalMatrices[0](12) == Approx(5.0f));
        // The channel replaces the root's whole local transform, so its rest height of 5 is gone:
        // the root is at (5, 0, 0). The tip keeps its local y of 1 and inherits the rest, which
        // puts it at (5, 1, 0).
        CHECK(bones.bonesWorldMatrices[1](12) == Approx(5.0f));
        CHECK(bones.bonesWorldMatrices[1](13) == Approx(1.0f));
        // The previous-frame matrices still hold the rest pose, in which the tip's final
        // translation was 0.
        CHECK(bones.bonesFinalMatricesPrevFrame[1](13) == 0.0f);
    }
    SECTION("speed scales the clock; speed 0 keeps the pose")
    {
        animator.speed = 2.0f;
        animator.Step(0.25);
        // The clock advances by the step times the speed: 0.25 * 2 = 0.5.
        CHECK(animator.currentTime == 0.5f);
        CHECK(bones.bonesLocalMatrices[0](12) == Approx(5.0f));
        animator.speed = 0.0f;
        animator.Step(1.0);
        CHECK(animator.currentTime == 0.5f);
        CHECK(bones.bonesLocalMatrices[0](12) == Approx(5.0f));
    }
    SECTION("SetAnimation keeps the time and wraps it into the new clip; an empty clip stops sampling")
    {
        animator.Step(1.5);
        auto shortClip = MakeClip();
        shortClip->channelKeyframes[0].pop_back();  // length 1
        animator.SetAnimation(shortClip);
        // A step of 0 samples without moving the clock. The time 1.5 wraps to 0.5 in the clip of
        // length 1, which gives x = 5.
        animator.Step(0.0);
        CHECK(bones.bonesLocalMatrices[0](12) == Approx(5.0f));
        animator.SetAnimation({});
        animator.Step(1.0);
        // The clock itself isn't wrapped, so it still reads 1.5 although the short clip ends at 1.
        // Without a clip a step leaves both the clock and the pose alone.
        CHECK(animator.currentTime == 1.5f);
        CHECK(bones.bonesLocalMatrices[0](12) == Approx(5.0f));
        animator.ResetTime();
        CHECK(animator.currentTime == 0.0f);
    }
    SECTION("channels drive the bones of their names, also after a channel is renamed in place")
    {
        auto clip = MakeClip("Tip");
        animator.SetAnimation(clip);
        animator.Step(0.5);
        CHECK(bones.bonesLocalMatrices[1](12) == Approx(5.0f));
        CHECK(bones.bonesLocalMatrices[0](12) == 0.0f);
        // The clip object stays the same and only its name list changes, so comparing clip
        // pointers can't reveal this. The next step must notice the new name and drive the root at
        // time 1 (x = 10), while the tip keeps the 5 of the step before.
        clip->channelNames[0] = "Bone";
        animator.Step(0.5);
        CHECK(bones.bonesLocalMatrices[0](12) == Approx(10.0f));
        CHECK(bones.bonesLocalMatrices[1](12) == Approx(5.0f));
    }
    SECTION("the root bones follow the bound transform, and the previous final matrices trail by one step")
    {
        tinystl::shared_ptr<Transform> transform = tinystl::make_shared<Transform>();
        transform->SetLocalPosition(ke::Vector3{0.0f, 0.0f, 3.0f});
        rig.go->AddComponent(transform);
        // The transform was added after the rig was built, so the animator has to be enabled again
        // to bind it. The pose written then already carries the offset of 3 along z.
        animator.OnEnable();
        REQUIRE(animator.transform == transform);
        CHECK(bones.bonesWorldMatrices[1](14) == 3.0f);
        const float finalBefore = bones.bonesFinalMatrices[0](12);
        animator.Step(0.5);
        CHECK(bones.bonesFinalMatricesPrevFrame[0](12) == finalBefore);
        CHECK(bones.bonesFinalMatrices[0](12) == Approx(5.0f));
    }
}

TEST_CASE("The animator stays within its renderer's bone lists", "[resources][animation]")
{
    SECTION("without a renderer, or with a renderer without a mesh, it leaves the update set and does nothing")
    {
        tinystl::shared_ptr<GameObject> go = tinystl::make_shared<GameObject>();
        tinystl::shared_ptr<Animator> animator = tinystl::make_shared<Animator>();
        go->AddComponent(animator);
        animator->OnEnable();
        CHECK(animator->HasFlag(Component::IGNORE_UPDATE));
        // A step called by hand gets past the update flag, so Step itself has to cope with a
        // missing renderer or mesh.
        animator->Step(1.0);

        Rig meshless{tinystl::shared_ptr<Mesh>()};
        meshless.animator->OnEnable();
        CHECK(meshless.animator->HasFlag(Component::IGNORE_UPDATE));
        meshless.animator->Step(1.0);
        CHECK(meshless.renderer->bonesWorldMatrices.empty());

        // Enabled again once the renderer has a mesh.
        meshless.renderer->mesh = MakeSkinnedMesh();
        // The flag is decided anew on each enable. Assigning a mesh alone doesn't bring the
        // animator back into the update set.
        meshless.animator->OnEnable();
        CHECK_FALSE(meshless.animator->HasFlag(Component::IGNORE_UPDATE));
    }
    SECTION("bone lists shorter than the skeleton grow before they are written")
    {
        Rig rig(MakeSkinnedMesh());
        // The renderer is never enabled here, so it hasn't sized its lists. The animator has to do
        // that for the two bones before it writes the rest pose.
        rig.animator->OnEnable();
        CHECK(rig.renderer->bonesLocalMatrices.size() == 2);
        CHECK(rig.renderer->bonesFinalMatricesPrevFrame.size() == 2);
        CHECK(rig.renderer->bonesFinalMatrices[1](13) == 0.0f);
    }
    SECTION("bones whose index or parent lies outside the skeleton are skipped with a warning")
    {
        CaptureSink log;
        Rig rig(MakeSkinnedMesh());
        // The damaged values must be in place before OnEnable, which reads the skeleton. The clip
        // drives "Tip", the bone with index 7, so Step is tested for writing outside the
        // two-element lists as well.
        rig.renderer->mesh->bones[1].idx = 7;
        rig.renderer->mesh->bones[0].parentBoneIdx = 9;
        rig.animator->defaultAnimation = MakeClip("Tip");
        rig.animator->OnEnable();
        rig.animator->Step(0.5);
        CHECK(rig.renderer->bonesWorldMatrices.size() == 2);
        CHECK(resources_test::HasMessage(log, LogLevel::Warning, "bone index 7"));
    }
}

TEST_CASE("In a scene the animator runs on the scene's clock", "[resources][animation]")
{
    resources_test::EnsureTypesRegistered();
    TimeClock::Init(ClockSettings{1.0f, 10});
    tinystl::shared_ptr<Scene> scene = tinystl::make_shared<Scene>();
    scene->Init(false);
    REQUIRE(SceneTime::Get(scene) != nullptr);

    Rig animated(MakeSkinnedMesh());
    animated.animator->defaultAnimation = MakeClip();
    Rig meshless{tinystl::shared_ptr<Mesh>()};
    meshless.animator->defaultAnimation = MakeClip();
    tinystl::shared_ptr<GameObject> plain = tinystl::make_shared<GameObject>();
    tinystl::shared_ptr<Animator> alone = tinystl::make_shared<Animator>();
    plain->AddComponent(alone);
    scene->AddGameObject(animated.go);
    scene->AddGameObject(meshless.go);
    scene->AddGameObject(plain);
    // Adding the game object to the scene enabled its components, so no test code calls OnEnable
    // here.
    REQUIRE(animated.animator->IsEnabled());
    CHECK(meshless.animator->HasFlag(Component::IGNORE_UPDATE));
    CHECK(alone->HasFlag(Component::IGNORE_UPDATE));

    double expected = 0.0;
    for (int step = 0; step < 5; ++step)
    {
        TimeClock::Update(ClockSettings{1.0f, 10});
        expected += SceneTime::Get(scene)->deltaTime();  // the clock the animator reads in this step
        scene->Update();
    }
    // Guards the next check: if the clock never moved, an animator that is never updated would
    // also match the expected sum of 0.
    CHECK(expected > 0.0);
    CHECK(animated.animator->currentTime == Approx(expected));
    CHECK(meshless.animator->currentTime == 0.0f);
    CHECK(alone->currentTime == 0.0f);
    scene->Term();
}

TEST_CASE("An animator stored before its renderer poses the renderer's bones", "[resources][animation]")
{
    resources_test::EnsureTypesRegistered();
    tinystl::shared_ptr<Scene> scene = tinystl::make_shared<Scene>();
    scene->Init(false);
    // The animator is enabled first, while the renderer's bone lists are still empty.
    tinystl::shared_ptr<GameObject> go = tinystl::make_shared<GameObject>();
    tinystl::shared_ptr<Animator> animator = tinystl::make_shared<Animator>();
    tinystl::shared_ptr<MeshRenderer> renderer = tinystl::make_shared<MeshRenderer>();
    renderer->mesh = MakeSkinnedMesh();
    renderer->material = tinystl::make_shared<Material>();
    animator->defaultAnimation = MakeClip();
    go->AddComponent(tinystl::make_shared<Transform>());
    go->AddComponent(animator);
    go->AddComponent(renderer);
    // Components are enabled in the order in which they were added, so the animator writes its
    // pose before the renderer has set itself up. The renderer must then keep lists of the right
    // size rather than reset them.
    scene->AddGameObject(go);
    REQUIRE(animator->IsEnabled());
    REQUIRE(renderer->addedToRenderers);
    REQUIRE(renderer->bonesWorldMatrices.size() == 2);
    // The renderer's own sizing kept the rest pose the animator wrote.
    CHECK(renderer->bonesWorldMatrices[1](13) == 6.0f);
    animator->Step(0.5);
    CHECK(renderer->bonesLocalMatrices[0](12) == Approx(5.0f));
    scene->Term();
}

TEST_CASE("Animators playing one clip at one time in a scene step share its samples, each on its own bones", "[resources][animation]")
{
    resources_test::EnsureTypesRegistered();
    TimeClock::Init(ClockSettings{1.0f, 10});
    tinystl::shared_ptr<Scene> scene = tinystl::make_shared<Scene>();
    scene->Init(false);
    const tinystl::shared_ptr<MeshAnimation> clip = MakeTwoBoneClip();
    // The same skeleton with its bones' indices swapped.
    tinystl::shared_ptr<Mesh> swappedMesh = MakeSkinnedMesh();
    // The root becomes index 1 and the tip index 0, with its parent index changed to match, while
    // names and list order stay. Samples must therefore be shared per channel and then placed
    // through each mesh's own bone indices.
    swappedMesh->bones[0].idx = 1;
    swappedMesh->bones[1].idx = 0;
    swappedMesh->bones[1].parentBoneIdx = 1;
    Rig first(MakeSkinnedMesh()), second(MakeSkinnedMesh()), swapped(swappedMesh), faster(MakeSkinnedMesh());
    // The double speed gives this animator a different time from the others once the clock has
    // moved, so it needs an entry of its own.
    faster.animator->speed = 2.0f;
    for (Rig* rig : {&first, &second, &swapped, &faster})
    {
        rig->animator->defaultAnimation = clip;
        scene->AddGameObject(rig->go);
    }
    SharedAnimationSamples& shared = SharedAnimationSamples::Get();

    const auto expectPosedAlone = [&] {
        for (Rig* rig : {&first, &second, &swapped, &faster})
        {
            // The reference is an animator outside the scene, set to the same time and stepped by
            // 0, so it samples the clip itself. It uses the unswapped skeleton, hence the
            // exchanged indices when the swapped rig is compared.
            Rig alone(MakeSkinnedMesh());
            alone.animator->defaultAnimation = clip;
            alone.animator->OnEnable();
            alone.animator->currentTime = rig->animator->currentTime;
            alone.animator->Step(0.0);
            const ke::vector<ke::Matrix4>& pose = rig->renderer->bonesLocalMatrices;
            const ke::vector<ke::Matrix4>& expected = alone.renderer->bonesLocalMatrices;
            const bool isSwapped = rig == &swapped;
            INFO("speed " << rig->animator->speed << (isSwapped ? ", swapped bones" : ""));
            CHECK(SameBits(pose[isSwapped ? 1 : 0], expected[0]));
            CHECK(SameBits(pose[isSwapped ? 0 : 1], expected[1]));
        }
    };

    // The scene's clock reads 0 in its first step.
    for (int step = 0; step < 2; ++step)
    {
        TimeClock::Update(ClockSettings{1.0f, 10});
        scene->Update();
    }
    REQUIRE(first.animator->currentTime == second.animator->currentTime);
    REQUIRE(first.animator->currentTime != faster.animator->currentTime);
    // Two times, each sampled once per channel.
    CHECK(shared.EntryCount() == 2);
    CHECK(shared.SampleCount() == 4);
    expectPosedAlone();

    SECTION("a clip edited between steps is sampled again")
    {
        // Channel 0 is "Tip", and its second key lies at time 2, so its height at time t becomes
        // 40 * t / 2. The clip's address doesn't change, so samples kept beyond their step would
        // still give the old height.
        clip->channelKeyframes[0][1].transform.position.y = 40.0f;
        TimeClock::Update(ClockSettings{1.0f, 10});
        scene->Update();
        CHECK(first.renderer->bonesLocalMatrices[1](13) == Approx(40.0f * first.animator->currentTime / 2.0f));
        expectPosedAlone();
    }
    SECTION("a destroyed clip takes every sample with it")
    {
        tinystl::shared_ptr<MeshAnimation> other = MakeClip();
        shared.EntryOf(*other, 0.5f);
        CHECK(shared.EntryCount() == 3);
        // This releases the last owner of the second clip. The entries of the clip that is still
        // alive go too, so an entry number must not be used after a clip has been destroyed.
        other = {};
        CHECK(shared.EntryCount() == 0);
    }
    SECTION("a channel added to a clip after its entry was made is sampled without being kept")
    {
        // The entry is made while the clip has two channels, so it has no place for channel 2. The
        // new channel copies "Bone", which gives x = 5 at time 0.5, and the sample count stays at
        // 4.
        const uint32_t entry = shared.EntryOf(*clip, 0.5f);
        clip->channelNames.push_back(ke::string("Late"));
        clip->channelKeyframes.push_back(clip->channelKeyframes[1]);
        ke::Matrix4 late;
        shared.Sample(entry, 2, late);
        CHECK(late(12) == Approx(5.0f));
        CHECK(shared.SampleCount() == 4);
    }
    SECTION("an animator stepped by hand samples the clip itself")
    {
        // The step changes this animator's time outside the scene's update. The counts stay the
        // same, so stepping by hand neither reads nor fills the shared samples.
        first.animator->Step(0.05);
        CHECK(shared.EntryCount() == 2);
        CHECK(shared.SampleCount() == 4);
        expectPosedAlone();
    }
    scene->Term();
}

TEST_CASE("A channel without a keyframe list leaves its bone as it was", "[resources][animation]")
{
    Rig rig(MakeSkinnedMesh());
    tinystl::shared_ptr<MeshAnimation> clip = MakeClip();
    // Two names now face one keyframe list, so index 1 is valid for the names but not for the
    // lists. This differs from an empty list, which yields the identity and would set the tip's y
    // to 0 instead of leaving it at 1.
    clip->channelNames.push_back(ke::string("Tip"));
    rig.animator->defaultAnimation = clip;
    rig.animator->OnEnable();
    rig.animator->Step(0.5);
    CHECK(rig.renderer->bonesLocalMatrices[0](12) == Approx(5.0f));
    CHECK(rig.renderer->bonesLocalMatrices[1](13) == 1.0f);
}
