/*
 * Ties a library's start and end to the registry of its module, skipping static libraries because
 * the registry they use is filled and emptied through the engine library.
 */
#include "KEngine/GameLibrary.h"

#include "KEngine/GameLibraryStaticStorage.h"

bool GameLibrary::Init(Engine* engine)
{
    (void)engine;
    if (!isStaticLibrary)
    {
        GetStaticStorage().Init();
    }
    return true;
}

void GameLibrary::Term()
{
    if (!isStaticLibrary)
    {
        GetStaticStorage().Term();
    }
}

GameLibraryStaticStorage& EngineLib::GetStaticStorage()
{
    return GameLibraryStaticStorage::Get();
}

extern "C" __attribute__((visibility("default"))) GameLibrary* KEngine_CreateLibrary()
{
    return new EngineLib();
}
