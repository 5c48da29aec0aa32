/*
 * Runs the graphics layer for one test on a hidden window and hands back what it drew. The
 * constructor starts video, window and layer in that order, and the destructor undoes the last two
 * in reverse. capture() requests a back-buffer shot and runs a frame; the layer then calls
 * screenShot(), whose copy pixel() reads.
 */
#include "GlFixture.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "TestSupport.h"

namespace kgfx::test
{
    void ScreenShotCatcher::screenShot(const char* filePath, uint32_t w, uint32_t h, uint32_t rowPitch, const void* data,
                                       uint32_t size, bool flip)
    {
        path = filePath;
        width = w;
        height = h;
        pitch = rowPitch;
        yflip = flip;
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        // Copied, so the image stays readable after the callback returns.
        bgra.assign(bytes, bytes + size);
    }

    uint32_t ScreenShotCatcher::pixel(uint32_t x, uint32_t y) const
    {
        // With yflip the first stored row is the bottom one: at height 64, y = 0 reads row 63.
        const uint32_t row = yflip ? height - 1 - y : y;
        uint32_t value = 0;
        memcpy(&value, bgra.data() + size_t(row) * pitch + x * 4, 4);
        return value;
    }

    GlFixture::GlFixture(uint16_t w, uint16_t h, RendererType::Enum type, bool withCallback) : width(w), height(h)
    {
        // Video and the GL driver stay loaded for the whole run. SDL unloads
        // the driver with its last GL window, and the driver's own start-up
        // allocations would then be reported as leaks.
        static const bool videoReady = [] {
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
            return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
        }();
        REQUIRE(videoReady);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window = SDL_CreateWindow("kgfx", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        REQUIRE(window != nullptr);
        Init init;
        init.type = type;
        init.platformData.nwh = window;
        init.resolution.width = w;
        init.resolution.height = h;
        init.callback = withCallback ? &callback : nullptr;
        init.debug = true;   // driver errors reach the log
        started = kgfx::init(init);
        REQUIRE(started);
    }

    GlFixture::~GlFixture()
    {
        // A driver error logged during the test fails it here, unless the test cleared the log.
        CHECK_FALSE(log.hasError("OpenGL debug:"));
        if (started)
            shutdown();
        if (window)
            SDL_DestroyWindow(window);
    }

    const ScreenShotCatcher& GlFixture::capture()
    {
        // Needs a fixture built with its callback; without it width stays 0 and the check below
        // stops the test.
        callback.bgra.clear();
        requestScreenShot(invalidHandle<FrameBufferHandle>(), "capture");
        frame();
        REQUIRE(callback.width == width);
        REQUIRE(callback.height == height);
        return callback;
    }
}
