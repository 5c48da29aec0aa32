// The "imgui" global of scripts: widgets drawn from scripts land in Dear ImGui, and nothing a
// script passes or leaves open breaks Dear ImGui's state.
#include "ScriptTestSupport.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_lua_bindings.h>
#include <sstream>

namespace
{
    // A headless Dear ImGui context with a built font atlas (texture id 0); Frame() starts one.
    struct ImGuiContextFixture
    {
        ImGuiContext* context = nullptr;

        ImGuiContextFixture()
        {
            context = ImGui::CreateContext();
            ImGuiIO& io = ImGui::GetIO();
            // Without file names Dear ImGui does not write its settings or its log next to the
            // tests.
            io.IniFilename = nullptr;
            io.LogFilename = nullptr;
            // NewFrame needs a display size and a positive time step, and there is no platform
            // backend here to set them.
            io.DisplaySize = ImVec2(800, 600);
            io.DeltaTime = 1.0f / 60.0f;
            unsigned char* pixels = nullptr;
            int width = 0, height = 0;
            // Asking for the pixels builds the atlas, which must exist before the first NewFrame;
            // the pixels themselves are not used.
            io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        }
        ~ImGuiContextFixture()
        {
            // A test may finish with its frame still open, so the frame is ended before the
            // context goes.
            if (ImGui::GetCurrentContext()->WithinFrameScope)
                ImGui::EndFrame();
            ImGui::DestroyContext(context);
        }

        // Ends a frame that is still running before starting the next, so tests can call it in a
        // row. The default mouse position lies just outside the display, so no widget is hovered.
        void Frame(const ImVec2& mouse = ImVec2(-1, -1), bool mouseDown = false)
        {
            if (ImGui::GetCurrentContext()->WithinFrameScope)
                ImGui::EndFrame();
            ImGuiIO& io = ImGui::GetIO();
            // The input has to be in place before NewFrame, which takes it over for the whole
            // frame.
            io.MousePos = mouse;
            io.MouseDown[0] = mouseDown;
            ImGui::NewFrame();
        }
    };

    // Position and size are forced in each frame, so the button rectangle read in the first one
    // still holds later. GetItemID and GetItemRectMin speak of the last item and must follow
    // Button directly. The result is one line: pressed, id, x, y and armed, separated by spaces.
    const char* kProbeWindow = R"(
        imgui.SetNextWindowPos(20, 30, imgui.constant.Cond.Always)
        imgui.SetNextWindowSize(300, 200, imgui.constant.Cond.Always)
        imgui.Begin("Probe")
        local pressed = imgui.Button("Fire", 120, 40)
        local id = imgui.GetItemID()
        local x, y = imgui.GetItemRectMin()
        local changed, armed = imgui.Checkbox("Armed", true)
        imgui.End()
        return table.concat({tostring(pressed), id, x, y, tostring(armed)}, " ")
    )";
}

TEST_CASE("A script's window and widgets are Dear ImGui's, and its button takes a click")
{
    ScriptFixture f;
    ImGuiContextFixture gui;
    gui.Frame();
    const std::string first = f.Run(kProbeWindow);

    ImGuiWindow* window = ImGui::FindWindowByName("Probe");
    REQUIRE(window != nullptr);
    CHECK(window->Pos.x == 20.0f);
    CHECK(window->Pos.y == 30.0f);
    CHECK(window->Size.x == 300.0f);
    // The id is hashed from the label and the window's own id, so a match shows that the script's
    // button lies in this window.
    const ImGuiID buttonId = window->GetID("Fire");
    std::istringstream fields(first);
    std::string pressed, armed;
    // Lua numbers are doubles, which hold a 32-bit id exactly; it becomes an ImGuiID again for the
    // comparison.
    double id = 0, x = 0, y = 0;
    fields >> pressed >> id >> x >> y >> armed;
    CHECK(pressed == "false");
    CHECK(ImGuiID(id) == buttonId);
    CHECK(armed == "true");

    // Press and release over the button: it reports the click on release.
    const ImVec2 centre(float(x) + 60.0f, float(y) + 20.0f);
    gui.Frame(centre, false);
    // rfind at position 0 tests the start of the line, which is the `pressed` field.
    CHECK(f.Run(kProbeWindow).rfind("false", 0) == 0);
    gui.Frame(centre, true);
    CHECK(f.Run(kProbeWindow).rfind("false", 0) == 0);
    // While the mouse is down the button is the active item, though it has not reported a click
    // yet.
    CHECK(ImGui::GetActiveID() == buttonId);
    gui.Frame(centre, false);
    CHECK(f.Run(kProbeWindow).rfind("true", 0) == 0);
    CHECK_FALSE(f.LoggedContaining(LogLevel::Error, "imgui"));
}

TEST_CASE("Script calls follow Dear ImGui's optional-argument scheme")
{
    ScriptFixture f;
    ImGuiContextFixture gui;
    gui.Frame();
    // select('#') counts the results: Begin alone gives one, and with the open flag passed in,
    // below, a second one comes back.
    CHECK(f.Run("local n = select('#', imgui.Begin('A')); imgui.End(); return n") == "1");
    CHECK(f.Run("local n = select('#', imgui.Begin('B', true)); imgui.End(); return n") == "2");
    CHECK(f.Run("imgui.Begin('C'); local c, v = imgui.InputInt('n', 5); imgui.End(); return v") == "5");
    // InputInt above takes just a label and a value, but InputFloat also wants its next argument
    // and names it as #3.
    CHECK(f.Run("imgui.Begin('C'); local r = imgui.InputFloat('a', 1); imgui.End(); return r").find("bad argument #3") != std::string::npos);
    CHECK(f.Run("imgui.Begin('C'); local c, v = imgui.InputFloat('a', 1.5, 0, 0, '%.3f'); imgui.End(); return v") == "1.5");
    // A selectable's rectangle reaches into the item spacing.
    const std::string spacedHeight = std::to_string(int(20 + ImGui::GetStyle().ItemSpacing.y));
    CHECK(f.Run("imgui.Begin('C'); imgui.Selectable('s', true, 0, 100, 20); local w, h = imgui.GetItemRectSize(); imgui.End(); return h") == spacedHeight);
    CHECK(f.Run("imgui.Begin('C'); imgui.Selectable('s', true, 0, 100); local w, h = imgui.GetItemRectSize(); imgui.End(); return h") != spacedHeight);
    // The doubled backslash leaves \0 for Lua to read, so zero bytes separate the items a, b and
    // c.
    CHECK(f.Run("imgui.Begin('C'); local c, i = imgui.Combo('c', 1, 'a\\0b\\0c'); imgui.End(); return i") == "1");
    // The five numbers are the texture id and two corners; the colour, the sixth argument, is
    // missing.
    CHECK(f.Run("imgui.Begin('C'); imgui.DrawList_AddImage(0, 0, 0, 10, 10); imgui.End()").find("bad argument #6") != std::string::npos);
    CHECK(f.Run("return imgui.GetVersion()") == IMGUI_VERSION);
}

TEST_CASE("The constant tables hold the linked Dear ImGui's values, and names it lacks are absent")
{
    ScriptFixture f;
    // Where a constant of the linked headers is used, the expected value follows the Dear ImGui
    // the tests are built with.
    const std::vector<std::pair<std::string, long long>> values = {
        {"WindowFlags.NoDecoration", ImGuiWindowFlags_NoDecoration},
        {"WindowFlags.NavFlattened", ImGuiWindowFlags_NavFlattened},
        {"PopupFlags.MouseButtonLeft", 0},
        {"Dir.None", -1},
        {"Col.COUNT", ImGuiCol_COUNT},
        {"StyleVar.COUNT", ImGuiStyleVar_COUNT},
        {"TableFlags.Borders", ImGuiTableFlags_Borders},
        {"MouseCursor.None", -1},
        {"ViewportFlags.OwnedByApp", ImGuiViewportFlags_OwnedByApp},
    };
    for (const auto& [name, value] : values)
    {
        INFO(name);
        CHECK(f.Run("return imgui.constant." + name) == std::to_string(value));
    }
    // The tables around these names exist, so a missing name reads as nil. DockNodeFlags below is
    // missing as a whole and is not indexed further, which would raise an error.
    for (const char* absent : {"WindowFlags.NoDocking", "Col.DockingPreview", "StyleVar.SeparatorTextAlign"})
    {
        INFO(absent);
        CHECK(f.Run(std::string("return imgui.constant.") + absent) == "nil");
    }
    CHECK(f.Run("return imgui.constant.DockNodeFlags") == "nil");
    // Calls that would break the engine's frame or write through unchecked pointers are not bound.
    for (const char* name : {"EndFrame", "DrawList_PrimReserve", "DrawList_PrimRect", "DrawList__ResetForNewFrame", "DrawList__PathArcToN"})
    {
        INFO(name);
        CHECK(f.Run(std::string("return imgui.") + name) == "nil");
    }
}

TEST_CASE("Scopes a script leaves open are closed after its call, with an Error")
{
    ScriptFixture f;
    ImGuiContextFixture gui;
    gui.Frame();
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // Taken before the script runs; the cleanup has to bring the window stack and the text colour
    // back to these.
    const int windows = g.CurrentWindowStack.Size;
    const ImVec4 text = g.Style.Colors[ImGuiCol_Text];
    // Five scopes are opened and none is closed. The expected message lists them in reverse,
    // because nested scopes have to be closed from the inside out.
    f.Run("imgui.Begin('Open'); imgui.PushStyleColor(imgui.constant.Col.Text, 0xff0000ff); imgui.PushID('x'); imgui.BeginGroup(); imgui.PushItemWidth(50)");
    CHECK(f.Logged(LogLevel::Error, "A script left Dear ImGui scopes open; closed: PushItemWidth, BeginGroup, PushID, PushStyleColor, Begin"));
    CHECK(g.CurrentWindowStack.Size == windows);
    CHECK(g.ColorStack.Size == 0);
    CHECK(g.Style.Colors[ImGuiCol_Text].x == text.x);
    CHECK(g.Style.Colors[ImGuiCol_Text].z == text.z);

    // Closing or popping what the script did not open is a script error, and Dear ImGui is untouched.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"imgui.End()", "no Begin of this script call"},
        {"imgui.Begin('')", "the window name is empty"},
        {"imgui.PopStyleColor()", "more pops than PushStyleColor"},
        {"imgui.PushStyleVar(imgui.constant.StyleVar.Alpha, 0.5); imgui.PopStyleVar(2)", "more pops than PushStyleVar"},
        {"imgui.Begin('W'); imgui.PushID(1); imgui.End()", "a PushID inside it is still open"},
        {"imgui.PopFont()", "more pops than PushFont"},
        {"imgui.EndCombo()", "no BeginCombo"},
        {"imgui.EndTable()", "no BeginTable"},
        {"imgui.Begin('W'); imgui.EndChild()", "no BeginChild"},
        {"imgui.TreePop()", "no TreeNode"},
        {"imgui.PushStyleColor(99, 0)", "colour index 99 is out of range"},
        {"imgui.PushStyleVar(imgui.constant.StyleVar.WindowPadding, 1)", "takes two numbers"},
        {"imgui.IsMouseDown(7)", "mouse button 7 is out of range"},
        {"imgui.SetNextWindowPos(0, 0, 3)", "is not one ImGuiCond value"},
        {"imgui.TableNextColumn()", "no table is open"},
        {"imgui.DrawList_PathBezierCubicCurveTo(1, 1, 2, 2, 3, 3)", "no point to continue from"},
        {"imgui.DrawList_PathArcTo(0, 0, 5, 0, 1e9)", "more than four turns"},
    };
    // Some cases open a scope before the refused call, such as Begin('W') followed by EndChild, so
    // the cleanup must run after a script error too; the stack sizes show it. PopStyleVar(2) after
    // a single push is refused, and that push is closed afterwards. The condition 3 mixes Always
    // (1) with Once (2), and 1e9 radians is far beyond four turns, about 25.1.
    for (const auto& [code, message] : refused)
    {
        INFO(code);
        CHECK(f.Run(code).find(message) != std::string::npos);
        CHECK(g.CurrentWindowStack.Size == windows);
        CHECK(g.ColorStack.Size == 0);
        CHECK(g.StyleVarStack.Size == 0);
    }
    // Ends the frame by hand so that the next call runs outside of one. The fixture's destructor
    // then finds no open frame and does not end it twice.
    ImGui::EndFrame();
    ImGui::Render();
    CHECK(f.Run("imgui.Begin('late')").find("no Dear ImGui frame is running") != std::string::npos);
}

TEST_CASE("Script strings never reach Dear ImGui as formats, file names stay under temp/, texture ids are checked")
{
    ScriptFixture f;
    ImGuiContextFixture gui;
    gui.Frame();
    // The value is a single float, so a format with no conversion, two, or one of another kind
    // would not match the arguments. A huge width, a precision without digits and a lone percent
    // sign get the same message.
    for (const char* format : {"%s%s", "%n", "%d", "%.3f %.3f", "no conversion", "%.f", "%1000f", "%"})
    {
        INFO(format);
        CHECK(f.Run(std::string("imgui.Begin('F'); local c, v = imgui.InputFloat('a', 1, 0, 0, '") + format + "'); imgui.End(); return v")
                  .find("exactly one float conversion") != std::string::npos);
    }
    CHECK(f.Run("imgui.Begin('F'); imgui.Value_3('v', 1.5, '%s'); imgui.End()").find("exactly one float conversion") != std::string::npos);
    // Doubled percent signs are plain text and do not count, so %+08.2f, with its flags, width and
    // precision, is the one conversion.
    CHECK(f.Run("imgui.Begin('F'); local c, v = imgui.InputFloat('a', 2, 0, 0, '%%%+08.2f%%'); imgui.End(); return v") == "2");
    CHECK(f.Run("imgui.Begin('F'); imgui.Value_3('v', 1.5, '%g s'); imgui.Value_3('w', 1.5); imgui.End(); return 1") == "1");

    // The prefix alone is not enough: temp/a/../../x starts under temp/ but climbs out of it, and
    // "temp/" names no file. The backslash case is escaped for C++ and again for Lua, so the
    // script passes temp\x.
    for (const char* path : {"../x", "/tmp/x", "temp/../x", "temp/a/../../x", "x.ini", "temp/", "temp//x", "temp\\\\x", "temp/./x"})
    {
        INFO(path);
        CHECK(f.Run(std::string("imgui.LogToFile(-1, '") + path + "')").find("is not a file under temp/") != std::string::npos);
        CHECK(f.Run(std::string("imgui.SaveIniSettingsToDisk('") + path + "')").find("is not a file under temp/") != std::string::npos);
        CHECK(f.Run(std::string("imgui.LoadIniSettingsFromDisk('") + path + "')").find("is not a file under temp/") != std::string::npos);
    }
    CHECK(ImGuiLua::IsScriptFilePath("temp/imgui.ini", 14));
    CHECK(ImGuiLua::IsScriptFilePath("temp/logs/a.txt", 15));
    // The length is passed explicitly, so the zero byte inside the 8 characters is noticed; read
    // as a C string, the path would end after "temp/a" and look acceptable.
    CHECK_FALSE(ImGuiLua::IsScriptFilePath("temp/a\0b", 8));

    // Unknown texture ids draw nothing; the font atlas (id 0) draws.
    const auto vertices = [&](const std::string& code) {
        // A result of "nil" means the code ran without an error, so unknown ids in the image calls
        // are skipped and not reported to the script.
        REQUIRE(f.Run("imgui.Begin('T') " + code + " imgui.End()") == "nil");
        return ImGui::FindWindowByName("T")->DrawList->VtxBuffer.Size;
    };
    // Further Begin calls for one window in the same frame add to its draw list, so these counts
    // build up from call to call. An image that draws nothing leaves the count at `empty`, and the
    // one that draws has to come last.
    const int empty = vertices("");
    CHECK(vertices("imgui.Image(4660, 10, 10)") == empty);
    CHECK(vertices("imgui.DrawList_AddImage(123456789, 0, 0, 10, 10, 0xffffffff)") == empty);
    CHECK(vertices("imgui.Image(0, 10, 10)") > empty);
    // Pushing an unknown id is a script error, unlike drawing with one.
    CHECK(f.Run("imgui.Begin('T'); imgui.DrawList_PushTextureID(99)").find("names no live texture") != std::string::npos);
}
