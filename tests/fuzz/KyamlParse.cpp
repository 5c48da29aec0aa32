// kyaml::Parse over arbitrary text. A tree that parses is emitted; the emitted text must parse
// again and emit the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kyaml/Emit.h"
#include "kyaml/Error.h"
#include "kyaml/Parse.h"
#include "kyaml/Tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kyaml::SetErrorHook([](const char*, size_t, kyaml::Location, void*) {});
    kyaml::Tree tree;
    if (!kyaml::Parse(tree, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.yaml"))
        return 0;
    const std::string emitted = kyaml::Emit(tree);
    kyaml::Tree reparsed;
    if (!kyaml::Parse(reparsed, emitted, "emitted.yaml"))
        abort();
    if (kyaml::Emit(reparsed) != emitted)
        abort();
    return 0;
}
