#pragma once
// Dear ImGui drawn through kgfx. imguiEndFrame renders the current Dear
// ImGui context and submits its draw lists to the view chosen with
// imguiBeginFrame or imguiSetViewId; the view is named "ImGui" and runs its
// draws in submission order.
//
// Texture ids carry a kgfx texture index in the low 16 bits and
// IMGUI_FLAGS_* in the next 8 (imguiTextureId). Id 0 is the font atlas
// (kgfx never hands out texture index 0); an invalid texture index draws
// white, so 0x1ffff is a plain alpha-blended white.
//
// Clipping: each draw command's clip rectangle is applied per fragment by the
// program (the u_imguiClip uniform of extras/shaders/imgui.fs), which gives
// the pixels a scissor would. A program passed to imguiCreate must follow the
// interface of those shaders (a_position, a_texcoord0, a_color0, s_tex, u_imguiClip).

#include <cstdint>

#include <kgfx/kgfx.h>

#define IMGUI_MBUT_LEFT   UINT8_C(0x01)
#define IMGUI_MBUT_RIGHT  UINT8_C(0x02)
#define IMGUI_MBUT_MIDDLE UINT8_C(0x04)

#define IMGUI_FLAGS_NONE        UINT8_C(0x00)
#define IMGUI_FLAGS_ALPHA_BLEND UINT8_C(0x01)

// The Dear ImGui texture id of a kgfx texture drawn with the given flags.
inline void* imguiTextureId(kgfx::TextureHandle handle, uint8_t flags = IMGUI_FLAGS_ALPHA_BLEND)
{
    return reinterpret_cast<void*>(uintptr_t(handle.idx) | (uintptr_t(flags) << 16));
}

// Creates a Dear ImGui context (made current) with three fonts of fontSize
// pixels (index 0 regular, 1 monospace, 2 default), the font atlas texture,
// and the program: the given one when valid, the built-in one otherwise.
// False, with the reason logged, when the layer is not running or the built-in program fails.
bool imguiCreate(float fontSize = 18.0f, kgfx::ProgramHandle program = kgfx::invalidHandle<kgfx::ProgramHandle>());
// Releases the renderer's textures and program and destroys its context.
void imguiDestroy();

// Starts a frame of the current context at width x height and selects view.
// The mouse position, buttons (IMGUI_MBUT_*), scroll position and input
// character (-1: none) are fed to Dear ImGui only when no platform backend
// (such as the SDL one) provides the input.
void imguiBeginFrame(int32_t mx, int32_t my, uint8_t button, int32_t scroll, uint16_t width, uint16_t height,
                     int inputChar = -1, kgfx::ViewId view = 255);
// Selects the view of the next imguiEndFrame.
void imguiSetViewId(kgfx::ViewId view);
// Renders the current context and submits its draw lists, each with
// transformMatrix (column-major, null: identity) as its model matrix.
// isMain: orthographic projection over the display, view rectangle = display
// size, commands clipped. Otherwise the view's transform and rectangle stay,
// nothing is clipped and depth is tested less-or-equal without depth writes.
// Nothing is submitted when the display size times the framebuffer scale is not positive.
void imguiEndFrame(bool isMain = true, const float* transformMatrix = nullptr);
