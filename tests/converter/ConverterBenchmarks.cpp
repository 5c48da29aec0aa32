// Conversion speed: a 200,000-triangle model and a 2048x2048 texture, from
// source bytes to the cache file's bytes. Throughput is printed in MB of
// source data per second.

#include "ConverterTestSupport.h"

#include "ContentSet.h"
#include "MeshAssetWriter.h"
#include "ProceduralMeshes.h"
#include "ProceduralTextures.h"
#include "TextureEncoder.h"

#include "KEngine/BinaryBuffer.h"
#include "KEngine/Compression.h"

#include "TestSupport.h"

#include <chrono>
#include <cstdio>

namespace
{
    template<typename Work>
    void PrintThroughput(const char* what, size_t bytes, Work work)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        printf("%s: %.1f MB in %.3f s, %.1f MB/s\n", what, double(bytes) / 1e6, seconds, double(bytes) / 1e6 / seconds);
    }

    size_t ConvertModel(const std::vector<uint8_t>& glb)
    {
        kconvert::ConvertedModel model;
        std::vector<uint8_t> file;
        std::string error;
        kconvert::ConvertGlb(glb.data(), glb.size(), model, error);
        kconvert::WriteMeshAssetFile(model.content, file, error);
        return file.size();
    }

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
    scene.meshes[0].data = contentgen::MakeSphere(1.0f, 448, 224);
    REQUIRE(scene.meshes[0].data.indices.size() / 3 >= 199000);
    const std::vector<uint8_t> glb = GlbBytes(scene);

    const uint8_t a[4] = {200, 40, 40, 255}, b[4] = {30, 30, 200, 255};
    const std::vector<uint8_t> png = contentgen::EncodePng(contentgen::MakeBricks(2048, 64, a, b));
    kconvert::TextureMeta rgba8;
    kconvert::TextureMeta bc1;
    bc1.formatEnum = kgfx::TextureFormat::BC1;

    if (!ke::test::SkipBenchmarks())
    {
        PrintThroughput("200k-triangle model, source .glb", glb.size(), [&] { ConvertModel(glb); });
        const size_t pixels = size_t(2048) * 2048 * 4;
        PrintThroughput("2048x2048 texture to RGBA8 with mips, decoded pixels", pixels, [&] { ConvertTexture(png, rgba8); });
        PrintThroughput("2048x2048 texture to BC1 with mips, decoded pixels", pixels, [&] { ConvertTexture(png, bc1); });
    }
    KELMIR_BENCHMARK("convert a 200,000-triangle model") { return ConvertModel(glb); };
    KELMIR_BENCHMARK("convert a 2048x2048 texture to RGBA8 with mips") { return ConvertTexture(png, rgba8); };
    KELMIR_BENCHMARK("convert a 2048x2048 texture to BC1 with mips") { return ConvertTexture(png, bc1); };
}
