#pragma once
// The game's two engine-wide systems. GameEvents carries the game-wide events; GloamrunGame answers
// game-wide queries. Both are created with the engine's systems and live as long as they do;
// Get() is null outside that lifetime.

#include "KEngine/GameEvent.h"
#include "KEngine/Reflect.h"
#include "KEngine/System.h"

class EnemyCreepController;

class GameEvents : public GameSystem<GameEvents>
{
public:
    // Raised once by each zombie when it dies, with its controller.
    GameEvent<EnemyCreepController*> creepDeath;

    bool Init() override { return true; }
};

class GloamrunGame : public GameSystem<GloamrunGame>
{
public:
    // The level's saved checkpoint lives as long as the engine does.
    ~GloamrunGame() override;

    // True unless the configuration's `playerCanDie` is present and true; read on every call.
    bool IsGodMode() const;
};
