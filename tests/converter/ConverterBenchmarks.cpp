// Conversion speed: a 200,000-triangle model and a 2048x2048 texture, from
// source bytes to the cache file's bytes. Throughput is printed in MB of
// source data per second. Checks whose cost must grow linearly (long node
// chains, one name claimed many times) are timed at two sizes beside a
// reference doing the least work of the same size.

#include "ConverterTestSupport.h"

#include "AssetNames.h"
#include "ContentSet.h"
#include "MeshAssetWriter.h"
#include "ProceduralMeshes.h"
#include "ProceduralTextures.h"
#include "TextureEncoder.h"

#include "KEngine/BinaryBuffer.h"
#include "KEngine/Compression.h"

#include "TestSupport.h"

#include <tiny_gltf.h>

#include <chrono>
#include <cstdio>
#include <set>

namespace
{
    // Runs the work once and divides the given byte count by the time. The caller picks what the
    // bytes stand for, so a texture can be rated by its decoded pixels and not by its compressed
    // file. The steady clock is not disturbed by changes to the system's time.
    template<typename Work>
    void PrintThroughput(const char* what, size_t bytes, Work work)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A megabyte is a million bytes here: 16,777,216 bytes print as 16.8 MB.
        printf("%s: %.1f MB in %.3f s, %.1f MB/s\n", what, double(bytes) / 1e6, seconds, double(bytes) / 1e6 / seconds);
    }

    // Times a single run and returns the seconds, so that two measurements can be put in a ratio.
    template<typename Work>
    double Seconds(Work work)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // The reference for the node chains: it parses the same bytes without any of the importer's
    // own checks.
    bool ParseWithTinygltf(const std::vector<uint8_t>& glb)
    {
        tinygltf::TinyGLTF loader;
        tinygltf::Model model;
        std::string error, warnings;
        return loader.LoadBinaryFromMemory(&model, &error, &warnings, glb.data(), unsigned(glb.size()), "");
    }

    // Passes on the importer's result, so false is the expected answer for a closed chain.
    bool RefuseChain(const std::vector<uint8_t>& glb)
    {
        kconvert::ConvertedModel model;
        std::string error;
        return kconvert::ConvertGlb(glb.data(), glb.size(), model, error);
    }

    // The last name handed out.
    std::string ClaimOneName(size_t count)
    {
        // A new set of names for each call, so every measurement starts from nothing. The first
        // claim gets "Mesh" and the next "Mesh_2", so the last of 1000 is "Mesh_1000".
        kconvert::UniqueNames names;
        std::string name;
        for (size_t i = 0; i < count; ++i)
            name = names.Claim("Mesh");
        return name;
    }

    // The suffixes start at 2 to resemble the claimed names. They are all distinct, so the set
    // ends up with exactly count entries.
    size_t InsertDistinctNames(size_t count)
    {
        std::set<std::string> names;
        for (size_t i = 0; i < count; ++i)
            names.insert("Mesh_" + std::to_string(i + 2));
        return names.size();
    }

    // Import and writing are measured together; the file's size is returned so that the work has a
    // result.
    size_t ConvertModel(const std::vector<uint8_t>& glb)
    {
        kconvert::ConvertedModel model;
        std::vector<uint8_t> file;
        std::string error;
        kconvert::ConvertGlb(glb.data(), glb.size(), model, error);
        kconvert::WriteMeshAssetFile(model.content, file, error);
        return file.size();
    }

    // Covers the whole path from PNG to compressed DDS. Copying the bytes into the engine's vector
    // is part of the measured time.
    size_t ConvertTexture(const std::vector<uint8_t>& png, const kconvert::TextureMeta& meta)
    {
        kconvert::RgbaImage image;
        std::vector<uint8_t> dds;
        std::string error;
        kconvert::DecodeImage(png.data(), png.size(), image, error);
        kconvert::EncodeTexture(image, meta, dds, error);
        BinaryBuffer buffer(ke::vector<uint8_t>(dds.data(), dds.data() + dds.size()));
        Compression::Compress(buffer);
        return buffer.GetData().size();
    }
}

TEST_CASE("Conversion throughput", "[converter][!benchmark]")
{
    contentgen::GlbScene scene = contentgen::SphereScene();
    // 448 slices and 224 stacks give 448 * 2 + 448 * 2 * 222 = 199,808 triangles. The mesh
    // replaces the one in the sphere scene and the rest of the scene stays.
    scene.meshes[0].data = contentgen::MakeSphere(1.0f, 448, 224);
    REQUIRE(scene.meshes[0].data.indices.size() / 3 >= 199000);
    const std::vector<uint8_t> glb = GlbBytes(scene);

    const uint8_t a[4] = {200, 40, 40, 255}, b[4] = {30, 30, 200, 255};
    // The sources are built before any clock starts, so generating the bricks and encoding the PNG
    // are not measured.
    const std::vector<uint8_t> png = contentgen::EncodePng(contentgen::MakeBricks(2048, 64, a, b));
    kconvert::TextureMeta rgba8;
    kconvert::TextureMeta bc1;
    bc1.formatEnum = kgfx::TextureFormat::BC1;

    if (!ke::test::SkipBenchmarks())
    {
        PrintThroughput("200k-triangle model, source .glb", glb.size(), [&] { ConvertModel(glb); });
        // Four bytes for each decoded pixel, without the mips.
        const size_t pixels = size_t(2048) * 2048 * 4;
        PrintThroughput("2048x2048 texture to RGBA8 with mips, decoded pixels", pixels, [&] { ConvertTexture(png, rgba8); });
        PrintThroughput("2048x2048 texture to BC1 with mips, decoded pixels", pixels, [&] { ConvertTexture(png, bc1); });
    }
    KELMIR_BENCHMARK("convert a 200,000-triangle model") { return ConvertModel(glb); };
    KELMIR_BENCHMARK("convert a 2048x2048 texture to RGBA8 with mips") { return ConvertTexture(png, rgba8); };
    KELMIR_BENCHMARK("convert a 2048x2048 texture to BC1 with mips") { return ConvertTexture(png, bc1); };
}

TEST_CASE("Node chain checks and name claims grow linearly", "[converter][!benchmark]")
{
    // The closed chain is refused as a loop, after the whole tree was walked.
    const std::vector<uint8_t> shortChain = NodeChainGlb(50000, true), longChain = NodeChainGlb(200000, true);
    REQUIRE_FALSE(RefuseChain(shortChain));
    // The parser must accept the long chain, or the reference would time an early failure.
    REQUIRE(ParseWithTinygltf(longChain));
    REQUIRE(ClaimOneName(1000) == "Mesh_1000");
    REQUIRE(InsertDistinctNames(1000) == 1000);

    // The long input is four times the short one. Linear work keeps the ratio about level from one
    // line to the next, while quadratic work would take 16 times as long and raise the ratio about
    // fourfold.
    if (!ke::test::SkipBenchmarks())
        for (const std::vector<uint8_t>* chain : {&shortChain, &longChain})
        {
            const double ours = Seconds([&] { RefuseChain(*chain); });
            const double reference = Seconds([&] { ParseWithTinygltf(*chain); });
            printf("%zu-byte node chain: import %.3f s, tinygltf parse alone %.3f s, ratio %.2f\n", chain->size(), ours,
                   reference, ours / reference);
        }
    // The same comparison for names: the set's inserts are the least that keeping the names
    // distinct could cost.
    if (!ke::test::SkipBenchmarks())
        for (const size_t count : {size_t(50000), size_t(200000)})
        {
            const double ours = Seconds([&] { ClaimOneName(count); });
            const double reference = Seconds([&] { InsertDistinctNames(count); });
            printf("\"Mesh\" claimed %zu times %.3f s, std::set of as many names %.3f s, ratio %.2f\n", count, ours,
                   reference, ours / reference);
        }
    KELMIR_BENCHMARK("refuse a 200,000-node chain") { return RefuseChain(longChain); };
    KELMIR_BENCHMARK("tinygltf parse of a 200,000-node chain") { return ParseWithTinygltf(longChain); };
    KELMIR_BENCHMARK("claim one name 200,000 times") { return ClaimOneName(200000); };
    KELMIR_BENCHMARK("std::set of 200,000 names") { return InsertDistinctNames(200000); };
}
