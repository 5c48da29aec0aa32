/*
 * Works out how far the corpse list is over its cap, takes that many objects from the front out of
 * the scene and then drops them from the list in one erase.
 */
#include "Gloamrun/CorpseRemoveSystem.h"

#include "KEngine/GameObject.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"

static SceneSystemRegistrator<CorpseRemoveSystem> corpseRemoveSystemRegistrator("CorpseRemoveSystem");
static TypeRegistrator corpseRemoveSystemTypeRegistrator(CorpseRemoveSystem::TypeOf());

ReflectedTypeBase* CorpseRemoveSystem::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<CorpseRemoveSystem>(staticType, "CorpseRemoveSystem", [](ReflectedTypeBase*) {});
}

void CorpseRemoveSystem::Update()
{
    // Signed on purpose: 103 corpses give 3, so indices 0 to 2 go, while 40 corpses give -60 and
    // nothing happens.
    const int32_t countToRemove = int32_t(corpses.size()) - maxCorpsesCount;
    if (countToRemove <= 0)
        return;
    // The current scene ignores corpses of another scene: they only leave the list.
    const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
    for (int32_t i = 0; i < countToRemove; ++i)
        if (scene)
            scene->RemoveGameObject(corpses[i]);
    corpses.erase(corpses.begin(), corpses.begin() + countToRemove);
}
