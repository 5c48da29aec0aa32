/*
 * Paints the actors' and props' atlases and the two stick images purely from arithmetic and hashed
 * noise, so the same inputs give the same pixels. PaintCell walks the texels of one cell and asks
 * a shading function for each colour; ActorTexel and PropTexel choose that function's pattern by
 * cell. An ActorLook carries everything that tells one actor from another, and wounds above 0
 * switch on blood, tears and the dead face. Within a pattern the first matching test returns, so
 * the order of the tests is the order of the layers, topmost first.
 */
#include "ActorTextures.h"

#include "BlockMesh.h"

#include <algorithm>
#include <cmath>

namespace contentgen
{
    namespace
    {
        // Channels are nominally 0 to 1 but may go above 1 after Shade; ToByte clamps them when
        // they are stored.
        struct Color
        {
            float r, g, b, a = 1;
        };

        Color Rgb(int r, int g, int b)
        {
            return Color{float(r) / 255, float(g) / 255, float(b) / 255};
        }

        // t = 0 gives a and t = 1 gives b; t is not clamped, so callers keep it in that range.
        Color Mix(const Color& a, const Color& b, float t)
        {
            return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
        }

        // Scales brightness and leaves alpha alone, so shading never makes a texel see-through.
        Color Shade(const Color& c, float factor)
        {
            return Color{c.r * factor, c.g * factor, c.b * factor, c.a};
        }

        // Relies on unsigned wrap-around. Any change to these constants or shifts redraws every
        // pattern in the atlases.
        uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
        {
            uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            return h;
        }

        // Uniform in [0, 1).
        float HashUnit(uint32_t x, uint32_t y, uint32_t seed)
        {
            // Keeps the top 24 bits, which a float holds exactly, so the largest result is
            // 16777215/16777216. Converting all 32 bits could round up to 1.
            return float(Hash(x, y, seed) >> 8) * (1.0f / 16777216.0f);
        }

        // Smooth value noise in [0, 1) with features about one unit apart.
        float ValueNoise(float x, float y, uint32_t seed)
        {
            const float fx = std::floor(x), fy = std::floor(y);
            // Goes through int32_t because converting a negative float straight to an unsigned
            // type is undefined.
            const uint32_t ix = uint32_t(int32_t(fx)), iy = uint32_t(int32_t(fy));
            float tx = x - fx, ty = y - fy;
            // Eases the blend so that its slope is zero at the lattice points, which hides the
            // grid; 0.25 becomes about 0.156.
            tx = tx * tx * (3 - 2 * tx);
            ty = ty * ty * (3 - 2 * ty);
            // Blends the hashes of the lattice cell's four corners, first along x on both rows,
            // then along y.
            const float top = HashUnit(ix, iy, seed) + (HashUnit(ix + 1, iy, seed) - HashUnit(ix, iy, seed)) * tx;
            const float bottom =
                HashUnit(ix, iy + 1, seed) + (HashUnit(ix + 1, iy + 1, seed) - HashUnit(ix, iy + 1, seed)) * tx;
            return top + (bottom - top) * ty;
        }

        bool InCircle(float u, float v, float cu, float cv, float radius)
        {
            return (u - cu) * (u - cu) + (v - cv) * (v - cv) < radius * radius;
        }

        // Half-open, so rectangles that share an edge never both claim a texel. As v runs down, v0
        // is the upper edge.
        bool InRect(float u, float v, float u0, float v0, float u1, float v1)
        {
            return u >= u0 && u < u1 && v >= v0 && v < v1;
        }

        uint8_t ToByte(float value)
        {
            // Adding 0.5 rounds to nearest: 0.5 becomes 128, and 1 gives 255.5, which truncates to
            // 255.
            return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
        }

        // One texel of a cell: where it lies in the cell (u, v in [0, 1), v down) and in the atlas.
        struct Texel
        {
            float u, v;
            uint32_t x, y;
        };

        // Calls shade(texel) for every texel of a cell and stores the colour.
        template<typename ShadeFn>
        void PaintCell(Image& image, int cell, ShadeFn shade)
        {
            // Cells are numbered row by row from the top left. If the width is not a multiple of
            // atlasCells, the remainder at the right and bottom keeps the blank colour.
            const uint32_t span = image.width / uint32_t(atlasCells);
            const uint32_t x0 = uint32_t(cell % atlasCells) * span, y0 = uint32_t(cell / atlasCells) * span;
            for (uint32_t y = y0; y < y0 + span; ++y)
                for (uint32_t x = x0; x < x0 + span; ++x)
                {
                    // Samples at the texel's centre, so in a cell 64 texels wide u runs from about
                    // 0.008 to 0.992 and never reaches 0 or 1.
                    const Texel texel{(float(x - x0) + 0.5f) / float(span), (float(y - y0) + 0.5f) / float(span), x, y};
                    const Color c = shade(texel);
                    uint8_t* out = &image.rgba[(size_t(y) * image.width + x) * 4];
                    out[0] = ToByte(c.r), out[1] = ToByte(c.g), out[2] = ToByte(c.b), out[3] = ToByte(c.a);
                }
        }

        Image BlankAtlas(uint32_t size)
        {
            // Starts as opaque white.
            return Image{size, size, std::vector<uint8_t>(size_t(size) * size * 4, 255)};
        }

        // How an actor looks: its colours, how much hair it keeps and how torn and bloody it is.
        struct ActorLook
        {
            Color skin, hair, shirt, pants, shoe;
            float hairCover;  // share of the scalp under hair
            float wounds;     // 0 for the living, up to 1
            uint32_t seed;
        };

        const Color kBlood = Rgb(105, 8, 10);
        const Color kDarkBlood = Rgb(55, 4, 6);

        // Texel grain of cloth or skin: a few percent of brightness.
        float Grain(const ActorLook& look, const Texel& t, float amount)
        {
            // An amount of 0.12 gives factors from 0.94 to just under 1.06.
            return 1.0f + amount * (HashUnit(t.x, t.y, look.seed) - 0.5f);
        }

        // Dark red stains where low-frequency noise is high; more with more wounds.
        Color Stained(const ActorLook& look, const Texel& t, const Color& base, uint32_t salt)
        {
            // The salt gives each caller its own stain pattern under one seed.
            if (look.wounds <= 0)
                return base;
            const float n = ValueNoise(float(t.x) / 7.0f, float(t.y) / 7.0f, look.seed + salt);
            // With wounds at 1 staining begins at 0.62 and is solid blood above 0.70; at 0.6 the
            // limits are about 0.77 and 0.85. The band between them is the half-soaked rim.
            const float threshold = 1.0f - 0.38f * look.wounds;
            if (n > threshold + 0.08f)
                return Mix(kBlood, kDarkBlood, HashUnit(t.x, t.y, look.seed + 7) * 0.5f);
            if (n > threshold)
                return Mix(base, kBlood, 0.55f);
            return base;
        }

        // Cloth, torn open to the skin where the wounds are.
        Color Cloth(const ActorLook& look, const Texel& t, const Color& cloth, uint32_t salt)
        {
            const Color base = Shade(cloth, Grain(look, t, 0.12f));
            if (look.wounds > 0)
            {
                const float tear = ValueNoise(float(t.x) / 4.0f, float(t.y) / 4.0f, look.seed + salt + 100);
                // The higher limit is tested first: with wounds at 1, noise above 0.78 shows
                // bloodied skin and 0.75 to 0.78 is the dark frayed edge around the hole. Both
                // return early, so no stain covers a tear.
                if (tear > 1.0f - 0.22f * look.wounds)
                    return Mix(look.skin, kBlood, 0.4f);
                if (tear > 0.97f - 0.22f * look.wounds)
                    return Shade(cloth, 0.45f);
            }
            return Stained(look, t, base, salt);
        }

        Color Skin(const ActorLook& look, const Texel& t)
        {
            Color skin = Shade(look.skin, Grain(look, t, 0.08f));
            if (look.wounds > 0)
            {
                // Darker veins and bruises.
                const float bruise = ValueNoise(float(t.x) / 5.0f, float(t.y) / 5.0f, look.seed + 3);
                // Squaring gathers the darkening at the noise peaks: at full wounds a bruise value
                // of 0.5 darkens by 7.5%, and the limit is 30%.
                skin = Shade(skin, 1.0f - 0.3f * look.wounds * bruise * bruise);
            }
            return skin;
        }

        // The caller passes the scalp in, so bald patches match the skin it paints next to them.
        Color Hair(const ActorLook& look, const Texel& t, const Color& scalp)
        {
            const float strands = Grain(look, t, 0.3f);
            // A hairCover of 1 or more can never be exceeded, which gives a full head of hair.
            if (ValueNoise(float(t.x) / 3.0f, float(t.y) / 3.0f, look.seed + 11) > look.hairCover)
                return scalp;
            return Shade(look.hair, strands);
        }

        Color Face(const ActorLook& look, const Texel& t)
        {
            const Color skin = Skin(look, t);
            if (t.v < 0.14f)
                return Hair(look, t, skin);
            const bool dead = look.wounds > 0;
            // Pupil, then eye, then brow: the smaller circle has to be tested before the larger
            // one that contains it. The eye's top is at 0.31, just below the brow's lower edge at
            // 0.3.
            for (const float eyeU : {0.3f, 0.7f})
            {
                if (InCircle(t.u, t.v, eyeU, 0.42f, 0.045f))
                    return dead ? Rgb(225, 215, 120) : Rgb(35, 30, 28);
                if (InCircle(t.u, t.v, eyeU, 0.42f, 0.11f))
                    return dead ? Rgb(40, 22, 22) : Rgb(235, 235, 230);
                if (InRect(t.u, t.v, eyeU - 0.12f, 0.25f, eyeU + 0.12f, 0.3f))
                    return Shade(look.hair, 0.8f);
            }
            if (InRect(t.u, t.v, 0.44f, 0.47f, 0.56f, 0.62f))
                return Shade(skin, 0.82f);
            if (InRect(t.u, t.v, 0.3f, 0.7f, 0.7f, 0.79f))
            {
                // The mouth spans bands 6 to 13 of twentieths of u; the even ones, 6, 8, 10 and
                // 12, become four teeth hanging from its upper edge.
                if (dead && (uint32_t(t.u * 20) % 2 == 0) && t.v < 0.74f)
                    return Rgb(200, 190, 150);  // teeth
                return dead ? Rgb(60, 8, 10) : Rgb(140, 70, 65);
            }
            // Blood running down from the mouth's corners.
            if (dead && t.v > 0.79f && (std::fabs(t.u - 0.33f) < 0.035f || std::fabs(t.u - 0.64f) < 0.03f))
                return Mix(kBlood, skin, (t.v - 0.79f) * 2.5f);
            return Stained(look, t, skin, 21);
        }

        Color HeadSide(const ActorLook& look, const Texel& t)
        {
            const Color skin = Skin(look, t);
            if (t.v < 0.4f)
                return Hair(look, t, skin);
            // The ear's top at 0.52 - 0.12 = 0.4 touches the hairline.
            if (InCircle(t.u, t.v, 0.5f, 0.52f, 0.12f))
                return Shade(skin, 0.8f);  // ear
            return Stained(look, t, skin, 22);
        }

        Color HeadBack(const ActorLook& look, const Texel& t)
        {
            const Color skin = Skin(look, t);
            return t.v < 0.7f ? Hair(look, t, skin) : Stained(look, t, skin, 23);
        }

        Color ShirtFront(const ActorLook& look, const Texel& t)
        {
            // Only an unwounded look gets the jacket's details; a wounded one falls through to
            // torn cloth. The zip is tested before the collar and so runs up through it.
            if (look.wounds <= 0)
            {
                // A jacket: its zip, two pockets and a collar.
                if (std::fabs(t.u - 0.5f) < 0.025f)
                    return Rgb(150, 150, 140);
                if (t.v < 0.1f)
                    return Shade(look.shirt, 0.7f);
                if ((InRect(t.u, t.v, 0.12f, 0.55f, 0.4f, 0.58f) || InRect(t.u, t.v, 0.6f, 0.55f, 0.88f, 0.58f)))
                    return Shade(look.shirt, 0.6f);
            }
            return Cloth(look, t, look.shirt, 31);
        }

        Color Sleeve(const ActorLook& look, const Texel& t)
        {
            // A ragged hem: torn sleeves show the arm below it.
            if (look.wounds > 0 && t.v > 0.78f + 0.15f * ValueNoise(t.u * 6.0f, 0.5f, look.seed + 41))
                return Skin(look, t);
            return Cloth(look, t, look.shirt, 42);
        }

        Color Hand(const ActorLook& look, const Texel& t)
        {
            Color hand = Shade(Skin(look, t), 0.92f);
            // Finger gaps in the lower half.
            if (t.v > 0.55f && uint32_t(t.u * 8) % 2 == 1)
                hand = Shade(hand, 0.85f);
            return Stained(look, t, hand, 51);
        }

        Color Pants(const ActorLook& look, const Texel& t)
        {
            if (std::fabs(t.u - 0.5f) < 0.02f)
                return Shade(look.pants, 0.7f);  // seam
            const float dirt = ValueNoise(float(t.x) / 6.0f, float(t.y) / 6.0f, look.seed + 61);
            // Dirt darkens clean trousers by up to 10% and those at full wounds by up to 35%.
            const Color pants = Shade(look.pants, 1.0f - 0.25f * dirt * (0.4f + look.wounds));
            return Cloth(look, t, pants, 62);
        }

        Color Belt(const ActorLook& look, const Texel& t)
        {
            if (t.v < 0.3f)
            {
                if (InRect(t.u, t.v, 0.42f, 0.04f, 0.58f, 0.26f))
                    return Rgb(170, 160, 120);  // buckle
                return Shade(Rgb(60, 40, 25), Grain(look, t, 0.2f));
            }
            // Below the belt the cell continues as trousers, with the same seam down the middle.
            return Pants(look, t);
        }

        Color Shoe(const ActorLook& look, const Texel& t)
        {
            // The same colour as CellSole, so the side of the sole and its underside match.
            if (t.v > 0.72f)
                return Rgb(28, 25, 22);
            // Sixteenths 2, 4 and 6 of v lie inside the rectangle, giving three laces.
            if (InRect(t.u, t.v, 0.35f, 0.1f, 0.65f, 0.5f) && uint32_t(t.v * 16) % 2 == 0)
                return Shade(look.shoe, 1.5f);  // laces
            return Shade(look.shoe, Grain(look, t, 0.15f));
        }

        Color Metal(const ActorLook& look, const Texel& t, const Color& metal)
        {
            // A bright edge along the top and a soft brushed grain.
            const float edge = t.v < 0.12f ? 1.6f : 1.0f;
            // The integer division gives three neighbouring texels one value, which draws the
            // grain out into short horizontal streaks.
            return Shade(metal, edge * (1.0f + 0.08f * (HashUnit(t.x / 3, t.y, look.seed + 71) - 0.5f)));
        }

        Color Grip(const ActorLook& look, const Texel& t)
        {
            // Diagonals in both directions, four texels apart, cross into a diamond pattern. Where
            // y is large the unsigned difference may wrap, but 2^32 is a multiple of 4, so the
            // remainder stays right.
            const bool knurl = (t.x + t.y) % 4 == 0 || (t.x + 128 - t.y) % 4 == 0;
            return Shade(Rgb(38, 30, 26), knurl ? 0.7f : Grain(look, t, 0.1f));
        }

        // The gun's cells are in the actors' atlas because the pistol is part of the survivor's
        // single-material mesh. A cell without a case of its own takes the grip pattern.
        Color ActorTexel(const ActorLook& look, int cell, const Texel& t)
        {
            switch (cell)
            {
            case CellFace: return Face(look, t);
            case CellHeadSide: return HeadSide(look, t);
            case CellHeadTop: return Hair(look, t, Skin(look, t));
            case CellHeadBack: return HeadBack(look, t);
            case CellShirtFront: return ShirtFront(look, t);
            case CellShirtBack: return Cloth(look, t, look.shirt, 32);
            case CellShirtSide: return Cloth(look, t, Shade(look.shirt, 0.9f), 33);
            case CellSleeve: return Sleeve(look, t);
            case CellSkin: return Stained(look, t, Skin(look, t), 52);
            case CellHand: return Hand(look, t);
            case CellPants: return Pants(look, t);
            case CellBelt: return Belt(look, t);
            case CellShoe: return Shoe(look, t);
            case CellSole: return Rgb(28, 25, 22);
            case CellGunMetal: return Metal(look, t, Rgb(52, 54, 60));
            default: return Grip(look, t);
            }
        }

        Image MakeActorAtlas(const ActorLook& look)
        {
            Image image = BlankAtlas(actorAtlasSize);
            for (int cell = 0; cell < atlasCells * atlasCells; ++cell)
                PaintCell(image, cell, [&](const Texel& t) { return ActorTexel(look, cell, t); });
            return image;
        }

        // Rows follow ActorLook's field order. Raising zombieVariantCount without adding a row
        // still compiles and leaves a black look with wounds at 0, which is painted as living.
        const ActorLook kZombieLooks[zombieVariantCount] = {
            {Rgb(112, 140, 92), Rgb(42, 36, 30), Rgb(125, 52, 42), Rgb(62, 72, 92), Rgb(52, 42, 36), 0.75f, 0.8f, 101},
            {Rgb(132, 142, 140), Rgb(92, 92, 86), Rgb(172, 166, 150), Rgb(92, 72, 52), Rgb(40, 36, 34), 0.35f, 1.0f, 202},
            {Rgb(152, 150, 102), Rgb(112, 52, 30), Rgb(52, 82, 62), Rgb(42, 42, 48), Rgb(70, 52, 40), 0.6f, 0.6f, 303},
        };

        // Wounds at 0 turn off blood, tears and bruises, and 1.1 is a full head of hair.
        const ActorLook kSurvivorLook = {Rgb(205, 160, 125), Rgb(62, 42, 26), Rgb(72, 88, 56), Rgb(50, 66, 102),
                                         Rgb(84, 60, 38), 1.1f, 0.0f, 404};
    }

    Image MakeZombieAlbedo(int variant)
    {
        // Out-of-range variants take the nearest look: -1 gives the first one.
        return MakeActorAtlas(kZombieLooks[std::clamp(variant, 0, zombieVariantCount - 1)]);
    }

    Image MakeSurvivorAlbedo()
    {
        return MakeActorAtlas(kSurvivorLook);
    }

    namespace
    {
        Color PropTexel(int cell, const Texel& t)
        {
            // The props have no look, so their noise seeds are fixed numbers.
            const float grain = 1.0f + 0.1f * (HashUnit(t.x, t.y, 505) - 0.5f);
            switch (cell)
            {
            case CellDarkMetal: return Shade(Rgb(48, 50, 56), (t.v < 0.12f ? 1.5f : 1.0f) * grain);
            case CellLightMetal: return Shade(Rgb(150, 152, 158), grain);
            case CellWood:
            {
                // About six bands run down the cell (40 / 2π), their brightness between 0.7 and 1;
                // the noise shifts them by up to 6 radians, nearly one band, so they bend like
                // wood grain.
                const float rings = 0.85f + 0.15f * std::sin(t.v * 40.0f + 6.0f * ValueNoise(t.u * 3, t.v * 3, 506));
                return Shade(Rgb(120, 72, 38), rings * grain);
            }
            case CellGrenadeBody:
            {
                // Olive segments between dark grooves.
                const bool groove = uint32_t(t.u * 32) % 4 == 0 || uint32_t(t.v * 32) % 4 == 0;
                return Shade(Rgb(82, 96, 52), groove ? 0.55f : grain);
            }
            case CellCrateSide:
            case CellCrateTop:
            {
                const bool frame = t.u < 0.1f || t.u > 0.9f || t.v < 0.1f || t.v > 0.9f;
                // Gaps start at each quarter of v and are 1/32 high. The one at v = 0 is hidden by
                // the frame, so three show.
                const bool plankGap = !frame && uint32_t(t.v * 4.0f * 8) % 8 == 0;
                Color wood = Shade(Rgb(78, 92, 50), (frame ? 0.75f : 1.0f) * (plankGap ? 0.6f : grain));
                // The top carries a stencilled ring, the mark of explosives.
                if (cell == CellCrateTop && InCircle(t.u, t.v, 0.5f, 0.5f, 0.25f) && !InCircle(t.u, t.v, 0.5f, 0.5f, 0.17f))
                    wood = Rgb(215, 190, 60);
                return wood;
            }
            case CellRubber: return Shade(Rgb(26, 26, 28), grain);
            default: return Shade(Rgb(190, 150, 60), grain);
            }
        }
    }

    Image MakePropAtlas()
    {
        Image image = BlankAtlas(actorAtlasSize);
        for (int cell = 0; cell < atlasCells * atlasCells; ++cell)
            PaintCell(image, cell, [&](const Texel& t) { return PropTexel(cell, t); });
        return image;
    }

    namespace
    {
        // Coverage of a disc edge at distance d (in radii) over one texel, for soft rims.
        float Edge(float d, float radius, float texel)
        {
            // Gives 0.5 exactly on the radius and goes from 1 to 0 across one texel.
            return std::clamp((radius - d) / texel + 0.5f, 0.0f, 1.0f);
        }

        // alpha receives d and dy in radii, with dy negative in the upper half, and may lower
        // brightness through its reference.
        template<typename AlphaFn>
        Image RadialImage(uint32_t size, AlphaFn alpha)
        {
            Image image{size, size, std::vector<uint8_t>(size_t(size) * size * 4)};
            const float half = float(size) / 2, texel = 1.0f / half;
            for (uint32_t y = 0; y < size; ++y)
                for (uint32_t x = 0; x < size; ++x)
                {
                    // d is 1 at the middle of a side and about 1.41 in the corners.
                    const float dx = (float(x) + 0.5f - half) / half, dy = (float(y) + 0.5f - half) / half;
                    const float d = std::sqrt(dx * dx + dy * dy);
                    float brightness = 1.0f;
                    // Must run before the colour is written, since this call is what sets
                    // brightness.
                    const float a = alpha(d, dy, texel, brightness);
                    uint8_t* out = &image.rgba[(size_t(y) * size + x) * 4];
                    out[0] = out[1] = out[2] = ToByte(brightness);
                    out[3] = ToByte(a);
                }
            return image;
        }
    }

    Image MakeStickBase(uint32_t size)
    {
        return RadialImage(size, [](float d, float, float texel, float& brightness) {
            // The outer disc minus the inner one leaves a ring between 0.86 and 0.97.
            const float ring = Edge(d, 0.97f, texel) * (1.0f - Edge(d, 0.86f, texel));
            brightness = 1.0f - 0.1f * ring;
            // Taking the maximum instead of the sum keeps the faint fill from adding to the ring
            // where their soft edges overlap.
            return std::max(0.85f * ring, 0.22f * Edge(d, 0.86f, texel));
        });
    }

    Image MakeStickKnob(uint32_t size)
    {
        return RadialImage(size, [](float d, float dy, float texel, float& brightness) {
            // Lit from above: lighter towards the top, a darker rim.
            brightness = 0.92f - 0.12f * dy - 0.15f * std::max(0.0f, d - 0.8f) / 0.2f;
            return 0.9f * Edge(d, 0.96f, texel);
        });
    }
}
