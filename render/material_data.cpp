// Material and lamp tables. Columns: ambient, diffuse, specular, emission
// (RGBA each), shininess; lamps: ambient, diffuse, specular, attenuation,
// position.
#include "render/materials.h"

// clang-format off
const Material bubbleMaterial    = {{0.5f, 0.5f, 0.5f, 0.4f}, {0.2f, 0.7f, 0.7f, 0.4f}, {0.6f, 0.8f, 0.8f, 0.4f}, {0.1f, 0.1f, 0.1f, 0.0f}, 10.0f};
// Specular repeats the diffuse colour and the exponent of 2 spreads it wide, giving a dull sheen
// rather than a spot.
const Material groundMaterial    = {{0.5f, 0.5f, 0.35f, 1.0f}, {0.5f, 0.5f, 0.35f, 1.0f}, {0.5f, 0.5f, 0.35f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 2.0f};
// The exponent of 40 keeps the highlight small. drawPeriscope loads this record again because
// drawPropeller has replaced the material by then.
const Material hullMaterial      = {{0.5f, 0.5f, 0.2f, 1.0f}, {0.5f, 0.5f, 0.2f, 1.0f}, {0.9f, 0.9f, 0.3f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 40.0f};
const Material propellerMaterial = {{0.4f, 0.4f, 0.4f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}, {0.8f, 0.8f, 0.8f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 50.0f};
const Material lensMaterial      = {{0.2f, 0.2f, 0.4f, 1.0f}, {0.4f, 0.4f, 0.6f, 1.0f}, {0.7f, 0.7f, 0.9f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 50.0f};
// Blending uses the diffuse alpha: at 0.2 a face adds a fifth of its lit colour and keeps four
// fifths of what is behind it.
const Material glassMaterial     = {{0.2f, 0.2f, 0.2f, 0.1f}, {0.2f, 0.7f, 0.7f, 0.2f}, {0.6f, 0.8f, 0.8f, 0.2f}, {0.0f, 0.0f, 0.0f, 0.0f}, 10.0f};
const Material waterMaterial     = {{0.4f, 0.4f, 0.6f, 0.2f}, {0.5f, 0.5f, 0.7f, 0.3f}, {0.6f, 0.6f, 0.8f, 0.3f}, {0.0f, 0.0f, 0.0f, 0.0f}, 5.0f};
const Material baseMaterial      = {{0.6f, 0.4f, 0.3f, 1.0f}, {0.6f, 0.4f, 0.3f, 1.0f}, {0.6f, 0.4f, 0.3f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 2.0f};
// Ambient is zero because drawSeaFloorSurface supplies that term per cell. With an exponent of 0
// the specular factor is 1 wherever the lamp faces the surface, so specular adds evenly there.
const Material seaFloorMaterial  = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.15f, 0.05f, 0.0f, 1.0f}, {0.15f, 0.05f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f};
const Material lidMaterial       = {{0.3f, 0.3f, 0.3f, 1.0f}, {0.3f, 0.3f, 0.3f, 1.0f}, {0.3f, 0.3f, 0.3f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 2.0f};
// Loaded for back faces, with ventOuterMaterial for front faces; the pair needs two-sided lighting
// to show.
const Material ventInnerMaterial = {{0.8f, 0.3f, 0.3f, 1.0f}, {0.8f, 0.3f, 0.3f, 1.0f}, {0.8f, 0.3f, 0.3f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 2.0f};
const Material ventOuterMaterial = {{0.6f, 0.6f, 0.3f, 1.0f}, {0.6f, 0.6f, 0.3f, 1.0f}, {0.6f, 0.6f, 0.3f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 2.0f};
const Material overhangMaterial  = {{0.6f, 0.6f, 0.3f, 1.0f}, {0.6f, 0.6f, 0.3f, 1.0f}, {0.6f, 0.6f, 0.3f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 2.0f};
// Red and green emission are already at 1, so the spheres look lit whatever lamp light reaches
// them.
const Material lampMaterial      = {{0.9f, 0.9f, 0.9f, 1.0f}, {0.9f, 0.9f, 0.9f, 1.0f}, {0.9f, 0.9f, 0.9f, 1.0f}, {1.0f, 1.0f, 0.9f, 1.0f}, 6.0f};

// Ordered by x = -9, 0, 9 at z = -6, then at z = 6, as drawLamps places its spheres. drawLamps
// holds its own copy of these numbers, so moving a lamp means changing both.
const LightSource lights[kLampCount] = {
    {{0.9f, 0.9f, 0.9f, 1.0f}, {0.9f, 0.9f, 0.9f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {-9.0f, 16.0f, -6.0f, 1.0f}},
    {{0.9f, 0.9f, 0.9f, 1.0f}, {0.9f, 0.9f, 0.9f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, { 0.0f, 16.0f, -6.0f, 1.0f}},
    {{0.9f, 0.9f, 0.9f, 1.0f}, {0.9f, 0.9f, 0.9f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, { 9.0f, 16.0f, -6.0f, 1.0f}},
    {{0.9f, 0.9f, 0.9f, 1.0f}, {0.9f, 0.9f, 0.9f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {-9.0f, 16.0f,  6.0f, 1.0f}},
    {{0.9f, 0.9f, 0.9f, 1.0f}, {0.9f, 0.9f, 0.9f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, { 0.0f, 16.0f,  6.0f, 1.0f}},
    {{0.9f, 0.9f, 0.9f, 1.0f}, {0.9f, 0.9f, 0.9f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, { 9.0f, 16.0f,  6.0f, 1.0f}},
};
// clang-format on
