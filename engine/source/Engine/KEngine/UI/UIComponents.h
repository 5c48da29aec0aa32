#pragma once
// The components of the in-game UI. A UICanvas marks the root of a UI tree (drawn on the screen,
// or in the world when its object also has a UICanvas3DPivot and a Transform); UITransform gives
// an element its rectangle relative to its parent; UIImage and UIText are what is drawn;
// UIButton turns a rectangle into a clickable button and UISimpleButtonColors tints the image of
// its object by the button's state. The layout and drawing are UISystem's.
//
// Canvas coordinates have their origin at the bottom-left corner with y up, in canvas units of
// 1/scale pixels.

#include <stdint.h>
#include "KEngine/Color.h"
#include "KEngine/Component.h"
#include "KEngine/GameEvent.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Reflect.h"
#include "KEngine/Resources/Texture.h"
#include "KEngine/Types/String.h"

enum class TextAlignHorizontal : uint32_t
{
    Left = 0,
    Center = 1,
    Right = 2,
};

enum class TextAlignVertical : uint32_t
{
    Top = 0,
    Center = 1,
    Bottom = 2,
    // Placed like Bottom.
    Baseline = 3,
};

template <>
ReflectedTypeBase* GetReflectedType<TextAlignHorizontal>();
template <>
ReflectedTypeBase* GetReflectedType<TextAlignVertical>();

// The alignment factor of the text block inside its rectangle (0 = left / top).
float AlignmentFactor(TextAlignHorizontal align);
float AlignmentFactor(TextAlignVertical align);

// A rectangle of canvas units.
struct Rect
{
    ke::Vector2 min{0.0f, 0.0f};
    ke::Vector2 max{0.0f, 0.0f};
};

class UICanvas : public Component
{
    KE_REFLECTED_OBJECT()

public:
    float scale = 1.0f;

    // Enter and leave the canvas list of the scene's UISystem.
    void OnEnable() override;
    void OnDisable() override;
};

// Places its object's canvas in the world: `size` metres, `pixelsPerMeter` UI pixels per metre,
// and `pivot` (a fraction of the canvas from its top-left corner) on the object's position.
class UICanvas3DPivot : public Component
{
    KE_REFLECTED_OBJECT()

public:
    ke::Vector2 size{1.0f, 1.0f};
    ke::Vector2 pivot{0.5f, 0.5f};
    int pixelsPerMeter = 100;
};

// The anchors pivotMin / pivotMax are fractions of the parent rectangle (y up); offsetMin is
// added to the anchored minimum corner, offsetMax subtracted from the anchored maximum corner.
class UITransform : public Component
{
    KE_REFLECTED_OBJECT()

public:
    ke::Vector2 pivotMin{0.0f, 0.0f};
    ke::Vector2 pivotMax{1.0f, 1.0f};
    ke::Vector2 offsetMin{0.0f, 0.0f};
    ke::Vector2 offsetMax{0.0f, 0.0f};

    // As last drawn: canvas units, y down.
    Rect canvasSpaceRect;
    // The next UI draw outlines the rectangle once.
    bool needToDrawGizmos = false;

    void OnDrawGizmos() override { needToDrawGizmos = true; }
};

class UIImage : public Component
{
    KE_REFLECTED_OBJECT()

public:
    Sprite sprite;
    Color tint{1.0f, 1.0f, 1.0f, 1.0f};
    // Fits the image inside the rectangle by the ratio of the sprite's UV extents, centred.
    bool keepAspectRatio = false;
};

class UIText : public Component
{
    KE_REFLECTED_OBJECT()

public:
    // Pixels, whatever the canvas scale.
    float size = 18.0f;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    ke::string text;
    TextAlignHorizontal horizontalAlign = TextAlignHorizontal::Left;
    TextAlignVertical verticalAlign = TextAlignVertical::Baseline;
};

// The UI draw sets the internal flags in rendered frames; each fixed update moves them to the
// public ones, invokes onClick after a completed click and clears them, so a click is reported
// in exactly one fixed update.
class UIButton : public Component
{
    KE_REFLECTED_OBJECT()

public:
    void Update() override;

    GameEvent<> onClick;
    bool isHoveredInternal = false;
    bool isHeldInternal = false;
    bool isPressedInternal = false;
    bool isHovered = false;
    bool isHeld = false;
    bool isPressed = false;
};

// Writes the tint of its object's UIImage by the state of its UIButton each fixed update.
class UISimpleButtonColors : public Component
{
    KE_REFLECTED_OBJECT()

public:
    void Update() override;

    Color defaultTint{0.8f, 0.8f, 0.8f, 1.0f};
    Color hoveredTint{1.0f, 1.0f, 1.0f, 1.0f};
    Color heldTint{0.6f, 0.6f, 0.6f, 1.0f};
};
