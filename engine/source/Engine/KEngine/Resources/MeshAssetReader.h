#pragma once
// Reader of the converted model file "MeshAsset": meshes (meshoptimizer
// vertex and index streams), bones, animations, the node tree, texture and
// material records, in the order the converter writes them.
//
// Every count, length and index is checked against the data before it is
// used: a truncated or malformed file fails with Error "Failed to load mesh
// asset '<name>': <reason>" and never reads out of bounds. On failure the
// asset is left empty.

//
// With an importer handle, meshes and animations are the objects registered
// under their names in the asset being imported (reset when already loaded),
// and each texture record imports its texture from the model's cache folder;
// on failure the objects made so far are removed from the asset again.
// Without one they are new objects and the texture entries stay empty.

#include "KEngine/BinaryBuffer.h"

class FullMeshAsset;
class AssetDatabase_BinaryImporterHandle;

// The file as stored: an LZ4 envelope around the content.
bool ReadMeshAssetFile(const BinaryBuffer& file, FullMeshAsset& asset, const char* assetName);
// The uncompressed content, read from the buffer's cursor.
bool ReadMeshAssetContent(BinaryBuffer& content, FullMeshAsset& asset, const char* assetName,
                          const AssetDatabase_BinaryImporterHandle* handle = nullptr);
