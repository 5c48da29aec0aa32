// kelmir-convert [--force] <assets folder> <cache folder>
// Converts the models, textures and shader assets of an asset tree into the
// converted-data cache. Exit code: 0 when everything converted or was up to date, 1 when
// any asset failed, 2 for a wrong command line.

#include "AssetConverter.h"

#include "KEngine/Logging.h"

#include <kyaml/kyaml.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
    DefaultLogger s_logger;

    void LogYamlError(const char* message, size_t length, kyaml::Location location, void*)
    {
        Log(LogLevel::Error, "%.*s:%zu:%zu: %.*s", int(location.name.size()), location.name.data(), location.line,
            location.col, int(length), message);
    }

    int Usage()
    {
        fprintf(stderr, "usage: kelmir-convert [--force] <assets folder> <cache folder>\n");
        return 2;
    }
}

int main(int argc, char* argv[])
{
    logHandlers.push_back(&s_logger);
    kyaml::SetErrorHook(&LogYamlError);

    kconvert::ConvertOptions options;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i)
    {
        if (strcmp(argv[i], "--force") == 0)
            options.force = true;
        else if (argv[i][0] == '-')
            return Usage();
        else
            folders.push_back(argv[i]);
    }
    if (folders.size() != 2)
        return Usage();
    options.assetsRoot = folders[0];
    options.cacheRoot = folders[1];

    kconvert::AssetConverter converter(options);
    const kconvert::ConvertSummary summary = converter.Run();
    return summary.failed == 0 ? 0 : 1;
}
