#pragma once
// Attributes of descriptions and fields. Attached inside a class's TypeOf(),
// never removed, never freed. Only the two object-reference attributes act when
// attached (they set a flag of the field); the rest is data for editors.

#include "KEngine/Object.h"
#include "KEngine/Reflect.h"

class ClassAttribute : public Object
{
};

class FieldAttribute : public Object
{
public:
    virtual void OnAssignedTo(ReflectedField* field);
};

// The referenced objects belong to the field's owner and are written inline with it.
class OwnedObjectFieldAttribute : public FieldAttribute
{
    KE_REFLECTED_OBJECT()
    void OnAssignedTo(ReflectedField* field) override;
};

// The owner depends on the referenced objects (they load with it).
class DependOnObjectFieldAttribute : public FieldAttribute
{
    KE_REFLECTED_OBJECT()
    void OnAssignedTo(ReflectedField* field) override;
};

// Editing range of a float; the slider is on only with finite bounds.
class FloatFieldRangeAttribute : public FieldAttribute
{
    KE_REFLECTED_OBJECT()

    float min;
    float max;
    bool useSlider;

    // Unclamped, without slider.
    FloatFieldRangeAttribute();
    FloatFieldRangeAttribute(float minValue, float maxValue, bool slider);

    static FloatFieldRangeAttribute Min(float x);
    static FloatFieldRangeAttribute Max(float x);
    static FloatFieldRangeAttribute Range(float minValue, float maxValue, bool slider);
    static FloatFieldRangeAttribute Unclamped();

    float GetMin() const { return min; }
    float GetMax() const { return max; }
    bool GetUseSlider() const { return useSlider; }
};

// Key and value axes of a curve field.
class FloatCurveRangeAttribute : public FieldAttribute
{
    KE_REFLECTED_OBJECT()

    FloatFieldRangeAttribute keyRange;
    FloatFieldRangeAttribute valueRange;

    FloatCurveRangeAttribute() = default;
    FloatCurveRangeAttribute(const FloatFieldRangeAttribute& keys, const FloatFieldRangeAttribute& values);
};
