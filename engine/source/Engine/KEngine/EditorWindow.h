#pragma once
// A tool window of the debug UI: its contents, its name in the window list, whether it opens by
// default or in full-screen mode, and the key that toggles it.

#include <SDL_scancode.h>

struct Hotkey
{
    SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
    bool withCtrl = false;
    bool withShift = false;
};

class IEditorWindow
{
public:
    // Called by the window host while the window is open.
    virtual void Draw() = 0;
    virtual const char* GetName() const = 0;
    virtual bool ShownByDefault() const = 0;
    virtual bool AllowedToDrawInFullScreen() const = 0;
    virtual Hotkey GetDefaultHotkey() const = 0;

protected:
    ~IEditorWindow() = default;
};
