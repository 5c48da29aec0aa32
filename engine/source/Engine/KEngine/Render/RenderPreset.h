#pragma once
// A rendering quality level: replacement shaders for the engine's default
// shaders (an empty one leaves the default) and the switches and resolution
// scale that, while a preset is set, decide over the render settings' own.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/Render/Shader.h"

class RenderPreset : public Object
{
    KE_REFLECTED_OBJECT()

public:
    // Replaces the default main shader and the default alpha-cutout shader.
    tinystl::shared_ptr<Shader> mainReplacementShader;
    tinystl::shared_ptr<Shader> mainSkinnedReplacementShader;
    tinystl::shared_ptr<Shader> instancedReplacementShader;
    tinystl::shared_ptr<Shader> instancedWithColorReplacementShader;
    tinystl::shared_ptr<Shader> particlesReplacementShader;
    bool hasShadows = true;
    bool hasSSAO = true;
    bool hasZPrepass = true;
    bool disablePostProcess = false;
    // The g-buffer is window size * scale (truncated) when above 0.
    float resolutionScale = 1.0f;
};
