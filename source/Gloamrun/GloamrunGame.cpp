/*
 * Registers both systems by name through static objects and ties the checkpoint's end to the game
 * system's destruction.
 */
#include "Gloamrun/GloamrunGame.h"

#include "Gloamrun/GameplaySceneScenario.h"
#include "KEngine/Config.h"

static SystemRegistrator<GameEvents> gameEventsRegistrator("GameEvents");
static SystemRegistrator<GloamrunGame> gloamrunGameRegistrator("GloamrunGame");

bool GloamrunGame::IsGodMode() const
{
    // Starts false, so a missing key means god mode.
    bool playerCanDie = false;
    CfgTryGet(ke::string("playerCanDie"), playerCanDie);
    return !playerCanDie;
}

GloamrunGame::~GloamrunGame()
{
    GameplaySceneScenario::ForgetCheckpoint();
}
