// The game library's entry: registers "Gloamrun" as a static library of the engine's registry.
#include "KEngine/GameLibrary.h"
#include "KEngine/GameLibraryStaticStorage.h"

namespace
{
    // Shares the engine's registry: the game is linked into the executable.
    class Gloamrun : public GameLibrary
    {
    public:
        GameLibraryStaticStorage& GetStaticStorage() override { return GameLibraryStaticStorage::Get(); }
    };

    GameLibrary* CreateGloamrun()
    {
        return new Gloamrun();
    }

    struct GloamrunRegistrator
    {
        GloamrunRegistrator() { GameLibraryStaticStorage::Get().AddStaticLibrary("Gloamrun", CreateGloamrun); }
    };

    GloamrunRegistrator gloamrunRegistrator;
}
