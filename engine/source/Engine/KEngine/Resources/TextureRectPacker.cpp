/*
 * Keeps a list of taken cells inside a fixed area and finds room by testing candidate cells
 * against that list. A cell starts at a multiple of its own size, so AddRect steps in whole cells
 * and not in texels. Lookups go by the index stored in each entry, which is independent of the
 * entry's place in the list.
 */
#include "KEngine/Resources/TextureRectPacker.h"

namespace
{
    // Smallest power of two not below wanted: 48 gives 64, and 1 or less gives 1. Doubling stops
    // at 2^30 to avoid overflow; anything larger gives INT32_MAX.
    int32_t CellSide(int32_t wanted)
    {
        int32_t side = 1;
        while (side < wanted && side < (INT32_MAX >> 1) + 1)
            side *= 2;
        return side < wanted ? INT32_MAX : side;
    }
}

const TextureRectPacker::TextureRect* TextureRectPacker::FindRect(int32_t index) const
{
    for (const TextureRect& rect : usedRects)
        if (rect.index == index)
            return &rect;
    return nullptr;
}

bool TextureRectPacker::IsCellFree(const RectInt& cell) const
{
    for (const TextureRect& rect : usedRects)
        if (rect.occupiedSizeOffset.IsOverlapping(cell))
            return false;
    return true;
}

int32_t TextureRectPacker::SmallestFreeIndex() const
{
    int32_t index = 0;
    while (FindRect(index) != nullptr)
        ++index;
    return index;
}

int32_t TextureRectPacker::AddRect(const ke::Vector2Int& size)
{
    const int32_t cellWidth = CellSide(size.x);
    const int32_t cellHeight = CellSide(size.y);
    const int32_t columns = fullRectSize.x / cellWidth;
    const int32_t rows = fullRectSize.y / cellHeight;
    if (columns <= 0 || rows <= 0)
        return -1;
    for (int32_t x = 0; x < columns * cellWidth; x += cellWidth)
    {
        for (int32_t y = 0; y < rows * cellHeight; y += cellHeight)
        {
            // A 48x20 request takes a 64x32 cell, so the first one covers (0, 0) to (63, 31). In a
            // 256 area the next such request lands at (0, 32).
            const RectInt cell({x, y}, {x + cellWidth - 1, y + cellHeight - 1});
            if (!IsCellFree(cell))
                continue;
            TextureRect rect;
            rect.sizeOffset = RectInt({x, y}, {x + size.x, y + size.y});
            rect.occupiedSizeOffset = cell;
            rect.index = SmallestFreeIndex();
            usedRects.push_back(rect);
            return rect.index;
        }
    }
    return -1;
}

void TextureRectPacker::RemoveRect(int32_t index)
{
    for (size_t i = 0; i < usedRects.size(); ++i)
    {
        if (usedRects[i].index != index)
            continue;
        // The last entry fills the gap. Reordering is harmless because the region's index travels
        // with its entry.
        usedRects[i] = usedRects.back();
        usedRects.pop_back();
        return;
    }
}

TextureRectPacker::OffsetSize TextureRectPacker::GetRectOffsetSize(int32_t index) const
{
    const TextureRect* rect = FindRect(index);
    if (rect == nullptr)
        return {};
    const RectInt& r = rect->sizeOffset;
    return {r.min.x, r.min.y, r.max.x - r.min.x, r.max.y - r.min.y};
}

ke::Vector4 TextureRectPacker::GetRectUVOffsetSize(int32_t index) const
{
    const OffsetSize region = GetRectOffsetSize(index);
    const float width = float(fullRectSize.x);
    const float height = float(fullRectSize.y);
    return {(float(region.x) + 0.5f) / width, (float(region.y) + 0.5f) / height, float(region.width) / width,
            float(region.height) / height};
}
