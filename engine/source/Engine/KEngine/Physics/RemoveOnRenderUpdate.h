#pragma once
// Removes its game object from the scene on the first rendered frame after it is enabled, also in
// scenes opened for editing.

#include "KEngine/Component.h"

class RemoveOnRenderUpdate : public Component
{
    KE_REFLECTED_OBJECT()

    void RenderUpdate() override;
    int GetUpdateOrder() const override { return 1000; }
};
