#pragma once
// The part of an asset importer the type registry needs: the file extensions
// it reads. The asset database's importers derive from it.

#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

class AssetImporter
{
public:
    virtual ~AssetImporter() = default;
    // Extensions without the dot, e.g. "png".
    virtual ke::vector<ke::string> GetListOfAcceptableFileExtentions() const = 0;
};
