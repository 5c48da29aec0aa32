// Meshes converted with precalculatePhysics carry their collision block; the engine's mesh reader
// hands it to the physics system and reads the rest of the file after it.
#include "PhysicsTestSupport.h"

#include "KEngine/BinaryBuffer.h"
#include "KEngine/Resources/MeshAssetReader.h"
#include "KEngine/Physics/MeshPhysicsData.h"
#include "MeshAssetReader.h"
#include "MeshAssetWriter.h"
#include "MetaRecords.h"
#include "VertexFormat.h"

namespace
{
    // Builds one triangle whose a and b corners sit at x and x + 1, so the caller can tell two
    // meshes apart by their vertices. The index bytes 0 0, 2 0, 1 0 are the 16-bit little-endian
    // indices 0, 2, 1. The hasBones flag drives both the bone list and the stored vertex layout,
    // and the two have to agree.
    kconvert::MeshRecord TriangleMesh(const char* name, bool hasBones, float x)
    {
        kconvert::SourceVertex a, b, c;
        a.position[0] = x;
        b.position[0] = x + 1.0f;
        c.position[2] = 2.0f;
        kconvert::MeshRecord mesh;
        mesh.name = name;
        mesh.numVertices = 3;
        if (hasBones)
            mesh.bones.push_back(kconvert::BoneRecord{"root", 0, -1, {}, {}});
        mesh.vertices = kconvert::PackVertices({a, b, c}, kconvert::CreateStoredLayout(hasBones, false));
        mesh.indices = {0, 0, 2, 0, 1, 0};
        return mesh;
    }

    kconvert::MeshAssetContent TwoMeshContent(bool precalculatePhysics)
    {
        // The second mesh has bones and starts at x = 4, so its block has to be read with a
        // different vertex layout. The material "after" is a sentinel: its name comes out right
        // when the reader ends exactly at the end of the collision block.
        kconvert::MeshAssetContent content;
        content.meshes = {TriangleMesh("plain", false, 0.0f), TriangleMesh("skinned", true, 4.0f)};
        content.precalculatePhysics = precalculatePhysics;
        content.materials.push_back(kconvert::MaterialRecord{"after", "{}"});
        return content;
    }

    std::vector<uint8_t> Write(const kconvert::MeshAssetContent& content)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        REQUIRE(kconvert::WriteMeshAssetContent(content, bytes, error));
        return bytes;
    }
}

TEST_CASE("A converted model with baked collision gives every mesh its shape")
{
    ScopedPhysics physics;
    const std::vector<uint8_t> bytes = Write(TwoMeshContent(true));
    // The first byte of the file carries the precalculatePhysics choice, 1 here and 0 in the test
    // without baking.
    CHECK(bytes[0] == 1);

    BinaryBuffer buffer(ke::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size()));
    FullMeshAsset asset;
    REQUIRE(ReadMeshAssetContent(buffer, asset, "baked.glb"));
    REQUIRE(asset.meshes.size() == 2);
    for (const auto& mesh : asset.meshes)
    {
        INFO(mesh->name.c_str());
        REQUIRE(mesh->physicsData);
        const MeshTriangles& triangles = mesh->physicsData->meshShape->GetTriangles();
        CHECK(triangles.GetTriangleCount() == 1);
        CHECK(triangles.GetVertexCount() == 3);
    }
    // The shape keeps its vertices as a flat float array, three per vertex, so element 3 is the x
    // of vertex 1: 4 + 1 = 5. The first mesh would give 1, so this also shows that the shapes were
    // not swapped.
    CHECK(asset.meshes[1]->physicsData->meshShape->GetTriangles().vertices[3] == 5.0f);
    // The sections after the block are read as before.
    REQUIRE(asset.materialNames.size() == 1);
    CHECK(asset.materialNames[0] == "after");

    // The converter reads its own output back.
    kconvert::MeshAssetContent read;
    std::string error;
    REQUIRE(kconvert::ReadMeshAssetContent(bytes.data(), bytes.size(), read, error));
    CHECK(read.precalculatePhysics);
}

TEST_CASE("A converted model with baked collision cut at any byte fails to load")
{
    ScopedPhysics physics;
    CaptureSink sink;
    const std::vector<uint8_t> bytes = Write(TwoMeshContent(true));
    // The loop runs from an empty file up to one byte short of the whole; the full length is left
    // out because that file loads.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        INFO("size " << size);
        BinaryBuffer buffer(ke::vector<uint8_t>(bytes.data(), bytes.data() + size));
        FullMeshAsset asset;
        CHECK_FALSE(ReadMeshAssetContent(buffer, asset, "cut.glb"));
    }
}

TEST_CASE("Without precalculatePhysics the model has no collision block")
{
    ScopedPhysics physics;
    const std::vector<uint8_t> bytes = Write(TwoMeshContent(false));
    CHECK(bytes[0] == 0);
    BinaryBuffer buffer(ke::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size()));
    FullMeshAsset asset;
    REQUIRE(ReadMeshAssetContent(buffer, asset, "plain.glb"));
    CHECK_FALSE(asset.meshes[0]->physicsData);
}

TEST_CASE("The model option file switches baking on")
{
    struct Case
    {
        const char* text;
        bool ok;
        bool precalculatePhysics;
    };
    // The key counts under ModelMeta alone: the same key under TextureMeta is accepted and leaves
    // baking off, as does a file that lacks the key. A value that is not a boolean makes the read
    // fail, and the output keeps false.
    for (const Case& c : {Case{"ModelMeta:\n  precalculatePhysics: true\n", true, true},
                          Case{"ModelMeta:\n  importTextures: true\n", true, false},
                          Case{"TextureMeta:\n  precalculatePhysics: true\n", true, false},
                          Case{"ModelMeta:\n  precalculatePhysics: often\n", false, false}})
    {
        INFO(c.text);
        bool precalculatePhysics = false;
        std::string error;
        CHECK(kconvert::ReadModelOptionFile(c.text, "model.glb.meta", precalculatePhysics, error) == c.ok);
        CHECK(precalculatePhysics == c.precalculatePhysics);
    }
}
