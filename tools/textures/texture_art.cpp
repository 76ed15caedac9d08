#include "tools/textures/texture_art.h"

#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;

struct Rgb {
    double r, g, b;
};

Rgb mixRgb(const Rgb& a, const Rgb& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scaleRgb(const Rgb& c, double k) { return {c.r * k, c.g * k, c.b * k}; }

double clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

double unitHash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    return hashLattice(x, y, seed) / 4294967296.0;
}

// Quintic fade: smooth value noise without creases at the lattice lines.
double fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

int wrapIndex(long long i, int n) {
    const long long m = i % n;
    return static_cast<int>(m < 0 ? m + n : m);
}

void storeTexel(ArtImage& image, int x, int y, const Rgb& c) {
    std::uint8_t* p = &image[(static_cast<std::size_t>(y) * kArtSize + x) * 4];
    p[0] = static_cast<std::uint8_t>(std::lround(clamp01(c.r) * 255.0));
    p[1] = static_cast<std::uint8_t>(std::lround(clamp01(c.g) * 255.0));
    p[2] = static_cast<std::uint8_t>(std::lround(clamp01(c.b) * 255.0));
    p[3] = 255;
}

// Sand palette and pattern strengths.
const Rgb kSandLight = {0.95, 0.85, 0.66};
const Rgb kSandDark = {0.82, 0.68, 0.48};
const Rgb kGrainDark = {0.62, 0.47, 0.33};
const Rgb kGrainLight = {1.00, 0.97, 0.90};
constexpr int kRippleWavesS = 18;  // whole waves across the image keep it tileable
constexpr int kRippleWavesT = 7;
constexpr double kRippleWander = 4.0;  // radians of crest wander
constexpr double kRippleDepth = 0.075;
constexpr double kGrainDepth = 0.10;
constexpr double kDarkGrainShare = 0.015;
constexpr double kLightGrainShare = 0.012;

Rgb sandTexel(int x, int y) {
    const double fx = x, fy = y;
    const double patch = tileFractal(fx, fy, 4, 4, 4, 11);
    Rgb c = mixRgb(kSandDark, kSandLight, 0.25 + 0.75 * patch);

    // Ripples: a tilted plane wave whose phase is pushed around by smooth
    // noise, with a second harmonic so crests are sharper than troughs, and
    // a strength that fades over the floor so some patches lie flat.
    const double wander = (tileFractal(fx, fy, 4, 4, 3, 23) - 0.5) * 2.0 * kRippleWander;
    const double phase =
        kTwoPi * (kRippleWavesS * fx + kRippleWavesT * fy) / kArtSize + wander;
    const double crest = std::sin(phase) + 0.35 * std::sin(2.0 * phase + 1.2);
    const double strength = 0.45 + 0.55 * tileFractal(fx, fy, 2, 2, 2, 37);
    c = scaleRgb(c, 1.0 + kRippleDepth * strength * crest);

    // Grain two texels wide on a finer per-texel speckle.
    const double grain = 0.6 * (tileNoise(fx, fy, 128, 128, 41) - 0.5) +
                         0.4 * (unitHash(x, y, 43) - 0.5);
    c = scaleRgb(c, 1.0 + 2.0 * kGrainDepth * grain);

    const double pick = unitHash(x, y, 47);
    if (pick < kDarkGrainShare) c = mixRgb(c, kGrainDark, 0.6);
    else if (pick > 1.0 - kLightGrainShare) c = mixRgb(c, kGrainLight, 0.5);
    return c;
}

// Table-top palette and layout.
const Rgb kWoodLight = {0.80, 0.58, 0.36};
const Rgb kWoodDark = {0.52, 0.33, 0.18};
const Rgb kGrainLine = {0.36, 0.21, 0.11};
constexpr int kBoards = 8;
constexpr int kBoardRows = kArtSize / kBoards;
constexpr double kRingsPerRow = 0.22;
constexpr double kGrainWave = 5.0;  // rows the grain lines wander
// Board-local position scaled so a board spans less than one noise period:
// the noise then breaks at the butt joint instead of running through it.
constexpr double kBoardSpan = 0.8;

struct Board {
    int joint;       // column of the butt joint
    double tone;     // 0 dark .. 1 light
    double ringOffset;
    std::uint32_t seed;
};

Board boardAt(int index) {
    const std::uint32_t i = static_cast<std::uint32_t>(index);
    Board b;
    b.joint = static_cast<int>(hashLattice(i, 1, 101) % kArtSize);
    b.tone = 0.3 + 0.6 * unitHash(i, 2, 101);
    b.ringOffset = 40.0 * unitHash(i, 3, 101);
    b.seed = hashLattice(i, 4, 101);
    return b;
}

Rgb tableTopTexel(int x, int y) {
    const int boardIndex = y / kBoardRows;
    const int row = y % kBoardRows;
    const Board board = boardAt(boardIndex);
    // Column measured from the joint: continuous across the image's edge,
    // broken only at the joint itself.
    const int along = wrapIndex(static_cast<long long>(x) - board.joint, kArtSize);
    const double u = along * kBoardSpan;
    const double fy = y;

    Rgb c = mixRgb(kWoodDark, kWoodLight, board.tone);

    // Growth rings seen edge-on: thin dark lines running along the board,
    // wavy where the noise pushes them.
    const double wave = (tileFractal(u, fy, 3, 16, 3, board.seed) - 0.5) * 2.0 * kGrainWave;
    const double ring = (row + wave + board.ringOffset) * kRingsPerRow;
    const double line = std::pow(0.5 + 0.5 * std::cos(kTwoPi * ring), 6.0);
    const double lineStrength = 0.2 + 0.4 * tileNoise(u, fy, 6, 32, board.seed + 3u);
    c = mixRgb(c, kGrainLine, lineStrength * line);

    // Long fibres: noise stretched along the board, and a faint speckle.
    const double fibre = tileNoise(u, fy, 10, kArtSize, board.seed ^ 0x5bd1e995u) - 0.5;
    const double speck = unitHash(x, y, 131) - 0.5;
    c = scaleRgb(c, 1.0 + 0.16 * fibre + 0.05 * speck);

    // Broad sheen of the varnish, continuous over the boards.
    c = scaleRgb(c, 0.92 + 0.13 * tileFractal(x, fy, 2, 2, 2, 137));

    // Seams: a dark gap at the first row of each board, bevelled edges
    // beside it, and the butt joint across the board.
    if (row == 0) c = scaleRgb(c, 0.45);
    else if (row == 1 || row == kBoardRows - 1) c = scaleRgb(c, 0.82);
    if (along == 0) c = scaleRgb(c, 0.5);
    else if (along == 1 || along == kArtSize - 1) c = scaleRgb(c, 0.85);
    return c;
}

ArtImage paint(Rgb (*texel)(int, int)) {
    ArtImage image(kArtBytes);
    for (int y = 0; y < kArtSize; ++y) {
        for (int x = 0; x < kArtSize; ++x) storeTexel(image, x, y, texel(x, y));
    }
    return image;
}

}  // namespace

std::uint32_t hashLattice(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

double tileNoise(double x, double y, int cellsX, int cellsY, std::uint32_t seed) {
    const double gx = x * cellsX / kArtSize;
    const double gy = y * cellsY / kArtSize;
    const double x0 = std::floor(gx), y0 = std::floor(gy);
    const double tx = fade(gx - x0), ty = fade(gy - y0);
    const int ix = wrapIndex(static_cast<long long>(x0), cellsX);
    const int iy = wrapIndex(static_cast<long long>(y0), cellsY);
    const int jx = (ix + 1) % cellsX;
    const int jy = (iy + 1) % cellsY;
    const double v00 = unitHash(ix, iy, seed), v10 = unitHash(jx, iy, seed);
    const double v01 = unitHash(ix, jy, seed), v11 = unitHash(jx, jy, seed);
    const double top = v00 + (v10 - v00) * tx;
    const double bottom = v01 + (v11 - v01) * tx;
    return top + (bottom - top) * ty;
}

double tileFractal(double x, double y, int cellsX, int cellsY, int octaves, std::uint32_t seed) {
    double sum = 0.0, weight = 1.0, total = 0.0;
    for (int o = 0; o < octaves; ++o) {
        sum += weight * tileNoise(x, y, cellsX << o, cellsY << o, seed + 7919u * o);
        total += weight;
        weight *= 0.5;
    }
    return sum / total;
}

ArtImage paintSand() { return paint(sandTexel); }

ArtImage paintTableTop() { return paint(tableTopTexel); }
