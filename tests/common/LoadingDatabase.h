#pragma once
// The engine's asset database over no asset tree, for tests that load documents given as YAML
// text or trees: the real loader (references, owned copies, "__parent" layers, callbacks with
// scenes last). It is the name service while it lives. For test executables that link the engine.

#include <string>
#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/AssetNameService.h"
#include "TestSupport.h"

// Registers every statically recorded type by name, once per process (defined by each test area).
void EnsureTypesRegistered();

struct LoadingDatabase
{
    AssetDatabase db;

    LoadingDatabase()
    {
        EnsureTypesRegistered();
        REQUIRE(db.Init());
        AssetNameService::Set(&db);
    }
    ~LoadingDatabase()
    {
        db.Term();
        if (AssetNameService::Get() == &db)
            AssetNameService::Set(nullptr);
    }
    LoadingDatabase(const LoadingDatabase&) = delete;
    LoadingDatabase& operator=(const LoadingDatabase&) = delete;

    // The document's first object, or null; the document's records are dropped after the load.
    tinystl::shared_ptr<Object> Load(const std::string& yaml)
    {
        return db.DeserializeFromYAMLInternal(ke::vector<char>(yaml.data(), yaml.data() + yaml.size()));
    }
};
