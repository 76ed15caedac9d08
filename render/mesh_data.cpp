// Vertex tables and face lists of the five tank meshes. Each face is its
// vertex indices followed by -1; the list ends with one more -1. The normal
// arrays are filled at start-up.
#include "render/meshes.h"

namespace {

// clang-format off

// The glass: a box 36 x 15 x 24, open at the top, side walls doubled (inner,
// outer), bottom facing down.
const Vec3 tankGlassVertices[8] = {
    {-18.0f,  0.0f, -12.0f},  // 0
    {-18.0f,  0.0f,  12.0f},  // 1
    { 18.0f,  0.0f,  12.0f},  // 2
    { 18.0f,  0.0f, -12.0f},  // 3
    {-18.0f, 15.0f, -12.0f},  // 4
    {-18.0f, 15.0f,  12.0f},  // 5
    { 18.0f, 15.0f,  12.0f},  // 6
    { 18.0f, 15.0f, -12.0f},  // 7
};
const int tankGlassFaces[46] = {
    4, 5, 1, 0, -1,  // 0 wall x = -18, inner side
    5, 6, 2, 1, -1,  // 1 wall z = 12, inner side
    6, 7, 3, 2, -1,  // 2 wall x = 18, inner side
    7, 4, 0, 3, -1,  // 3 wall z = -12, inner side
    0, 1, 5, 4, -1,  // 4 wall x = -18, outer side
    1, 2, 6, 5, -1,  // 5 wall z = 12, outer side
    2, 3, 7, 6, -1,  // 6 wall x = 18, outer side
    3, 0, 4, 7, -1,  // 7 wall z = -12, outer side
    3, 2, 1, 0, -1,  // 8 bottom, facing down
    -1,
};
Vec3 tankGlassNormals[9];

// The water: the glass footprint, 12 high, walls doubled, bottom facing
// down, surface doubled (underside, upper side).
const Vec3 waterVertices[8] = {
    {-18.0f,  0.0f, -12.0f},  // 0
    {-18.0f,  0.0f,  12.0f},  // 1
    { 18.0f,  0.0f,  12.0f},  // 2
    { 18.0f,  0.0f, -12.0f},  // 3
    {-18.0f, 12.0f, -12.0f},  // 4
    {-18.0f, 12.0f,  12.0f},  // 5
    { 18.0f, 12.0f,  12.0f},  // 6
    { 18.0f, 12.0f, -12.0f},  // 7
};
const int waterFaces[56] = {
    4, 5, 1, 0, -1,  // 0 wall x = -18, inner side
    5, 6, 2, 1, -1,  // 1 wall z = 12, inner side
    6, 7, 3, 2, -1,  // 2 wall x = 18, inner side
    7, 4, 0, 3, -1,  // 3 wall z = -12, inner side
    0, 1, 5, 4, -1,  // 4 wall x = -18, outer side
    1, 2, 6, 5, -1,  // 5 wall z = 12, outer side
    2, 3, 7, 6, -1,  // 6 wall x = 18, outer side
    3, 0, 4, 7, -1,  // 7 wall z = -12, outer side
    3, 2, 1, 0, -1,  // 8 bottom, facing down
    7, 6, 5, 4, -1,  // 9 surface, underside
    4, 5, 6, 7, -1,  // 10 surface, upper side
    -1,
};
Vec3 waterNormals[11];

// The base: a frustum from 38 x 26 at y = 0 to 36 x 24 at y = 1, four sloped
// sides and the top, no bottom.
const Vec3 tankBaseVertices[8] = {
    {-19.0f,  0.0f, -13.0f},  // 0
    {-19.0f,  0.0f,  13.0f},  // 1
    { 19.0f,  0.0f,  13.0f},  // 2
    { 19.0f,  0.0f, -13.0f},  // 3
    {-18.0f,  1.0f, -12.0f},  // 4
    {-18.0f,  1.0f,  12.0f},  // 5
    { 18.0f,  1.0f,  12.0f},  // 6
    { 18.0f,  1.0f, -12.0f},  // 7
};
const int tankBaseFaces[26] = {
    0, 1, 5, 4, -1,  // 0 side towards -x
    1, 2, 6, 5, -1,  // 1 side towards +z
    2, 3, 7, 6, -1,  // 2 side towards +x
    3, 0, 4, 7, -1,  // 3 side towards -z
    4, 5, 6, 7, -1,  // 4 top
    -1,
};
Vec3 tankBaseNormals[5];

// The lid: a hipped roof from a 36 x 24 rim at y = 15 to a 24 x 12 top at
// y = 18; every face doubled so it shows from outside and from underneath.
const Vec3 lidVertices[8] = {
    {-18.0f, 15.0f, -12.0f},  // 0
    {-18.0f, 15.0f,  12.0f},  // 1
    { 18.0f, 15.0f,  12.0f},  // 2
    { 18.0f, 15.0f, -12.0f},  // 3
    {-12.0f, 18.0f,  -6.0f},  // 4
    {-12.0f, 18.0f,   6.0f},  // 5
    { 12.0f, 18.0f,   6.0f},  // 6
    { 12.0f, 18.0f,  -6.0f},  // 7
};
const int lidFaces[51] = {
    0, 1, 5, 4, -1,  // 0 slope towards -x, outer side
    1, 2, 6, 5, -1,  // 1 slope towards +z, outer side
    2, 3, 7, 6, -1,  // 2 slope towards +x, outer side
    3, 0, 4, 7, -1,  // 3 slope towards -z, outer side
    4, 5, 1, 0, -1,  // 4 slope towards -x, inner side
    5, 6, 2, 1, -1,  // 5 slope towards +z, inner side
    6, 7, 3, 2, -1,  // 6 slope towards +x, inner side
    7, 4, 0, 3, -1,  // 7 slope towards -z, inner side
    4, 5, 6, 7, -1,  // 8 top, upper side
    7, 6, 5, 4, -1,  // 9 top, underside
    -1,
};
Vec3 lidNormals[10];

// The overhang: a closed box 10 x 0.1 x 5 with its top at y = 0.
const Vec3 overhangVertices[8] = {
    {-5.0f, -0.1f, -2.5f},  // 0
    {-5.0f, -0.1f,  2.5f},  // 1
    { 5.0f, -0.1f,  2.5f},  // 2
    { 5.0f, -0.1f, -2.5f},  // 3
    {-5.0f,  0.0f, -2.5f},  // 4
    {-5.0f,  0.0f,  2.5f},  // 5
    { 5.0f,  0.0f,  2.5f},  // 6
    { 5.0f,  0.0f, -2.5f},  // 7
};
const int overhangFaces[31] = {
    0, 1, 5, 4, -1,  // 0 end x = -5
    1, 2, 6, 5, -1,  // 1 side z = 2.5
    2, 3, 7, 6, -1,  // 2 end x = 5
    3, 0, 4, 7, -1,  // 3 side z = -2.5
    3, 2, 1, 0, -1,  // 4 underside
    4, 5, 6, 7, -1,  // 5 top
    -1,
};
Vec3 overhangNormals[6];

// clang-format on

}  // namespace

const PolygonMesh tankGlassMesh = {tankGlassVertices, tankGlassFaces, tankGlassNormals};
const PolygonMesh waterMesh = {waterVertices, waterFaces, waterNormals};
const PolygonMesh tankBaseMesh = {tankBaseVertices, tankBaseFaces, tankBaseNormals};
const PolygonMesh lidMesh = {lidVertices, lidFaces, lidNormals};
const PolygonMesh overhangMesh = {overhangVertices, overhangFaces, overhangNormals};
