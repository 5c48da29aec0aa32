/*
 * Implements the attributes that are attached to reflected fields and registers their type
 * descriptions. Attaching calls the virtual OnAssignedTo: the two object-reference attributes set
 * a flag on the field there, while the range attributes inherit the empty version and only carry
 * numbers. The descriptions are made through TypeOf, which the registrators at the end call during
 * static initialization.
 */
#include "KEngine/SimpleFieldAttributes.h"

#include <cmath>
#include <limits>

void FieldAttribute::OnAssignedTo(ReflectedField*) {}

void OwnedObjectFieldAttribute::OnAssignedTo(ReflectedField* field)
{
    field->isOwningObject = true;
}

void DependOnObjectFieldAttribute::OnAssignedTo(ReflectedField* field)
{
    field->isDependOnObject = true;
}

// constexpr makes the value ready before any dynamic initializer runs, so ranges may be built
// during static initialization in other source files.
static constexpr float infinity = std::numeric_limits<float>::infinity();

FloatFieldRangeAttribute::FloatFieldRangeAttribute() : min(-infinity), max(infinity), useSlider(false) {}

// Stores the slider flag as given; the check for finite bounds is made in Range.
FloatFieldRangeAttribute::FloatFieldRangeAttribute(float minValue, float maxValue, bool slider)
    : min(minValue), max(maxValue), useSlider(slider)
{
}

FloatFieldRangeAttribute FloatFieldRangeAttribute::Min(float x)
{
    return FloatFieldRangeAttribute(x, infinity, false);
}

FloatFieldRangeAttribute FloatFieldRangeAttribute::Max(float x)
{
    return FloatFieldRangeAttribute(-infinity, x, false);
}

// An open bound leaves a slider without an end, so Range(0, infinity, true) keeps both bounds but
// yields useSlider false. The order of the bounds is not checked.
FloatFieldRangeAttribute FloatFieldRangeAttribute::Range(float minValue, float maxValue, bool slider)
{
    const bool finite = std::isfinite(minValue) && std::isfinite(maxValue);
    return FloatFieldRangeAttribute(minValue, maxValue, slider && finite);
}

FloatFieldRangeAttribute FloatFieldRangeAttribute::Unclamped()
{
    return FloatFieldRangeAttribute(-infinity, infinity, false);
}

FloatCurveRangeAttribute::FloatCurveRangeAttribute(const FloatFieldRangeAttribute& keys, const FloatFieldRangeAttribute& values)
    : keyRange(keys), valueRange(values)
{
}

// Each class gets its own staticType, handed to DescribeType together with the class name as text.
// The empty callback adds no fields to the description.
#define KE_ATTRIBUTE_TYPE(A)                                                                   \
    ReflectedTypeBase* A::TypeOf()                                                             \
    {                                                                                          \
        static ReflectedTypeBase* staticType = nullptr;                                        \
        return ReflectUtils::DescribeType<A>(staticType, #A, [](ReflectedTypeBase*) {});       \
    }

KE_ATTRIBUTE_TYPE(FloatFieldRangeAttribute)
KE_ATTRIBUTE_TYPE(OwnedObjectFieldAttribute)
KE_ATTRIBUTE_TYPE(DependOnObjectFieldAttribute)
KE_ATTRIBUTE_TYPE(FloatCurveRangeAttribute)

#undef KE_ATTRIBUTE_TYPE

static TypeRegistrator floatFieldRangeRegistrator(FloatFieldRangeAttribute::TypeOf());
static TypeRegistrator ownedObjectRegistrator(OwnedObjectFieldAttribute::TypeOf());
static TypeRegistrator dependOnObjectRegistrator(DependOnObjectFieldAttribute::TypeOf());
static TypeRegistrator floatCurveRangeRegistrator(FloatCurveRangeAttribute::TypeOf());
