#include "ExtrasFixture.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "ShaderLog.h"
#include "TestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace extras::test
{
    std::vector<LogCapture::Line> LogCapture::s_lines;

    LogCapture::LogCapture()
    {
        s_lines.clear();
        kgfx::setLogFunction([](kgfx::LogLevel level, const char* message) {
            s_lines.push_back({level == kgfx::LogLevel::Error, message});
        });
        shaderc::setLogFunction([](shaderc::LogLevel level, const char* message) {
            s_lines.push_back({level == shaderc::LogLevel::Error, message});
        });
    }

    LogCapture::~LogCapture()
    {
        kgfx::setLogFunction(nullptr);
        shaderc::setLogFunction(nullptr);
    }

    bool LogCapture::hasError(const std::string& text) const
    {
        for (const Line& line : s_lines)
            if (line.error && line.text.find(text) != std::string::npos)
                return true;
        return false;
    }

    bool LogCapture::hasMessage(const std::string& text) const
    {
        for (const Line& line : s_lines)
            if (line.text.find(text) != std::string::npos)
                return true;
        return false;
    }

    NoopLayer::NoopLayer()
    {
        kgfx::Init init;
        init.type = kgfx::RendererType::Noop;
        init.resolution.width = 320;
        init.resolution.height = 180;
        REQUIRE(kgfx::init(init));
    }

    NoopLayer::~NoopLayer()
    {
        kgfx::shutdown();
    }

    const kgfx::FrameCapture& NoopLayer::runFrame()
    {
        kgfx::frame();
        const kgfx::FrameCapture* capture = kgfx::getNoopCapture();
        REQUIRE(capture != nullptr);
        return *capture;
    }

    void ScreenShotCatcher::screenShot(const char*, uint32_t w, uint32_t h, uint32_t rowPitch, const void* data,
                                       uint32_t size, bool flip)
    {
        width = w;
        height = h;
        pitch = rowPitch;
        yflip = flip;
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        bgra.assign(bytes, bytes + size);
    }

    uint32_t ScreenShotCatcher::rgba(uint32_t x, uint32_t y) const
    {
        const uint32_t row = yflip ? height - 1 - y : y;
        const uint8_t* p = bgra.data() + size_t(row) * pitch + size_t(x) * 4;
        return test::rgba(p[2], p[1], p[0], p[3]);
    }

    namespace
    {
        // Mesa keeps a few allocations of the context and of the first
        // presented frame past the end of the process; they are not ours.
        struct DriverAllocations
        {
            DriverAllocations()
            {
#if defined(__SANITIZE_ADDRESS__)
                __lsan_disable();
#endif
            }
            ~DriverAllocations()
            {
#if defined(__SANITIZE_ADDRESS__)
                __lsan_enable();
#endif
            }
        };
    }

    GlLayer::GlLayer(uint16_t w, uint16_t h) : width(w), height(h)
    {
        const DriverAllocations driver;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        REQUIRE(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window = SDL_CreateWindow("kgfx-extras", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        REQUIRE(window != nullptr);
        kgfx::Init init;
        init.type = kgfx::RendererType::OpenGL;
        init.platformData.nwh = window;
        init.resolution.width = w;
        init.resolution.height = h;
        init.callback = &callback;
        REQUIRE(kgfx::init(init));
    }

    GlLayer::~GlLayer()
    {
        const DriverAllocations driver;
        kgfx::shutdown();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    const ScreenShotCatcher& GlLayer::capture()
    {
        callback.bgra.clear();
        kgfx::requestScreenShot(kgfx::invalidHandle<kgfx::FrameBufferHandle>(), "capture");
        {
            const DriverAllocations driver;
            kgfx::frame();
        }
        REQUIRE(callback.width == width);
        REQUIRE(callback.height == height);
        return callback;
    }

    ScratchFolder::ScratchFolder()
    {
        std::random_device random;
        m_path = std::filesystem::temp_directory_path() / ("kgfx-extras-" + std::to_string(random()));
        std::filesystem::create_directories(m_path);
    }

    ScratchFolder::~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    std::string ScratchFolder::write(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path file = m_path / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }

    std::vector<uint8_t> readFile(const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
}
