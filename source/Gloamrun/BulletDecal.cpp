/*
 * Registers both types at static initialisation and keeps the scene's decal list in step with
 * components being switched on and off. OnEnable appends at the back and trims from the front,
 * while OnDisable erases one matching entry, so position in the list stands for age. Both do
 * nothing when no system is found.
 */
#include "Gloamrun/BulletDecal.h"

#include "KEngine/GameObject.h"
#include "KEngine/Scene.h"

static TypeRegistrator bulletDecalsSystemTypeRegistrator(BulletDecalsSystem::TypeOf());
static SceneSystemRegistrator<BulletDecalsSystem> bulletDecalsSystemRegistrator("BulletDecalsSystem");
static TypeRegistrator bulletDecalTypeRegistrator(BulletDecal::TypeOf());

ReflectedTypeBase* BulletDecalsSystem::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<BulletDecalsSystem>(staticType, "BulletDecalsSystem", [](ReflectedTypeBase*) {});
}

ReflectedTypeBase* BulletDecal::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<BulletDecal>(staticType, "BulletDecal", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<BulletDecal, Component>(type);
        type->AddAttribute<ComponentAttribute>(false, false);
    });
}

void BulletDecal::OnEnable()
{
    BulletDecalsSystem* decalSystem = SceneSystem<BulletDecalsSystem>::Get(this);
    if (!decalSystem)
        return;
    ke::vector<tinystl::weak_ptr<GameObject>>& list = decalSystem->decalObjects;
    list.push_back(m_gameObject);

    size_t expired = 0;
    // Stops at the first live entry: dead, dead, live, dead gives 2, and the last dead one stays
    // and counts until it reaches the front.
    while (expired < list.size() && !list[expired].lock())
        ++expired;
    list.erase(list.begin(), list.begin() + expired);
    // The new entry is already counted, so 200 stay and the 201st evicts. Past here the front is
    // live, so oldest needs no null check.
    if (list.size() <= BulletDecalsSystem::maxDecals)
        return;
    // Its OnDisable takes the entry out, at once or with the removals the scene is processing.
    const tinystl::shared_ptr<GameObject> oldest = list.front().lock();
    if (const tinystl::shared_ptr<Scene> scene = oldest->GetScene())
        scene->RemoveGameObject(oldest);
}

void BulletDecal::OnDisable()
{
    BulletDecalsSystem* decalSystem = SceneSystem<BulletDecalsSystem>::Get(this);
    if (!decalSystem)
        return;
    ke::vector<tinystl::weak_ptr<GameObject>>& list = decalSystem->decalObjects;
    // Compared by identity: also an object whose last owner is letting it go.
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i] == m_gameObject)
        {
            // Erasing in place keeps the rest in age order, which eviction from the front relies
            // on; swapping in the last entry would break it.
            list.erase(list.begin() + i);
            return;
        }
    }
}
