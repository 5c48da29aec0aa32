/*
 * Describes the UI component types to the reflection system, registers them during static
 * initialisation and implements the few components that act on their own. Canvases enter and leave
 * the list of their scene's UI system as they are enabled and disabled. Button state travels one
 * way: the UI draw raises the internal flags, UIButton::Update publishes and clears them, and
 * UISimpleButtonColors::Update turns the published flags into an image tint for the next draw.
 */
#include "KEngine/UI/UIComponents.h"

#include "KEngine/GameObject.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/ReflectEnum.h"
#include "KEngine/SceneSystem.h"
#include "KEngine/UI/UISystem.h"

template <>
ReflectedTypeBase* GetReflectedType<TextAlignHorizontal>()
{
    return GetEnumDescription<TextAlignHorizontal, false>("TextAlignHorizontal");
}

template <>
ReflectedTypeBase* GetReflectedType<TextAlignVertical>()
{
    return GetEnumDescription<TextAlignVertical, false>("TextAlignVertical");
}

// The factor is the share of the free space that goes before the text: in a rectangle 100 wide, a
// text 40 wide starts at 0, 30 or 60 for left, center and right. An unlisted value counts as left.
float AlignmentFactor(TextAlignHorizontal align)
{
    switch (align)
    {
    case TextAlignHorizontal::Center: return 0.5f;
    case TextAlignHorizontal::Right: return 1.0f;
    default: return 0.0f;
    }
}

float AlignmentFactor(TextAlignVertical align)
{
    switch (align)
    {
    case TextAlignVertical::Center: return 0.5f;
    case TextAlignVertical::Bottom:
    case TextAlignVertical::Baseline: return 1.0f;
    default: return 0.0f;
    }
}

ReflectedTypeBase* UITransform::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<UITransform>(staticType, "UITransform", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<UITransform, Component>(t);
        t->AddAttribute<ComponentAttribute>(false, false);
        // Only the four layout inputs are described; canvasSpaceRect and needToDrawGizmos are
        // rewritten by drawing and stay out of the reflected members.
        ReflectUtils::AddVar(t, "pivotMin", &UITransform::pivotMin);
        ReflectUtils::AddVar(t, "pivotMax", &UITransform::pivotMax);
        ReflectUtils::AddVar(t, "offsetMin", &UITransform::offsetMin);
        ReflectUtils::AddVar(t, "offsetMax", &UITransform::offsetMax);
    });
}

ReflectedTypeBase* UICanvas::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<UICanvas>(staticType, "UICanvas", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<UICanvas, Component>(t);
        t->AddAttribute<ComponentAttribute>(false, false);
        t->AddAttribute<ExecuteInEditModeAttribute>();
        ReflectUtils::AddVar(t, "scale", &UICanvas::scale);
    });
}

ReflectedTypeBase* UICanvas3DPivot::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<UICanvas3DPivot>(staticType, "UICanvas3DPivot", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<UICanvas3DPivot, Component>(t);
        t->AddAttribute<ComponentAttribute>(false, false);
        ReflectUtils::AddVar(t, "size", &UICanvas3DPivot::size);
        ReflectUtils::AddVar(t, "pivot", &UICanvas3DPivot::pivot);
        ReflectUtils::AddVar(t, "pixelsPerMeter", &UICanvas3DPivot::pixelsPerMeter);
    });
}

ReflectedTypeBase* UIText::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<UIText>(staticType, "UIText", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<UIText, Component>(t);
        t->AddAttribute<ComponentAttribute>(false, false);
        ReflectUtils::AddVar(t, "size", &UIText::size);
        ReflectUtils::AddVar(t, "color", &UIText::color);
        ReflectUtils::AddVar(t, "text", &UIText::text);
        ReflectUtils::AddVar(t, "horizontalAlign", &UIText::horizontalAlign);
        ReflectUtils::AddVar(t, "verticalAlign", &UIText::verticalAlign);
    });
}

ReflectedTypeBase* UIImage::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<UIImage>(staticType, "UIImage", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<UIImage, Component>(t);
        t->AddAttribute<ComponentAttribute>(false, false);
        t->AddAttribute<ExecuteInEditModeAttribute>();
        ReflectUtils::AddVar(t, "sprite", &UIImage::sprite);
        ReflectUtils::AddVar(t, "tint", &UIImage::tint);
        ReflectUtils::AddVar(t, "keepAspectRatio", &UIImage::keepAspectRatio);
    });
}

ReflectedTypeBase* UIButton::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<UIButton>(staticType, "UIButton", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<UIButton, Component>(t);
        t->AddAttribute<ComponentAttribute>(false, true);
        ReflectUtils::AddVar(t, "isPressed", &UIButton::isPressed);
    });
}

ReflectedTypeBase* UISimpleButtonColors::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<UISimpleButtonColors>(staticType, "UISimpleButtonColors", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<UISimpleButtonColors, Component>(t);
        t->AddAttribute<ComponentAttribute>(false, true);
        ReflectUtils::AddVar(t, "defaultTint", &UISimpleButtonColors::defaultTint);
        ReflectUtils::AddVar(t, "hoveredTint", &UISimpleButtonColors::hoveredTint);
        ReflectUtils::AddVar(t, "heldTint", &UISimpleButtonColors::heldTint);
    });
}

// Each registrator calls its type function while statics are initialised. The pointer inside each
// TypeOf has a constant initialiser, so it is already null at the first call, whatever order the
// statics of different source files run in.
static TypeRegistrator uiTransformRegistrator(UITransform::TypeOf());
static TypeRegistrator uiCanvasRegistrator(UICanvas::TypeOf());
static TypeRegistrator uiCanvas3DPivotRegistrator(UICanvas3DPivot::TypeOf());
static TypeRegistrator uiTextRegistrator(UIText::TypeOf());
static TypeRegistrator uiImageRegistrator(UIImage::TypeOf());
static TypeRegistrator textAlignHorizontalRegistrator(GetReflectedType<TextAlignHorizontal>());
static TypeRegistrator textAlignVerticalRegistrator(GetReflectedType<TextAlignVertical>());
static TypeRegistrator uiButtonRegistrator(UIButton::TypeOf());
static TypeRegistrator uiSimpleButtonColorsRegistrator(UISimpleButtonColors::TypeOf());

void UICanvas::OnEnable()
{
    // The cast relies on UISystemImpl being the class registered for UISystem. Without a UI system
    // the canvas enters no list and is not drawn.
    if (UISystemImpl* ui = static_cast<UISystemImpl*>(SceneSystem<UISystem>::Get(this)))
        ui->AddCanvas(this);
}

void UICanvas::OnDisable()
{
    // The system keeps raw canvas pointers, so a canvas has to leave the list before it is
    // destroyed.
    if (UISystemImpl* ui = static_cast<UISystemImpl*>(SceneSystem<UISystem>::Get(this)))
        ui->RemoveCanvas(this);
}

void UIButton::Update()
{
    // The public flags are written before onClick runs, so a handler that reads this button sees
    // the state of the current step.
    isHovered = isHoveredInternal;
    isHeld = isHeldInternal;
    isPressed = isPressedInternal;
    if (isPressedInternal)
        onClick.Invoke();
    // The draw only ORs into these flags, so they must be cleared here: otherwise one click would
    // invoke onClick again in every later step.
    isPressedInternal = false;
    isHoveredInternal = false;
    isHeldInternal = false;
}

void UISimpleButtonColors::Update()
{
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    if (!owner)
        return;
    const tinystl::shared_ptr<UIButton> button = owner->GetComponent<UIButton>();
    const tinystl::shared_ptr<UIImage> image = owner->GetComponent<UIImage>();
    // An object lacking either component keeps the tint it has.
    if (!button || !image)
        return;
    // The step that reports a click shows the held tint even if the button is already released,
    // and held wins over hovered.
    if (button->isPressed || button->isHeld)
        image->tint = heldTint;
    else if (button->isHovered)
        image->tint = hoveredTint;
    else
        image->tint = defaultTint;
}
