// The executable's entry: hands the command line to the engine.
#define SDL_MAIN_HANDLED
#include "KEngine/Engine.h"

#include <SDL.h>

int main(int argc, char** argv)
{
    SDL_SetMainReady();
    return EngineMain(argc, const_cast<const char**>(argv));
}
