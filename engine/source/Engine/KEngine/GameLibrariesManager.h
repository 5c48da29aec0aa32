#pragma once
// Opens the engine's own library and the libraries named by the configuration key `libraries`
// (a statically registered name first, else "<name>.so" from `librariesRoot` then the loader's
// search path), merges what a dynamic library registered into the engine's registry, and closes
// everything in reverse order.

#include "KEngine/GameLibrary.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"
#include <TINYSTL/shared_ptr.h>

class GameLibrariesManager
{
public:
    struct LibraryHandle
    {
        ke::string name;
        tinystl::shared_ptr<GameLibrary> library;
        ke::string libraryPath;
        void* objectHandle = nullptr;
    };

    // Never fails: a library that cannot be opened is logged and left out.
    bool Init();
    void Term();

    const ke::vector<LibraryHandle>& GetLibraries() const { return libraries; }
    static const GameLibrariesManager* Get();

private:
    bool OpenStatic(const ke::string& name);
    void OpenDynamic(const ke::string& name, const ke::string& root);
    static bool IsDynamic(const LibraryHandle& handle, size_t index);

    ke::vector<LibraryHandle> libraries;
};
