/*
 * Runs the compress and decompress file commands on real files in a scratch directory and checks
 * three things: the result, the logged messages and what is left on disk. A CaptureSink is alive
 * during each command, so the tests can compare exact messages. The success cases compare file
 * contents after a round trip. The failure cases go through a table, and after each entry the
 * existing output must be unchanged and the directory must hold no extra file.
 */
#include "CaptureSink.h"
#include "KEngine/Compression.h"
#include "ScratchDirectory.h"
#include "TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    void WriteFile(const std::string& path, const std::string& content)
    {
        std::ofstream(path, std::ios::binary) << content;
    }

    std::string ReadFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        // Returns an empty string for a file that cannot be opened as well as for an empty one, so
        // callers that care about the difference also need Exists.
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    bool Exists(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    }

    size_t CountFiles(const ScratchDirectory& directory)
    {
        // Counts through the shell: ls -A also lists hidden names, so a leftover temporary file
        // with a leading dot is counted. The path stands in single quotes and must not contain one
        // itself.
        const std::string command = "test $(ls -A '" + directory.path + "' | wc -l) -eq ";
        for (size_t count = 0; count < 10; ++count)
        {
            // The shell's test exits with 0 on a match. The loop tries 0 to 9, and a result of 10
            // means ten or more, or that no command succeeded.
            if (system((command + std::to_string(count)).c_str()) == 0)
                return count;
        }
        return 10;
    }

    bool Run(const char* command, std::initializer_list<std::string> arguments)
    {
        // The views borrow the characters of the arguments, which live until the call to Run ends.
        ke::vector<ke::string_view> views;
        for (const std::string& argument : arguments)
            views.push_back(ke::string_view(argument.data(), argument.size()));
        return Compression::RunFileCommand(ke::string_view(command), views);
    }
}

TEST_CASE("compress then decompress reproduces the file", "[compression][commands]")
{
    ScratchDirectory scratch;
    std::string content;
    for (int i = 0; i < 2000; ++i)
        content += "line " + std::to_string(i % 37) + "\n";
    // The length is given because the literal begins with a zero byte and would otherwise be taken
    // as empty. It counts the zero, 0xFF and the 12 characters after them.
    content += std::string("\0\xFF binary tail", 14);
    WriteFile(scratch.File("source.txt"), content);
    WriteFile(scratch.File("restored.txt"), "old content to be replaced");

    CaptureSink sink;
    // The third argument shows that surplus arguments are accepted and ignored.
    CHECK(Run("compress", {scratch.File("source.txt"), scratch.File("packed.lz4"), "ignored extra"}));
    CHECK(Run("decompress", {scratch.File("packed.lz4"), scratch.File("restored.txt")}));

    CHECK(ReadFile(scratch.File("restored.txt")) == content);
    CHECK(ReadFile(scratch.File("packed.lz4")).size() < content.size());
    CHECK(ReadFile(scratch.File("source.txt")) == content);
    REQUIRE(sink.messages.size() == 2);
    CHECK(sink.Contains(LogLevel::Log, "'compress' success"));
    CHECK(sink.Contains(LogLevel::Log, "'decompress' success"));
    // No temporary file is left next to the outputs.
    CHECK(CountFiles(scratch) == 3);
}

TEST_CASE("compress of an empty file gives a file that decompresses to nothing", "[compression][commands]")
{
    ScratchDirectory scratch;
    WriteFile(scratch.File("empty"), "");
    CaptureSink sink;
    CHECK(Run("compress", {scratch.File("empty"), scratch.File("empty.lz4")}));
    CHECK(Run("decompress", {scratch.File("empty.lz4"), scratch.File("empty.out")}));
    // Needed beside the next check, since a missing file would also read as empty.
    CHECK(Exists(scratch.File("empty.out")));
    CHECK(ReadFile(scratch.File("empty.out")).empty());
}

TEST_CASE("File commands report failures and never touch an existing output", "[compression][commands]")
{
    ScratchDirectory scratch;
    const std::string output = scratch.File("output.bin");
    const std::string existing = "precious existing output";
    WriteFile(output, existing);
    WriteFile(scratch.File("not-compressed.txt"), "plain text, not an LZ4 block");

    struct Case
    {
        const char* command;
        std::vector<std::string> arguments;
        std::vector<std::string> messages;
    };
    const std::string missing = scratch.File("missing.txt");
    // Opening a FIFO for reading waits for a writer that never comes.
    const std::string fifo = scratch.File("fifo");
    // With the FIFO the directory holds three entries, the number that is checked after every
    // case.
    REQUIRE(mkfifo(fifo.c_str(), 0600) == 0);
    const std::string notCompressed = scratch.File("not-compressed.txt");
    // Messages are listed in the order they are logged; a failed decompression gives one from the
    // compression code and then one from the command. The path built with substr(5) is a second
    // spelling of the output: for /tmp/x it gives /tmp/x/../x/output.bin. Comparing path strings
    // would miss that these are the same file. /dev/zero has no end, so reading until the end of
    // input would not finish.
    const Case cases[] = {
        {"decompress", {output}, {"'decompress' command expected at least 2 arguments (got 1)"}},
        {"compress", {}, {"'compress' command expected at least 2 arguments (got 0)"}},
        {"compress", {missing, output}, {"'compress' command input file '" + missing + "' not found"}},
        {"decompress",
         {notCompressed, output},
         {"Failed to decompress data", "'decompress' command failed to decompress buffer"}},
        {"compress", {output, output}, {"'compress' command input and output are the same file '" + output + "'"}},
        {"compress",
         {output, scratch.path + "/../" + scratch.path.substr(5) + "/output.bin"},
         {"'compress' command input and output are the same file '" + output + "'"}},
        {"compress",
         {scratch.path, scratch.File("from-directory.lz4")},
         {"'compress' command error while reading input file '" + scratch.path + "'"}},
        {"compress", {fifo, output}, {"'compress' command error while reading input file '" + fifo + "'"}},
        {"decompress",
         {"/dev/zero", output},
         {"'decompress' command error while reading input file '/dev/zero'"}},
        {"compress",
         {notCompressed, scratch.File("no-such-dir/out.bin")},
         {"'compress' command failed to open output file '" + scratch.File("no-such-dir/out.bin") + "'"}},
        {"compress",
         {notCompressed, scratch.path},
         {"'compress' command failed to write output file '" + scratch.path + "'"}},
    };
    for (const Case& c : cases)
    {
        INFO(c.command << " case expecting: " << c.messages.back());
        CaptureSink sink;
        ke::vector<ke::string_view> views;
        for (const std::string& argument : c.arguments)
            views.push_back(ke::string_view(argument.data(), argument.size()));
        CHECK_FALSE(Compression::RunFileCommand(ke::string_view(c.command), views));

        // Stops the test on a different count, because the loop below indexes both lists.
        REQUIRE(sink.messages.size() == c.messages.size());
        for (size_t i = 0; i < c.messages.size(); ++i)
        {
            CHECK(sink.messages[i].level == LogLevel::Error);
            CHECK(sink.messages[i].text == c.messages[i]);
        }
        // Also checked for cases that write elsewhere, so a command that touched the wrong file
        // would be noticed.
        CHECK(ReadFile(output) == existing);
        CHECK(CountFiles(scratch) == 3);
    }
}
