/*
 * Reduces a scene's game state to one text line per step, so that two runs can be compared as
 * files. A walk over the scene's object list collects borrowed pointers to the player, zombies,
 * doors, lamps and scenario, and the section functions feed their values into separate 64-bit
 * hashes. A system writes the resulting line at its update, and a reader reports the first line
 * where two such files part. Component lookups are cached in function statics that outlive a
 * digest and carry no lock, so digests must be taken on one thread at a time.
 */
#include "LevelStateDigest.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include "Gloamrun/BulletDecal.h"
#include "Gloamrun/BulletSystem.h"
#include "Gloamrun/CorpseRemoveSystem.h"
#include "Gloamrun/EnemyCreepController.h"
#include "Gloamrun/GameplaySceneScenario.h"
#include "Gloamrun/Gun.h"
#include "Gloamrun/Health.h"
#include "Gloamrun/PlayerController.h"
#include "KEngine/Config.h"
#include "KEngine/GameObject.h"
#include "KEngine/KMath.h"
#include "KEngine/Logging.h"
#include "KEngine/Physics/RigidBody.h"
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/Light.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"
#include "KEngine/System.h"
#include "KEngine/TimeSystem.h"
#include "KEngine/Transform.h"

namespace level_digest
{
    namespace
    {
        // FNV-1a over 64-bit words holding the exact bytes of each value added (zero-padded).
        class Hash
        {
        public:
            // The result depends on the order of the calls as well as on the values, so reordering
            // Add calls changes the hashes and makes new files incomparable with old ones. Because
            // bits are compared, 0.0f and -0.0f hash differently.
            template <class T>
            void Add(const T& value)
            {
                static_assert(sizeof(T) <= sizeof(uint64_t), "one word per value");
                // Must start at zero: a float or bool fills just part of the word, and the rest
                // would otherwise be indeterminate and vary between runs.
                uint64_t word = 0;
                std::memcpy(&word, &value, sizeof(T));
                state = (state ^ word) * 0x100000001b3ull;
            }
            void AddText(const ke::string& text)
            {
                // The length goes first so that neighbouring texts cannot run together: "ab","c"
                // adds 2,a,b,1,c while "a","bc" adds 1,a,2,b,c.
                Add(uint64_t(text.size()));
                for (size_t i = 0; i < text.size(); ++i)
                    Add(text.c_str()[i]);
            }
            void AddVector(const ke::Vector3& v)
            {
                Add(v.x);
                Add(v.y);
                Add(v.z);
            }
            void AddColor(const Color& c)
            {
                Add(c.r);
                Add(c.g);
                Add(c.b);
                Add(c.a);
            }
            void AddMatrix(Transform* transform)
            {
                // A null transform counts as the identity, so an object contributes 16 words
                // either way and the words after it keep their places.
                const ke::Matrix4 m = transform ? transform->GetMatrix() : ke::Matrix4::Identity();
                for (int column = 0; column < 4; ++column)
                {
                    const ke::Vector4 c = m.GetColumn(column);
                    Add(c.x);
                    Add(c.y);
                    Add(c.z);
                    Add(c.w);
                }
            }
            std::string Hex() const
            {
                // Sixteen hex digits and the terminator. The zero padding keeps the width fixed
                // even when the top digits are 0.
                char text[17];
                snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(state));
                return text;
            }

        private:
            // A Hash that nothing was added to prints this value, cbf29ce484222325, which is
            // therefore what a section shows when its subject is absent.
            uint64_t state = 0xcbf29ce484222325ull;
        };

        // A missing Health adds -1 instead of nothing, so that the section still gets one word in
        // this place.
        void AddHealth(Hash& hash, const GameObject& object)
        {
            const tinystl::shared_ptr<Health> health = object.GetComponent<Health>();
            hash.Add(health ? health->amount : int32_t(-1));
        }

        // Sizes the door and lamp arrays and bounds the digit accepted in a tag. SortDoor reads a
        // single digit, so a value above 9 would need a different parser.
        constexpr int doorCount = 5;

        // Borrowed pointers, copied out of the cached parts. The controller is set for each entry
        // Gather makes, while transform and health may be null and are handled by ZombiesHash.
        struct Zombie
        {
            Transform* transform = nullptr;
            const EnemyCreepController* controller = nullptr;
            const Health* health = nullptr;
        };

        // What a component type is to the digest: the kinds it is assignable to.
        enum ComponentKind : uint8_t
        {
            // Distinct powers of two, so that one byte can carry several kinds at once for a type
            // assignable to more than one of them.
            kController = 1,
            kHealth = 2,
            kScenario = 4,
            kTransform = 8,
        };

        // Tests the type against the four kinds and joins the bits. Assignability rather than
        // equality is asked, so a type derived from Health still yields kHealth. A result of 0
        // means that the digest has no interest in the component.
        uint8_t AskKindOf(const ReflectedTypeBase* type)
        {
            const auto is = [type](ReflectedTypeBase* kind, ComponentKind bit) {
                return ReflectedTypeBase::IsAssignable(kind, type) ? uint8_t(bit) : uint8_t(0);
            };
            return is(EnemyCreepController::TypeOf(), kController) | is(Health::TypeOf(), kHealth) |
                   is(GameplaySceneScenario::TypeOf(), kScenario) | is(Transform::TypeOf(), kTransform);
        }

        // The answer is kept per type, because the walk asks it of every component of every object
        // at every step: an open-addressed table by the type's address; a full one asks every time.
        uint8_t KindOf(const ReflectedTypeBase* type)
        {
            struct Slot
            {
                const ReflectedTypeBase* type = nullptr;
                uint8_t kind = 0;
            };
            // 2^8 gives 256 slots. The size must stay a power of two, because the probe wraps with
            // a mask.
            constexpr int kSlotBits = 8;
            constexpr size_t kSlots = size_t(1) << kSlotBits;
            static Slot slots[kSlots];
            // Null marks an empty slot, so it cannot serve as a key.
            if (!type)
                return 0;
            // The multiplication spreads the address over the high bits, and the shift by 56 keeps
            // the top 8 of them, which gives a start index from 0 to 255. The low address bits
            // alone would collide, since aligned objects share them.
            size_t at = size_t((uint64_t(reinterpret_cast<uintptr_t>(type)) * 0x9e3779b97f4a7c15ull) >> (64 - kSlotBits));
            // Linear probing that wraps from slot 255 to slot 0 and stops after each slot has been
            // looked at once.
            for (size_t probe = 0; probe < kSlots; ++probe, at = (at + 1) & (kSlots - 1))
            {
                Slot& slot = slots[at];
                if (slot.type == type)
                    return slot.kind;
                // Entries are not removed, so the first empty slot proves that the type is not in
                // the table, and it is also the place to store it.
                if (!slot.type)
                {
                    slot = Slot{type, AskKindOf(type)};
                    return slot.kind;
                }
            }
            return AskKindOf(type);
        }

        // The object's first component of each kind the digest reads, in one pass.
        struct ObjectParts
        {
            const EnemyCreepController* controller = nullptr;
            const Health* health = nullptr;
            const GameplaySceneScenario* scenario = nullptr;
            // As GameObject::transform() finds it.
            Transform* transform = nullptr;
        };

        // Walks the list in order and lets the first component of a kind win, so the order of the
        // components matters. One component can fill several parts.
        ObjectParts PartsOf(const GameObject& object)
        {
            ObjectParts parts;
            for (const tinystl::shared_ptr<Component>& component : object.GetComponents())
            {
                // A null component gets kind 0 and is skipped like one of an unrelated type.
                const uint8_t kind = component ? KindOf(component->GetType()) : 0;
                if (!kind)
                    continue;
                Component* c = component.get();
                // The kind bit comes from the assignability test, and that is what makes the
                // static_cast valid. A new kind needs its bit in AskKindOf before it is cast here.
                if ((kind & kController) && !parts.controller)
                    parts.controller = static_cast<const EnemyCreepController*>(c);
                if ((kind & kHealth) && !parts.health)
                    parts.health = static_cast<const Health*>(c);
                if ((kind & kScenario) && !parts.scenario)
                    parts.scenario = static_cast<const GameplaySceneScenario*>(c);
                if ((kind & kTransform) && !parts.transform)
                    parts.transform = static_cast<Transform*>(c);
            }
            return parts;
        }

        // The parts of each object at the last digest, by the object's position in the scene's list.
        // An object keeps its parts while it is the same object with the same components in the
        // same order, so the walk reads each component only when its object's list has changed.
        // "The same" is the identity of the control blocks, which the cache pins with weak
        // references: a later object or component can never take the address of a cached one.
        class PartsCache
        {
        public:
            // Returns a reference into the vector, valid until a later call grows it, so callers
            // should copy what they keep. If an object leaves position 3 and the later ones move
            // down, the entries from 3 onward no longer match and are rebuilt as they are asked
            // for.
            const ObjectParts& PartsAt(size_t position, const tinystl::shared_ptr<GameObject>& object)
            {
                if (position >= entries.size())
                    entries.resize(position + 1);
                Entry& entry = entries[position];
                const ke::vector<tinystl::shared_ptr<Component>>& components = object->GetComponents();
                // On a match the scene's list still holds the same components, so the raw pointers
                // in the stored parts still point to live objects.
                if (entry.object.mRefCount != object.mRefCount || !HasComponents(entry, components))
                {
                    // All three fields are replaced together. Renewing the parts without the two
                    // identities, or the reverse, would let a later call return pointers of
                    // another object.
                    entry.object = object;
                    entry.components.assign(components.begin(), components.end());
                    entry.parts = PartsOf(*object);
                }
                return entry.parts;
            }

        private:
            struct Entry
            {
                // Weak, so the cache does not prolong the life of game objects, which would itself
                // alter the run being measured.
                tinystl::weak_ptr<GameObject> object;
                std::vector<tinystl::weak_ptr<Component>> components;
                ObjectParts parts;
            };

            // Compares position by position, so two swapped components count as a change, as they
            // must when the first of a kind wins.
            static bool HasComponents(const Entry& entry, const ke::vector<tinystl::shared_ptr<Component>>& components)
            {
                // Must come first: the loop indexes both lists by the size of one.
                if (entry.components.size() != components.size())
                    return false;
                for (size_t i = 0; i < components.size(); ++i)
                {
                    if (entry.components[i].mRefCount != components[i].mRefCount)
                        return false;
                }
                return true;
            }

            std::vector<Entry> entries;
        };

        // What the digest reads, found in one walk over the scene's objects.
        struct LevelObjects
        {
            GameObject* player = nullptr;
            const GameplaySceneScenario* scenario = nullptr;
            bool hidePlane = false;
            // Slot i belongs to the tag number i + 1, and stays null when the scene has no such
            // object.
            GameObject* doors[doorCount] = {};
            GameObject* lamps[doorCount] = {};
            std::vector<Zombie> zombies;
        };

        // "door1" .. "door5" and their "_light" lamps.
        void SortDoor(LevelObjects& level, GameObject& object)
        {
            const ke::string& tag = object.tag;
            // The size test also protects the read of the fifth character below.
            if (tag.size() < 5 || std::strncmp(tag.c_str(), "door", 4) != 0)
                return;
            // "door3" gives '3' - '1' = 2, so the object lands in doors[2], and "door3_light" in
            // lamps[2]. "door6" gives 5 and is rejected.
            const int index = tag.c_str()[4] - '1';
            if (index < 0 || index >= doorCount)
                return;
            // The first object with a tag keeps the slot. "door12" passes the digit test with
            // index 0, but its rest "2" is neither empty nor "_light", so it is ignored.
            if (tag.size() == 5)
                level.doors[index] = level.doors[index] ? level.doors[index] : &object;
            else if (std::strcmp(tag.c_str() + 5, "_light") == 0)
                level.lamps[index] = level.lamps[index] ? level.lamps[index] : &object;
        }

        // Sorts each top-level object into at most one role. The order of the tests decides: an
        // object with an EnemyCreepController is a zombie whatever its tag, and one taken as the
        // player is not looked at for a scenario. Zombies keep the order of the scene's list,
        // which thereby becomes part of their hash.
        LevelObjects Gather(Scene& scene)
        {
            // Made once: a literal would build a string (on the heap, for the longer tag) per object.
            static const ke::string playerTag("Player"), hidePlaneTag("indoorHidePlane");
            // Kept across calls, since its benefit comes from comparing with the previous digest.
            // Another scene simply fails the identity checks and refills the entries.
            static PartsCache cache;
            LevelObjects level;
            const ke::vector<tinystl::shared_ptr<GameObject>>& objects = scene.GetAllGameObjects();
            for (size_t i = 0; i < objects.size(); ++i)
            {
                const tinystl::shared_ptr<GameObject>& object = objects[i];
                // Loaders' children carry no state of their own.
                if (object->parent.lock())
                    continue;
                const ke::string& tag = object->tag;
                const ObjectParts& parts = cache.PartsAt(i, object);
                if (parts.controller)
                    level.zombies.push_back({parts.transform, parts.controller, parts.health});
                else if (!level.player && tag == playerTag)
                    level.player = object.get();
                else if (tag == hidePlaneTag)
                    level.hidePlane = true;
                else if (!level.scenario && parts.scenario)
                    level.scenario = parts.scenario;
                else
                    SortDoor(level, *object);
            }
            return level;
        }

        std::string PlayerHash(const LevelObjects& level)
        {
            Hash hash;
            const tinystl::shared_ptr<PlayerController> controller =
                level.player ? level.player->GetComponent<PlayerController>() : nullptr;
            // Without a player or its controller, the section is the initial hash value.
            if (!controller)
                return hash.Hex();
            hash.AddMatrix(level.player->transform().get());
            AddHealth(hash, *level.player);
            // The velocity words are left out when there is no body, so gaining or losing one
            // shifts the words that follow.
            if (const tinystl::shared_ptr<RigidBody> body = level.player->GetComponent<RigidBody>())
                hash.AddVector(body->GetLinearVelocity());
            hash.Add(controller->isDead);
            hash.Add(controller->won);
            hash.Add(controller->winTime);
            hash.Add(controller->grenadesCount);
            // The number of guns goes ahead of their four words each. The pointers in the list are
            // dereferenced unchecked and must not be null.
            hash.Add(uint64_t(controller->guns.size()));
            for (const tinystl::shared_ptr<Gun>& gun : controller->guns)
            {
                hash.Add(gun->currentAmmo);
                hash.Add(gun->currentShotsInMagazine);
                hash.Add(gun->bulletReloadingTimer);
                hash.Add(gun->magazineReloadingTimer);
            }
            return hash.Hex();
        }

        // Adds 19 words per zombie: 16 for the matrix and one each for health, wasDead and
        // attackTimeLeft. Since the zombies follow one another in scene order, two of them
        // changing places in the list alters the hash even if their states do not change.
        std::string ZombiesHash(const LevelObjects& level)
        {
            Hash hash;
            for (const Zombie& zombie : level.zombies)
            {
                hash.AddMatrix(zombie.transform);
                hash.Add(zombie.health ? zombie.health->amount : int32_t(-1));
                hash.Add(zombie.controller->wasDead);
                hash.Add(zombie.controller->attackTimeLeft);
            }
            return hash.Hex();
        }

        std::string BulletsHash(const tinystl::shared_ptr<Scene>& scene)
        {
            Hash hash;
            const BulletSystem* bullets = BulletSystem::Get(scene);
            if (!bullets)
                return hash.Hex();
            for (const BulletSystem::BulletsVector& pool : bullets->bullets)
            {
                // The size marks where a pool begins, so the same bullet in another pool gives
                // another hash, and an empty pool still adds a word.
                hash.Add(uint64_t(pool.bullets.size()));
                for (const BulletSystem::Bullet& bullet : pool.bullets)
                {
                    hash.AddVector(bullet.pos);
                    hash.AddVector(bullet.dir);
                    hash.Add(bullet.speed);
                    hash.Add(bullet.timeLeft);
                }
            }
            return hash.Hex();
        }

        // Widening to 64 bits makes the hash independent of the count's own type. A count of 0
        // still multiplies the state, so it prints differently from a section to which nothing was
        // added.
        template <class Count>
        std::string CountHash(Count count)
        {
            Hash hash;
            hash.Add(uint64_t(count));
            return hash.Hex();
        }

        std::string ScenarioHash(const LevelObjects& level)
        {
            Hash hash;
            const GameplaySceneScenario* scenario = level.scenario;
            if (!scenario)
                return hash.Hex();
            // Names are added in the container's own order, each with its length, after their
            // number.
            hash.Add(uint64_t(scenario->triggeredEvents.size()));
            for (const ke::string& name : scenario->triggeredEvents)
                hash.AddText(name);
            hash.Add(scenario->countDead);
            hash.Add(scenario->countSpawned);
            hash.Add(scenario->isIndoor);
            // Comes from the walk, not from the scenario, yet it enters the hash only when a
            // scenario was found.
            hash.Add(level.hidePlane);
            if (const tinystl::shared_ptr<Camera> camera = Camera::GetMain(SceneManager::GetCurrentScene()))
                hash.Add(camera->fov);
            return hash.Hex();
        }

        // Joins two sources: five words for whether the tagged door objects exist, then the open
        // flag of each door the scenario keeps. Without a scenario the five words are the whole
        // input.
        std::string DoorsHash(const LevelObjects& level)
        {
            Hash hash;
            for (const GameObject* door : level.doors)
                hash.Add(door != nullptr);
            if (level.scenario)
                for (const GameplaySceneScenario::Door& door : level.scenario->doors)
                    hash.Add(door.isOpened);
            return hash.Hex();
        }

        std::string LampsHash(const LevelObjects& level)
        {
            Hash hash;
            for (const GameObject* lamp : level.lamps)
            {
                // A lamp that is missing or has no PointLight adds nothing, so the hash covers the
                // colours found, in door order.
                const tinystl::shared_ptr<PointLight> light = lamp ? lamp->GetComponent<PointLight>() : nullptr;
                if (light)
                    hash.AddColor(light->color);
            }
            return hash.Hex();
        }

        // Writes the lines of one engine life into the file the configuration names.
        class StateDigestWriter : public System<StateDigestWriter>
        {
        public:
            // Returns true on every path: a digest that is not wanted, refused or cannot be opened
            // leaves file null, and Update then does nothing.
            bool Init() override
            {
                ke::string path;
                if (!CfgTryGet(ke::string("stateDigest"), path))
                    return true;
                if (!IsTempPath(path.c_str()))
                {
                    Log(LogLevel::Error, "stateDigest: '%s' is not a file under \"temp/\"; no digest is written", path.c_str());
                    return true;
                }
                // Needed before fopen, which creates files but not directories. An existing "temp"
                // makes mkdir fail harmlessly, so its result is not read. Deeper directories in
                // the path must already exist.
                mkdir("temp", 0755);
                // Opening with "w" empties the file, so it holds the lines of the latest opening
                // alone.
                file = fopen(path.c_str(), "w");
                if (!file)
                    Log(LogLevel::Error, "stateDigest: cannot write '%s'", path.c_str());
                return true;
            }
            void Update() override
            {
                const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
                if (!file || !scene)
                    return;
                // The counter advances with a written line, so updates without a scene leave no
                // gap in the numbers.
                fprintf(file, "%s\n", DigestLine(step++, *scene).c_str());
            }
            void Term() override
            {
                if (file)
                    fclose(file);
                // Cleared so that a further Update or Term finds nothing to write or close.
                file = nullptr;
            }
            // After every engine system, so that the line sees the whole previous step.
            PriorityInfo GetPriorityInfo() const override { return PriorityInfo{1}; }

        private:
            FILE* file = nullptr;
            unsigned long long step = 0;
        };
        SystemRegistrator<StateDigestWriter> stateDigestRegistrator("StateDigestWriter");
    }

    bool IsTempPath(const std::string& path)
    {
        // rfind with position 0 tests just the beginning of the string. The size test refuses the
        // bare "temp/".
        if (path.rfind("temp/", 0) != 0 || path.size() <= 5)
            return false;
        std::stringstream parts(path);
        std::string part;
        // Whole components are compared, so "temp/a..b" passes, while "temp/../x" and "temp/a//b"
        // do not.
        while (std::getline(parts, part, '/'))
            if (part == ".." || part.empty())
                return false;
        return true;
    }

    // The scene passed in supplies the objects, but bullets, corpses, decals and the camera come
    // from the current scene. The two must be the same scene for the sections to describe one
    // state.
    std::vector<std::pair<std::string, std::string>> DigestSections(Scene& scene)
    {
        const LevelObjects level = Gather(scene);
        const tinystl::shared_ptr<Scene> shared = SceneManager::GetCurrentScene();
        const CorpseRemoveSystem* corpses = CorpseRemoveSystem::Get(shared);
        const BulletDecalsSystem* decals = BulletDecalsSystem::Get(shared);
        return {
            {"player", PlayerHash(level)},
            {"zombies", ZombiesHash(level)},
            {"bullets", BulletsHash(shared)},
            {"corpses", CountHash(corpses ? corpses->corpses.size() : 0)},
            {"decals", CountHash(decals ? decals->decalObjects.size() : 0)},
            {"scenario", ScenarioHash(level)},
            {"doors", DoorsHash(level)},
            {"lamps", LampsHash(level)},
            {"random", CountHash(Random::GetSeed())},
        };
    }

    // FirstDifference splits this text at spaces and at '=', so section names must contain
    // neither.
    std::string DigestLine(unsigned long long step, Scene& scene)
    {
        std::string line = std::to_string(step);
        for (const auto& [section, hash] : DigestSections(scene))
            line += " " + section + "=" + hash;
        return line;
    }

    std::string FirstDifference(const std::string& pathA, const std::string& pathB)
    {
        std::ifstream a(pathA), b(pathB);
        // Names the file that failed to open, and pathA if both did.
        if (!a || !b)
            return "cannot read '" + (a ? pathB : pathA) + "'";
        std::string lineA, lineB;
        for (size_t index = 0;; ++index)
        {
            // Both files are read before either result is tested. Joining the reads with && would
            // skip the second one once the first has ended.
            const bool hasA = bool(std::getline(a, lineA)), hasB = bool(std::getline(b, lineB));
            if (!hasA && !hasB)
                return std::string();
            // The index counts lines from 0, as the writer counts its steps.
            if (hasA != hasB)
                return "line " + std::to_string(index) + ": '" + (hasA ? pathB : pathA) + "' ends first";
            if (lineA == lineB)
                continue;
            std::stringstream wordsA(lineA), wordsB(lineB);
            std::string wordA, wordB, differing;
            wordsA >> wordA;
            wordsB >> wordB;
            // Copied because the loop reuses wordA for the sections.
            const std::string step = wordA;
            // Reports each section that differs, not just the first, cutting "zombies=<hex>" to
            // "zombies". Hashes that differ for zombies and random at step 41 give "step 41:
            // zombies random". The step words themselves are not compared, so lines unequal only
            // there end in "the lines differ".
            while (wordsA >> wordA && wordsB >> wordB)
                if (wordA != wordB)
                    differing += " " + wordA.substr(0, wordA.find('='));
            return "step " + step + ":" + (differing.empty() ? " the lines differ" : differing);
        }
    }
}
