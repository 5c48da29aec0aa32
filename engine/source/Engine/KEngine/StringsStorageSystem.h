#pragma once
// Frees every interned string at engine termination when the configuration key
// `persistentStringsStorage` is false; otherwise interned strings live until the process exits.

#include "KEngine/System.h"

class StringsStorageSystem : public System<StringsStorageSystem>
{
public:
    void Term() override;
    PriorityInfo GetPriorityInfo() const override { return PriorityInfo{PriorityInfo::STRINGS_STORAGE}; }
};
