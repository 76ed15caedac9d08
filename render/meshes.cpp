/*
 * Counts faces, computes one normal per face and draws, all through one shared walk over a
 * -1-terminated face list. The face number from that walk indexes the normal array both when
 * computing and when drawing, so computeAllMeshFaceNormals has to run before the first draw.
 */
#include "render/meshes.h"

#include "render/gl_headers.h"

namespace {

// One pass over the face list, calling visit(first index, face number)
// for every face; the first face is always taken, as the format guarantees.
template <typename FaceVisitor>
void forEachFace(const int* faces, FaceVisitor visit) {
    // In tankGlassFaces, face 0 starts at 0 and its -1 is at 4, so face 1 starts at 5. Face 8 ends
    // at 44, and the -1 at 45 stops the walk.
    int at = 0;
    int face = 0;
    do {
        visit(at, face);
        while (faces[at] != -1) {
            ++at;
        }
        ++at;
        ++face;
    } while (faces[at] != -1);
}

void drawMeshFaces(GLenum primitive, const Vec3* vertices, const int* faces,
                   const Vec3* faceNormals) {
    forEachFace(faces, [&](int at, int face) {
        glBegin(primitive);
        glNormal3fv(&faceNormals[face].x);
        for (int k = at; faces[k] != -1; ++k) {
            glVertex3fv(&vertices[faces[k]].x);
        }
        glEnd();
    });
}

}  // namespace

int countFaces(const int* faces) {
    int count = 0;
    forEachFace(faces, [&](int, int) { ++count; });
    return count;
}

void computeFaceNormals(const Vec3* vertices, const int* faces, Vec3* faceNormals) {
    forEachFace(faces, [&](int at, int face) {
        // The normal points to the side from which the corners run counter-clockwise. For the base
        // top 4, 5, 6: u = (36, 0, 0), v = (0, 0, -24), the product is (0, 864, 0) and the normal
        // (0, 1, 0).
        const Vec3& p1 = vertices[faces[at]];
        const Vec3& p2 = vertices[faces[at + 1]];
        const Vec3& p3 = vertices[faces[at + 2]];
        const Vec3 u{static_cast<float>(double(p3.x) - p2.x), static_cast<float>(double(p3.y) - p2.y),
                     static_cast<float>(double(p3.z) - p2.z)};
        const Vec3 v{static_cast<float>(double(p1.x) - p2.x), static_cast<float>(double(p1.y) - p2.y),
                     static_cast<float>(double(p1.z) - p2.z)};
        Vec3 n;
        crossProduct(u, v, n);
        normalizeVector(n);
        faceNormals[face] = n;
    });
}

void computeAllMeshFaceNormals() {
    const PolygonMesh* startUpOrder[] = {&tankGlassMesh, &waterMesh, &tankBaseMesh, &lidMesh,
                                         &overhangMesh};
    for (const PolygonMesh* mesh : startUpOrder) {
        computeFaceNormals(mesh->vertices, mesh->faces, mesh->faceNormals);
    }
}

void drawMeshFilled(const Vec3* vertices, const int* faces, const Vec3* faceNormals) {
    drawMeshFaces(GL_POLYGON, vertices, faces, faceNormals);
}

void drawMeshFilled(const PolygonMesh& mesh) {
    drawMeshFilled(mesh.vertices, mesh.faces, mesh.faceNormals);
}

void drawMeshOutline(const Vec3* vertices, const int* faces, const Vec3* faceNormals) {
    // A line loop closes itself, so the lists need not repeat the first corner, and back-face
    // culling does not apply to lines.
    drawMeshFaces(GL_LINE_LOOP, vertices, faces, faceNormals);
}

void drawMeshOutline(const PolygonMesh& mesh) {
    drawMeshOutline(mesh.vertices, mesh.faces, mesh.faceNormals);
}
