/*
 * Times two load paths on generated input: mesh content through ReadMeshAssetFile and a DDS image
 * through LoadTextureFile. The input is built and compressed once, ahead of the timed block, so
 * only the loading is measured. The printed sizes put the timings in proportion.
 */
#include <stdio.h>
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Resources/MeshAssetReader.h"
#include "KEngine/Resources/TextureReader.h"
#include "ResourceTestSupport.h"

using namespace resources_test;

TEST_CASE("Loading a 200,000-triangle mesh from the cache", "[!benchmark][resources]")
{
    constexpr uint32_t side = 317;  // 317 x 317 vertices, 2 x 316 x 316 = 199,712 triangles
    TestContent content;
    TestMesh grid;
    grid.name = "Grid";
    // 317 x 317 is 100,489 vertices, more than 16-bit indices can address.
    grid.bytesPerIndex = 4;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
        {
            TestVertex v;
            v.position[0] = float(x) * 0.1f;
            v.position[1] = float((x * 7 + y * 3) % 11) * 0.01f;
            v.position[2] = float(y) * 0.1f;
            v.uv0[0] = float(x) / float(side);
            v.uv0[1] = float(y) / float(side);
            grid.vertices.push_back(v);
        }
    for (uint32_t y = 0; y + 1 < side; ++y)
        for (uint32_t x = 0; x + 1 < side; ++x)
        {
            const uint32_t i = y * side + x;
            // Two triangles per cell, sharing the diagonal from i + 1 to i + side. The first cell
            // gives 0, 1, 317 and 317, 1, 318.
            grid.indices.insert(grid.indices.end(), {i, i + 1, i + side, i + side, i + 1, i + side + 1});
        }
    content.meshes.push_back(grid);
    const BinaryBuffer file = Compress(WriteContent(content));

    // An untimed read proves that the file loads before it is measured, and supplies the decoded
    // size.
    FullMeshAsset probe;
    REQUIRE(ReadMeshAssetFile(file, probe, "models/grid.glb"));
    const size_t decoded = probe.meshes[0]->rawVertices.size() + probe.meshes[0]->rawIndices.size();
    printf("mesh: %zu triangles, %zu bytes stored, %zu bytes decoded\n", grid.indices.size() / 3,
           file.GetData().size(), decoded);

    KELMIR_BENCHMARK("read and decode")
    {
        FullMeshAsset asset;
        return ReadMeshAssetFile(file, asset, "models/grid.glb");
    };
}

TEST_CASE("Loading a 2048 x 2048 texture from the cache", "[!benchmark][resources]")
{
    GraphicsLayer graphics;
    // The texel bytes repeat every 256, so LZ4 shrinks these 16 MiB far more than it would a real
    // picture.
    const BinaryBuffer file = Compress(WriteDds(TextureFormat::RGBA8, 2048, 2048, 1, false));
    printf("texture: %zu bytes stored, %u bytes of texels\n", file.GetData().size(), 2048u * 2048u * 4u);
    TextureMeta meta;
    KELMIR_BENCHMARK("decompress, parse, create and release in a frame")
    {
        Texture texture;
        const bool loaded = LoadTextureFile(file, true, meta, "textures/big.png", texture);
        kgfx::frame();  // lets the layer release the texture's storage
        return loaded;
    };
}
