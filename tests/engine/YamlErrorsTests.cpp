/*
 * Compares the exact text rymlErrorImpl prints for locations with different known parts, and
 * checks that installing and removing the hook preserves the earlier one. The text is caught by
 * pointing the process's standard error at a temporary file for one call.
 */
#include "KEngine/YamlErrors.h"

#include "TestSupport.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
    // What rymlErrorImpl writes to standard error for one call.
    std::string StderrOf(const char* message, kyaml::Location location)
    {
        // Without this flush, text buffered earlier would end up in the capture; the flush after
        // the call gets the message out before the descriptor is switched back.
        fflush(stderr);
        FILE* capture = tmpfile();
        int saved = dup(fileno(stderr));
        dup2(fileno(capture), fileno(stderr));
        rymlErrorImpl(message, strlen(message), location, nullptr);
        fflush(stderr);
        dup2(saved, fileno(stderr));
        close(saved);
        std::string text;
        rewind(capture);
        char buffer[256];
        size_t read = 0;
        while ((read = fread(buffer, 1, sizeof(buffer), capture)) > 0)
        {
            text.append(buffer, read);
        }
        fclose(capture);
        return text;
    }
}

TEST_CASE("YAML errors print the parts of their location that are known")
{
    struct Case
    {
        kyaml::Location location;
        const char* expected;
    };
    // Zero means unknown. Column 4 is printed with offset 9 but not with offset 0.
    const Case cases[] = {
        {{"config.yaml", 2, 5, 17}, "config.yaml:2:5: (17B):ERROR: bad\n"},
        {{"config.yaml", 0, 0, 0}, "config.yaml:0:ERROR: bad\n"},
        {{"", 3, 0, 0}, "3:ERROR: bad\n"},
        {{"", 0, 4, 9}, "0:4: (9B):ERROR: bad\n"},
        {{"", 0, 4, 0}, "ERROR: bad\n"},
        {{}, "ERROR: bad\n"},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.expected);
        CHECK(StderrOf("bad", c.location) == c.expected);
    }
}

TEST_CASE("The engine's YAML error hook is installed and removed in pairs")
{
    kyaml::ErrorHook before = kyaml::GetErrorHook();
    InstallYamlErrorHook();
    // A second install must not save the engine's own hook as the earlier one, or removal would
    // restore rymlErrorImpl.
    InstallYamlErrorHook();
    CHECK(kyaml::GetErrorHook() == &rymlErrorImpl);
    RemoveYamlErrorHook();
    CHECK(kyaml::GetErrorHook() == before);
    RemoveYamlErrorHook();
    CHECK(kyaml::GetErrorHook() == before);
}
