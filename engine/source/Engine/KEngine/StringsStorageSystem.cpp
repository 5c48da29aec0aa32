/*
 * Empties the interned-string table in Term, which runs after that of every system with a higher
 * order value.
 */
#include "KEngine/StringsStorageSystem.h"

#include "KEngine/Config.h"
#include "KEngine/StringsStorage.h"

static SystemRegistrator<StringsStorageSystem> stringsStorageSystemRegistrator("StringsStorageSystem");

void StringsStorageSystem::Term()
{
    if (!CfgGet<bool>("persistentStringsStorage", true))
    {
        StringsStorage::FreeAll();
    }
}
