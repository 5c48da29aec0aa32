#pragma once
// A game library names the registry its types and systems live in. The engine's own library is
// EngineLib; a game linked into the executable registers a creation function under its name; a
// dynamic game library exports KEngine_CreateLibrary.

class Engine;
class GameLibraryStaticStorage;

class GameLibrary
{
public:
    virtual ~GameLibrary() = default;
    // A library with its own registry (not static) initialises that registry.
    virtual bool Init(Engine* engine);
    virtual void Term();
    virtual GameLibraryStaticStorage& GetStaticStorage() = 0;

    bool isStaticLibrary = false;
};

// The library of the module this file is compiled into: its registry is that module's own.
class EngineLib : public GameLibrary
{
public:
    GameLibraryStaticStorage& GetStaticStorage() override;
};

using GameLibraryCreationFunction = GameLibrary* (*)();

extern "C" GameLibrary* KEngine_CreateLibrary();
