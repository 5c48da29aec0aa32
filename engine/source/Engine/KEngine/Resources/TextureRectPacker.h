#pragma once
// Hands out rectangular regions of a square area. Every request is rounded up
// to a power-of-two cell and placed at the first free cell of a column-major
// scan from the top-left (down the first column, then the next one to the
// right). Regions are named by the smallest non-negative index not in use;
// freed indices are reused.

#include <stdint.h>
#include "KEngine/Math/Geometry.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Types/Vector.h"

class TextureRectPacker
{
public:
    struct TextureRect
    {
        // As requested: max = min + size (exclusive end).
        RectInt sizeOffset;
        // The cell taken: max = min + cell size - 1 (inclusive end).
        RectInt occupiedSizeOffset;
        int32_t index = -1;
    };

    // x, y, width, height in texels.
    struct OffsetSize
    {
        int32_t x = 0, y = 0, width = 0, height = 0;
        bool operator==(const OffsetSize& o) const = default;
    };

    ke::Vector2Int fullRectSize{0, 0};
    ke::vector<TextureRect> usedRects;

    explicit TextureRectPacker(int side = 0) : fullRectSize(side, side) {}

    // Index of the new region, or -1 when it does not fit.
    int32_t AddRect(const ke::Vector2Int& size);
    // An unknown index does nothing.
    void RemoveRect(int32_t index);
    // The requested region; all zero for an unknown index.
    OffsetSize GetRectOffsetSize(int32_t index) const;
    // ((x + 0.5) / W, (y + 0.5) / H, width / W, height / H); an unknown index
    // gives (0.5 / W, 0.5 / H, 0, 0).
    ke::Vector4 GetRectUVOffsetSize(int32_t index) const;

private:
    const TextureRect* FindRect(int32_t index) const;
    bool IsCellFree(const RectInt& cell) const;
    int32_t SmallestFreeIndex() const;
};
