// The constant polygon meshes of the tank: a vertex table, a face list in
// which each face ends with -1 and the list with one more -1, and one normal
// per face, filled once at start-up.
#pragma once

#include "sim/vec3.h"

struct PolygonMesh {
    const Vec3* vertices;
    const int* faces;
    Vec3* faceNormals;  // one per face, in face order; zero until computed
};

extern const PolygonMesh tankGlassMesh;
extern const PolygonMesh waterMesh;
extern const PolygonMesh tankBaseMesh;
extern const PolygonMesh lidMesh;
extern const PolygonMesh overhangMesh;

// Number of faces in a face list (at least one by the format).
int countFaces(const int* faces);

// Normal of each face from its first three vertices P1, P2, P3:
// (P3 - P2) x (P1 - P2), normalised; collinear points give the zero vector.
void computeFaceNormals(const Vec3* vertices, const int* faces, Vec3* faceNormals);

// The five meshes, in start-up order: glass, water, base, lid, overhang.
void computeAllMeshFaceNormals();

// Each face as one GL_POLYGON with its face normal, in list order, with
// whatever state the caller has set.
void drawMeshFilled(const Vec3* vertices, const int* faces, const Vec3* faceNormals);
void drawMeshFilled(const PolygonMesh& mesh);

// The same with one GL_LINE_LOOP per face.
void drawMeshOutline(const Vec3* vertices, const int* faces, const Vec3* faceNormals);
void drawMeshOutline(const PolygonMesh& mesh);
