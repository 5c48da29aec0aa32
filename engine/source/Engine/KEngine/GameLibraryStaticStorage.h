#pragma once
// The registry of one module (the engine library or a game library): the
// registrators of its systems, scene systems and importers, its reflected
// types and its static libraries, all appended during static initialisation,
// and its registry by name, filled by Init().

#include "KEngine/Serialization.h"
#include "KEngine/Types/Vector.h"
#include <TINYSTL/pair.h>

class ReflectedTypeBase;
class SystemRegistratorBase;
class SceneSystemRegistratorBase;
class GameLibrary;

using GameLibraryCreationFunction = GameLibrary* (*)();

// An importer registrator creates its importer and maps its extensions.
class ImporterRegistratorBase
{
public:
    virtual void Register(SerializationInfoStorage& storage) = 0;

protected:
    ~ImporterRegistratorBase() = default;
};

class GameLibraryStaticStorage
{
public:
    virtual SerializationInfoStorage& GetSerializationInfoStorage() = 0;
    virtual void AddSystemRegistrator(SystemRegistratorBase* registrator) = 0;
    virtual void AddSceneSystemRegistrator(SceneSystemRegistratorBase* registrator) = 0;
    virtual void AddImporterRegistrator(ImporterRegistratorBase* registrator) = 0;
    virtual void AddRegisteredType(ReflectedTypeBase* type) = 0;
    virtual void AddStaticLibrary(const char* name, GameLibraryCreationFunction creator) = 0;
    virtual bool Init() = 0;
    virtual void Term() = 0;
    // The recorded lists, in registration order.
    virtual ke::vector<SystemRegistratorBase*>& GetSystemRegistrators() = 0;
    virtual ke::vector<SceneSystemRegistratorBase*>& GetSceneSystemRegistrators() = 0;
    virtual const ke::vector<ReflectedTypeBase*>& GetRegisteredTypes() const = 0;
    virtual const ke::vector<tinystl::pair<const char*, GameLibraryCreationFunction>>& GetStaticLibraries() const = 0;

    // The module's single storage, built on first use from any static initialiser.
    static GameLibraryStaticStorage& Get();

protected:
    ~GameLibraryStaticStorage() = default;
};

class GameLibraryStaticStorageImpl final : public GameLibraryStaticStorage
{
public:
    SerializationInfoStorage serializationInfoStorage;
    ke::vector<SystemRegistratorBase*> systemRegistrators;
    ke::vector<SceneSystemRegistratorBase*> sceneSystemRegistrators;
    ke::vector<ImporterRegistratorBase*> importerRegistrators;
    ke::vector<ReflectedTypeBase*> registeredTypes;
    ke::vector<tinystl::pair<const char*, GameLibraryCreationFunction>> libraryRegistrators;

    SerializationInfoStorage& GetSerializationInfoStorage() override { return serializationInfoStorage; }
    void AddSystemRegistrator(SystemRegistratorBase* registrator) override;
    void AddSceneSystemRegistrator(SceneSystemRegistratorBase* registrator) override;
    void AddImporterRegistrator(ImporterRegistratorBase* registrator) override;
    void AddRegisteredType(ReflectedTypeBase* type) override;
    void AddStaticLibrary(const char* name, GameLibraryCreationFunction creator) override;
    // Importers first, then every recorded type, into the registry by name.
    bool Init() override;
    // Empties the registry by name; the lists stay for a later Init.
    void Term() override;
    ke::vector<SystemRegistratorBase*>& GetSystemRegistrators() override { return systemRegistrators; }
    ke::vector<SceneSystemRegistratorBase*>& GetSceneSystemRegistrators() override { return sceneSystemRegistrators; }
    const ke::vector<ReflectedTypeBase*>& GetRegisteredTypes() const override { return registeredTypes; }
    const ke::vector<tinystl::pair<const char*, GameLibraryCreationFunction>>& GetStaticLibraries() const override
    {
        return libraryRegistrators;
    }
};
