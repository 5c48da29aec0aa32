/*
 * Checks shader text by running an external validator on it and translating its first error back
 * to the original source line. The text goes into a temporary file, the program is spawned with
 * its output sent to a pipe, and the collected output is searched for a diagnostic once it has
 * exited with a failure. The temporary file lives until validate returns, so it outlasts the child
 * process that reads it.
 */
#include "GlslValidator.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

extern char** environ;

namespace shaderc
{
    namespace
    {
        // A file in the temporary folder, removed again when this goes out of scope.
        class TempFile
        {
        public:
            explicit TempFile(const std::string& text)
            {
                const char* dir = getenv("TMPDIR");
                m_path = std::string(dir && *dir ? dir : "/tmp") + "/kelmir-shader-XXXXXX";
                // mkstemp replaces the X characters in place, so m_path then holds the real name.
                const int fd = mkstemp(m_path.data());
                if (fd < 0)
                {
                    // An empty path tells the destructor that there is no file to remove.
                    m_path.clear();
                    return;
                }
                size_t written = 0;
                // write may take fewer bytes than asked, so it is repeated from where it stopped.
                // After an error ok() stays false, but the file is still removed.
                while (written < text.size())
                {
                    const ssize_t n = write(fd, text.data() + written, text.size() - written);
                    if (n <= 0)
                        break;
                    written += size_t(n);
                }
                close(fd);
                m_ok = written == text.size();
            }
            ~TempFile()
            {
                if (!m_path.empty())
                    unlink(m_path.c_str());
            }
            bool ok() const { return m_ok; }
            const std::string& path() const { return m_path; }

        private:
            std::string m_path;
            bool m_ok = false;
        };

        // "ERROR: 0:12: message" gives 12 and "message"; false for other lines.
        bool parseDiagnostic(const std::string& line, uint32_t& number, std::string& message)
        {
            const char* prefix = "ERROR: 0:";
            if (line.compare(0, strlen(prefix), prefix) != 0)
                return false;
            char* end = nullptr;
            const unsigned long value = strtoul(line.c_str() + strlen(prefix), &end, 10);
            // Refuses a line with no digits after the prefix, or with something other than a colon
            // after the number.
            if (end == line.c_str() + strlen(prefix) || *end != ':')
                return false;
            number = uint32_t(value);
            message = line.substr(size_t(end - line.c_str()) + 1);
            while (!message.empty() && (message.front() == ' ' || message.back() == ' '))
                message = message.front() == ' ' ? message.substr(1) : message.substr(0, message.size() - 1);
            return true;
        }
    }

    std::string GlslValidator::defaultPath()
    {
#ifdef KELMIR_GLSLANG_VALIDATOR
        return KELMIR_GLSLANG_VALIDATOR;
#else
        return {};
#endif
    }

    bool GlslValidator::available() const
    {
        // An empty path or a file this process may not execute both count as unavailable.
        return !m_executable.empty() && access(m_executable.c_str(), X_OK) == 0;
    }

    bool GlslValidator::run(const std::string& inputPath, kgfx::ShaderStage stage, std::string& output,
                            int& status) const
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child runs these actions in the order they are added, so the write end is duplicated
        // onto both output streams before it is closed. With stdout and stderr in one pipe, a
        // diagnostic is found whichever stream it is printed to.
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
        // The child gets an empty input and cannot consume the converter's own.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

        // Arguments go straight to the program: no shell sees them.
        std::string executable = m_executable, stageFlag = "-S", stageName = stage == kgfx::ShaderStage::Vertex ? "vert" : "frag";
        std::string input = inputPath;
        char* argv[] = {executable.data(), stageFlag.data(), stageName.data(), input.data(), nullptr};
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, m_executable.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its write end before reading. While it stays open, the read loop
        // below would never see the end of the output.
        close(pipeFds[1]);
        if (spawned != 0)
        {
            close(pipeFds[0]);
            return false;
        }
        char buffer[4096];
        ssize_t n;
        // The pipe is emptied before waitpid. Waiting first could hang, with the child blocked on
        // a full pipe.
        while ((n = read(pipeFds[0], buffer, sizeof(buffer))) > 0)
            output.append(buffer, size_t(n));
        close(pipeFds[0]);
        int waitStatus = 0;
        if (waitpid(pid, &waitStatus, 0) != pid)
            return false;
        // A child ended by a signal has no exit code; -1 makes validate treat it as a failure.
        status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
        return true;
    }

    bool GlslValidator::validate(const std::string& text, kgfx::ShaderStage stage, const PreprocessedSource& source,
                                 uint32_t lineOffset, std::string& error) const
    {
        const std::string name = source.files.empty() ? std::string("?") : source.files[0];
        TempFile file(text);
        if (!file.ok())
        {
            error = name + ": cannot write a temporary file for validation";
            return false;
        }
        std::string output;
        int status = -1;
        if (!run(file.path(), stage, output, status))
        {
            error = name + ": cannot run " + m_executable;
            return false;
        }
        // The exit code alone decides success, so any output of a passing run is dropped.
        if (status == 0)
            return true;

        std::istringstream lines(output);
        std::string line, message;
        uint32_t number = 0;
        while (std::getline(lines, line))
        {
            if (!parseDiagnostic(line, number, message))
                continue;
            const std::string where = number > lineOffset ? source.where(number - lineOffset) : name + ":" + "(header)";
            error = where + ": " + message;
            return false;
        }
        // Reached when no line had the expected form; the whole output is given so that the cause
        // is not lost.
        error = name + ": validation failed: " + output;
        return false;
    }
}
