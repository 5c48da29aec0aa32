/*
 * Describes the two attribute classes to the reflection system, with EditorButtonAttribute linked
 * to FunctionAttribute as its parent type. The static registrators at the end call both TypeOf
 * functions during static initialisation, before anything asks for an attribute by type.
 */
#include "KEngine/FunctionAttributes/FunctionAttributes.h"

ReflectedTypeBase* FunctionAttribute::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<FunctionAttribute>(staticType, "FunctionAttribute", [](ReflectedTypeBase*) {});
}

ReflectedTypeBase* EditorButtonAttribute::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<EditorButtonAttribute>(staticType, "EditorButtonAttribute", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<EditorButtonAttribute, FunctionAttribute>(type);
    });
}

static TypeRegistrator editorButtonRegistrator(EditorButtonAttribute::TypeOf());
static TypeRegistrator functionAttributeRegistrator(FunctionAttribute::TypeOf());
