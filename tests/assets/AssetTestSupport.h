#pragma once
// Fixtures of the asset tests: reflected test types with references, owned objects and a callback
// journal, and a database over the fixture asset trees next to the tests.

#include <string>
#include <vector>
#include "CaptureSink.h"
#include "TestSupport.h"
#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/Component.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"

// "<name>" of every AssetTestObject whose after-deserialize callback ran, in call order.
std::vector<std::string>& CallbackJournal();

// Registers every statically recorded type by name (once per process).
void EnsureTypesRegistered();

class AssetTestObject : public Object, public IOnAfterDeserializeCallback
{
    KE_REFLECTED_OBJECT()

    int value = 0;
    ke::string name;
    tinystl::shared_ptr<Object> ref;
    ke::vector<tinystl::shared_ptr<AssetTestObject>> refs;
    tinystl::shared_ptr<Object> owned;
    // Whether ref was already resolved when the callback ran.
    bool refSetInCallback = false;
    int callbacks = 0;
    // Loads this path from the callback when set (a load nested in a load).
    ke::string loadInCallback;
    tinystl::shared_ptr<Object> loadedInCallback;
    // Copies ref from the callback when set (a copy nested in a load).
    bool instantiateRefInCallback = false;
    tinystl::shared_ptr<Object> instantiatedInCallback;

    void OnAfterDeserializeCallback() override;
};

class AssetTestComponent : public Component
{
    KE_REFLECTED_OBJECT()

    int value = 0;
    tinystl::shared_ptr<Component> link;
};

// Drops the references of every registered test object, so that documents with reference cycles
// release their objects.
void BreakTestCycles(AssetDatabase& db);
void BreakTestCycles(const tinystl::shared_ptr<Object>& object);

// A database over fixture folders mounted at "assets" in the given order, with a log capture.
struct AssetFixture
{
    CaptureSink log;
    AssetDatabase db;

    explicit AssetFixture(std::vector<std::string> mounts = {"tree"});
    ~AssetFixture();

    template <typename T = AssetTestObject>
    tinystl::shared_ptr<T> Load(const char* path)
    {
        return tinystl::static_pointer_cast<T>(db.Load(ke::string_view(path), T::TypeOf()));
    }
    int Count(LogLevel level, const std::string& text) const;
    bool HasErrorContaining(const std::string& part) const;
};

std::string Str(const ke::string_view& text);
std::string Str(const ke::string& text);
