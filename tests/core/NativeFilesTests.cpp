/*
 * Runs the native_file functions against real files, folders, fifos and devices. ReadRegular is
 * checked for the status and failure details it gives for each kind of path, ReadAll for its byte
 * limit, and Replace for leaving either the whole new content or the old state. Each case builds
 * its files in a ScratchDirectory of its own. Where OpenRegular is called directly, the test
 * passes the descriptor to ReadAll and closes it itself.
 */
#include "ScratchDirectory.h"
#include "TestSupport.h"

#include "native_file/NativeFiles.h"

#include <cerrno>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be read at once. The string is written by its length, so NUL bytes are kept.
    void WriteFile(const std::string& path, const std::string& content)
    {
        std::ofstream(path, std::ios::binary) << content;
    }

    // Asks the shell whether the number of entries equals 0, then 1, and so on up to 9, and
    // returns the first that matches. A folder with two entries fails twice and returns 2; a
    // result of 10 means that no comparison held. The path stands in single quotes, so it must not
    // contain one.
    size_t EntryCount(const std::string& folder)
    {
        const std::string command = "test $(ls -A '" + folder + "' | wc -l) -eq ";
        for (size_t count = 0; count < 10; ++count)
            if (system((command + std::to_string(count)).c_str()) == 0)
                return count;
        return 10;
    }
}

TEST_CASE("Regular-file reads refuse what is not a file and say why", "[native_file]")
{
    ScratchDirectory scratch;
    // The length is given because a string built from the literal alone would end at the NUL.
    WriteFile(scratch.File("plain"), std::string("a\0b", 3));
    // Nothing ever writes to this fifo, so an ordinary blocking open for reading would hang the
    // test.
    REQUIRE(mkfifo(scratch.File("fifo").c_str(), 0600) == 0);

    struct Case
    {
        std::string path;
        native_file::ReadStatus status;
        int error;
        mode_t type;
    };
    // A path that leads through a plain file fails with ENOTDIR and counts as Missing, just like
    // ENOENT. What exists but is no regular file leaves the error at 0 and reports its type
    // instead.
    const Case cases[] = {
        {scratch.File("plain"), native_file::ReadStatus::Read, 0, S_IFREG},
        {scratch.File("missing"), native_file::ReadStatus::Missing, ENOENT, 0},
        {scratch.File("plain/below"), native_file::ReadStatus::Missing, ENOTDIR, 0},
        {scratch.path, native_file::ReadStatus::NotAFile, 0, S_IFDIR},
        {scratch.File("fifo"), native_file::ReadStatus::NotAFile, 0, S_IFIFO},
        {"/dev/zero", native_file::ReadStatus::NotAFile, 0, S_IFCHR},
    };
    for (const Case& c : cases)
    {
        INFO(c.path);
        // The old content shows that a successful read replaces the string and does not append to
        // it.
        std::string text = "old";
        native_file::ReadFailure failure;
        CHECK(native_file::ReadRegular(c.path.c_str(), text, &failure) == c.status);
        CHECK(failure.error == c.error);
        CHECK(failure.type == c.type);
        if (c.status == native_file::ReadStatus::Read)
            CHECK(text == std::string("a\0b", 3));
    }
}

TEST_CASE("Regular-file reads go to the end of the file, within their limit", "[native_file]")
{
    ScratchDirectory scratch;
    const std::string path = scratch.File("ten");
    WriteFile(path, "0123456789");

    SECTION("a file whose size the system gives as 0 is still read whole")
    {
        std::string status;
        REQUIRE(native_file::ReadRegular("/proc/self/status", status) == native_file::ReadStatus::Read);
        CHECK(status.find("Pid:") != std::string::npos);
    }
    SECTION("a limit below the size fails with EFBIG, one at the size reads")
    {
        for (size_t limit : {size_t(0), size_t(9), size_t(10), size_t(11)})
        {
            INFO("limit " << limit);
            native_file::ReadStatus status;
            const int fd = native_file::OpenRegular(path.c_str(), status);
            REQUIRE(fd >= 0);
            std::string text;
            // Cleared so that an EFBIG seen below cannot be left over from an earlier call.
            errno = 0;
            const bool read = native_file::ReadAll(fd, text, limit);
            close(fd);
            CHECK(read == (limit >= 10));
            // The inner parentheses make the check take the whole conditional as one value;
            // without them it would split the expression at its first operand.
            CHECK((read ? text == "0123456789" : errno == EFBIG));
        }
    }
    SECTION("a limit also holds for a file that reports no size")
    {
        native_file::ReadStatus status;
        const int fd = native_file::OpenRegular("/proc/self/status", status);
        REQUIRE(fd >= 0);
        std::string text;
        errno = 0;
        // The size gives no warning here, so the limit has to be applied to the bytes as they are
        // read.
        CHECK_FALSE(native_file::ReadAll(fd, text, 16));
        CHECK(errno == EFBIG);
        close(fd);
    }
}

TEST_CASE("Replacing a file writes it whole or leaves it as it was", "[native_file]")
{
    ScratchDirectory scratch;
    const std::string path = scratch.File("settings");
    WriteFile(path, "old");
    // The mode differs from the 0600 a mkstemp file starts with, so the check below shows that the
    // replaced file keeps its permissions.
    REQUIRE(chmod(path.c_str(), 0640) == 0);

    REQUIRE(native_file::Replace(path.c_str(), "new content", 11) == native_file::ReplaceStatus::Done);
    std::string text;
    REQUIRE(native_file::ReadRegular(path.c_str(), text) == native_file::ReadStatus::Read);
    CHECK(text == "new content");
    struct stat info;
    REQUIRE(stat(path.c_str(), &info) == 0);
    // The mask drops the file type from st_mode and leaves the permission bits.
    CHECK((info.st_mode & 07777) == 0640);

    // A folder in the way cannot be renamed over; a missing folder takes no temporary file.
    REQUIRE(mkdir(scratch.File("folder").c_str(), 0700) == 0);
    WriteFile(scratch.File("folder/inside"), "kept");
    CHECK(native_file::Replace(scratch.File("folder").c_str(), "x", 1) == native_file::ReplaceStatus::RenameFailed);
    CHECK(native_file::Replace(scratch.File("no-such-folder/file").c_str(), "x", 1)
          == native_file::ReplaceStatus::OpenFailed);
    CHECK(native_file::ReadRegular(scratch.File("folder/inside").c_str(), text) == native_file::ReadStatus::Read);
    CHECK(text == "kept");
    CHECK(EntryCount(scratch.path) == 2);  // "settings" and "folder": no temporary file is left behind
}
