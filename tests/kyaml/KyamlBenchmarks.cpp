// Parse and emit speed of kyaml beside libfyaml (events only, and its document
// API) and yaml-cpp, on a generated scene-like document; also prints kyaml's
// tree memory.

#include "TestSupport.h"

#include "LibfyamlEvents.h"
#include "SceneDocument.h"
#include "kyaml/Emit.h"
#include "kyaml/Parse.h"
#include "kyaml/Scanner.h"

#include <libfyaml.h>
#include <yaml-cpp/yaml.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
    // Built on first use and kept, so both test cases work on the same text and generating it
    // stays out of the timed bodies.
    const std::string& Document()
    {
        static const std::string doc = kyaml::test::MakeSceneDocument(20000);
        return doc;
    }

    struct FyDocumentDeleter
    {
        void operator()(fy_document* d) const { fy_document_destroy(d); }
    };
    using FyDocument = std::unique_ptr<fy_document, FyDocumentDeleter>;

    // The caller owns the result, which is null when libfyaml can't build a document. FYPCF_QUIET
    // keeps the library from printing its own diagnostics.
    FyDocument FyParse(const std::string& text)
    {
        fy_parse_cfg cfg{};
        cfg.flags = fy_parse_cfg_flags(FYPCF_QUIET);
        return FyDocument(fy_document_build_from_string(&cfg, text.data(), text.size()));
    }

    // The last column is a ratio of times, so smaller is better: 2.00x took twice as long as the
    // reference. MB means 10^6 bytes: 5,000,000 bytes in 0.05 s print as 100.0 MB/s.
    void PrintThroughput(const char* what, double seconds, size_t bytes, double reference)
    {
        std::printf("%-44s %8.2f ms %8.1f MB/s  %5.2fx libfyaml's events\n", what, seconds * 1e3,
                    double(bytes) / seconds / 1e6, seconds / reference);
    }

    // libfyaml hands over a malloc'd string, hence free. A failed emit gives null, which counts as
    // size 0. The strlen pass is part of the time the emit benchmark measures.
    size_t FyEmitSize(fy_document* doc)
    {
        char* text = fy_emit_document_to_string(doc, FYECF_DEFAULT);
        size_t size = text ? std::strlen(text) : 0;
        std::free(text);
        return size;
    }
}

TEST_CASE("Parse of a 20,000-object scene document", "[kyaml][!benchmark]")
{
    const std::string& doc = Document();
    kyaml::Tree tree;
    REQUIRE(kyaml::Parse(tree, doc));
    kyaml::MemoryStats mem = tree.Memory();
    std::printf("document: %zu bytes, kyaml nodes: %zu\n", doc.size(), tree.Size());
    std::printf("kyaml tree memory: nodes %zu + text %zu + index %zu = %zu bytes (%.2fx the document)\n",
                mem.nodeBytes, mem.textBytes, mem.indexBytes, mem.Total(), double(mem.Total()) / double(doc.size()));

    // Each run starts from a new tree, so no run profits from storage an earlier one grew, and
    // building and destroying the tree count towards the time.
    KELMIR_BENCHMARK("kyaml Parse")
    {
        kyaml::Tree t;
        return kyaml::Parse(t, doc);
    };
    KELMIR_BENCHMARK("kyaml through libfyaml's events (the full path)")
    {
        kyaml::Tree t;
        return kyaml::detail::ParseEvents(t, doc, {});
    };
    KELMIR_BENCHMARK("libfyaml events only")
    {
        return kyaml::test::CountLibfyamlEvents(doc);
    };
    KELMIR_BENCHMARK("libfyaml fy_document_build_from_string")
    {
        return FyParse(doc) != nullptr;
    };
    KELMIR_BENCHMARK("yaml-cpp YAML::Load")
    {
        return YAML::Load(doc).size();
    };

    if (!ke::test::SkipBenchmarks())
    {
        using kelmir::test::MedianSeconds;
        // Measured ahead of the printing because events is the divisor in all three lines; its own
        // line therefore shows 1.00x.
        const double events = MedianSeconds([&] { kyaml::test::CountLibfyamlEvents(doc); }, 9);
        const double full = MedianSeconds([&] { kyaml::Tree t; kyaml::detail::ParseEvents(t, doc, {}); }, 9);
        const double parse = MedianSeconds([&] { kyaml::Tree t; kyaml::Parse(t, doc); }, 9);
        std::printf("\nparse of the %zu-byte document, median of 9:\n", doc.size());
        PrintThroughput("libfyaml events only", events, doc.size(), events);
        PrintThroughput("kyaml through libfyaml's events (before)", full, doc.size(), events);
        PrintThroughput("kyaml Parse (scanner)", parse, doc.size(), events);
        // Here larger is better, unlike the ratios above: 30 ms for full and 10 ms for parse print
        // 3.00x.
        std::printf("kyaml Parse: %.2fx faster than the full path\n", full / parse);
    }
}

TEST_CASE("Emit of a 20,000-object scene document", "[kyaml][!benchmark]")
{
    const std::string& doc = Document();
    kyaml::Tree tree;
    REQUIRE(kyaml::Parse(tree, doc));
    // Both reference documents are parsed once out here, so the bodies below time emitting alone.
    FyDocument fyDoc = FyParse(doc);
    REQUIRE(fyDoc);
    YAML::Node yamlCppDoc = YAML::Load(doc);
    std::printf("emitted sizes: kyaml %zu, libfyaml %zu bytes\n", kyaml::Emit(tree).size(), FyEmitSize(fyDoc.get()));

    KELMIR_BENCHMARK("kyaml Emit")
    {
        return kyaml::Emit(tree).size();
    };
    KELMIR_BENCHMARK("libfyaml fy_emit_document_to_string")
    {
        return FyEmitSize(fyDoc.get());
    };
    KELMIR_BENCHMARK("yaml-cpp YAML::Emitter")
    {
        YAML::Emitter out;
        out << yamlCppDoc;
        return out.size();
    };
}
