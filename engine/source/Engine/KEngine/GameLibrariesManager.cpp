/*
 * Brings game libraries up and down around one shared registry, the engine's. Init puts the engine
 * library at index 0, opens each configured name as a static or else a dynamic library, and only
 * then initialises them in list order, merging what dynamic libraries registered. Term walks the
 * list backwards and takes those entries out again before a library's file is unloaded. Both loops
 * rely on index 0 to tell the engine's own library from the others.
 */
#include "KEngine/GameLibrariesManager.h"

#include "KEngine/Config.h"
#include "KEngine/Engine.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Logging.h"
#include "KEngine/Reflect.h"

#include <sys/stat.h>
#include <SDL.h>

#include <cstring>

static const GameLibrariesManager* currentManager = nullptr;

namespace
{
    // Library names are file names, never paths: nothing may leave the libraries' folder.
    bool IsPlainFileName(const ke::string& name)
    {
        // Two dots are refused anywhere, so "my..lib" fails as well as "../lib". An empty name
        // would otherwise turn into the file name ".so".
        return !name.empty() && strchr(name.c_str(), '/') == nullptr && strchr(name.c_str(), '\\') == nullptr &&
               strstr(name.c_str(), "..") == nullptr;
    }

    // An empty root means the executable's own folder.
    ke::string SearchFolder(const ke::string& root)
    {
        // The separator is added only here because SDL_GetBasePath returns a path that already
        // ends in one: root "mods" gives "mods/". No branch returns an empty string, which
        // OpenDynamic needs to tell this folder from the loader's search path.
        if (!root.empty())
        {
            ke::string folder = root;
            folder.append('/');
            return folder;
        }
        // SDL passes ownership of this string to the caller, so it is copied before SDL_free
        // releases it. SDL_free accepts null.
        char* basePath = SDL_GetBasePath();
        ke::string folder = basePath != nullptr ? ke::string(basePath) : ke::string("./");
        SDL_free(basePath);
        return folder;
    }

    // Every module's registry is a GameLibraryStaticStorageImpl of its own copy of the class.
    GameLibraryStaticStorageImpl& Impl(GameLibraryStaticStorage& storage)
    {
        return static_cast<GameLibraryStaticStorageImpl&>(storage);
    }

    // Copies pointers, not registrators: the library must stay loaded until
    // UnmergeSystemRegistrators has removed them.
    void MergeSystemRegistrators(GameLibraryStaticStorage& into, GameLibraryStaticStorage& from)
    {
        for (SystemRegistratorBase* registrator : Impl(from).systemRegistrators)
        {
            into.AddSystemRegistrator(registrator);
        }
    }

    // Finds each of the library's registrators by address and removes one entry for it; one that
    // is not in the list is passed over.
    void UnmergeSystemRegistrators(GameLibraryStaticStorage& from, GameLibraryStaticStorage& library)
    {
        ke::vector<SystemRegistratorBase*>& registrators = Impl(from).systemRegistrators;
        for (SystemRegistratorBase* registrator : Impl(library).systemRegistrators)
        {
            for (size_t i = 0; i < registrators.size(); i++)
            {
                if (registrators[i] == registrator)
                {
                    registrators.erase(registrators.begin() + i);
                    break;
                }
            }
        }
    }
}

const GameLibrariesManager* GameLibrariesManager::Get()
{
    return currentManager;
}

// The engine library is excluded by its index because its storage is the target of the merge and
// must not be merged into itself.
bool GameLibrariesManager::IsDynamic(const LibraryHandle& handle, size_t index)
{
    return handle.objectHandle != nullptr && index != 0;
}

bool GameLibrariesManager::Init()
{
    currentManager = this;
    GameLibraryStaticStorage& engineStorage = GameLibraryStaticStorage::Get();

    LibraryHandle engineLib;
    engineLib.name = "EngineLib";
    engineLib.library = tinystl::shared_ptr<GameLibrary>(new EngineLib());
    libraries.push_back(engineLib);

    ke::vector<ke::string> names = CfgGet<ke::vector<ke::string>>("libraries", ke::vector<ke::string>());
    ke::string root = CfgGet<ke::string>("librariesRoot", ke::string());
    for (const ke::string& name : names)
    {
        if (!OpenStatic(name))
        {
            OpenDynamic(name, root);
        }
    }

    for (size_t i = 0; i < libraries.size(); i++)
    {
        LibraryHandle& handle = libraries[i];
        // Decides whether GameLibrary::Init fills a registry. The engine library (no object, index
        // 0) gets false and fills the engine's; a statically linked one (no object, index 1 or
        // more) gets true and leaves that registry alone; a dynamic one gets false and fills its
        // own.
        handle.library->isStaticLibrary = handle.objectHandle == nullptr && i != 0;
        handle.library->Init(Engine::Get());
        if (IsDynamic(handle, i))
        {
            GameLibraryStaticStorage& libraryStorage = handle.library->GetStaticStorage();
            // Has to follow the library's Init, which is what fills the registry by name that is
            // read here.
            engineStorage.GetSerializationInfoStorage().Register(libraryStorage.GetSerializationInfoStorage());
            MergeSystemRegistrators(engineStorage, libraryStorage);
        }
    }
    // Runs after the loop so that the types of the merged libraries are in the list too.
    for (ReflectedTypeBase* type : engineStorage.GetSerializationInfoStorage().GetAllTypes())
    {
        ReflectUtils::EnsureInited(type);
    }
    return true;
}

// Tells whether the name is registered statically, not whether a library was added: a creator that
// is null or returns null adds no handle, yet the result is true and Init does not go on to
// OpenDynamic.
bool GameLibrariesManager::OpenStatic(const ke::string& name)
{
    for (const auto& entry : Impl(GameLibraryStaticStorage::Get()).libraryRegistrators)
    {
        if (strcmp(entry.first, name.c_str()) != 0)
        {
            continue;
        }
        GameLibrary* library = entry.second != nullptr ? entry.second() : nullptr;
        if (library != nullptr)
        {
            LibraryHandle handle;
            handle.name = name;
            handle.library = tinystl::shared_ptr<GameLibrary>(library);
            libraries.push_back(handle);
        }
        return true;
    }
    return false;
}

void GameLibrariesManager::OpenDynamic(const ke::string& name, const ke::string& root)
{
    if (!IsPlainFileName(name))
    {
        Log(LogLevel::Error, "Failed to load lib '%s': '%s'", name.c_str(), "a library name must be a plain file name\n");
        return;
    }
    ke::string fileName = name;
    fileName.append(".so");
    // For the name "game" and the root "mods" this tries "mods/game.so", then plain "game.so",
    // which leaves the search to the loader.
    const ke::string prefixes[] = {SearchFolder(root), ke::string()};
    ke::string errors;
    for (const ke::string& prefix : prefixes)
    {
        ke::string path = prefix;
        path.append(fileName);
        // Opening a FIFO in the library's place would block for good.
        struct stat info;
        // The bare name is exempt: stat would look in the working directory, not along the
        // loader's search path. A failed stat passes, so that SDL_LoadObject supplies the error
        // text.
        if (!prefix.empty() && stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        {
            errors.append(path.c_str());
            errors.append(": not a file\n");
            continue;
        }
        void* object = SDL_LoadObject(path.c_str());
        if (object == nullptr)
        {
            errors.append(SDL_GetError());
            errors.append('\n');
            continue;
        }
        auto create = reinterpret_cast<GameLibraryCreationFunction>(SDL_LoadFunction(object, "KEngine_CreateLibrary"));
        GameLibrary* library = create != nullptr ? create() : nullptr;
        if (library == nullptr)
        {
            // Nothing of a file that offers no library stays mapped.
            SDL_UnloadObject(object);
            return;
        }
        LibraryHandle handle;
        handle.name = name;
        handle.library = tinystl::shared_ptr<GameLibrary>(library);
        handle.libraryPath = path;
        handle.objectHandle = object;
        libraries.push_back(handle);
        return;
    }
    // Reached only when neither prefix gave a loadable file; `errors` then holds the reason for
    // each attempt.
    Log(LogLevel::Error, "Failed to load lib '%s': '%s'", name.c_str(), errors.c_str());
}

void GameLibrariesManager::Term()
{
    GameLibraryStaticStorage& engineStorage = GameLibraryStaticStorage::Get();
    for (size_t i = libraries.size(); i-- > 0;)
    {
        LibraryHandle& handle = libraries[i];
        if (IsDynamic(handle, i))
        {
            GameLibraryStaticStorage& libraryStorage = handle.library->GetStaticStorage();
            // Both removals read the library's own lists, so they come before its Term, which
            // empties its registry by name.
            UnmergeSystemRegistrators(engineStorage, libraryStorage);
            engineStorage.GetSerializationInfoStorage().Unregister(libraryStorage.GetSerializationInfoStorage());
        }
        handle.library->Term();
        // The library's code lives in the file: release the object before unloading it.
        handle.library = tinystl::shared_ptr<GameLibrary>();
        if (handle.objectHandle != nullptr)
        {
            SDL_UnloadObject(handle.objectHandle);
            handle.objectHandle = nullptr;
        }
    }
    libraries.clear();
    // The manager dies with the engine; nothing may reach it afterwards.
    if (currentManager == this)
    {
        currentManager = nullptr;
    }
}
