/*
 * Keeps one process-wide service pointer, not owned here, null until set.
 */
#include "KEngine/AssetNameService.h"

static AssetNameService* engineDatabase = nullptr;

AssetNameService* AssetNameService::Get()
{
    return engineDatabase;
}

void AssetNameService::Set(AssetNameService* service)
{
    engineDatabase = service;
}
