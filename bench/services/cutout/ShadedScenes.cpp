/*
 * Renders synthetic product photos with a ray marcher over distance functions and returns each
 * with a mask of the product. A seed made from split and index drives one random stream, which
 * first builds a world from a template and then seeds the finishing step. The renderer traces the
 * set without the product, blurs it if asked, samples the product separately for colour and
 * coverage, and joins the two; coverage alone becomes the mask. Since all choices come from that
 * stream in order, adding or removing a draw changes what follows it. Lengths are in metres and
 * colours in linear light until tone mapping.
 */
#include "ShadedScenes.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ShadedScenes {

namespace {

constexpr float kPi = 3.14159265f;

// ---- small maths ------------------------------------------------------------------------------

struct V3
{
    // The same three numbers serve as a point, a direction or a linear-light colour, so the
    // operators below mix freely between those uses.
    float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
// Multiplies component by component, which is how light is tinted by a surface colour; the scalar
// product is dot.
inline V3 operator*(V3 a, V3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(V3 a) { return std::sqrt(dot(a, a)); }
// The lower limit on the length turns a zero vector into a zero vector instead of dividing by
// zero.
inline V3 normalize(V3 a) { return a * (1.0f / std::max(length(a), 1e-12f)); }
inline V3 mix(V3 a, V3 b, float t) { return a + (b - a) * t; }
inline float mixf(float a, float b, float t) { return a + (b - a) * t; }
inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float smooth(float e0, float e1, float v)
{
    // The two edges must differ. The result eases from 0 to 1 with no slope at either end: edges
    // 0.2 and 0.4 with a value of 0.25 give t = 0.25 and a result of about 0.16.
    const float t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
// Based on floor, so negative input wraps upwards: -0.25 gives 0.75. Patterns therefore run on
// across the origin instead of mirroring there.
inline float fract(float v) { return v - std::floor(v); }
// Expects n to have length 1 and d to point towards the surface.
inline V3 reflect(V3 d, V3 n) { return d - n * (2 * dot(d, n)); }

// An sRGB colour as linear light.
V3 rgb(int r, int g, int b)
{
    // A plain power of 2.2 stands in for the sRGB curve, and tone applies its inverse at the end.
    // An input of 128 becomes about 0.22.
    const auto lin = [](int c) { return std::pow(c / 255.0f, 2.2f); };
    return {lin(r), lin(g), lin(b)};
}

struct Rng
{
    // The whole state of a SplitMix64 generator. It is passed around by reference; a copy would
    // repeat the same numbers as the original.
    std::uint64_t state;
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uses 24 bits, as many as a float holds exactly, so both 0 and 1 can come out.
    float uni() { return float((next() >> 40) & 0xFFFFFF) / float(0xFFFFFF); }
    float range(float a, float b) { return a + (b - a) * uni(); }
    // Gives 0 to n - 1. A count of zero or less is treated as 1 and yields 0, which avoids a
    // modulo by zero and still uses up one draw.
    int pick(int n) { return int(next() % std::uint64_t(std::max(n, 1))); }
    bool chance(float p) { return uni() < p; }
};

// A colour near a base one, for variety between seeds.
V3 jitter(Rng &rng, int r, int g, int b, int spread)
{
    // Takes three draws even for a spread of 0, so changing a spread does not shift the draws that
    // come later. The clamp matters for near-white bases: 250 with a spread of 10 would otherwise
    // pass 255.
    const auto c = [&](int v) { return std::clamp(v + int(rng.range(-spread, spread)), 0, 255); };
    return rgb(c(r), c(g), c(b));
}

float hash3(int x, int y, int z, std::uint32_t seed)
{
    // Depends on nothing but the cell and the seed, so render threads can call it freely and
    // neighbouring pixels agree about a shared cell. The arithmetic is unsigned so that overflow
    // wraps in a defined way, also for negative cells.
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(z) * 2147483647u
                      + seed * 144665u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

float valueNoise(float x, float y, float z, std::uint32_t seed)
{
    // Blends hashed values at the eight corners of the cell around the point, giving 0 to 1.
    // Floor, rather than a cast, keeps cells the same size on both sides of zero.
    const int ix = int(std::floor(x)), iy = int(std::floor(y)), iz = int(std::floor(z));
    const float fx = x - ix, fy = y - iy, fz = z - iz;
    // These eased weights have no slope at the cell faces, so neighbouring cells join without
    // visible creases.
    const float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy), uz = fz * fz * (3 - 2 * fz);
    float v[2][2][2];
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            for (int c = 0; c < 2; ++c)
                v[a][b][c] = hash3(ix + a, iy + b, iz + c, seed);
    const float x00 = mixf(v[0][0][0], v[1][0][0], ux), x10 = mixf(v[0][1][0], v[1][1][0], ux);
    const float x01 = mixf(v[0][0][1], v[1][0][1], ux), x11 = mixf(v[0][1][1], v[1][1][1], ux);
    return mixf(mixf(x00, x10, uy), mixf(x01, x11, uy), uz);
}

float fbm(float x, float y, float z, int octaves, std::uint32_t seed)
{
    // Adds noise at rising frequency and halving strength, then divides by the summed strength to
    // stay within 0 to 1. Three octaves weigh 0.5, 0.25 and 0.125, so norm is 0.875. At least one
    // octave is needed, or the division is 0 by 0.
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * valueNoise(x, y, z, seed + std::uint32_t(i) * 31u);
        norm += amp;
        // A factor slightly off 2 keeps the lattices of successive octaves from lining up
        // regularly.
        x *= 2.03f;
        y *= 2.03f;
        z *= 2.03f;
        amp *= 0.5f;
    }
    return sum / norm;
}

// ---- surfaces ---------------------------------------------------------------------------------

enum class Surface { sweep, gradient, wood, marble, linen, plaid, stripes, dots, floral, brick, grass, gravel, concrete, denim, knit };

// A grey texture photo, tiled.
struct TexturePhoto
{
    // A width of 0 marks a texture that could not be read; at then answers with an even mid grey,
    // so rendering goes on without the photo.
    int w = 0, h = 0;
    std::vector<float> v;
    float at(float u, float vv) const
    {
        if (w == 0)
            return 0.5f;
        const float x = fract(u) * w, y = fract(vv) * h;
        // The modulo has two jobs. The right and lower neighbours wrap to the first column and
        // row, so tiles blend across their seam. It also catches fract rounding up to 1 for a tiny
        // negative input, which would otherwise index one past the end.
        const int x0 = int(x) % w, y0 = int(y) % h, x1 = (x0 + 1) % w, y1 = (y0 + 1) % h;
        const float fx = x - std::floor(x), fy = y - std::floor(y);
        return mixf(mixf(v[size_t(y0 * w + x0)], v[size_t(y0 * w + x1)], fx),
                    mixf(v[size_t(y1 * w + x0)], v[size_t(y1 * w + x1)], fx), fy);
    }
};

const TexturePhoto &texturePhoto(Surface s)
{
    // The files are read once, on first use. Initialisation of a local static is guarded by the
    // language, which matters because render threads can arrive here together.
    static const std::array<TexturePhoto, 3> photos = [] {
        std::array<TexturePhoto, 3> out;
        const char *names[] = {"brick.png", "grass.png", "gravel.png"};
        for (int i = 0; i < 3; ++i) {
            const QImage img = QImage(QStringLiteral("/usr/lib/python3/dist-packages/skimage/data/%1").arg(QLatin1String(names[i])))
                                   .convertToFormat(QImage::Format_Grayscale8);
            if (img.isNull())
                continue;
            out[size_t(i)].w = img.width();
            out[size_t(i)].h = img.height();
            out[size_t(i)].v.resize(size_t(img.width() * img.height()));
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    out[size_t(i)].v[size_t(y * img.width() + x)] = img.constScanLine(y)[x] / 255.0f;
        }
        return out;
    }();
    // The positions follow the order of the names above; a surface other than brick or grass gets
    // the third texture.
    return photos[s == Surface::brick ? 0 : s == Surface::grass ? 1 : 2];
}

struct SurfaceLook
{
    // What a, b and c colour depends on the kind: thread and stripe colours for cloth, ground,
    // petal and leaf for the floral print, dark and light ends for the photo textures.
    Surface kind = Surface::sweep;
    V3 a, b, c;        // colours
    float scale = 0.1f; // pattern period in metres
    std::uint32_t seed = 1;
};

// Albedo of a surface at (u, v) metres; `footprint` is the size of a pixel there, so patterns
// finer than a pixel fade to their mean instead of aliasing.
V3 surfaceAlbedo(const SurfaceLook &s, float u, float v, float footprint)
{
    // For a period of 0.08 the fade starts when a pixel covers 0.028 metres and is complete at
    // 0.056.
    const float fine = clamp01(footprint / (0.35f * s.scale) - 1.0f); // 0 sharp ... 1 washed out
    // Centred on zero, so the kinds that multiply by it vary in brightness without shifting their
    // average much.
    const float grain = fbm(u * 40, v * 40, 0, 3, s.seed) - 0.5f;
    switch (s.kind) {
    case Surface::sweep:
        return s.a * (1.0f + 0.05f * (fbm(u * 2, v * 2, 0, 3, s.seed) - 0.5f));
    case Surface::gradient:
        return mix(s.a, s.b, smooth(-0.4f, 0.9f, v * 0.7f + u * 0.2f)) * (1.0f + 0.03f * grain);
    case Surface::wood: {
        // The plank number feeds both the hash, for an overall tone, and the third noise
        // coordinate, so that the grain breaks off at a joint instead of running through it.
        const float plank = std::floor(u / s.scale);
        const float tone = hash3(int(plank), 0, 0, s.seed);
        const float rings = 0.5f + 0.5f * std::sin(v * 90 + fbm(u * 3, v * 30, plank, 4, s.seed) * 14);
        // The distance to the nearer joint, scaled back to metres, rises from 0 to 1 over 4
        // millimetres. The joint itself keeps 45 percent of the plank's brightness.
        const float seam = smooth(0.0f, 0.004f, std::min(fract(u / s.scale), 1 - fract(u / s.scale)) * s.scale);
        // When the rings fade out, 0.22 replaces them, close to the average of 0.45 times a ring
        // value that swings around 0.5. Distant planks thus keep roughly the same tone.
        V3 c = mix(s.a, s.b, 0.25f * tone + 0.45f * rings * (1 - fine) + 0.22f * fine);
        return c * (0.45f + 0.55f * seam);
    }
    case Surface::marble: {
        const float n = fbm(u * 6, v * 6, 0, 6, s.seed);
        // The high power leaves thin lines where the sine crosses zero: a sine of 0.1 still gives
        // 0.35, one of 0.3 only about 0.03. The noise added inside the sine bends the lines.
        const float vein = std::pow(1.0f - std::abs(std::sin((u * 3 + v * 5) + n * 9)), 10.0f);
        return mix(s.a, s.b, vein * 0.85f) * (0.96f + 0.08f * n);
    }
    case Surface::linen: {
        // One thread spans 8 percent of the scale, so a scale of 0.04 gives 3.2 millimetres.
        const float f = 2 * kPi / (s.scale * 0.08f);
        const float weave = 0.5f + 0.25f * std::sin(u * f) + 0.25f * std::sin(v * f);
        const float slub = fbm(u * 3, v * 150, 0, 2, s.seed);
        // Weave and slub both average about 0.5, and 0.5 * 0.5 + 0.4 * 0.5 is the 0.45 that the
        // washed-out cloth settles on.
        return mix(s.a, s.b, mixf(0.5f * weave + 0.4f * slub, 0.45f, fine));
    }
    case Surface::plaid: {
        // Tartan: bands across and along, woven together, with a twill line.
        const auto band = [&](float t) {
            const float k = fract(t / s.scale);
            // Picks an index into cols by position within one period: the first 18 percent give 2,
            // up to 32 percent give 1, a thin line between 55 and 62 percent gives 3 and the rest
            // gives 0.
            return k < 0.18f ? 2 : k < 0.32f ? 1 : (k > 0.55f && k < 0.62f) ? 3 : 0;
        };
        const V3 cols[] = {s.a, s.b, s.c, s.c * 0.35f + s.b * 0.2f};
        const int bu = band(u), bv = band(v);
        // Narrow diagonal stripes decide which of the two thread directions lies on top. Where
        // both bands have the same index the choice makes no difference, so crossings of equal
        // bands look solid.
        const bool warp = fract((u + v) / (s.scale * 0.04f)) < 0.5f;
        const V3 woven = warp ? cols[bu] : cols[bv];
        const V3 mean = (s.a * 0.46f + s.b * 0.14f + s.c * 0.33f + cols[3] * 0.07f);
        return mix(woven, mean, fine);
    }
    case Surface::stripes: {
        const float k = fract(u / s.scale);
        // Stripe widths are 40, 10 and 50 percent of the period, the same weights as in the faded
        // mean on the next line; change them together.
        const V3 c = k < 0.4f ? s.a : k < 0.5f ? s.c : s.b;
        return mix(c, s.a * 0.4f + s.b * 0.5f + s.c * 0.1f, fine) * (1.0f + 0.04f * grain);
    }
    case Surface::dots: {
        const float cu = std::floor(u / s.scale), cv = std::floor(v / s.scale);
        const float du = fract(u / s.scale) - 0.5f, dv = fract(v / s.scale) - 0.5f;
        // Odd rows are moved by half a period to stagger the dots. Comparing with 0 also works for
        // negative rows, where the remainder is -1.
        const bool odd = int(cv) % 2 != 0;
        const float du2 = odd ? fract(u / s.scale + 0.5f) - 0.5f : du;
        (void)cu;
        const float r = std::sqrt(du2 * du2 + dv * dv);
        // The soft rim ends at 0.23 of a cell. A disc of that radius covers about 0.166 of the
        // cell, near the 0.17 used as the share of dot colour once the pattern fades.
        const float dot = 1.0f - smooth(0.2f, 0.23f, r);
        return mix(mix(s.a, s.b, dot), mix(s.a, s.b, 0.17f), fine);
    }
    case Surface::floral: {
        // Blossoms in jittered cells: five or six petals round a centre, with a leaf.
        const float cell = s.scale;
        const int cx = int(std::floor(u / cell)), cy = int(std::floor(v / cell));
        V3 c = s.a;
        // A blossom or leaf centred in a neighbouring cell can reach into this one, so all nine
        // cells around the point are tried. Flowers are recomputed from hashes of their own cell,
        // which makes them look the same from whichever cell they are reached.
        for (int oy = -1; oy <= 1; ++oy)
            for (int ox = -1; ox <= 1; ++ox) {
                const int x = cx + ox, y = cy + oy;
                // The third hash argument selects a property of the flower, such as position, turn
                // or size. Reusing a number would tie two properties together. Positions stay
                // between 0.2 and 0.8 of the cell.
                const float px = (x + 0.2f + 0.6f * hash3(x, y, 1, s.seed)) * cell;
                const float py = (y + 0.2f + 0.6f * hash3(x, y, 2, s.seed)) * cell;
                const float du = u - px, dv = v - py;
                const float r = std::sqrt(du * du + dv * dv) / cell;
                const float th = std::atan2(dv, du) + 6 * hash3(x, y, 3, s.seed);
                const int petals = 5 + int(hash3(x, y, 4, s.seed) * 2);
                const float size = 0.28f + 0.14f * hash3(x, y, 5, s.seed);
                // The absolute cosine makes one lobe per petal over a full turn, and the rim
                // swings between 55 and 100 percent of the size. Taking the absolute value also
                // closes the outline where the angle jumps, for odd petal counts too.
                const float edge = size * (0.55f + 0.45f * std::abs(std::cos(petals * th * 0.5f)));
                const float leafAngle = std::atan2(dv, du) - 6 * hash3(x, y, 6, s.seed);
                const float lx = std::cos(leafAngle) * r, ly = std::sin(leafAngle) * r;
                // The leaf starts just inside the longest petals and is one flower size long. The
                // sine brings its half width to zero at both ends and to 0.14 of a cell in the
                // middle.
                if (lx > size * 0.9f && lx < size * 1.9f && std::abs(ly) < 0.14f * std::sin((lx - size * 0.9f) / size * kPi))
                    c = s.c;
                // Tested after the leaf so that petals cover it. The inner quarter of the radius
                // is the yellow centre.
                if (r < edge)
                    c = r < 0.25f * size ? rgb(240, 200, 80) : (hash3(x, y, 7, s.seed) < 0.5f ? s.b : s.b * V3{0.6f, 0.8f, 1.3f});
            }
        return mix(c, s.a * 0.6f + s.b * 0.28f + s.c * 0.12f, fine);
    }
    case Surface::brick:
    case Surface::grass:
    case Surface::gravel: {
        // One copy of the photo spans scale metres. These three kinds are filtered between texels
        // but not faded with the footprint.
        const float t = texturePhoto(s.kind).at(u / s.scale, v / s.scale);
        return mix(s.a, s.b, t);
    }
    case Surface::concrete: {
        const float n = fbm(u * 8, v * 8, 0, 5, s.seed);
        // Noise below 0.78 leaves the surface smooth, so pits stay sparse; they also vanish with
        // distance.
        const float pits = smooth(0.78f, 0.84f, fbm(u * 90, v * 90, 0, 2, s.seed + 5));
        return mix(s.a, s.b, n) * (1.0f - 0.35f * pits * (1 - fine));
    }
    case Surface::denim: {
        const float f = 2 * kPi / (s.scale * 0.05f);
        const float twill = 0.5f + 0.5f * std::sin((u + v) * f);
        return mix(mix(s.a, s.b, twill * 0.7f + 0.3f * fbm(u * 200, v * 10, 0, 2, s.seed)), mix(s.a, s.b, 0.45f), fine);
    }
    case Surface::knit: {
        const float k = fract(u / (s.scale * 0.1f));
        // Shifting the row phase by the distance from the column's middle bends straight rows into
        // the V shape of knitted stitches.
        const float chev = fract(v / (s.scale * 0.1f) + std::abs(k - 0.5f));
        const float stitch = smooth(0.3f, 0.5f, chev) * (1 - smooth(0.5f, 0.7f, chev));
        // A row is scale / 2.5 high and one in five takes the third colour. At a scale of 0.06
        // that is a 2.4 centimetre stripe repeating after 12 centimetres.
        const int row = int(std::floor(v / s.scale * 2.5f));
        const V3 base = (row % 5 == 0) ? s.c : s.a;
        return mix(mix(base * 0.8f, s.b, stitch * 0.5f), base * 0.85f + s.b * 0.15f, fine);
    }
    }
    return s.a;
}

// ---- objects ----------------------------------------------------------------------------------

enum class Pattern { plain, label, print, leather, fruit, metal, ridges, rubber, liquid, wrap, knitShoe };

struct Material
{
    // The pattern decides how these are used, for example as paper and print on a label, or as
    // blush and specks on fruit. Plain patterns read the base alone.
    V3 base, second, third;
    float spec = 0.04f;   // reflectance at normal incidence
    float gloss = 40;     // highlight sharpness
    float reflect = 0.3f; // share of the environment reflected
    bool metal = false;
    bool glass = false;
    float tint = 0.15f; // glass: how much of its colour it adds
    Pattern pattern = Pattern::plain;
    // The knitShoe pattern reuses this pair for something else: the height offset and the half
    // width of its slanted stripe.
    float y0 = 0, y1 = 0; // label band (local metres)
    // Angles are measured around the vertical axis with 0 along local +x, as atan2 gives them, so
    // the arc must stay between -pi and pi.
    float a0 = -1, a1 = 1; // label arc (radians)
    std::uint32_t seed = 1;
};

// The kind decides both the distance formula in sdPart and the bounds in Object::finish. A new
// kind needs a case in each, because without bounds rays never test the part.
enum class Kind { revolved, roundBox, taperBox, handle, sphere, ellipsoid, shoe, tube, capsule };

struct Part
{
    Kind kind = Kind::sphere;
    V3 at;            // centre (boxes, spheres, handles) or base (revolved)
    // A capsule reads this differently: it is the vector from one end of the segment to the other.
    // A tube uses x alone, as half its length.
    V3 size;          // half extents / radii
    // The meaning of r follows the kind: corner rounding for boxes, radius for spheres and
    // capsules, ring radius for handles, cap-end radius for tubes. The second value is a handle's
    // thickness or the relative depth of a sphere's dimple.
    float r = 0, r2 = 0, taper = 0;
    V3 clipNormal;    // handles keep dot(p - at, n) >= 0
    // The last point joins the first by itself. Heights should not be negative, since finish takes
    // the lower bound at the part's base.
    std::vector<std::array<float, 2>> profile; // revolved: closed (radius, height) outline
    int material = 0;
};

float sdPolygon(float px, float py, const std::vector<std::array<float, 2>> &v)
{
    // Signed distance to a closed outline, negative inside. Squared distances are compared and one
    // root is taken at the end. The list must hold at least one point.
    float d = (px - v[0][0]) * (px - v[0][0]) + (py - v[0][1]) * (py - v[0][1]);
    float s = 1;
    // The index j trails i and starts at the last point, so the closing edge takes part in the
    // loop.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const float ex = v[j][0] - v[i][0], ey = v[j][1] - v[i][1];
        const float wx = px - v[i][0], wy = py - v[i][1];
        // The limit on the squared edge length keeps two identical neighbouring points from
        // dividing by zero.
        const float t = std::clamp((wx * ex + wy * ey) / std::max(ex * ex + ey * ey, 1e-12f), 0.0f, 1.0f);
        const float bx = wx - ex * t, by = wy - ey * t;
        d = std::min(d, bx * bx + by * by);
        // The sign flips once for an edge crossed by a horizontal ray from the point. Comparing
        // one end with >= and the other with < stops a ray through a shared corner from counting
        // twice.
        const bool c1 = py >= v[i][1], c2 = py < v[j][1], c3 = ex * wy > ey * wx;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
            s = -s;
    }
    return s * std::sqrt(d);
}

float sdRoundBox(V3 p, V3 b, float r)
{
    // The rounding is taken out of the extents first and added back as r, so b stays the outer
    // half size that finish uses for bounds. With b.x = 0.05 and r = 0.01 the flat face still lies
    // at 0.05.
    const V3 q{std::abs(p.x) - b.x + r, std::abs(p.y) - b.y + r, std::abs(p.z) - b.z + r};
    const V3 m{std::max(q.x, 0.0f), std::max(q.y, 0.0f), std::max(q.z, 0.0f)};
    return length(m) + std::min(std::max(q.x, std::max(q.y, q.z)), 0.0f) - r;
}

float sdEllipsoid(V3 p, V3 r)
{
    // An estimate, zero on the surface and scaled by the local steepness elsewhere. It is not a
    // true distance, one reason why the marcher takes shortened steps.
    const float k0 = length(V3{p.x / r.x, p.y / r.y, p.z / r.z});
    const float k1 = length(V3{p.x / (r.x * r.x), p.y / (r.y * r.y), p.z / (r.z * r.z)});
    return k0 * (k0 - 1.0f) / std::max(k1, 1e-9f);
}

float smin(float a, float b, float k)
{
    // A minimum with a rounded joint. Equal inputs come out a quarter of k lower, which fills the
    // crease, and inputs that differ by k or more give the plain minimum.
    const float h = clamp01(0.5f + 0.5f * (b - a) / k);
    return mixf(b, a, h) - k * h * (1 - h);
}

// Takes a point in the object's own frame and returns a signed distance, negative inside. Some
// kinds give estimates, scaled down so that a marching ray does not step through them.
float sdPart(const Part &part, V3 p)
{
    switch (part.kind) {
    case Kind::revolved: {
        const V3 q = p - part.at;
        // A turned shape needs just two numbers, the distance from the vertical axis and the
        // height, so the test becomes a flat one against the outline.
        return sdPolygon(std::sqrt(q.x * q.x + q.z * q.z), q.y, part.profile);
    }
    case Kind::roundBox:
        return sdRoundBox(p - part.at, part.size, part.r);
    case Kind::taperBox: {
        V3 q = p - part.at;
        // The width factor falls from 1 at the bottom to 1 - taper at the top; a taper of 0.25
        // leaves 75 percent. Dividing x by it squeezes space, so the distance is multiplied back
        // and cut by a further tenth to stay cautious.
        const float k = 1.0f - part.taper * clamp01((q.y + part.size.y) / (2 * part.size.y));
        q.x /= k;
        return sdRoundBox(q, part.size, part.r) * k * 0.9f;
    }
    case Kind::handle: {
        const V3 q = p - part.at;
        // A ring lying in the local xy plane. Taking the larger of its distance and that of a half
        // space keeps the side the clip normal points to.
        const float ring = std::sqrt(q.x * q.x + q.y * q.y) - part.r;
        const float d = std::sqrt(ring * ring + q.z * q.z) - part.r2;
        return std::max(d, -dot(q, part.clipNormal));
    }
    case Kind::sphere: {
        const float d = length(p - part.at) - part.r;
        if (part.r2 <= 0)
            return d;
        // A shallow dimple at the top (an apple's stalk end).
        const V3 q = p - part.at;
        const float h = q.x * q.x + q.z * q.z;
        // Adding to the distance pulls the surface inwards. With r = 0.04 and r2 = 0.12 the dimple
        // is up to 4.8 millimetres deep and fades within about a quarter of the radius. The upper
        // half alone is affected.
        return d + part.r2 * part.r * std::exp(-h / (0.06f * part.r * part.r)) * (q.y > 0 ? 1.0f : 0.0f);
    }
    case Kind::ellipsoid:
        return sdEllipsoid(p - part.at, part.size);
    case Kind::shoe: {
        // A sneaker's upper: toe, vamp and heel run together, with the opening cut out; `size`
        // is length, height and width.
        const V3 q = p - part.at;
        const float L = part.size.x, H = part.size.y, W = part.size.z;
        float d = sdEllipsoid(q - V3{0.28f * L, 0.30f * H, 0}, {0.24f * L, 0.30f * H, 0.48f * W});
        d = smin(d, sdEllipsoid(q - V3{-0.05f * L, 0.45f * H, 0}, {0.33f * L, 0.45f * H, 0.5f * W}), 0.06f * L);
        d = smin(d, sdEllipsoid(q - V3{-0.33f * L, 0.52f * H, 0}, {0.17f * L, 0.5f * H, 0.46f * W}), 0.05f * L);
        // The larger of one distance and the negative of another subtracts the second shape, here
        // the foot opening.
        d = std::max(d, -sdEllipsoid(q - V3{-0.22f * L, 1.02f * H, 0}, {0.2f * L, 0.22f * H, 0.36f * W}));
        // Cuts the upper off flat near its bottom; the separate sole part closes it from below.
        return std::max(d, 0.06f * H - q.y);
    }
    case Kind::tube: {
        // A squeeze tube lying along x: round at the cap end, pressed flat at the crimp.
        const V3 q = p - part.at;
        const float L = part.size.x, R = part.r;
        // Runs from 0 at the cap end to 1 at the crimp. Meanwhile the half height drops from R to
        // 0.15 R and the half width grows to 1.45 R. The section is centred at its own half
        // height, so the tube lies on the ground along its whole length.
        const float t = clamp01((q.x + L) / (2 * L));
        const float ry = R * (1.0f - 0.85f * t), rz = R * (1.0f + 0.45f * t);
        const float e = (std::sqrt((q.y - ry) * (q.y - ry) / (ry * ry) + q.z * q.z / (rz * rz)) - 1.0f) * std::min(ry, rz);
        return std::max(e, std::abs(q.x) - L) * 0.8f;
    }
    case Kind::capsule: {
        const V3 a = part.at, b = part.at + part.size;
        const V3 pa = p - a, ba = b - a;
        // The clamp picks the nearest point on the segment, ends included. The size vector must
        // not be zero, as its squared length is the divisor.
        const float h = clamp01(dot(pa, ba) / dot(ba, ba));
        return length(pa - ba * h) - part.r;
    }
    }
    return 1e9f;
}

struct Object
{
    // Parts are described in a local frame; pos and yaw place that frame in the world. Moving or
    // turning an object leaves its parts untouched but makes centre out of date until finish runs
    // again.
    V3 pos;
    float yaw = 0;
    std::vector<Part> parts;
    std::vector<Material> materials;
    bool subject = true;
    V3 lo, hi; // local bounds
    V3 centre;
    float radius = 0; // world bounding sphere

    V3 toLocal(V3 p) const
    {
        // The inverse of the placement. It shifts and turns without scaling, so distances and ray
        // parameters measured in the local frame hold in the world as well.
        const V3 q = p - pos;
        const float c = std::cos(yaw), s = std::sin(yaw);
        return {c * q.x + s * q.z, q.y, -s * q.x + c * q.z};
    }
    V3 dirToLocal(V3 d) const
    {
        const float c = std::cos(yaw), s = std::sin(yaw);
        return {c * d.x + s * d.z, d.y, -s * d.x + c * d.z};
    }
    V3 dirToWorld(V3 d) const
    {
        const float c = std::cos(yaw), s = std::sin(yaw);
        return {c * d.x - s * d.z, d.y, s * d.x + c * d.z};
    }
    float sdf(V3 local, int *material = nullptr) const
    {
        float best = 1e9f;
        for (const Part &part : parts) {
            const float d = sdPart(part, local);
            // The nearest part wins and gives its material; on a tie the earlier part keeps it.
            // That lets overlapping parts, such as a cap over a neck, act as one solid.
            if (d < best) {
                best = d;
                if (material)
                    *material = part.material;
            }
        }
        return best;
    }
    // Must run after parts, pos and yaw are set, since tracing relies on the box and the shadow
    // tests on the sphere. Running it again is harmless because the bounds restart from empty.
    void finish(float margin = 0.01f)
    {
        // Bounds from sampling the parts' extents generously.
        lo = {1e9f, 1e9f, 1e9f};
        hi = {-1e9f, -1e9f, -1e9f};
        const auto grow = [&](V3 a, V3 b) {
            lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
            hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
        };
        for (const Part &p : parts) {
            switch (p.kind) {
            case Kind::revolved: {
                float R = 0, H = 0;
                for (const auto &v : p.profile) {
                    R = std::max(R, v[0]);
                    H = std::max(H, v[1]);
                }
                grow(p.at - V3{R, 0, R}, p.at + V3{R, H, R});
                break;
            }
            case Kind::roundBox:
            case Kind::taperBox:
            case Kind::ellipsoid:
                grow(p.at - p.size, p.at + p.size);
                break;
            case Kind::handle:
                grow(p.at - V3{p.r + p.r2, p.r + p.r2, p.r2}, p.at + V3{p.r + p.r2, p.r + p.r2, p.r2});
                break;
            case Kind::sphere:
                grow(p.at - V3{p.r, p.r, p.r}, p.at + V3{p.r, p.r, p.r});
                break;
            case Kind::shoe:
                grow(p.at - V3{0.6f * p.size.x, 0, 0.6f * p.size.z}, p.at + V3{0.6f * p.size.x, 1.1f * p.size.y, 0.6f * p.size.z});
                break;
            case Kind::tube:
                // The cross-section is at most 2 r high and 1.45 r wide to each side, so 1.5 r
                // covers the flattened end.
                grow(p.at - V3{p.size.x, 0, 1.5f * p.r}, p.at + V3{p.size.x, 2 * p.r, 1.5f * p.r});
                break;
            case Kind::capsule: {
                const V3 a = p.at, b = p.at + p.size;
                grow(V3{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)} - V3{p.r, p.r, p.r},
                     V3{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)} + V3{p.r, p.r, p.r});
                break;
            }
            }
        }
        // The margin holds the box clear of the surface, so a ray entering it begins its march
        // outside the shape.
        lo = lo - V3{margin, margin, margin};
        hi = hi + V3{margin, margin, margin};
        const V3 mid = (lo + hi) * 0.5f;
        centre = pos + V3{std::cos(yaw) * mid.x - std::sin(yaw) * mid.z, mid.y, std::sin(yaw) * mid.x + std::cos(yaw) * mid.z};
        // Half the diagonal of the box, so the sphere holds the whole box whatever the yaw.
        radius = length(hi - lo) * 0.5f;
    }
};

// ---- the world --------------------------------------------------------------------------------

struct Camera
{
    V3 pos, fwd, right, up;
    float tanHalf = 0.4f; // vertical
    int W = 0, H = 0;
    V3 ray(float px, float py) const
    {
        // Maps pixel positions to -1 to 1 on both axes, widened by the aspect across. The vertical
        // term is reversed because pixel rows count downwards. In a frame 1000 wide, px = 500
        // looks straight ahead.
        const float aspect = float(W) / H;
        const float sx = (2 * px / W - 1) * tanHalf * aspect, sy = (1 - 2 * py / H) * tanHalf;
        return normalize(fwd + right * sx + up * sy);
    }
    void look(V3 from, V3 at)
    {
        pos = from;
        fwd = normalize(at - from);
        // The view must not be vertical, or this cross product vanishes; build tilts the camera by
        // at most half a radian. Looking along +z, right comes out as -x.
        right = normalize(cross(fwd, V3{0, 1, 0}));
        up = cross(right, fwd);
    }
};

struct World
{
    Camera cam;
    std::vector<Object> objects;
    // The ground is the plane y = 0 and objects stand on it.
    SurfaceLook ground, wall;
    float wallZ = 1e9f;        // a back wall at this depth (none when huge)
    V3 light{-0.5f, 0.8f, -0.4f}; // towards the key light
    float softness = 12;       // shadow penumbra (larger is harder)
    float key = 2.0f, fill = 0.45f, ambient = 0.5f;
    V3 keyColour{1, 1, 1};
    float dof = 0;   // background blur strength (pixels per unit of 1/depth)
    float exposure = 1;
    float groundGloss = 0; // a polished floor mirrors what stands on it
    std::uint32_t seed = 1;
};

struct Hit
{
    // The starting value means that nothing was hit. Since object is -1 for the ground and wall
    // too, telling a background hit from a miss takes this distance.
    float t = 1e9f;
    int object = -1; // -1: ground or wall
    int material = 0;
    // Point and normal are in world space, while local is in the hit object's frame and is not
    // filled for ground or wall.
    V3 p, n, local;
    bool wall = false;
};

bool boxRange(const Object &o, V3 ro, V3 rd, float &t0, float &t1)
{
    // Turning the ray into the object's frame lets a plain axis-aligned box test serve turned
    // objects.
    const V3 lo = o.toLocal(ro), ld = o.dirToLocal(rd);
    t0 = 0;
    t1 = 1e9f;
    const float los[3] = {o.lo.x, o.lo.y, o.lo.z}, his[3] = {o.hi.x, o.hi.y, o.hi.z};
    const float org[3] = {lo.x, lo.y, lo.z}, dir[3] = {ld.x, ld.y, ld.z};
    for (int k = 0; k < 3; ++k) {
        // A ray parallel to a pair of faces would divide by almost zero. It can meet the box only
        // if it starts between them, and then this axis sets no limit.
        if (std::abs(dir[k]) < 1e-9f) {
            if (org[k] < los[k] || org[k] > his[k])
                return false;
            continue;
        }
        float a = (los[k] - org[k]) / dir[k], b = (his[k] - org[k]) / dir[k];
        if (a > b)
            std::swap(a, b);
        // The range is the overlap of the three axes. Since t0 starts at 0, a ray from inside the
        // box begins at its origin and boxes behind it are rejected.
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    return t0 <= t1;
}

V3 objectNormal(const Object &o, V3 local)
{
    const float e = 2e-4f;
    // Measures how the distance changes over a small step either way on each axis. Dividing by the
    // step is needless because the result is normalised. It is in the local frame; traceObjects
    // turns it to the world.
    const V3 n{o.sdf(local + V3{e, 0, 0}) - o.sdf(local - V3{e, 0, 0}), o.sdf(local + V3{0, e, 0}) - o.sdf(local - V3{0, e, 0}),
               o.sdf(local + V3{0, 0, e}) - o.sdf(local - V3{0, 0, e})};
    return normalize(n);
}

// The nearest object hit; `subjects` and `others` choose which objects take part.
Hit traceObjects(const World &w, V3 ro, V3 rd, bool subjects, bool others)
{
    Hit best;
    for (size_t i = 0; i < w.objects.size(); ++i) {
        const Object &o = w.objects[i];
        if ((o.subject && !subjects) || (!o.subject && !others))
            continue;
        float t0, t1;
        // A box that begins beyond the best hit cannot hold a nearer one, which saves the march.
        if (!boxRange(o, ro, rd, t0, t1) || t0 > best.t)
            continue;
        float t = t0;
        const V3 lo = o.toLocal(ro), ld = o.dirToLocal(rd);
        // Steps along the ray by the distance to the surface, the most it can move without
        // touching anything. Leaving the box or using up 200 steps counts as a miss.
        for (int step = 0; step < 200 && t <= t1; ++step) {
            const V3 q = lo + ld * t;
            int mat = 0;
            const float d = o.sdf(q, &mat);
            if (d < 1.5e-4f) {
                if (t < best.t) {
                    best.t = t;
                    best.object = int(i);
                    best.material = mat;
                    best.local = q;
                    best.p = ro + rd * t;
                    best.n = o.dirToWorld(objectNormal(o, q));
                }
                break;
            }
            // The step is cut to 85 percent because some part distances are estimates. The lower
            // limit keeps a grazing ray from stalling just short of the hit threshold.
            t += std::max(d * 0.85f, 2e-4f);
        }
    }
    return best;
}

Hit traceBackground(const World &w, V3 ro, V3 rd)
{
    Hit h;
    // Only a falling ray can reach the ground. From a height of 1 with a downward slope of 0.5 it
    // lands at t = 2. Ground beyond the wall is dropped so that the wall shows instead.
    if (rd.y < -1e-6f) {
        const float t = -ro.y / rd.y;
        const V3 p = ro + rd * t;
        if (p.z < w.wallZ) {
            h.t = t;
            h.p = p;
            h.n = {0, 1, 0};
        }
    }
    if (w.wallZ < 1e8f && rd.z > 1e-6f) {
        const float t = (w.wallZ - ro.z) / rd.z;
        const V3 p = ro + rd * t;
        // The part of the wall below the ground does not count, and the nearer of the two surfaces
        // is kept.
        if (p.y >= 0 && t < h.t) {
            h.t = t;
            h.p = p;
            h.n = {0, 0, -1};
            h.wall = true;
        }
    }
    return h;
}

float sceneDistance(const World &w, V3 p)
{
    float d = 1e9f;
    for (const Object &o : w.objects) {
        // Far from an object its bounding sphere gives a cheap distance that is never too long.
        // The limit of 0.05 exceeds occlusion's longest probe of 0.048, so the rough value cannot
        // darken a surface by itself.
        const float far = length(p - o.centre) - o.radius;
        d = std::min(d, far > 0.05f ? far : o.sdf(o.toLocal(p)));
    }
    return d;
}

float softShadow(const World &w, V3 p, V3 l)
{
    // Only objects the shadow ray passes near.
    bool near = false;
    // A quick filter: without an object near the ray and not wholly behind the point, the march is
    // skipped and the point is fully lit. The allowance around the radius leaves room for the soft
    // edge.
    for (const Object &o : w.objects) {
        const V3 oc = o.centre - p;
        const float along = dot(oc, l);
        const float miss = length(oc - l * along);
        if (along > -o.radius && miss < o.radius * 1.3f + 0.02f)
            near = true;
    }
    if (!near)
        return 1;
    float res = 1, t = 0.002f;
    for (int i = 0; i < 64 && t < 3.0f; ++i) {
        const float h = sceneDistance(w, p + l * t);
        // The narrowest gap relative to the distance travelled sets the shade. A gap of 5
        // millimetres at 0.1 metres with a softness of 12 gives 0.6, so shadows blur further from
        // what casts them.
        res = std::min(res, w.softness * h / t);
        if (res < 0.002f)
            return 0;
        // The lower limit guarantees progress and the upper one keeps thin objects and narrow gaps
        // from being stepped over.
        t += std::clamp(h, 0.002f, 0.08f);
    }
    return smooth(0.0f, 1.0f, res);
}

float occlusion(const World &w, V3 p, V3 n)
{
    float occ = 0, weight = 1;
    for (int i = 1; i <= 4; ++i) {
        const float h = 0.012f * i;
        // Probes 12, 24, 36 and 48 millimetres out along the normal. In the open an object's
        // surface is as far away as the probe and adds nothing; a nearby object shortens the
        // distance and adds shade, with closer probes weighing more. Ground and wall are not among
        // the shapes measured.
        occ += weight * std::max(h - sceneDistance(w, p + n * h), 0.0f);
        weight *= 0.6f;
    }
    return clamp01(1.0f - 9.0f * occ);
}

// The studio around the set as seen in reflections: a dim room, two soft boxes and the floor.
V3 environment(const World &w, V3 d)
{
    V3 c = mix(w.ground.a * 0.6f, V3{0.35f, 0.35f, 0.36f}, smooth(-0.3f, 0.4f, d.y));
    // Directions become an azimuth, with 0 towards -z where the camera stands, and an elevation in
    // radians. Values above 1 in the lights below are intended as brightness and are compressed
    // later by tone.
    const float az = std::atan2(d.x, -d.z), el = std::asin(std::clamp(d.y, -1.0f, 1.0f));
    if (std::abs(az + 0.9f) < 0.35f && el > 0.1f && el < 0.9f)
        c = V3{4, 4, 4} * w.keyColour;
    if (std::abs(az - 1.1f) < 0.25f && el > 0.0f && el < 0.6f)
        c = V3{1.6f, 1.6f, 1.6f};
    if (el > 1.2f)
        c = V3{1.2f, 1.2f, 1.2f};
    return c;
}

V3 materialAlbedo(const Material &m, V3 local, V3 nLocal)
{
    switch (m.pattern) {
    case Pattern::plain:
    case Pattern::metal:
    case Pattern::rubber:
    case Pattern::liquid:
        return m.base;
    case Pattern::label: {
        const float th = std::atan2(local.z, local.x);
        // Off the label the base colour is returned unchanged. The glass code in renderWorld
        // compares against the base to tell label from clear glass, so shading the base here would
        // turn the whole body opaque.
        if (local.y < m.y0 || local.y > m.y1 || th < m.a0 || th > m.a1)
            return m.base;
        // Position on the label as 0 to 1 across the arc and up the band; the emblem and text
        // sizes below are shares of that.
        const float u = (th - m.a0) / (m.a1 - m.a0), v = (local.y - m.y0) / (m.y1 - m.y0);
        if (std::abs(u - 0.5f) < 0.18f && std::abs(v - 0.68f) < 0.16f)
            return m.third;
        const float row = fract(v * 9);
        // Nine text rows fit the label's height, and those between 0.08 and 0.45 are used. A hash
        // over 40 columns leaves out about a third of the blocks, which reads as words with gaps.
        if (v < 0.45f && v > 0.08f && row > 0.55f && hash3(int(u * 40), int(v * 9), 0, m.seed) > 0.35f && std::abs(u - 0.5f) < 0.38f)
            return m.third * 0.7f + m.second * 0.3f;
        return m.second;
    }
    case Pattern::wrap: {
        const float th = std::atan2(local.z, local.x);
        // The angle is multiplied by a whole number, 3, so the spiral bands meet where atan2 jumps
        // from pi to -pi.
        const float band = fract(th / (2 * kPi) * 3 + local.y * 4);
        return band < 0.33f ? m.base : band < 0.5f ? m.second : m.third;
    }
    case Pattern::print: {
        // A carton face: a colour panel, a disc and lines of small print.
        float u, v;
        // The strongest component of the normal tells which face was hit, and the two remaining
        // axes become the print coordinates. That is why the local normal is passed in.
        const float ax = std::abs(nLocal.x), ay = std::abs(nLocal.y), az = std::abs(nLocal.z);
        if (ay > ax && ay > az) {
            u = local.x;
            v = local.z;
        } else if (ax > az) {
            u = local.z;
            v = local.y;
        } else {
            u = local.x;
            v = local.y;
        }
        // Print is laid out in units of 12 centimetres, whatever the size of the carton.
        const float k = 1.0f / 0.12f;
        const float fu = u * k, fv = v * k;
        if (std::abs(fract(fv * 0.5f) - 0.3f) < 0.12f)
            return m.second;
        const float cx = fract(fu * 0.5f + 0.3f) - 0.5f, cy = fract(fv * 0.5f) - 0.72f;
        if (cx * cx + cy * cy < 0.02f)
            return m.third;
        if (fract(fv * 4) > 0.6f && hash3(int(fu * 12), int(fv * 4), 0, m.seed) > 0.5f && fract(fv * 0.5f) > 0.5f)
            return m.base * 0.5f;
        return m.base;
    }
    case Pattern::leather: {
        const float n = fbm(local.x * 60, local.y * 60, local.z * 60, 3, m.seed);
        return m.base * (0.85f + 0.3f * n);
    }
    case Pattern::fruit: {
        const float n = fbm(local.x * 18, local.y * 18, local.z * 18, 4, m.seed);
        const float speck = smooth(0.8f, 0.86f, fbm(local.x * 220, local.y * 220, local.z * 220, 2, m.seed + 3));
        return mix(m.base, m.second, smooth(0.35f, 0.75f, n)) * (1.0f - 0.25f * speck) + m.third * (0.25f * speck);
    }
    case Pattern::ridges:
        // Ninety ridges around the axis, a whole number so they close. shadeObject tilts the
        // normal with the same 90, and the two must agree for light and colour to line up.
        return m.base * (0.85f + 0.15f * std::sin(std::atan2(local.z, local.x) * 90));
    case Pattern::knitShoe: {
        // Distance from a line that rises towards the toe, with y0 as its height and y1 as the
        // half width of the stripe.
        const float stripe = std::abs(local.y - 0.35f * local.x - m.y0);
        if (stripe < m.y1)
            return m.second;
        const float mesh = 0.5f + 0.5f * std::sin(local.x * 900) * std::sin(local.y * 900);
        return m.base * (0.9f + 0.1f * mesh);
    }
    }
    return m.base;
}

V3 shadeSurface(const World &w, V3 p, V3 n, V3 view, V3 albedo, const Material *m)
{
    const V3 l = normalize(w.light);
    // The start is lifted 2 millimetres off the surface; otherwise the point's own surface would
    // register as a blocker.
    const float s = softShadow(w, p + n * 0.002f, l);
    const float ao = occlusion(w, p, n);
    const V3 fillDir = normalize(V3{0.7f, 0.4f, -0.6f});
    const float ndl = std::max(dot(n, l), 0.0f);
    // Key, fill and ambient light are summed, and the key alone is shadowed. The ambient share
    // depends on facing: 1.0 for a surface looking up, 0.6 for an upright one and 0.2 for one
    // facing down.
    V3 c = albedo * (w.keyColour * (w.key * ndl * s) + V3{1, 1, 1} * (w.fill * std::max(dot(n, fillDir), 0.0f))
                     + V3{1, 1, 1} * (w.ambient * (0.6f + 0.4f * n.y) * ao));
    // Ground and wall pass no material and stay purely diffuse; the mirroring of a polished floor
    // is added in renderWorld.
    if (m) {
        const V3 v = view * -1.0f;
        const float nv = std::max(dot(n, v), 0.0f);
        // Schlick's formula: reflectance is spec when seen head on and climbs to 1 at a grazing
        // angle, which gives objects their bright rims.
        const float fres = m->spec + (1 - m->spec) * std::pow(1 - nv, 5.0f);
        V3 refl = environment(w, reflect(view, n)) * (fres * m->reflect);
        if (m->metal)
            refl = refl * albedo * 2.0f;
        const V3 h = normalize(l + v);
        // The factor grows with gloss so that a tighter highlight is also brighter. A gloss of 40
        // gives about 1.9.
        const float spec = std::pow(std::max(dot(n, h), 0.0f), m->gloss) * (m->gloss + 8) / (8 * kPi);
        // Metal keeps 30 percent of its diffuse colour and gets its look from the tinted
        // reflection instead.
        c = c * (m->metal ? 0.3f : 1.0f) + refl * ao + w.keyColour * (w.key * s * fres * spec * 0.3f);
    }
    return c;
}

V3 shadeBackground(const World &w, const Hit &h, float footprint)
{
    // The wall is patterned by x and height and the floor by x and depth, so each pattern lies
    // flat in its plane.
    const V3 albedo = h.wall ? surfaceAlbedo(w.wall, h.p.x, h.p.y, footprint) : surfaceAlbedo(w.ground, h.p.x, h.p.z, footprint);
    return shadeSurface(w, h.p, h.n, normalize(h.p - w.cam.pos), albedo, nullptr);
}

// Colour of an object hit (not glass).
V3 shadeObject(const World &w, const Hit &h, V3 rd)
{
    // Valid for object hits alone, as the index is used unchecked. Glass passed in here is shaded
    // as if opaque, which is what the label on a glass bottle needs.
    const Object &o = w.objects[size_t(h.object)];
    const Material &m = o.materials[size_t(h.material)];
    V3 n = h.n;
    if (m.pattern == Pattern::fruit || m.pattern == Pattern::leather) {
        const float e = 0.002f;
        const float b = m.pattern == Pattern::fruit ? 0.25f : 0.1f;
        // Three hundred cells to the metre give bumps of about 3 millimetres. Sampling in the
        // local frame fixes them to the object. They tilt the normal used for light and leave the
        // outline smooth.
        const V3 q = h.local * 300.0f;
        n = normalize(n + V3{valueNoise(q.x + e, q.y, q.z, m.seed) - 0.5f, valueNoise(q.x, q.y + e, q.z, m.seed + 1) - 0.5f,
                             valueNoise(q.x, q.y, q.z + e, m.seed + 2) - 0.5f}
                              * b);
    }
    if (m.pattern == Pattern::ridges) {
        const float th = std::atan2(h.local.z, h.local.x);
        n = normalize(n + o.dirToWorld(V3{-std::sin(th), 0, std::cos(th)}) * (0.3f * std::sin(th * 90)));
    }
    // The colour lookup gets the smooth normal, not the bumped one.
    const V3 albedo = materialAlbedo(m, h.local, o.dirToLocal(h.n));
    return shadeSurface(w, h.p, n, rd, albedo, &m);
}

// ---- scene recipes ----------------------------------------------------------------------------

using Profile = std::vector<std::array<float, 2>>;

Material glossy(V3 base, float reflect = 0.35f, float gloss = 60)
{
    Material m;
    m.base = base;
    m.reflect = reflect;
    m.gloss = gloss;
    return m;
}

Material matte(V3 base)
{
    Material m;
    m.base = base;
    m.reflect = 0.05f;
    m.gloss = 8;
    m.spec = 0.02f;
    return m;
}

Material metal(V3 base)
{
    Material m;
    m.base = base;
    m.metal = true;
    m.reflect = 0.9f;
    m.gloss = 120;
    m.spec = 0.6f;
    m.pattern = Pattern::metal;
    return m;
}

Material glassOf(V3 tint, float strength)
{
    // Glass is handled while sampling the subject in renderWorld, where the tint strength sets how
    // far the view through it takes on the colour.
    Material m;
    m.base = tint;
    m.glass = true;
    m.tint = strength;
    m.reflect = 0.9f;
    m.gloss = 200;
    return m;
}

Material labelled(Material m, Rng &rng, float y0, float y1)
{
    // Takes the material by value and changes the label fields alone, so flags such as glass carry
    // over.
    m.pattern = Pattern::label;
    m.second = jitter(rng, 240, 236, 226, 16);
    m.third = jitter(rng, 60 + rng.pick(150), 60 + rng.pick(150), 60 + rng.pick(150), 10);
    m.y0 = y0;
    m.y1 = y1;
    // The centre lies within 0.4 of the front and the half arc is at most 1.6, so the ends stay
    // within 2 radians. The label therefore never crosses the jump of atan2 at pi.
    const float mid = rng.range(-0.4f, 0.4f), half = rng.range(0.9f, 1.6f);
    m.a0 = mid - half;
    m.a1 = mid + half;
    m.seed = std::uint32_t(rng.next());
    return m;
}

Object bottle(Rng &rng, float height, Material body, bool wine)
{
    Object o;
    // Wine bottles have fixed proportions and use no draws for them, unlike other bottles.
    const float R = height * (wine ? 0.15f : rng.range(0.16f, 0.24f));
    const float rn = R * (wine ? 0.32f : rng.range(0.3f, 0.45f));
    const float sh = height * (wine ? 0.58f : rng.range(0.55f, 0.7f));
    Part p;
    p.kind = Kind::revolved;
    // The outline begins on the axis, runs up the outside and ends on the axis again, so the body
    // is solid.
    p.profile = {{0, 0}, {R * 0.96f, 0}, {R, 0.02f * height}, {R, sh}};
    for (int i = 1; i <= 6; ++i) {
        const float t = i / 6.0f;
        // Six points ease the radius from body to neck; the last sits at 80 percent of the height
        // with the neck's radius.
        p.profile.push_back({mixf(R, rn, smooth(0, 1, t)), sh + t * (height * 0.8f - sh)});
    }
    p.profile.push_back({rn, height * 0.97f});
    p.profile.push_back({0, height * 0.97f});
    p.material = 0;
    o.parts.push_back(p);
    Part cap;
    cap.kind = Kind::revolved;
    const float cr = rn * 1.12f;
    // The cap is 12 percent wider than the neck and starts below the neck's end at 97 percent, so
    // it covers the end without a gap.
    cap.profile = {{0, height * 0.86f}, {cr, height * 0.86f}, {cr, height}, {0, height}};
    cap.material = 1;
    o.parts.push_back(cap);
    o.materials = {labelled(body, rng, height * 0.2f, sh * 0.92f),
                   rng.chance(0.5f) ? metal(jitter(rng, 200, 170, 90, 30)) : glossy(jitter(rng, 30, 30, 34, 10), 0.2f)};
    // labelled has already set the label pattern, so glass bodies draw again to decide whether to
    // keep it.
    if (body.glass)
        o.materials[0].pattern = rng.chance(0.5f) ? Pattern::label : Pattern::plain;
    return o;
}

Object jar(Rng &rng, float height, Material body)
{
    Object o;
    const float R = height * rng.range(0.5f, 0.7f);
    Part p;
    p.kind = Kind::revolved;
    p.profile = {{0, 0}, {R * 0.92f, 0}, {R, 0.06f * height}, {R, 0.74f * height}, {R * 0.9f, 0.8f * height}, {0, 0.8f * height}};
    p.material = 0;
    o.parts.push_back(p);
    Part lid;
    lid.kind = Kind::revolved;
    // The lid begins slightly below the top of the body, at 0.78 against 0.8 of the height, so the
    // two overlap and no gap shows.
    lid.profile = {{0, 0.78f * height}, {R * 0.98f, 0.78f * height}, {R * 0.98f, 0.97f * height}, {R * 0.9f, height}, {0, height}};
    lid.material = 1;
    o.parts.push_back(lid);
    Material l = rng.chance(0.5f) ? metal(jitter(rng, 190, 180, 160, 40)) : glossy(jitter(rng, 40 + rng.pick(180), 40, 60, 20));
    l.pattern = Pattern::ridges;
    o.materials = {labelled(body, rng, 0.18f * height, 0.62f * height), l};
    return o;
}

Object carton(Rng &rng, V3 half, V3 base)
{
    Object o;
    Part p;
    p.kind = Kind::roundBox;
    // The box is centred on its position, so raising it by half its height sets it on the ground.
    p.at = {0, half.y, 0};
    p.size = half;
    p.r = std::min({half.x, half.y, half.z}) * 0.03f;
    o.parts.push_back(p);
    Material m = matte(base);
    m.pattern = Pattern::print;
    m.second = jitter(rng, 40 + rng.pick(200), 40 + rng.pick(200), 40 + rng.pick(200), 0);
    m.third = jitter(rng, 250, 250, 250, 10);
    m.reflect = 0.12f;
    m.seed = std::uint32_t(rng.next());
    o.materials = {m};
    return o;
}

Object shoe(Rng &rng, float length, V3 upper, V3 sole)
{
    Object o;
    const float H = length * 0.44f, W = length * 0.36f;
    Part s;
    s.kind = Kind::roundBox;
    s.at = {0, 0.05f * H, 0};
    // The extra 4 millimetres take the sole just below the ground, which avoids a gap under the
    // shoe.
    s.size = {0.5f * length, 0.05f * H + 0.004f, 0.5f * W};
    s.r = 0.04f * length;
    s.material = 1;
    o.parts.push_back(s);
    Part u;
    u.kind = Kind::shoe;
    u.at = {0, 0.08f * H, 0};
    u.size = {length, H, W};
    u.material = 0;
    o.parts.push_back(u);
    Material m = matte(upper);
    m.pattern = Pattern::knitShoe;
    m.second = rng.chance(0.5f) ? jitter(rng, 240, 240, 240, 10) : jitter(rng, 30, 30, 30, 10);
    // The stripe is sized for a shoe of 0.28 metres and scaled with the length.
    m.y0 = rng.range(-0.02f, 0.04f) * length / 0.28f;
    m.y1 = 0.012f * length / 0.28f;
    m.reflect = 0.08f;
    Material r = matte(sole);
    r.pattern = Pattern::rubber;
    o.materials = {m, r};
    return o;
}

Object bag(Rng &rng, float width, V3 leather, bool twoHandles)
{
    Object o;
    const float h = width * rng.range(0.62f, 0.8f), d = width * rng.range(0.22f, 0.32f);
    Part body;
    body.kind = Kind::taperBox;
    body.at = {0, h / 2, 0};
    body.size = {width / 2, h / 2, d / 2};
    body.r = 0.08f * d;
    body.taper = rng.range(0.1f, 0.25f);
    o.parts.push_back(body);
    const float R = width * rng.range(0.2f, 0.28f), thick = width * 0.018f;
    for (int k = 0; k < (twoHandles ? 2 : 1); ++k) {
        Part hd;
        hd.kind = Kind::handle;
        // The ring's centre sits a little below the bag's top and the upward clip keeps the upper
        // half, so the handle's ends start inside the body. Two handles stand at 30 percent of the
        // depth to either side.
        hd.at = {0, h * 0.97f, (twoHandles ? (k ? 0.3f : -0.3f) : 0.0f) * d};
        hd.r = R;
        hd.r2 = thick;
        hd.clipNormal = {0, 1, 0};
        hd.material = 1;
        o.parts.push_back(hd);
    }
    Material m = glossy(leather, 0.15f, 25);
    m.pattern = Pattern::leather;
    m.seed = std::uint32_t(rng.next());
    // Copied after the seed and pattern are set, so the strap shares the leather's grain and
    // differs in tone.
    Material strap = m;
    strap.base = leather * 0.7f;
    o.materials = {m, strap};
    return o;
}

Object cup(Rng &rng, float height, V3 glaze, bool saucer, bool mug)
{
    Object o;
    const float r0 = height * (mug ? 0.42f : 0.36f), r1 = height * (mug ? 0.44f : 0.55f), wall = height * 0.05f;
    // A saucer lifts the cup by 9 percent of its height; the outline and handle below are measured
    // from here.
    const float base = saucer ? height * 0.09f : 0.0f;
    Part c;
    c.kind = Kind::revolved;
    // The outline climbs the outside, crosses the rim and comes back down the inside, which leaves
    // the cup hollow.
    c.profile = {{0, base}, {r0, base}, {r1, base + height}, {r1 - wall, base + height}, {r0 - wall, base + wall * 1.5f},
                 {0, base + wall * 1.5f}};
    o.parts.push_back(c);
    Part coffee;
    coffee.kind = Kind::revolved;
    const float level = base + height * 0.8f;
    const float rl = mixf(r0, r1, 0.8f) - wall;
    coffee.profile = {{0, base + wall}, {rl, base + wall}, {rl, level}, {0, level}};
    coffee.material = 2;
    o.parts.push_back(coffee);
    Part hd;
    hd.kind = Kind::handle;
    hd.at = {mixf(r0, r1, 0.55f) + height * 0.05f, base + height * 0.55f, 0};
    hd.r = height * 0.2f;
    hd.r2 = height * 0.045f;
    // Keeping the half towards +x prevents the ring from showing inside the cup.
    hd.clipNormal = {1, 0, 0};
    hd.material = 0;
    o.parts.push_back(hd);
    if (saucer) {
        Part s;
        s.kind = Kind::revolved;
        const float R = r1 * 1.75f;
        s.profile = {{0, 0}, {R * 0.5f, 0}, {R * 0.56f, base * 0.6f}, {R, base * 0.9f}, {R * 0.98f, base * 1.2f},
                     {R * 0.55f, base * 1.05f}, {0, base * 1.05f}};
        s.material = 1;
        o.parts.push_back(s);
    }
    Material g = glossy(glaze, 0.3f, 80);
    if (rng.chance(0.4f)) {
        g.pattern = Pattern::wrap;
        g.second = jitter(rng, 30 + rng.pick(200), 30 + rng.pick(200), 30 + rng.pick(200), 0);
        g.third = glaze * 0.8f;
    }
    Material saucerGlaze = glossy(rng.chance(0.5f) ? glaze : jitter(rng, 240, 240, 236, 8), 0.3f, 80);
    Material liquid = glossy(jitter(rng, 70, 40, 22, 10), 0.25f, 150);
    liquid.pattern = Pattern::liquid;
    o.materials = {g, saucerGlaze, liquid};
    return o;
}

Object fruit(Rng &rng, float radius, int kind)
{
    Object o;
    Part p;
    p.material = 0;
    Material m = glossy({}, 0.12f, 30);
    m.pattern = Pattern::fruit;
    m.seed = std::uint32_t(rng.next());
    if (kind == 0) { // apple
        p.kind = Kind::sphere;
        // Sunk by 5 percent of the radius, so the apple rests on a small patch rather than on one
        // point.
        p.at = {0, radius * 0.95f, 0};
        p.r = radius;
        p.r2 = 0.12f;
        m.base = jitter(rng, 180, 30, 30, 25);
        m.second = jitter(rng, 200, 180, 60, 25);
        m.third = jitter(rng, 240, 220, 150, 10);
        Part stem;
        stem.kind = Kind::capsule;
        // The dimple lowers the apple's top to 1.83 radii, and the stalk starts at 1.7, so it
        // grows out of the flesh instead of floating above it.
        stem.at = {0, radius * 1.7f, 0};
        stem.size = {radius * 0.08f, radius * 0.3f, 0};
        stem.r = radius * 0.04f;
        stem.material = 1;
        o.parts.push_back(stem);
    } else if (kind == 1) { // orange
        p.kind = Kind::sphere;
        p.at = {0, radius, 0};
        p.r = radius;
        m.base = jitter(rng, 240, 130, 20, 15);
        m.second = jitter(rng, 250, 160, 40, 10);
        m.third = jitter(rng, 200, 100, 10, 10);
    } else { // lemon
        p.kind = Kind::ellipsoid;
        p.at = {0, radius * 0.75f, 0};
        p.size = {radius * 1.3f, radius * 0.75f, radius * 0.78f};
        m.base = jitter(rng, 240, 210, 40, 12);
        m.second = jitter(rng, 230, 220, 90, 12);
        m.third = jitter(rng, 200, 180, 20, 10);
    }
    // The body goes in front of the stalk in the list; materials are found by index, so this order
    // does not affect colours.
    o.parts.insert(o.parts.begin(), p);
    o.materials = {m, matte(rgb(90, 70, 40))};
    return o;
}

Object cosmetic(Rng &rng, float height, int kind)
{
    Object o;
    // Kinds 0 to 2 are named cases and any other number gives the tube.
    if (kind == 0) { // lipstick, standing
        const float r = height * 0.13f;
        Part base;
        base.kind = Kind::revolved;
        base.profile = {{0, 0}, {r, 0}, {r, height * 0.55f}, {0, height * 0.55f}};
        Part top;
        top.kind = Kind::revolved;
        top.profile = {{0, height * 0.55f}, {r * 1.02f, height * 0.55f}, {r * 1.02f, height * 0.96f}, {r * 0.9f, height}, {0, height}};
        top.material = 1;
        o.parts = {base, top};
        o.materials = {metal(jitter(rng, 210, 180, 100, 20)), glossy(jitter(rng, 20 + rng.pick(200), 20, 40, 15), 0.4f, 90)};
    } else if (kind == 1) { // dropper bottle
        const float R = height * 0.22f;
        Part body;
        body.kind = Kind::revolved;
        body.profile = {{0, 0}, {R, 0}, {R, height * 0.55f}, {R * 0.4f, height * 0.68f}, {R * 0.4f, height * 0.72f}, {0, height * 0.72f}};
        Part bulb;
        bulb.kind = Kind::revolved;
        bulb.profile = {{0, height * 0.7f}, {R * 0.48f, height * 0.7f}, {R * 0.48f, height * 0.8f}, {R * 0.32f, height * 0.84f},
                        {R * 0.36f, height * 0.95f}, {R * 0.2f, height}, {0, height}};
        bulb.material = 1;
        o.parts = {body, bulb};
        Material g = glassOf(jitter(rng, 140, 70, 20, 20), 0.75f);
        o.materials = {g, glossy(rgb(25, 25, 28), 0.15f, 40)};
        o.materials[0].pattern = Pattern::label;
        o.materials[0] = labelled(o.materials[0], rng, height * 0.12f, height * 0.45f);
        o.materials[0].glass = true;
    } else if (kind == 2) { // cream pot
        const float R = height * 0.9f;
        Part body;
        body.kind = Kind::revolved;
        body.profile = {{0, 0}, {R * 0.95f, 0}, {R, height * 0.1f}, {R, height * 0.62f}, {0, height * 0.62f}};
        Part lid;
        lid.kind = Kind::revolved;
        lid.profile = {{0, height * 0.6f}, {R * 1.02f, height * 0.6f}, {R * 1.02f, height * 0.94f}, {R * 0.95f, height}, {0, height}};
        lid.material = 1;
        o.parts = {body, lid};
        o.materials = {glossy(jitter(rng, 235, 225, 215, 15), 0.3f, 70), metal(jitter(rng, 200, 200, 205, 30))};
    } else { // squeeze tube lying down
        const float L = height * 1.6f, R = height * 0.22f;
        Part t;
        t.kind = Kind::tube;
        t.at = {0, 0, 0};
        t.size = {L / 2, 0, 0};
        t.r = R;
        Part cap;
        cap.kind = Kind::roundBox;
        // The cap reaches 0.05 R into the round end of the tube and is raised by its own half
        // height, so it touches both tube and ground.
        cap.at = {-L / 2 - R * 0.35f, R * 0.62f, 0};
        cap.size = {R * 0.4f, R * 0.62f, R * 0.62f};
        cap.r = R * 0.1f;
        cap.material = 1;
        o.parts = {t, cap};
        Material b = glossy(jitter(rng, 240, 240, 240, 20), 0.2f, 50);
        b.pattern = Pattern::wrap;
        b.second = jitter(rng, 40 + rng.pick(200), 40 + rng.pick(200), 40 + rng.pick(200), 0);
        b.third = b.base;
        o.materials = {b, glossy(jitter(rng, 30 + rng.pick(200), 40, 90, 20), 0.3f, 60)};
    }
    return o;
}

Object can(Rng &rng, float height)
{
    Object o;
    const float R = height * 0.27f;
    Part p;
    p.kind = Kind::revolved;
    p.profile = {{0, 0}, {R * 0.8f, 0}, {R, height * 0.06f}, {R, height * 0.9f}, {R * 0.82f, height}, {0, height}};
    o.parts = {p};
    Material m = metal(jitter(rng, 40 + rng.pick(200), 40 + rng.pick(200), 40 + rng.pick(200), 0));
    m.pattern = Pattern::wrap;
    m.second = jitter(rng, 230, 230, 230, 10);
    m.third = m.base * 0.6f;
    // Starts from the metal settings for their sharp highlight, then drops the flag so that the
    // printed colours keep their full diffuse share.
    m.metal = false;
    m.reflect = 0.6f;
    o.materials = {m};
    return o;
}

// Things behind or beside the product that are not part of it.
Object prop(Rng &rng, float size)
{
    // Each branch marks its result as not the subject. That keeps props out of the mask and the
    // framing, while they still cast shadows and can hide the product.
    const int kind = rng.pick(4);
    if (kind == 0) { // a plant in a pot
        Object o;
        Part pot;
        pot.kind = Kind::revolved;
        const float R = size * 0.25f;
        pot.profile = {{0, 0}, {R * 0.75f, 0}, {R, size * 0.4f}, {0, size * 0.4f}};
        o.parts.push_back(pot);
        for (int i = 0; i < 14; ++i) {
            Part leaf;
            leaf.kind = Kind::ellipsoid;
            const float a = rng.range(0, 2 * kPi), r = rng.range(0, R * 1.3f);
            leaf.at = {std::cos(a) * r, size * rng.range(0.45f, 1.0f), std::sin(a) * r};
            leaf.size = {size * 0.12f, size * 0.05f, size * 0.08f};
            leaf.material = 1;
            o.parts.push_back(leaf);
        }
        o.materials = {matte(jitter(rng, 180, 100, 70, 30)), matte(jitter(rng, 60, 120, 60, 30))};
        o.subject = false;
        return o;
    }
    if (kind == 1) { // a stack of books
        Object o;
        float y = 0;
        for (int i = 0; i < 3; ++i) {
            Part b;
            b.kind = Kind::roundBox;
            const float th = size * rng.range(0.07f, 0.12f);
            // The running height y adds up the thicknesses, so each book lies on the one before
            // it.
            b.at = {rng.range(-0.03f, 0.03f) * size, y + th / 2, 0};
            b.size = {size * rng.range(0.35f, 0.45f), th / 2, size * 0.28f};
            b.r = 0.004f;
            // One material per book: the count of the loop and the list of materials below have to
            // match.
            b.material = i;
            y += th;
            o.parts.push_back(b);
        }
        o.materials = {matte(jitter(rng, 150, 40, 40, 40)), matte(jitter(rng, 40, 70, 130, 40)), matte(jitter(rng, 200, 190, 150, 30))};
        o.subject = false;
        return o;
    }
    if (kind == 2) { // a vase
        Object o;
        Part v;
        v.kind = Kind::revolved;
        const float R = size * 0.22f;
        v.profile = {{0, 0}, {R * 0.7f, 0}, {R, size * 0.35f}, {R * 0.45f, size * 0.85f}, {R * 0.55f, size}, {0, size}};
        o.parts = {v};
        o.materials = {glossy(jitter(rng, 60 + rng.pick(160), 80 + rng.pick(120), 120, 20), 0.4f, 60)};
        o.subject = false;
        return o;
    }
    Object o = bottle(rng, size, glossy(jitter(rng, 40 + rng.pick(160), 80, 60 + rng.pick(100), 20)), false);
    o.subject = false;
    return o;
}

// Set-ups steer three things in build: what else stands in the scene, where the wall is, and how
// the product is framed.
enum class Setup { studio, sweep, close, cutBottom, cutSide, cutTop, small, propsBehind, propsSharp, pair, fill70, glossyFloor, propsTouching };

struct Template
{
    const char *name;
    int product;  // which maker
    Surface surface;
    Setup setup;
    // Applied after the product is made, by replacing the base colour of its first material.
    bool alike = false; // the product takes the surface's own colour
};

// Products: 0 wine bottle, 1 cosmetic bottle, 2 jar, 3 carton, 4 shoe, 5 bag, 6 cup + saucer, 7 mug,
// 8 fruit, 9 cosmetic, 10 glass perfume, 11 clear glass, 12 can, 13 white box, 14 dark shoe, 15 dark bag,
// 16 white shoe.
const std::array<Template, 32> kTemplates = {{
    {"wine-sweep", 0, Surface::sweep, Setup::sweep},
    {"jar-wood", 2, Surface::wood, Setup::studio},
    {"carton-linen", 3, Surface::linen, Setup::studio},
    {"carton-close", 3, Surface::concrete, Setup::close},
    {"shoe-concrete", 4, Surface::concrete, Setup::studio},
    {"shoe-plaid", 4, Surface::plaid, Setup::studio},
    {"bag-marble", 5, Surface::marble, Setup::studio},
    {"bag-cut-bottom", 5, Surface::sweep, Setup::cutBottom},
    {"cup-stripes", 6, Surface::stripes, Setup::studio},
    {"mug-wood", 7, Surface::wood, Setup::studio},
    {"cosmetic-dots", 9, Surface::dots, Setup::studio},
    {"perfume-gradient", 10, Surface::gradient, Setup::sweep},
    {"clear-glass-linen", 11, Surface::linen, Setup::studio},
    {"fruit-denim", 8, Surface::denim, Setup::studio},
    {"white-on-white", 13, Surface::sweep, Setup::sweep},
    {"dark-on-dark", 14, Surface::knit, Setup::studio},
    {"bottle-props-blur", 1, Surface::wood, Setup::propsBehind},
    {"jar-props-sharp", 2, Surface::marble, Setup::propsSharp},
    {"carton-cut-side", 3, Surface::brick, Setup::cutSide},
    {"fruit-small", 8, Surface::gravel, Setup::small},
    {"bottle-floral", 1, Surface::floral, Setup::studio},
    {"pair-touching", 2, Surface::grass, Setup::pair},
    {"can-cut-top", 12, Surface::plaid, Setup::cutTop},
    {"dark-bag-floral", 15, Surface::floral, Setup::studio},
    {"jar-cut-bottom", 2, Surface::linen, Setup::cutBottom},
    {"carton-fill70", 3, Surface::wood, Setup::fill70},
    {"white-shoe-sweep", 16, Surface::sweep, Setup::sweep},
    {"bag-plaid-alike", 5, Surface::plaid, Setup::studio, true},
    {"bottle-glossy-floor", 0, Surface::marble, Setup::glossyFloor},
    {"jar-props-touching", 2, Surface::wood, Setup::propsTouching},
    {"shoe-floral", 4, Surface::floral, Setup::studio},
    {"mug-stripes-alike", 7, Surface::stripes, Setup::studio, true},
}};

SurfaceLook surfaceFor(Surface kind, Rng &rng, bool dark, bool white)
{
    // Kinds that set no scale keep the default of 0.1. The flags do not reach every kind: white
    // matters for the sweep, dark for the floral print and the knit.
    SurfaceLook s;
    s.kind = kind;
    s.seed = std::uint32_t(rng.next());
    switch (kind) {
    case Surface::sweep:
        s.a = white ? jitter(rng, 246, 246, 244, 4) : jitter(rng, 200 + rng.pick(40), 200 + rng.pick(40), 200 + rng.pick(40), 10);
        break;
    case Surface::gradient:
        s.a = jitter(rng, 90 + rng.pick(150), 90 + rng.pick(150), 90 + rng.pick(150), 0);
        // Derived from the first colour rather than drawn, so the gradient runs between two shades
        // of one hue.
        s.b = s.a * 0.35f;
        break;
    case Surface::wood:
        s.a = jitter(rng, 150, 100, 60, 30);
        s.b = jitter(rng, 100, 64, 36, 20);
        s.scale = rng.range(0.08f, 0.16f);
        break;
    case Surface::marble:
        s.a = jitter(rng, 236, 234, 230, 8);
        s.b = jitter(rng, 120, 120, 125, 30);
        break;
    case Surface::linen:
        s.a = jitter(rng, 220, 210, 190, 25);
        s.b = s.a * 0.8f;
        s.scale = 0.04f;
        break;
    case Surface::plaid:
        s.a = jitter(rng, 170, 30, 40, 40);
        s.b = jitter(rng, 30, 50, 100, 30);
        s.c = jitter(rng, 230, 220, 180, 20);
        s.scale = rng.range(0.05f, 0.09f);
        break;
    case Surface::stripes:
        s.a = jitter(rng, 245, 245, 240, 8);
        s.b = jitter(rng, 40 + rng.pick(180), 60 + rng.pick(150), 90 + rng.pick(140), 0);
        s.c = jitter(rng, 200, 60, 60, 30);
        s.scale = rng.range(0.03f, 0.06f);
        break;
    case Surface::dots:
        s.a = jitter(rng, 40 + rng.pick(200), 40 + rng.pick(200), 40 + rng.pick(200), 0);
        s.b = jitter(rng, 245, 245, 240, 8);
        s.scale = rng.range(0.025f, 0.05f);
        break;
    case Surface::floral:
        s.a = dark ? jitter(rng, 40, 40, 50, 10) : jitter(rng, 235, 228, 215, 15);
        s.b = jitter(rng, 200, 60, 100, 40);
        s.c = jitter(rng, 60, 130, 70, 30);
        s.scale = rng.range(0.05f, 0.09f);
        break;
    case Surface::brick:
        s.a = jitter(rng, 90, 40, 30, 20);
        s.b = jitter(rng, 220, 150, 120, 20);
        s.scale = rng.range(0.3f, 0.5f);
        break;
    case Surface::grass:
        s.a = jitter(rng, 30, 60, 20, 10);
        s.b = jitter(rng, 150, 200, 90, 20);
        s.scale = rng.range(0.3f, 0.6f);
        break;
    case Surface::gravel:
        s.a = jitter(rng, 70, 66, 60, 10);
        s.b = jitter(rng, 220, 210, 200, 10);
        s.scale = rng.range(0.3f, 0.5f);
        break;
    case Surface::concrete:
        s.a = jitter(rng, 150, 150, 148, 30);
        s.b = s.a * 0.7f;
        break;
    case Surface::denim:
        s.a = jitter(rng, 40, 60, 110, 15);
        s.b = jitter(rng, 150, 170, 200, 20);
        s.scale = 0.02f;
        break;
    case Surface::knit:
        s.a = dark ? jitter(rng, 45, 45, 50, 8) : jitter(rng, 180, 60, 60, 40);
        s.b = s.a * 1.5f;
        s.c = dark ? jitter(rng, 60, 58, 62, 8) : jitter(rng, 230, 230, 220, 10);
        s.scale = 0.06f;
        break;
    }
    return s;
}

Object makeProduct(int product, Rng &rng, bool pairSecond = false)
{
    // The numbers are those listed above the template table, and an unknown one gives an apple.
    // The object comes back without position or bounds; the caller sets pos and yaw and then calls
    // finish.
    switch (product) {
    case 0:
        return bottle(rng, rng.range(0.28f, 0.34f),
                      rng.chance(0.5f) ? glossy(jitter(rng, 30, 60, 30, 15), 0.5f, 120) : glossy(jitter(rng, 90, 40, 20, 15), 0.5f, 120),
                      true);
    case 1:
        return bottle(rng, rng.range(0.14f, 0.22f), glossy(jitter(rng, 40 + rng.pick(200), 40 + rng.pick(200), 40 + rng.pick(200), 0)),
                      false);
    case 2:
        // As the second of a pair the jar is drawn a little smaller.
        return jar(rng, pairSecond ? rng.range(0.07f, 0.1f) : rng.range(0.08f, 0.13f),
                   glossy(jitter(rng, 60 + rng.pick(190), 60 + rng.pick(190), 60 + rng.pick(190), 0), 0.3f, 60));
    case 3:
        return carton(rng, {rng.range(0.05f, 0.1f), rng.range(0.08f, 0.15f), rng.range(0.03f, 0.07f)},
                      jitter(rng, 40 + rng.pick(210), 40 + rng.pick(210), 40 + rng.pick(210), 0));
    case 4:
        return shoe(rng, rng.range(0.26f, 0.3f), jitter(rng, 40 + rng.pick(210), 40 + rng.pick(210), 40 + rng.pick(210), 0),
                    rng.chance(0.5f) ? jitter(rng, 240, 238, 232, 8) : jitter(rng, 180, 130, 80, 20));
    case 5:
        return bag(rng, rng.range(0.28f, 0.36f), jitter(rng, 60 + rng.pick(170), 40 + rng.pick(120), 30 + rng.pick(100), 0), rng.chance(0.5f));
    case 6:
        return cup(rng, rng.range(0.06f, 0.075f), jitter(rng, 245, 243, 238, 10), true, false);
    case 7:
        return cup(rng, rng.range(0.09f, 0.11f), jitter(rng, 40 + rng.pick(210), 40 + rng.pick(210), 40 + rng.pick(210), 0), false, true);
    case 8:
        return fruit(rng, rng.range(0.035f, 0.045f), rng.pick(3));
    case 9:
        return cosmetic(rng, rng.range(0.08f, 0.11f), rng.pick(4));
    case 10: {
        Object o;
        Part body;
        body.kind = Kind::roundBox;
        const float h = rng.range(0.07f, 0.1f);
        body.at = {0, h / 2, 0};
        body.size = {h * rng.range(0.4f, 0.55f), h / 2, h * 0.22f};
        body.r = h * 0.06f;
        Part capPart;
        capPart.kind = rng.chance(0.5f) ? Kind::sphere : Kind::roundBox;
        capPart.at = {0, h * 1.18f, 0};
        capPart.r = h * 0.2f;
        capPart.size = {h * 0.18f, h * 0.18f, h * 0.18f};
        capPart.material = 1;
        Part neck;
        neck.kind = Kind::revolved;
        neck.profile = {{0, h * 0.98f}, {h * 0.08f, h * 0.98f}, {h * 0.08f, h * 1.05f}, {0, h * 1.05f}};
        neck.material = 1;
        o.parts = {body, neck, capPart};
        o.materials = {glassOf(jitter(rng, 200, 120, 160, 50), rng.range(0.35f, 0.6f)),
                       rng.chance(0.5f) ? metal(jitter(rng, 210, 180, 110, 20)) : glossy(rgb(20, 20, 22), 0.3f, 90)};
        return o;
    }
    case 11: {
        Object o;
        Part v;
        v.kind = Kind::revolved;
        // The outline goes up the outside and back down 3 millimetres further in, leaving a hollow
        // vessel with a floor 8 millimetres thick.
        const float h = rng.range(0.16f, 0.22f), R = h * rng.range(0.22f, 0.3f), wall = 0.003f;
        v.profile = {{0, 0}, {R, 0}, {R, h * 0.7f}, {R * 0.5f, h * 0.85f}, {R * 0.5f, h}, {R * 0.5f - wall, h},
                     {R * 0.5f - wall, h * 0.85f}, {R - wall, h * 0.7f}, {R - wall, 0.008f}, {0, 0.008f}};
        o.parts = {v};
        o.materials = {glassOf(jitter(rng, 220, 235, 230, 10), 0.08f)};
        return o;
    }
    case 12:
        return can(rng, rng.range(0.11f, 0.13f));
    case 13: {
        Object o = rng.chance(0.5f) ? carton(rng, {rng.range(0.05f, 0.08f), rng.range(0.06f, 0.1f), rng.range(0.04f, 0.06f)},
                                             jitter(rng, 248, 248, 246, 3))
                                    : bottle(rng, rng.range(0.15f, 0.2f), glossy(jitter(rng, 248, 247, 244, 3), 0.2f), false);
        // Replaces the label or print colours, which could be strong, with near-whites so that the
        // product stays pale all over.
        o.materials[0].second = jitter(rng, 238, 236, 232, 5);
        o.materials[0].third = jitter(rng, 200, 200, 205, 20);
        return o;
    }
    case 14:
        return shoe(rng, rng.range(0.26f, 0.3f), jitter(rng, 32, 32, 36, 6), jitter(rng, 26, 26, 28, 4));
    case 15:
        return bag(rng, rng.range(0.28f, 0.34f), jitter(rng, 36, 30, 30, 8), rng.chance(0.5f));
    case 16:
        return shoe(rng, rng.range(0.26f, 0.3f), jitter(rng, 244, 244, 240, 4), jitter(rng, 205, 205, 208, 10));
    }
    return fruit(rng, 0.04f, 0);
}

World build(const Template &tpl, Rng &rng, int W, int H)
{
    World w;
    // Each template setting below is read along one fixed path through the random stream, so the
    // order of these steps is part of what a seed means.
    w.seed = std::uint32_t(rng.next());
    const bool dark = tpl.product == 14 || tpl.product == 15;
    const bool white = tpl.product == 13;
    w.ground = surfaceFor(tpl.surface, rng, dark, white);
    w.wall = w.ground;
    // The other set-ups never get a wall; their ground runs on to the horizon.
    if (tpl.setup == Setup::studio || tpl.setup == Setup::propsBehind || tpl.setup == Setup::propsSharp || tpl.setup == Setup::pair) {
        // A table against a wall of another finish.
        if (rng.chance(0.6f)) {
            w.wall = surfaceFor(rng.chance(0.5f) ? Surface::sweep : Surface::concrete, rng, dark, false);
            if (dark)
                w.wall.a = w.wall.a * 0.25f;
        }
        w.wallZ = rng.range(0.35f, 0.8f);
    }
    if (tpl.setup == Setup::sweep || tpl.setup == Setup::glossyFloor)
        w.wallZ = 1e9f;
    if (tpl.setup == Setup::glossyFloor)
        w.groundGloss = rng.range(0.25f, 0.45f);

    Object product = makeProduct(tpl.product, rng);
    product.pos = {0, 0, 0};
    product.yaw = rng.range(-0.9f, 0.9f);
    product.finish();
    // A slight random change in brightness keeps the product from matching the ground exactly.
    if (tpl.alike)
        product.materials[0].base = w.ground.a * rng.range(0.9f, 1.1f);
    w.objects.push_back(product);
    if (tpl.setup == Setup::propsTouching) {
        // Props standing right behind the product, overlapping it in the picture.
        const int n = 1 + rng.pick(2);
        for (int i = 0; i < n; ++i) {
            Object p = prop(rng, rng.range(1.2f, 1.8f) * (product.hi.y - product.lo.y));
            // Distances are multiples of the product's bounding radius, so overlap in the picture
            // does not depend on its size. A second prop goes to the opposite side.
            p.pos = {(i ? 1.0f : -1.0f) * rng.range(0.3f, 0.7f) * product.radius, 0, rng.range(1.1f, 1.5f) * product.radius};
            p.yaw = rng.range(-1, 1);
            p.finish();
            w.objects.push_back(p);
        }
    }
    if (tpl.setup == Setup::pair) {
        Object second = makeProduct(tpl.product == 2 ? 1 : 2, rng, true);
        second.yaw = rng.range(-0.5f, 0.5f);
        // Finished here for its width, which the spacing needs, and again below because the world
        // centre depends on the position.
        second.finish();
        // Side by side, touching.
        const float gap = 0.42f * ((product.hi.x - product.lo.x) + (second.hi.x - second.lo.x));
        second.pos = {gap, 0, -0.3f * product.radius};
        second.finish();
        w.objects.push_back(second);
    }
    if (tpl.setup == Setup::propsBehind || tpl.setup == Setup::propsSharp) {
        const int n = 1 + rng.pick(2);
        for (int i = 0; i < n; ++i) {
            Object p = prop(rng, rng.range(0.18f, 0.3f));
            p.pos = {(i ? 1.0f : -1.0f) * rng.range(0.1f, 0.22f), 0, rng.range(0.2f, 0.32f)};
            p.yaw = rng.range(-1, 1);
            p.finish();
            w.objects.push_back(p);
        }
        // Props stand up to 0.32 behind the origin, so the wall is moved back to leave them room.
        if (w.wallZ < 1e8f)
            w.wallZ = std::max(w.wallZ, 0.7f);
    }

    // The subject's corners, for framing it.
    std::vector<V3> corners;
    V3 centre;
    for (const Object &o : w.objects) {
        if (!o.subject)
            continue;
        for (int k = 0; k < 8; ++k) {
            // The three bits of k choose the low or high side on each axis. Clamping to the ground
            // drops the margin that finish adds below it.
            const V3 c{(k & 1) ? o.hi.x : o.lo.x, (k & 2) ? o.hi.y : std::max(o.lo.y, 0.0f), (k & 4) ? o.hi.z : o.lo.z};
            const float cy = std::cos(o.yaw), sy = std::sin(o.yaw);
            corners.push_back(o.pos + V3{cy * c.x - sy * c.z, c.y, sy * c.x + cy * c.z});
        }
    }
    // Never divides by zero, because the product itself is a subject and adds eight corners.
    for (const V3 &c : corners)
        centre = centre + c * (1.0f / corners.size());

    float fill = rng.range(0.55f, 0.8f); // share of the frame the product spans along its longer side
    float shiftX = rng.range(-0.08f, 0.08f), shiftY = rng.range(-0.05f, 0.05f);
    switch (tpl.setup) {
    case Setup::close:
        fill = rng.range(0.78f, 0.9f);
        break;
    case Setup::fill70:
        // The product spans about the whole frame in one direction, so the shifts are kept small.
        fill = rng.range(0.95f, 1.05f);
        shiftX = rng.range(-0.03f, 0.03f);
        shiftY = rng.range(-0.03f, 0.03f);
        break;
    case Setup::cutBottom:
        fill = rng.range(0.85f, 0.95f);
        // If the height decides the fill, 0.9 of the frame moved down by 0.24 reaches 0.45 + 0.24
        // = 0.69 from the middle, so 0.19 of the frame height is cut off.
        shiftY = rng.range(0.2f, 0.28f);
        break;
    case Setup::cutSide:
        fill = rng.range(0.6f, 0.75f);
        shiftX = rng.range(0.3f, 0.38f) * (rng.chance(0.5f) ? 1 : -1);
        break;
    case Setup::cutTop:
        fill = rng.range(0.8f, 0.9f);
        shiftY = rng.range(-0.26f, -0.18f);
        break;
    case Setup::small:
        fill = rng.range(0.26f, 0.34f);
        shiftX = rng.range(0.18f, 0.26f) * (rng.chance(0.5f) ? 1 : -1);
        shiftY = rng.range(-0.18f, 0.18f);
        break;
    default:
        break;
    }
    const float pitch = rng.range(0.18f, 0.5f), turn = rng.range(-0.3f, 0.3f);
    const float tanHalf = std::tan(rng.range(18.0f, 30.0f) * kPi / 180.0f);
    w.cam.W = W;
    w.cam.H = H;
    w.cam.tanHalf = tanHalf;
    // A unit vector from the subject towards the camera, on the -z side and raised by the pitch of
    // roughly 10 to 29 degrees.
    const V3 back = normalize(V3{std::sin(turn) * std::cos(pitch), std::sin(pitch), -std::cos(turn) * std::cos(pitch)});
    const float aspect = float(W) / H;
    // Distance until the product spans `fill` of the frame, then the aim moved so that it sits
    // off centre by the shift (beyond the frame's edge for the cut set-ups).
    float dist = 1.0f;
    float midX = 0, midY = 0;
    // The span shrinks about in proportion to distance, so scaling by span / fill closes in: 0.4
    // measured against a fill of 0.8 halves the distance. Perspective makes this inexact, hence
    // several rounds.
    for (int iteration = 0; iteration < 6; ++iteration) {
        w.cam.look(centre + back * dist, centre);
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (const V3 &c : corners) {
            const V3 v = c - w.cam.pos;
            // The lower limit stops a corner at or behind the camera from dividing by zero or
            // flipping sides.
            const float z = std::max(dot(v, w.cam.fwd), 1e-3f);
            const float sx = dot(v, w.cam.right) / (z * tanHalf * aspect), sy = dot(v, w.cam.up) / (z * tanHalf);
            x0 = std::min(x0, sx);
            x1 = std::max(x1, sx);
            y0 = std::min(y0, sy);
            y1 = std::max(y1, sy);
        }
        const float span = std::max((x1 - x0) / 2, (y1 - y0) / 2);
        // The mean of the two ends is in units from -1 to 1; halving it again gives a share of the
        // frame, the unit the shifts use.
        midX = (x0 + x1) / 4;
        midY = (y0 + y1) / 4;
        dist *= span / fill;
    }
    const float visibleH = 2 * tanHalf * dist, visibleW = visibleH * aspect;
    const V3 eye = centre + back * dist;
    // Moving the aim to the right moves the product left, hence the minus on shiftX. Picture rows
    // run downwards, so a positive shiftY lowers the product. With 0.4 metres visible across, a
    // shift of 0.35 moves the aim by 0.14 metres.
    w.cam.look(eye, centre + w.cam.right * (midX * visibleW - shiftX * visibleW) + w.cam.up * (midY * visibleH + shiftY * visibleH));
    // Checked again once the subject's centre is known, so the wall stays behind it.
    if (w.wallZ < 1e8f)
        w.wallZ = std::max(w.wallZ, centre.z + 0.25f);

    w.light = normalize(V3{rng.range(-0.9f, 0.9f), rng.range(0.7f, 1.4f), rng.range(-0.8f, 0.3f)});
    w.softness = rng.range(4, 24);
    w.key = rng.range(1.6f, 2.4f);
    w.fill = rng.range(0.2f, 0.6f);
    w.ambient = rng.range(0.35f, 0.6f);
    w.keyColour = V3{1, rng.range(0.94f, 1.0f), rng.range(0.86f, 1.0f)};
    // Props behind always get a strong blur, and other set-ups get a weak one in about three
    // scenes out of ten.
    if (tpl.setup == Setup::propsBehind)
        w.dof = rng.range(25, 45);
    else if (rng.chance(0.3f))
        w.dof = rng.range(5, 15);
    w.exposure = dark ? rng.range(1.1f, 1.3f) : rng.range(0.85f, 1.05f);
    return w;
}

float tone(float v)
{
    // A gentle shoulder, then sRGB's gamma.
    const float w2 = 6.0f;
    // Bright values are compressed and white is reached at the square root of 6, about 2.45. An
    // input of 1 becomes 0.583 and, after the gamma, about 200 of 255.
    v = v * (1 + v / w2) / (1 + v);
    return std::pow(clamp01(v), 1 / 2.2f);
}

EvaluationScenes::Scene renderWorld(const World &w, int outW, int outH, std::uint64_t finishSeed)
{
    const int W = w.cam.W, H = w.cam.H;
    cv::Mat bg(H, W, CV_32FC3), depth(H, W, CV_32F);
    // The set without the product (props, surfaces and the product's shadow).
    cv::parallel_for_(cv::Range(0, H), [&](const cv::Range &rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            cv::Vec3f *out = bg.ptr<cv::Vec3f>(y);
            float *dp = depth.ptr<float>(y);
            for (int x = 0; x < W; ++x) {
                V3 sum;
                float firstDepth = 1e9f;
                for (int s = 0; s < 4; ++s) {
                    // The low bit of s picks the column and the high bit the row, placing four
                    // samples at the quarter points of the pixel.
                    const V3 rd = w.cam.ray(x + 0.25f + 0.5f * (s & 1), y + 0.25f + 0.5f * (s >> 1));
                    // The product is left out of view here but still shadows the set, because
                    // softShadow and occlusion go through all objects.
                    const Hit o = traceObjects(w, w.cam.pos, rd, false, true);
                    const Hit b = traceBackground(w, w.cam.pos, rd);
                    V3 c;
                    float t = 1e9f;
                    if (o.t < b.t) {
                        c = shadeObject(w, o, rd);
                        t = o.t;
                    } else if (b.t < 1e8f) {
                        // The height of a pixel at this distance, stretched by the slant. At 1
                        // metre with tanHalf 0.4 and 1000 rows it is 0.8 millimetres, or 4 at a
                        // cosine of 0.2. The lower limit caps the stretch at twentyfold.
                        const float footprint = b.t * 2 * w.cam.tanHalf / H / std::max(std::abs(dot(rd, b.n)), 0.05f);
                        c = shadeBackground(w, b, footprint);
                        t = b.t;
                        if (w.groundGloss > 0 && !b.wall) {
                            const V3 rr = reflect(rd, b.n);
                            // Mirror rays may hit the product, so its reflection ends up in the
                            // background layer and not in the mask.
                            const Hit r = traceObjects(w, b.p + b.n * 1e-3f, rr, true, true);
                            const float k = w.groundGloss * (0.4f + 0.6f * std::pow(1 - std::abs(rd.y), 3.0f));
                            c = r.object >= 0 ? c * (1 - k) + shadeObject(w, r, rr) * k : c * (1 - 0.5f * k) + environment(w, rr) * (0.5f * k);
                        }
                    } else {
                        // Reached by rays above the horizon when there is no wall.
                        c = environment(w, rd) * 0.5f;
                    }
                    sum = sum + c * 0.25f;
                    // Keeping the nearest of the four depths makes a prop's rim count as prop when
                    // the blur is chosen.
                    firstDepth = std::min(firstDepth, t);
                }
                out[x] = cv::Vec3f(sum.x, sum.y, sum.z);
                dp[x] = firstDepth;
            }
        }
    });
    // Depth of field behind the product: blur grows with the distance behind the focus.
    float focus = 1e9f;
    for (const Object &o : w.objects)
        if (o.subject)
            focus = std::min(focus, length(o.centre - w.cam.pos));
    if (w.dof > 0) {
        // The blur is tied to the rendered width, so a scene looks equally soft at different
        // sizes.
        const float scale = W / 2000.0f;
        std::array<cv::Mat, 4> levels;
        const float sigmas[4] = {0, 0.33f, 0.66f, 1.0f};
        const float maxSigma = w.dof * scale;
        for (int i = 0; i < 4; ++i) {
            if (sigmas[i] == 0)
                levels[size_t(i)] = bg;
            else
                cv::GaussianBlur(bg, levels[size_t(i)], cv::Size(0, 0), sigmas[i] * maxSigma);
        }
        cv::Mat blurred(H, W, CV_32FC3);
        // Blending between four ready blurs stands in for a separate blur per pixel.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const float d = depth.at<float>(y, x);
                // Depths up to the focus clamp to 0 and stay sharp. With the focus at 1 and a
                // depth of 1.5 the amount is 2.2, a mix of 80 percent of level 2 and 20 percent of
                // level 3.
                const float amount = clamp01((1.0f - focus / std::max(d, 1e-3f)) * 2.2f) * 3.0f;
                // Capped at 2 so that i0 + 1 stays within the four levels; an amount of 3 then
                // gives f = 1, the strongest blur.
                const int i0 = std::min(int(amount), 2);
                const float f = std::min(amount - i0, 1.0f);
                blurred.at<cv::Vec3f>(y, x) = levels[size_t(i0)].at<cv::Vec3f>(y, x) * (1 - f) + levels[size_t(i0 + 1)].at<cv::Vec3f>(y, x) * f;
            }
        bg = blurred;
    }

    // The product over it, with its exact coverage: 2 x 2 samples, 4 x 4 along its outline.
    cv::Mat cover(H, W, CV_32F), colour(H, W, CV_32FC3);
    // Returns the share of an n by n grid that sees the product, and the colour already weighted
    // by that share. The product is drawn after the blur, so it stays sharp and does not smear
    // into the set.
    const auto sampleSubject = [&](int x, int y, int n, float &cov, V3 &col) {
        cov = 0;
        col = {};
        for (int sy = 0; sy < n; ++sy)
            for (int sx = 0; sx < n; ++sx) {
                const float px = x + (sx + 0.5f) / n, py = y + (sy + 0.5f) / n;
                const V3 rd = w.cam.ray(px, py);
                const Hit s = traceObjects(w, w.cam.pos, rd, true, false);
                if (s.object < 0)
                    continue;
                const Hit o = traceObjects(w, w.cam.pos, rd, false, true);
                // A prop in front of the product hides it, so such samples count neither in the
                // colour nor in the mask.
                if (o.t < s.t)
                    continue;
                const Material &m = w.objects[size_t(s.object)].materials[size_t(s.material)];
                V3 c;
                if (m.glass) {
                    // What lies behind, bent by the glass, tinted, with the room reflected.
                    const V3 n = s.n;
                    const float nv = std::max(-dot(n, rd), 0.0f);
                    const float fres = 0.05f + 0.95f * std::pow(1 - nv, 4.0f);
                    // Instead of tracing a bent ray, the finished background is read at a shifted
                    // pixel. The shift is zero where the glass faces the camera and grows to 8
                    // percent of the width at its rim.
                    const float bend = (1 - nv) * 0.08f * W;
                    const V3 side = n - rd * dot(n, rd);
                    // The clamps keep the shifted position inside the picture near the frame's
                    // edge.
                    const float bx = std::clamp(px - dot(side, w.cam.right) * bend, 0.0f, W - 1.0f);
                    const float by = std::clamp(py + dot(side, w.cam.up) * bend, 0.0f, H - 1.0f);
                    const cv::Vec3f behind = bg.at<cv::Vec3f>(int(by), int(bx));
                    V3 through{behind[0], behind[1], behind[2]};
                    const V3 albedo = materialAlbedo(m, s.local, w.objects[size_t(s.object)].dirToLocal(n));
                    // Relies on materialAlbedo handing back the exact base colour off the label,
                    // which is why plain equality is enough.
                    const bool onLabel = m.pattern == Pattern::label && !(albedo.x == m.base.x && albedo.y == m.base.y && albedo.z == m.base.z);
                    if (onLabel) {
                        c = shadeObject(w, s, rd);
                    } else {
                        through = mix(through, through * m.base * 1.6f, m.tint) * (0.92f - 0.3f * m.tint);
                        const V3 l = normalize(w.light);
                        const V3 h = normalize(l - rd);
                        const float spec = std::pow(std::max(dot(n, h), 0.0f), m.gloss) * 4.0f;
                        c = through * (1 - fres) + environment(w, reflect(rd, n)) * (fres * 0.9f) + w.keyColour * (w.key * spec * 0.2f);
                    }
                } else {
                    c = shadeObject(w, s, rd);
                }
                // Glass counts as fully covered although the background shows through it, so the
                // mask is solid there.
                cov += 1.0f / (n * n);
                col = col + c * (1.0f / (n * n));
            }
    };
    // Rows are split between threads and a thread writes to its own rows alone; the world and the
    // background are just read.
    cv::parallel_for_(cv::Range(0, H), [&](const cv::Range &rows) {
        for (int y = rows.start; y < rows.end; ++y)
            for (int x = 0; x < W; ++x) {
                float cov;
                V3 col;
                sampleSubject(x, y, 2, cov, col);
                cover.at<float>(y, x) = cov;
                colour.at<cv::Vec3f>(y, x) = cv::Vec3f(col.x, col.y, col.z);
            }
    });
    cv::Mat edge;
    {
        cv::Mat lo, hi;
        // An empty kernel means a 3 by 3 neighbourhood. Where its largest and smallest coverage
        // differ, the outline runs through or beside the pixel.
        cv::erode(cover, lo, cv::Mat());
        cv::dilate(cover, hi, cv::Mat());
        edge = (hi - lo) > 1e-4f;
    }
    cv::parallel_for_(cv::Range(0, H), [&](const cv::Range &rows) {
        for (int y = rows.start; y < rows.end; ++y)
            for (int x = 0; x < W; ++x) {
                if (!edge.at<uchar>(y, x))
                    continue;
                float cov;
                V3 col;
                // Replaces the four-sample result with sixteen samples. The edge map was finished
                // beforehand, so these writes do not change which pixels are visited.
                sampleSubject(x, y, 4, cov, col);
                cover.at<float>(y, x) = cov;
                colour.at<cv::Vec3f>(y, x) = cv::Vec3f(col.x, col.y, col.z);
            }
    });

    // Compose, tone map, then the camera's own finish at the output size.
    cv::Mat photo(H, W, CV_8UC3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float a = cover.at<float>(y, x);
            // The product's colour already carries its coverage, so the background alone is
            // weighted here; multiplying by a again would darken the rim.
            const cv::Vec3f c = colour.at<cv::Vec3f>(y, x) + bg.at<cv::Vec3f>(y, x) * (1 - a);
            cv::Vec3b &o = photo.at<cv::Vec3b>(y, x);
            for (int k = 0; k < 3; ++k)
                o[k] = cv::saturate_cast<uchar>(255.0f * tone(c[k] * w.exposure));
        }
    cv::Mat big, truthBig;
    cv::resize(photo, big, cv::Size(outW, outH), 0, 0, cv::INTER_CUBIC);
    // Linear here, since cubic enlargement can overshoot past 0 and 1 at a sharp edge. Both
    // results have the same size, so mask and photo stay aligned.
    cv::resize(cover, truthBig, cv::Size(outW, outH), 0, 0, cv::INTER_LINEAR);
    Rng rng{finishSeed};
    const float noise = rng.range(1.5f, 4.0f), vignette = rng.range(0.1f, 0.35f);
    cv::Mat gauss(outH, outW, CV_32F);
    cv::randn(gauss, 0, noise);
    for (int y = 0; y < outH; ++y) {
        cv::Vec3b *row = big.ptr<cv::Vec3b>(y);
        const float *g = gauss.ptr<float>(y);
        for (int x = 0; x < outW; ++x) {
            const float dx = (x - outW / 2.0f) / outW, dy = (y - outH / 2.0f) / outH;
            // In a corner dx and dy are both 0.5, the bracket times 2 is 1, and the brightness
            // falls by the full vignette: 0.3 leaves 70 percent.
            const float v = 1.0f - vignette * (dx * dx + dy * dy) * 2;
            // One noise value per pixel is shared by the channels at strengths of 0.7, 0.85 and
            // 1.0, so the grain is mostly grey and strongest in blue.
            for (int k = 0; k < 3; ++k)
                row[x][k] = cv::saturate_cast<uchar>(row[x][k] * v + g[x] * (0.7f + 0.3f * k / 2.0f));
        }
    }
    // The image borrows the matrix's memory, so big has to stay alive and unchanged until the save
    // is done.
    QImage rgbImage(big.data, outW, outH, int(big.step), QImage::Format_RGB888);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        rgbImage.save(&buffer, "JPEG", 88 + int(rng.range(0, 8)));
    }
    EvaluationScenes::Scene scene;
    // The photo is decoded back from the file, so it shows the JPEG's losses and its pixels agree
    // with the bytes kept in the scene.
    scene.photo = QImage::fromData(jpeg, "JPEG").convertToFormat(QImage::Format_RGB32);
    scene.file = jpeg;
    scene.truth = QImage(outW, outH, QImage::Format_Grayscale8);
    for (int y = 0; y < outH; ++y) {
        uchar *t = scene.truth.scanLine(y);
        const float *c = truthBig.ptr<float>(y);
        for (int x = 0; x < outW; ++x)
            t[x] = uchar(std::lround(255.0f * clamp01(c[x])));
    }
    return scene;
}

std::uint64_t seedOf(Split split, int index)
{
    // The two splits start far apart, and 48 scenes at a step of 7919 move by less than 380,000,
    // so no seed is shared between them.
    return (split == Split::tuning ? 0x51ED0000ull : 0xA11CE000ull) + std::uint64_t(index) * 7919ull;
}

// More than the 32 templates: scenes 32 to 47 use the first sixteen again with other seeds.
constexpr int kPerSplit = 48;

} // namespace

int count(Split)
{
    // Both splits have the same size, so the argument is not looked at.
    return kPerSplit;
}

QString name(Split split, int index)
{
    const Template &t = kTemplates[size_t(index % int(kTemplates.size()))];
    // Index 5 of the tuning split gives t05-shoe-plaid, and index 37 uses the same template as
    // t37-shoe-plaid.
    return QStringLiteral("%1%2-%3").arg(split == Split::tuning ? QLatin1Char('t') : QLatin1Char('h')).arg(index, 2, 10, QLatin1Char('0')).arg(QLatin1String(t.name));
}

// The random draws do not depend on longSide, so a scene keeps its content when asked for at
// another size.
EvaluationScenes::Scene render(Split split, int index, int longSide)
{
    const Template &t = kTemplates[size_t(index % int(kTemplates.size()))];
    Rng rng{seedOf(split, index)};
    const bool portrait = rng.chance(0.35f);
    const int outLong = longSide, outShort = longSide * 3 / 4;
    const int outW = portrait ? outShort : outLong, outH = portrait ? outLong : outShort;
    // Traced at half the output size, which quarters the work, and enlarged in renderWorld. A long
    // side of 3000 gives 3000 by 2250, traced at 1500 by 1125.
    const World w = build(t, rng, outW / 2, outH / 2);
    // The finishing seed is drawn after build, so it depends on how many draws the scene took.
    EvaluationScenes::Scene scene = renderWorld(w, outW, outH, rng.next());
    scene.name = name(split, index);
    return scene;
}

} // namespace ShadedScenes
