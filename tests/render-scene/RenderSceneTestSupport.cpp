/*
 * Builds initialised scenes, game objects with a transform, and YAML text from reflected objects,
 * for the tests of this directory to share.
 */
#include "RenderSceneTestSupport.h"

#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/SerializationContext.h"
#include "KEngine/Transform.h"

namespace render_scene_test
{
    tinystl::shared_ptr<Scene> MakeInitedScene(bool isEditMode)
    {
        // The static runs the registration once per process and keeps its result, so after a
        // failure every later call stops at the check below too.
        static bool registered = GameLibraryStaticStorage::Get().Init();
        REQUIRE(registered);
        tinystl::shared_ptr<Scene> scene = tinystl::make_shared<Scene>();
        scene->Init(isEditMode);
        return scene;
    }

    tinystl::shared_ptr<GameObject> MakePlacedObject(const char* tag)
    {
        tinystl::shared_ptr<GameObject> go = tinystl::make_shared<GameObject>();
        go->tag = tag;
        go->AddComponent(tinystl::make_shared<Transform>());
        return go;
    }

    std::string SerializedText(const ReflectedTypeBase* type, const void* object)
    {
        SerializationContext context;
        type->Serialize(context, object);
        // The text is held in a named string because the pointer from c_str is valid only while
        // that string lives.
        const ke::string text = context.ToYamlString();
        return std::string(text.c_str());
    }
}
