#pragma once
// A scratch directory for tests, removed with its files at the end of the test.

#include "TestSupport.h"

#include <cstdlib>
#include <string>

class ScratchDirectory
{
public:
    ScratchDirectory()
    {
        char pattern[] = "/tmp/kelmir-core-XXXXXX";
        REQUIRE(mkdtemp(pattern) != nullptr);
        path = pattern;
    }
    ~ScratchDirectory()
    {
        const std::string command = "rm -rf '" + path + "'";
        if (system(command.c_str()) != 0)
            WARN("could not remove " << path);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string File(const char* name) const { return path + "/" + name; }

    std::string path;
};
