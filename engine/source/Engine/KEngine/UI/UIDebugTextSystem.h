#pragma once
// Short lines of on-screen debug text, shown in a small translucent window in the top-left
// corner of the game view. Engine code adds lines through Dbg::Text.
//
// A line lives for one fixed step or one rendered frame, depending on when it was added: the
// list of fixed-step lines is emptied by Update, the list of render-phase lines by
// RenderUpdate. Callers add their lines again every tick they want them shown.

#include "KEngine/System.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"
#include "KEngine/Types/Vector.h"

struct ImFont;

class UIDebugTextSystem : public System<UIDebugTextSystem>
{
public:
    static UIDebugTextSystem* Get() { return SystemSlot<UIDebugTextSystem>::GetInternal(); }

    // Copies the text: to the render-phase lines inside the render phase, else to the
    // fixed-step lines.
    virtual void AddText(const ke::string_view& text) = 0;
};

class UIDebugTextSystemImpl : public UIDebugTextSystem
{
public:
    static constexpr const char* windowName = "Example: Simple overlay";

    void RenderUpdate() override;
    void Update() override;
    PriorityInfo GetPriorityInfo() const override { return PriorityInfo{}; }
    void AddText(const ke::string_view& text) override;

    // Draws the overlay window into the current Dear ImGui frame with `font` (the frame's
    // current font when null); nothing when there are no lines or no frame is open.
    void DrawOverlay(ImFont* font);
    // Whether DrawOverlay ran since the render phase began; the debug UI frame shows the lines
    // when no game UI did (no scene UI, or a frame the renderer did not draw).
    bool WasDrawnThisFrame() const { return drawnThisFrame; }

    ke::vector<ke::string> strings;
    ke::vector<ke::string> stringsRender;

private:
    bool drawnThisFrame = false;
};
