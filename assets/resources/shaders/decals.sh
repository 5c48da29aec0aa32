#pragma once
// Decals: every decal item of the pixel's screen cluster whose box holds the surface point blends
// its atlas texels over the surface's albedo, metallic and roughness. An object's mask bits keep
// off the decals whose mask shares one of them (objects mask nothing by default). A decal record is four texels of "lightsList": the three rows of the
// world-to-decal transform, then the atlas rectangle (two 16-bit pairs), the mask and the alpha
// as raw bits. The texture is laid over the box's local x and y, projected along its z.
// Needs lighting.sh.

uniform sampler2D s_texDecalsAlbedo;
uniform sampler2D s_texDecalsPbr;

void applyDecals(inout Surface s, vec3 worldPos)
{
    vec2 screenUv = (gl_FragCoord.xy - u_viewRect.xy) / max(u_viewRect.zw, vec2(1.0));
    ivec2 cell = clamp(ivec2(screenUv * vec2(CLUSTERS_X, CLUSTERS_Y)), ivec2(0), ivec2(CLUSTERS_X - 1, CLUSTERS_Y - 1));
    int headerIndex = cell.x * CLUSTERS_Y + cell.y;
    uvec2 header = texelFetch(s_texClusterAndItems, ivec2(headerIndex % ITEMS_ROW, headerIndex / ITEMS_ROW), 0).xy;
    int first = int(header.x) + int(header.y & 0xffu);
    int count = int((header.y >> 8) & 0xffu);
    uint objectMask = floatBitsToUint(u_objectMask.x);
    for (int i = 0; i < count; ++i)
    {
        int itemIndex = first + i;
        uvec2 item = texelFetch(s_texClusterAndItems, ivec2(itemIndex % ITEMS_ROW, itemIndex / ITEMS_ROW), 0).xy;
        int record = int(item.x) * 4;
        vec4 world = vec4(worldPos, 1.0);
        vec3 local = vec3(dot(texelFetch(s_texLightParams, ivec2(record, 0), 0), world),
                          dot(texelFetch(s_texLightParams, ivec2(record + 1, 0), 0), world),
                          dot(texelFetch(s_texLightParams, ivec2(record + 2, 0), 0), world));
        if (any(greaterThan(abs(local), vec3(0.5))))
            continue;
        uvec4 bits = floatBitsToUint(texelFetch(s_texLightParams, ivec2(record + 3, 0), 0));
        if ((bits.z & objectMask) != 0u)
            continue;
        vec2 offset = vec2(float(bits.x & 0xffffu), float(bits.x >> 16)) / 65535.0;
        vec2 size = vec2(float(bits.y & 0xffffu), float(bits.y >> 16)) / 65535.0;
        float alpha = float(bits.w & 0xffu) / 255.0;
        vec2 atlasUv = offset + (local.xy + 0.5) * size;
        vec4 albedo = texture(s_texDecalsAlbedo, atlasUv);
        vec4 pbr = texture(s_texDecalsPbr, atlasUv);
        float weight = albedo.a * alpha;
        s.albedo = mix(s.albedo, albedo.rgb, weight);
        s.metallic = mix(s.metallic, pbr.g, weight);
        s.roughness = mix(s.roughness, clamp(pbr.b, 0.04, 1.0), weight);
    }
}
