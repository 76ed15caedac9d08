// The two texture pictures, painted from a small integer hash and tileable
// value noise so that every build writes the same bytes and both images
// repeat without a visible seam.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kArtSize = 256;                            // texels a side
constexpr int kArtBytes = kArtSize * kArtSize * 4;       // 262,144 RGBA bytes

// Image as stored in the .raw files: row after row, first row at t = 0,
// four bytes (R, G, B, A) a texel.
using ArtImage = std::vector<std::uint8_t>;

// Fine warm sand for the sea floor: soft grain, a few darker and lighter
// grains, and wind ripples whose crests wander a little.
ArtImage paintSand();

// A wooden table top for the ground plane: eight boards along s, each with
// its own tone, wavy grain and one butt joint, separated by dark seams.
ArtImage paintTableTop();

// Hash of two lattice coordinates and a seed, spread over 32 bits.
std::uint32_t hashLattice(std::uint32_t x, std::uint32_t y, std::uint32_t seed);

// Value noise in [0, 1] at texel position (x, y) on a lattice of
// cellsX x cellsY cells over the image, wrapped at the image's edge so that
// x and x + kArtSize give the same value (likewise y).
double tileNoise(double x, double y, int cellsX, int cellsY, std::uint32_t seed);

// Sum of `octaves` layers of tileNoise, each with twice the cells and half
// the weight of the one before; normalised to [0, 1].
double tileFractal(double x, double y, int cellsX, int cellsY, int octaves, std::uint32_t seed);
