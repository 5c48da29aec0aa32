/*
 * Keeps one Dear ImGui context together with the kgfx objects needed to draw it, all in a single
 * static renderer. imguiCreate sets up fonts, textures, uniforms and program; each frame then runs
 * from imguiBeginFrame, which feeds time and input, to imguiEndFrame, which renders and submits.
 * Submission goes from the draw data to its lists and on to their commands, each command becoming
 * one draw with its own texture, blending and clip rectangle. The begin and end calls work on
 * whichever context is current.
 */
#include "kgfx/ImguiRenderer.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "../../src/Log.h"
#include "EmbeddedShaders.h"
#include "ImguiCustomGlyphs.h"

namespace
{
    // Large enough to lie beyond any interface coordinate, so a rectangle of plus and minus this
    // value clips nothing.
    constexpr float kNoClip = 1e30f;

    struct ImguiRenderer
    {
        ImGuiContext* context = nullptr;
        kgfx::ProgramHandle program{UINT16_MAX};
        // False when the caller supplied the program, which must then outlive its use here and is
        // not destroyed.
        bool ownsProgram = false;
        kgfx::TextureHandle fontTexture{UINT16_MAX};
        kgfx::TextureHandle whiteTexture{UINT16_MAX};
        kgfx::UniformHandle sampler{UINT16_MAX};
        kgfx::UniformHandle clip{UINT16_MAX};
        kgfx::VertexLayout layout;
        kgfx::ViewId view = 255;
        // Scroll position of the previous frame; Dear ImGui wants the change, not the position.
        int32_t lastScroll = 0;
        std::chrono::steady_clock::time_point lastFrame;
        // False until the first frame after imguiCreate, when lastFrame holds no usable time.
        bool started = false;
    };

    ImguiRenderer s_renderer;

    // Destroys a handle while the layer runs (after shutdown it is only forgotten).
    template<typename Handle>
    void release(Handle& handle)
    {
        if (kgfx::isValid(handle) && kgfx::getCaps())
            kgfx::destroy(handle);
        handle = kgfx::invalidHandle<Handle>();
    }

    void releaseResources()
    {
        release(s_renderer.fontTexture);
        release(s_renderer.whiteTexture);
        release(s_renderer.sampler);
        release(s_renderer.clip);
        if (s_renderer.ownsProgram)
            release(s_renderer.program);
        // A caller's program is only forgotten, while an owned one has already been destroyed
        // above.
        s_renderer.program = kgfx::invalidHandle<kgfx::ProgramHandle>();
        s_renderer.ownsProgram = false;
    }

    // Texels are taken as tightly packed rows of 4 bytes, so pixels must hold width * height * 4
    // bytes.
    kgfx::TextureHandle createRgbaTexture(uint16_t width, uint16_t height, const void* pixels, const char* name)
    {
        const kgfx::TextureHandle handle = kgfx::createTexture2D(
            width, height, false, 1, kgfx::TextureFormat::RGBA8, KGFX_SAMPLER_U_CLAMP | KGFX_SAMPLER_V_CLAMP,
            kgfx::copy(pixels, uint32_t(width) * height * 4));
        if (kgfx::isValid(handle))
            kgfx::setName(handle, name);
        return handle;
    }

    void addFonts(ImGuiIO& io, float fontSize)
    {
        // The order fixes the font indices. All three use Dear ImGui's default font and differ
        // only in name, such as "Mono, 18px".
        const char* const names[] = {"Regular", "Mono", "Default"};
        for (const char* name : names)
        {
            ImFontConfig config;
            config.SizePixels = fontSize;
            snprintf(config.Name, sizeof(config.Name), "%s, %.0fpx", name, fontSize);
            // The glyph is reserved straight after its font is added, since the atlas has not been
            // built at this point.
            kgfx::extras::addCustomGlyphs(*io.Fonts, io.Fonts->AddFontDefault(&config), fontSize);
        }
    }

    // Orthographic projection of the display rectangle, y down, depth 0..1000.
    void orthographic(float out[16], float left, float top, float width, float height, bool homogeneousDepth)
    {
        const float near = 0.0f, far = 1000.0f;
        memset(out, 0, sizeof(float) * 16);
        // With a 1280 x 720 display at the origin, x = 0 maps to -1 and x = 1280 to 1, while y = 0
        // maps to 1 and y = 720 to -1. A non-zero left or top is cancelled by the translation in
        // elements 12 and 13.
        out[0] = 2.0f / width;
        out[5] = -2.0f / height;
        out[10] = homogeneousDepth ? 2.0f / (far - near) : 1.0f / (far - near);
        out[12] = -(2.0f * left + width) / width;
        out[13] = (2.0f * top + height) / height;
        out[14] = homogeneousDepth ? (near + far) / (near - far) : near / (near - far);
        out[15] = 1.0f;
    }

    // The texture and blending a command's texture id asks for.
    kgfx::TextureHandle resolveTexture(ImTextureID id, bool& blend)
    {
        // The id is an integer packed by imguiTextureId, not an address. For example, 0x10005 is
        // texture 5 with blending and 0x5 is the same texture drawn opaque.
        const uintptr_t packed = reinterpret_cast<uintptr_t>(id);
        if (packed == 0)
        {
            blend = true;
            return s_renderer.fontTexture;
        }
        const kgfx::TextureHandle handle{uint16_t(packed & 0xffff)};
        blend = ((packed >> 16) & IMGUI_FLAGS_ALPHA_BLEND) != 0;
        return kgfx::isValid(handle) ? handle : s_renderer.whiteTexture;
    }

    // Intersects the command's rectangle with the display and returns false when nothing is left.
    // ClipRect holds left, top, right and bottom: on a 1280 x 720 display, (-10, 20, 300, 800)
    // becomes (0, 20, 300, 720), and one starting at x = 1300 is rejected.
    bool clipRect(const ImDrawCmd& cmd, const ImDrawData& data, bool isMain, float out[4])
    {
        if (!isMain)
        {
            out[0] = out[1] = -kNoClip;
            out[2] = out[3] = kNoClip;
            return true;
        }
        const ImVec2 min = data.DisplayPos;
        const ImVec2 max{data.DisplayPos.x + data.DisplaySize.x, data.DisplayPos.y + data.DisplaySize.y};
        out[0] = std::max(cmd.ClipRect.x, min.x);
        out[1] = std::max(cmd.ClipRect.y, min.y);
        out[2] = std::min(cmd.ClipRect.z, max.x);
        out[3] = std::min(cmd.ClipRect.w, max.y);
        return out[0] < out[2] && out[1] < out[3];
    }

    void submitDrawList(const ImDrawList& list, const ImDrawData& data, bool isMain, const float* transformMatrix)
    {
        const uint32_t numVertices = uint32_t(list.VtxBuffer.Size);
        const uint32_t numIndices = uint32_t(list.IdxBuffer.Size);
        if (numVertices == 0 || numIndices == 0)
            return;
        kgfx::TransientVertexBuffer tvb;
        kgfx::TransientIndexBuffer tib;
        // One allocation serves all commands of the list, which pick their parts by offset. The
        // last argument follows the size of ImDrawIdx, so a build with 32-bit indices also works.
        if (!kgfx::allocTransientBuffers(&tvb, s_renderer.layout, numVertices, &tib, numIndices, sizeof(ImDrawIdx) == 4))
        {
            KGFX_ERROR("imguiEndFrame: transient buffers are full, %u vertices dropped", numVertices);
            return;
        }
        memcpy(tvb.data, list.VtxBuffer.Data, size_t(numVertices) * sizeof(ImDrawVert));
        memcpy(tib.data, list.IdxBuffer.Data, size_t(numIndices) * sizeof(ImDrawIdx));

        uint64_t baseState = KGFX_STATE_WRITE_RGB | KGFX_STATE_WRITE_A | KGFX_STATE_MSAA;
        if (!isMain)
            baseState |= KGFX_STATE_DEPTH_TEST_LEQUAL;
        for (const ImDrawCmd& cmd : list.CmdBuffer)
        {
            if (cmd.UserCallback)
            {
                // ImDrawCallback_ResetRenderState is a marker value and must not be called. It
                // needs no action, because each drawn command sets its own state. Other callbacks
                // run now, while draws are being submitted.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState)
                    cmd.UserCallback(&list, &cmd);
                continue;
            }
            float clip[4];
            if (cmd.ElemCount == 0 || !clipRect(cmd, data, isMain, clip))
                continue;
            bool blend = false;
            const kgfx::TextureHandle texture = resolveTexture(cmd.GetTexID(), blend);
            if (transformMatrix)
                kgfx::setTransform(transformMatrix);
            kgfx::setState(baseState | (blend ? KGFX_STATE_BLEND_ALPHA : 0));
            kgfx::setTexture(0, s_renderer.sampler, texture);
            kgfx::setUniform(s_renderer.clip, clip);
            // Indices count from VtxOffset, which lets 16-bit indices address a list of more than
            // 65536 vertices. With 70000 vertices and an offset of 65000, the bound range is 5000
            // vertices.
            kgfx::setVertexBuffer(0, &tvb, cmd.VtxOffset, numVertices - cmd.VtxOffset);
            kgfx::setIndexBuffer(&tib, cmd.IdxOffset, cmd.ElemCount);
            kgfx::submit(s_renderer.view, s_renderer.program);
        }
    }

    void submitDrawData(const ImDrawData& data, bool isMain, const float* transformMatrix)
    {
        const float width = data.DisplaySize.x, height = data.DisplaySize.y;
        // Leaving early on a zero size, as with a minimised window, also keeps orthographic from
        // dividing by zero.
        if (width * data.FramebufferScale.x <= 0.0f || height * data.FramebufferScale.y <= 0.0f)
            return;
        const kgfx::ViewId view = s_renderer.view;
        kgfx::setViewName(view, "ImGui");
        // Overlapping interface elements rely on being painted back to front, so the view must not
        // reorder the draws.
        kgfx::setViewMode(view, kgfx::ViewMode::Sequential);
        if (isMain)
        {
            float proj[16];
            orthographic(proj, data.DisplayPos.x, data.DisplayPos.y, width, height, kgfx::getCaps()->homogeneousDepth);
            kgfx::setViewTransform(view, nullptr, proj);
            // The rectangle takes 16-bit sizes, and clamping first keeps a larger display from
            // wrapping in the cast.
            kgfx::setViewRect(view, 0, 0, uint16_t(std::min(width, 65535.0f)), uint16_t(std::min(height, 65535.0f)));
        }
        for (int i = 0; i < data.CmdListsCount; ++i)
            submitDrawList(*data.CmdLists[i], data, isMain, transformMatrix);
    }
}

bool imguiCreate(float fontSize, kgfx::ProgramHandle program)
{
    // A second call replaces the existing renderer instead of leaking its context and handles.
    if (s_renderer.context)
        imguiDestroy();
    if (!kgfx::getCaps())
    {
        KGFX_ERROR("imguiCreate: the layer is not initialised");
        return false;
    }
    IMGUI_CHECKVERSION();
    s_renderer.context = ImGui::CreateContext();
    ImGui::SetCurrentContext(s_renderer.context);
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = "kgfx";
    // Tells Dear ImGui that submitDrawList honours VtxOffset, so it may emit large lists with
    // 16-bit indices.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.DisplaySize = ImVec2(1280.0f, 720.0f);
    // A null name stops Dear ImGui from loading or saving its settings file.
    io.IniFilename = nullptr;

    s_renderer.layout.begin()
        .add(kgfx::Attrib::Position, 2, kgfx::AttribType::Float)
        .add(kgfx::Attrib::TexCoord0, 2, kgfx::AttribType::Float)
        .add(kgfx::Attrib::Color0, 4, kgfx::AttribType::Uint8, true)
        .end();
    s_renderer.sampler = kgfx::createUniform("s_tex", kgfx::UniformType::Sampler);
    s_renderer.clip = kgfx::createUniform("u_imguiClip", kgfx::UniformType::Vec4);

    addFonts(io, std::max(fontSize, 1.0f));
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // This builds the atlas, fixing where the reserved glyph rectangles lie. The glyphs are drawn
    // into the returned pixels, which belong to the atlas, and must be there before the texture is
    // created from them.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    kgfx::extras::drawCustomGlyphs(*io.Fonts, pixels, width);
    s_renderer.fontTexture = createRgbaTexture(uint16_t(width), uint16_t(height), pixels, "imgui font atlas");
    io.Fonts->SetTexID(imguiTextureId(s_renderer.fontTexture, IMGUI_FLAGS_ALPHA_BLEND));
    const uint32_t white = 0xffffffffu;
    s_renderer.whiteTexture = createRgbaTexture(1, 1, &white, "imgui white");

    // Ownership is settled before the program is chosen, so a built-in program that fails to load
    // still counts as owned and simply holds an invalid handle.
    s_renderer.ownsProgram = !kgfx::isValid(program);
    s_renderer.program = s_renderer.ownsProgram
                             ? kgfx::extras::createEmbeddedProgram(kgfx::extras::EmbeddedProgram::Imgui)
                             : program;
    s_renderer.view = 255;
    s_renderer.lastScroll = 0;
    s_renderer.started = false;
    const bool ok = kgfx::isValid(s_renderer.program) && kgfx::isValid(s_renderer.fontTexture)
                    && kgfx::isValid(s_renderer.whiteTexture);
    // The context and whatever was created stay in place after this failure; imguiDestroy or
    // another imguiCreate releases them.
    if (!ok)
        KGFX_ERROR("imguiCreate: the renderer's program or textures could not be created");
    return ok;
}

void imguiDestroy()
{
    if (!s_renderer.context)
        return;
    releaseResources();
    // Destroys the renderer's own context, even if another one is current.
    ImGui::DestroyContext(s_renderer.context);
    s_renderer.context = nullptr;
}

void imguiBeginFrame(int32_t mx, int32_t my, uint8_t button, int32_t scroll, uint16_t width, uint16_t height,
                     int inputChar, kgfx::ViewId view)
{
    if (!ImGui::GetCurrentContext())
    {
        KGFX_ERROR("imguiBeginFrame: there is no Dear ImGui context");
        return;
    }
    s_renderer.view = view;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(width), float(height));

    const auto now = std::chrono::steady_clock::now();
    const float elapsed = s_renderer.started ? std::chrono::duration<float>(now - s_renderer.lastFrame).count() : 0.0f;
    // Dear ImGui needs a positive time step, so the first frame, and one in which the clock has
    // not advanced, counts as a sixtieth of a second.
    io.DeltaTime = elapsed > 0.0f ? elapsed : 1.0f / 60.0f;
    s_renderer.lastFrame = now;
    s_renderer.started = true;

    // A platform backend sets this name and supplies the input itself; writing it here as well
    // would overwrite its values.
    if (!io.BackendPlatformName)
    {
        io.MousePos = ImVec2(float(mx), float(my));
        io.MouseDown[0] = (button & IMGUI_MBUT_LEFT) != 0;
        io.MouseDown[1] = (button & IMGUI_MBUT_RIGHT) != 0;
        io.MouseDown[2] = (button & IMGUI_MBUT_MIDDLE) != 0;
        // Going from scroll position 5 to 7 reports a wheel movement of 2.
        io.MouseWheel = float(scroll - s_renderer.lastScroll);
        if (inputChar >= 0)
            io.AddInputCharacter(unsigned(inputChar));
    }
    // Updated even when a backend supplies the wheel, so the stored position stays current.
    s_renderer.lastScroll = scroll;
    ImGui::NewFrame();
}

// Holds until the next imguiBeginFrame, which selects its own view again.
void imguiSetViewId(kgfx::ViewId view)
{
    s_renderer.view = view;
}

void imguiEndFrame(bool isMain, const float* transformMatrix)
{
    if (!ImGui::GetCurrentContext())
    {
        KGFX_ERROR("imguiEndFrame: there is no Dear ImGui context");
        return;
    }
    // Render runs before the checks below so that the frame opened by NewFrame is closed even when
    // nothing can be drawn.
    ImGui::Render();
    const ImDrawData* data = ImGui::GetDrawData();
    // The layer may have shut down since imguiCreate; submitDrawData reads the caps without
    // checking them again.
    if (!kgfx::isValid(s_renderer.program) || !kgfx::getCaps() || !data || !data->Valid)
        return;
    submitDrawData(*data, isMain, transformMatrix);
}
