#pragma once
// The decal records of the clustered light lists: each visible decal with parameters and alpha
// above 0 becomes a record after the light records, with the sphere that the cluster test uses.

#include "KEngine/Math/Geometry.h"
#include "KEngine/Render/RenderData.h"
#include "KEngine/Types/Vector.h"

class ICamera;
class Scene;

namespace decal_records
{
    // Packs newly used decal textures, then appends a record and a sphere per visible decal;
    // false when the records ran out (the excess is dropped).
    bool Append(const Scene& scene, const ICamera& camera, float t, size_t maxRecords,
                ke::vector<RenderData::DecalOrLightData>& records, ke::vector<Sphere>& spheres);
}
