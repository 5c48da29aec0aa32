#pragma once
// The importer of ".wav" files: decodes the source file itself (sounds have no converted cache
// entry and no import options) and registers one AudioClip under the local id "clip" whose
// buffer holds the samples. Files that are empty, truncated or not RIFF WAVE are refused before
// any object exists; a layout the engine does not play (more than two channels, samples other
// than 8-bit or signed 16-bit) leaves the clip registered without a buffer.

#include "KEngine/Resources/AssetImporter.h"

class AudioClipImporter : public AssetImporter
{
public:
    ke::vector<ke::string> GetListOfAcceptableFileExtentions() const override;
    void GetListOfObjectInfos(ke::vector<ObjectInfo>& outObjectInfos, const AssetDatabase_BinaryImporterHandle& handle) override;
    bool ImportAll(AssetDatabase_BinaryImporterHandle& handle) override;
};
