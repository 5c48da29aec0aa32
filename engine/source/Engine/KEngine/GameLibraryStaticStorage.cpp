/*
 * Holds the single registry of a module. The Add functions only append to lists; Init turns the
 * recorded importers and types into entries of the registry by name, and Term empties that
 * registry.
 */
#include "KEngine/GameLibraryStaticStorage.h"

#include <new>

GameLibraryStaticStorage& GameLibraryStaticStorage::Get()
{
    static GameLibraryStaticStorageImpl storage;
    return storage;
}

void GameLibraryStaticStorageImpl::AddSystemRegistrator(SystemRegistratorBase* registrator)
{
    systemRegistrators.push_back(registrator);
}

void GameLibraryStaticStorageImpl::AddSceneSystemRegistrator(SceneSystemRegistratorBase* registrator)
{
    sceneSystemRegistrators.push_back(registrator);
}

void GameLibraryStaticStorageImpl::AddImporterRegistrator(ImporterRegistratorBase* registrator)
{
    importerRegistrators.push_back(registrator);
}

void GameLibraryStaticStorageImpl::AddRegisteredType(ReflectedTypeBase* type)
{
    registeredTypes.push_back(type);
}

// The name is kept as a pointer, so the string must outlive the storage; a literal does.
void GameLibraryStaticStorageImpl::AddStaticLibrary(const char* name, GameLibraryCreationFunction creator)
{
    libraryRegistrators.push_back(tinystl::pair<const char*, GameLibraryCreationFunction>(name, creator));
}

bool GameLibraryStaticStorageImpl::Init()
{
    for (ImporterRegistratorBase* registrator : importerRegistrators)
        registrator->Register(serializationInfoStorage);
    for (ReflectedTypeBase* type : registeredTypes)
        serializationInfoStorage.Register(type);
    return true;
}

void GameLibraryStaticStorageImpl::Term()
{
    // Destroying and rebuilding in place keeps the address, so a reference obtained from
    // GetSerializationInfoStorage refers to the new, empty registry afterwards.
    serializationInfoStorage.~SerializationInfoStorage();
    new (&serializationInfoStorage) SerializationInfoStorage();
}
