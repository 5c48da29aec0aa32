// kelmir-contentgen <asset folder>
// Writes the procedural sounds, models and textures into the asset folder; files
// that are already up to date are left untouched. Exit code 0 on success,
// 1 when a file could not be made or written, 2 for a wrong command line.

#include "ContentSet.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2 || argv[1][0] == '-')
    {
        fprintf(stderr, "usage: kelmir-contentgen <asset folder>\n");
        return 2;
    }
    std::vector<contentgen::GeneratedFile> files;
    std::string error;
    int written = 0;
    if (!contentgen::GenerateContent(files, error) || !contentgen::WriteContent(argv[1], files, written, error))
    {
        fprintf(stderr, "kelmir-contentgen: %s\n", error.c_str());
        return 1;
    }
    printf("kelmir-contentgen: %d of %zu files written\n", written, files.size());
    return 0;
}
