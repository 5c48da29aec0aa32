// kyaml's two parse paths against each other. The reference is libfyaml's event parser taking its
// own scalar texts where they are sound (Scanner.h): the full path as Parse runs it, which reads
// every scalar's text itself, must give the same result, and a text the scanner reads must give
// the same tree, reports and tree memory. A text the scanner leaves must leave the tree empty,
// nothing reported.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ErrorCapture.h"
#include "FuzzSupport.h"
#include "TreeDescription.h"
#include "kyaml/Scanner.h"
#include "kyaml/Tree.h"

namespace
{
    struct Outcome
    {
        bool ok = false;
        std::string tree;
        std::string reports;
        size_t memory = 0;

        bool operator==(const Outcome&) const = default;
    };

    template <class ParseFn>
    Outcome Run(ParseFn parse)
    {
        kyaml::test::ErrorCapture reports;
        kyaml::Tree tree;
        Outcome outcome;
        outcome.ok = parse(tree);
        outcome.tree = kyaml::test::Describe(tree);
        outcome.reports = kyaml::test::DescribeErrors(reports);
        outcome.memory = tree.Memory().Total();
        return outcome;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using kyaml::detail::ScalarReading;
    const std::string_view text = fuzz::Text(data, size);
    const Outcome reference = Run([&](kyaml::Tree& tree) {
        return kyaml::detail::ParseEvents(tree, text, "fuzz.yaml", ScalarReading::LIBFYAML_WHERE_SOUND);
    });
    const Outcome full = Run([&](kyaml::Tree& tree) { return kyaml::detail::ParseEvents(tree, text, "fuzz.yaml"); });
    if (!(full == reference))
        abort();
    const Outcome scanned = Run([&](kyaml::Tree& tree) { return kyaml::detail::ScanSubset(tree, text, "fuzz.yaml"); });
    if (scanned.ok && !(scanned == reference))
        abort();
    // Giving up is silent and leaves an empty tree.
    if (!scanned.ok && (!scanned.reports.empty() || scanned.tree != kyaml::test::Describe(kyaml::Tree())))
        abort();
    return 0;
}
