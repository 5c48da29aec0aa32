#pragma once
// Attributes of reflected methods.

#include "KEngine/Object.h"
#include "KEngine/Reflect.h"

class FunctionAttribute : public Object
{
    KE_REFLECTED_OBJECT()
};

// Shows the method as a button labelled `name` in an inspector.
class EditorButtonAttribute : public FunctionAttribute
{
    KE_REFLECTED_OBJECT()

    ke::string name;

    EditorButtonAttribute() = default;
    explicit EditorButtonAttribute(ke::string label) : name(static_cast<ke::string&&>(label)) {}
};
