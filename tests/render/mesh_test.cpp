// The polygon meshes: their face normals against the tables, the normal of a
// degenerate face, and the primitives the two drawings issue, captured with
// GL feedback.
#include <cmath>
#include <string>
#include <vector>

#include "render/meshes.h"
#include "tests/render/render_fixture.h"

namespace {

const float r2 = float(1.0 / std::sqrt(2.0));
const float r5 = float(1.0 / std::sqrt(5.0));

struct MeshNormals {
    const char* name;
    const PolygonMesh* mesh;
    std::vector<Vec3> expected;
};

const MeshNormals kMeshNormalTables[] = {
    {"tankGlassMesh", &tankGlassMesh,
     {{1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}}},
    {"waterMesh", &waterMesh,
     {{1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0},
      {0, -1, 0}, {0, 1, 0}}},
    {"tankBaseMesh", &tankBaseMesh,
     {{-r2, r2, 0}, {0, r2, r2}, {r2, r2, 0}, {0, r2, -r2}, {0, 1, 0}}},
    {"lidMesh", &lidMesh,
     {{-r5, 2 * r5, 0}, {0, 2 * r5, r5}, {r5, 2 * r5, 0}, {0, 2 * r5, -r5}, {r5, -2 * r5, 0}, {0, -2 * r5, -r5},
      {-r5, -2 * r5, 0}, {0, -2 * r5, r5}, {0, 1, 0}, {0, -1, 0}}},
    {"overhangMesh", &overhangMesh,
     {{-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}, {0, 1, 0}}},
};

TEST(MeshFaceNormals, StartUpComputationMatchesTheTables) {
    computeAllMeshFaceNormals();
    for (const MeshNormals& table : kMeshNormalTables) {
        ASSERT_EQ(countFaces(table.mesh->faces), int(table.expected.size())) << table.name;
        for (std::size_t f = 0; f < table.expected.size(); ++f) {
            const Vec3& n = table.mesh->faceNormals[f];
            const Vec3& e = table.expected[f];
            EXPECT_TRUE(std::fabs(n.x - e.x) < 1e-6f && std::fabs(n.y - e.y) < 1e-6f && std::fabs(n.z - e.z) < 1e-6f)
                << table.name << " face " << f << ": got (" << n.x << ", " << n.y << ", " << n.z << "), expected ("
                << e.x << ", " << e.y << ", " << e.z << ")";
        }
    }
}

TEST(MeshFaceNormals, CollinearFirstThreeVerticesGiveTheZeroVector) {
    // The fourth vertex would make a proper face; only the first three count.
    const Vec3 vertices[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 5, 0}};
    const int faces[] = {0, 1, 2, 3, -1, -1};
    Vec3 normals[1] = {{7, 7, 7}};
    computeFaceNormals(vertices, faces, normals);
    EXPECT_EQ(normals[0].x, 0.0f);
    EXPECT_EQ(normals[0].y, 0.0f);
    EXPECT_EQ(normals[0].z, 0.0f);
}

TEST(MeshFaceNormals, NormalPointsToTheCounterClockwiseSide) {
    // A triangle counter-clockwise seen from +z, then one counter-clockwise
    // seen from +y.
    const Vec3 vertices[] = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 4}};
    const int faces[] = {0, 1, 2, -1, 0, 3, 1, -1, -1};
    Vec3 normals[2];
    computeFaceNormals(vertices, faces, normals);
    EXPECT_EQ(normals[0].z, 1.0f) << "(" << normals[0].x << ", " << normals[0].y << ", " << normals[0].z << ")";
    EXPECT_EQ(normals[1].y, 1.0f) << "(" << normals[1].x << ", " << normals[1].y << ", " << normals[1].z << ")";
}

using MeshDrawing = RenderTest;

TEST_F(MeshDrawing, OneTriangleListDrawsOnePrimitiveOfThreeVertices) {
    const Vec3 vertices[] = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
    const int faces[] = {0, 1, 2, -1, -1};
    const Vec3 normals[] = {{0, 0, 1}};
    useFlatFeedbackView(2.0);
    const auto primitives = captureFeedback(GL_3D, [&] { drawMeshFilled(vertices, faces, normals); });
    ASSERT_EQ(primitives.size(), 1u);
    EXPECT_EQ(primitives[0].token, GLenum(GL_POLYGON_TOKEN));
    EXPECT_EQ(primitives[0].vertices.size(), 3u);
}

// Each face of a mesh in list order, as its vertex positions.
std::vector<std::vector<Vec3>> facesOf(const PolygonMesh& mesh) {
    std::vector<std::vector<Vec3>> faces(1);
    for (const int* f = mesh.faces;; ++f) {
        if (*f != -1) {
            faces.back().push_back(mesh.vertices[*f]);
        } else if (f[1] == -1) {
            break;
        } else {
            faces.emplace_back();
        }
    }
    return faces;
}

constexpr double kFeedbackScale = 20.0;  // the meshes' +-18 fit the view

bool landsAt(const FeedbackVertex& v, const Vec3& p, int width, int height) {
    const double x = (p.x / kFeedbackScale + 1.0) * 0.5 * width;
    const double y = (p.y / kFeedbackScale + 1.0) * 0.5 * height;
    return std::fabs(v.x - x) < 0.01 && std::fabs(v.y - y) < 0.01;
}

TEST_F(MeshDrawing, WaterOutlineDrawsElevenClosedLoopsInListOrder) {
    computeAllMeshFaceNormals();
    useFlatFeedbackView(kFeedbackScale);
    const auto primitives = captureFeedback(GL_3D, [] { drawMeshOutline(waterMesh); });
    const auto faces = facesOf(waterMesh);
    ASSERT_EQ(faces.size(), 11u);
    // A loop of four vertices reaches feedback as four segments, the last
    // one closing it; a strip, or one loop through all faces, would not.
    ASSERT_EQ(primitives.size(), 44u);
    for (std::size_t f = 0; f < faces.size(); ++f) {
        for (std::size_t k = 0; k < 4; ++k) {
            const FeedbackPrimitive& segment = primitives[f * 4 + k];
            EXPECT_TRUE(segment.token == GL_LINE_TOKEN || segment.token == GL_LINE_RESET_TOKEN) << "face " << f;
            ASSERT_EQ(segment.vertices.size(), 2u);
            EXPECT_TRUE(landsAt(segment.vertices[0], faces[f][k], kWidth, kHeight))
                << "face " << f << " segment " << k << " starts at (" << segment.vertices[0].x << ", "
                << segment.vertices[0].y << ")";
            EXPECT_TRUE(landsAt(segment.vertices[1], faces[f][(k + 1) % 4], kWidth, kHeight))
                << "face " << f << " segment " << k << " ends at (" << segment.vertices[1].x << ", "
                << segment.vertices[1].y << "): the loop must close";
        }
    }
}

// Feedback hands each quadrilateral over as two triangles fanned from its
// first vertex, so face f of these meshes is feedback triangles 2f and 2f + 1.
TEST_F(MeshDrawing, FilledMeshDrawsEveryFaceInListOrder) {
    computeAllMeshFaceNormals();
    useFlatFeedbackView(kFeedbackScale);
    for (const PolygonMesh* mesh : {&tankGlassMesh, &waterMesh, &tankBaseMesh, &lidMesh, &overhangMesh}) {
        const auto primitives = captureFeedback(GL_3D, [&] { drawMeshFilled(*mesh); });
        const auto faces = facesOf(*mesh);
        ASSERT_EQ(primitives.size(), 2 * faces.size());
        for (std::size_t f = 0; f < faces.size(); ++f) {
            const FeedbackPrimitive& first = primitives[2 * f];
            const FeedbackPrimitive& second = primitives[2 * f + 1];
            ASSERT_EQ(first.vertices.size(), 3u);
            ASSERT_EQ(second.vertices.size(), 3u);
            // Between them the two triangles use the face's four corners.
            for (const Vec3& corner : faces[f]) {
                bool found = false;
                for (const FeedbackPrimitive* t : {&first, &second}) {
                    for (const FeedbackVertex& v : t->vertices) found = found || landsAt(v, corner, kWidth, kHeight);
                }
                EXPECT_TRUE(found) << "face " << f << " corner (" << corner.x << ", " << corner.y << ", " << corner.z
                                   << ") is missing";
            }
        }
    }
}

// Lighting on: each face must be lit with its own face normal, so faces of
// one mesh facing opposite ways come out differently.
TEST_F(MeshDrawing, FacesAreLitWithTheirFaceNormals) {
    computeAllMeshFaceNormals();
    useFlatFeedbackView(kFeedbackScale);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const float fromAbove[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, fromAbove);
    const auto primitives = captureFeedback(GL_3D_COLOR, [] { drawMeshFilled(waterMesh); });
    glDisable(GL_LIGHTING);
    ASSERT_EQ(primitives.size(), 22u);  // two triangles per face
    const float underside = primitives[18].vertices[0].colour[0];
    const float upperSide = primitives[20].vertices[0].colour[0];
    EXPECT_GT(upperSide, underside + 0.5f) << "the surface's upper side faces the light, its underside away";
    for (int t : {20, 21}) {
        for (const FeedbackVertex& v : primitives[t].vertices) {
            EXPECT_EQ(v.colour[0], upperSide) << "one normal for the whole face";
        }
    }
}

}  // namespace
