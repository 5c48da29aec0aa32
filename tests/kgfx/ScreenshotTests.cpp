// Screenshots: the back buffer delivered as BGRA rows and written as PNG.

#include <cstdio>
#include <string>

#include <unistd.h>

#include <stb_image.h>

#include <kgfx/Png.h>

#include "GlFixture.h"
#include "TestSupport.h"

using namespace kgfx;
using namespace kgfx::test;

namespace
{
    // ctest may run the plain and the sanitized executables side by side in this folder.
    std::string scratchPath(const char* stem)
    {
        return std::string(stem) + "-" + std::to_string(getpid()) + ".png";
    }
}

TEST_CASE("A screenshot is written as PNG with the top row first", "[kgfx][gl][screenshot]")
{
    GlFixture gl(32, 16);
    setViewRect(16, 0, 0, 32, 16);
    setViewClear(16, KGFX_CLEAR_COLOR, 0x3366ccff);
    touch(16);
    setViewRect(17, 0, 0, 4, 2);   // top-left corner
    setViewClear(17, KGFX_CLEAR_COLOR, 0xff0000ff);
    touch(17);
    const ScreenShotCatcher& shot = gl.capture();
    CHECK(shot.path == "capture");

    const std::string path = scratchPath("kgfx-screenshot-test");
    REQUIRE(writePngBgra8(path.c_str(), shot.width, shot.height, shot.pitch, shot.bgra.data(),
                          uint32_t(shot.bgra.size()), shot.yflip));
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    REQUIRE(pixels != nullptr);
    CHECK(width == 32);
    CHECK(height == 16);
    auto rgba = [&](int x, int y) {
        const unsigned char* p = pixels + (y * width + x) * 4;
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
    };
    CHECK(rgba(0, 0) == "255,0,0,255");
    CHECK(rgba(3, 1) == "255,0,0,255");
    CHECK(rgba(4, 0) == "51,102,204,255");
    CHECK(rgba(0, 15) == "51,102,204,255");
    stbi_image_free(pixels);
    std::remove(path.c_str());
}

TEST_CASE("Without a callback the layer writes the PNG at the requested path", "[kgfx][gl][screenshot]")
{
    GlFixture gl(8, 4, RendererType::OpenGL, false);
    setViewRect(16, 0, 0, 8, 4);
    setViewClear(16, KGFX_CLEAR_COLOR, 0x00ff00ffu);
    touch(16);
    const std::string path = scratchPath("kgfx-direct-screenshot");
    requestScreenShot(invalidHandle<FrameBufferHandle>(), path.c_str());
    frame();
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    REQUIRE(pixels != nullptr);
    CHECK(width == 8);
    CHECK(height == 4);
    CHECK(int(pixels[1]) == 255);
    CHECK(int(pixels[0]) == 0);
    stbi_image_free(pixels);
    std::remove(path.c_str());
}

TEST_CASE("PNG writing refuses missing directories and malformed images", "[kgfx][screenshot]")
{
    const uint8_t pixel[16] = {};
    CHECK_FALSE(writePngBgra8("no-such-directory/shot.png", 2, 2, 8, pixel, sizeof(pixel), true));
    FILE* file = fopen("no-such-directory/shot.png", "rb");
    CHECK(file == nullptr);
    const std::string bad = scratchPath("kgfx-bad");
    CHECK_FALSE(writePngBgra8(bad.c_str(), 2, 2, 4, pixel, sizeof(pixel), false));   // pitch below a row
    CHECK_FALSE(writePngBgra8(bad.c_str(), 2, 3, 8, pixel, sizeof(pixel), false));   // data too short
    CHECK(fopen(bad.c_str(), "rb") == nullptr);
}

TEST_CASE("Noop frames record screenshot requests without an image", "[kgfx][screenshot]")
{
    NoopFixture noop;
    requestScreenShot(invalidHandle<FrameBufferHandle>(), "shots/level1");
    const FrameCapture& capture = noop.runFrame();
    CHECK(capture.screenShotRequested);
    CHECK(capture.screenShotPath == "shots/level1");
    requestScreenShot(FrameBufferHandle{1}, "x");
    CHECK(noop.log.hasError("only the back buffer"));
}
