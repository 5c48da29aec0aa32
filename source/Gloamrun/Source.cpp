// The game library's entry: registers "Gloamrun" as a static library of the engine's registry.
#include "KEngine/GameLibrary.h"
#include "KEngine/GameLibraryStaticStorage.h"

namespace
{
    // Shares the engine's registry: the game is linked into the executable.
    class Gloamrun : public GameLibrary
    {
    public:
        bool Init(Engine* engine) override { return GameLibrary::Init(engine); }
        GameLibraryStaticStorage& GetStaticStorage() override { return GameLibraryStaticStorage::Get(); }
    };

    // The engine owns the returned library.
    GameLibrary* CreatorFunction()
    {
        return new Gloamrun();
    }

    struct GloamrunRegistrator
    {
        GloamrunRegistrator() { GameLibraryStaticStorage::Get().AddStaticLibrary("Gloamrun", CreatorFunction); }
    };

    GloamrunRegistrator gloamrunRegistrator;
}
