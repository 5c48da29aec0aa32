/*
 * Defines the static registrator of the RenderEvents system and its type description, which names
 * SystemBase as the parent type.
 */
#include "KEngine/Render/RenderEvents.h"

static SystemRegistrator<RenderEvents> renderEventsRegistrator("RenderEvents");

ReflectedTypeBase* RenderEvents::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<RenderEvents>(staticType, "RenderEvents", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<RenderEvents, SystemBase>(t);
    });
}
