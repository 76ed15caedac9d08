/*
 * Draws one frame of the tank as a run of pieces over a shared base state. beginSceneFrame saves
 * the caller's state, sets up the view and lamps and saves again. Each later piece opens with
 * beginPiece, which throws away whatever the piece before it changed, so pieces need not tidy up.
 * The opaque pieces come first and the translucent ones blend over them. endSceneFrame then takes
 * off both saves.
 */
#include "render/scene.h"

#include "render/camera.h"
#include "render/gl_headers.h"
#include "render/materials.h"
#include "render/meshes.h"
#include "render/scene_pieces.h"
#include "render/sea_floor_render.h"
#include "render/texture.h"
#include "render/vessel_model.h"
#include "sim/world.h"

namespace {

constexpr float kNoGlobalAmbient[4] = {0.0f, 0.0f, 0.0f, 1.0f};

void saveState() {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushMatrix();
}

// The matrix is popped before the attributes bring back the saved matrix mode, so code in between
// must leave model-view selected or the wrong stack is popped.
void restoreState() {
    glPopMatrix();
    glPopAttrib();
}

void clearFrame() {
    glClearColor(0.6f, 0.6f, 0.8f, 1.0f);
    // glClear obeys the depth mask, so this relies on the pops having undone the
    // glDepthMask(GL_FALSE) of the translucent pieces.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void setGlobalState() {
    // Replaces GL's default scene ambient of 0.2, leaving ambient light to the lamps alone.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, kNoGlobalAmbient);
    glEnable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_NORMALIZE);
    // A one-sided face vanishes from behind, which is why the glass, water and lid meshes list
    // their walls twice.
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
}

// Loaded after the view transform, so the lamps stay fixed in the scene;
// only lamp 0 is switched on.
void loadLamps() {
    glEnable(GL_LIGHT0);
    for (int i = 0; i < kLampCount; ++i) {
        setLight(GL_LIGHT0 + i, lights[i]);
    }
}

}  // namespace

void drawGroundPlane(bool textured) {
    setMaterial(GL_FRONT_AND_BACK, groundMaterial);
    if (textured) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, kSurfaceTextureName);
    }
    glBegin(GL_POLYGON);
    // The corners run counter-clockwise seen from above, so culling keeps the upper side.
    glNormal3f(0.0f, 1.0f, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-22.0f, 0.0f, 16.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(22.0f, 0.0f, 16.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(22.0f, 0.0f, -16.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-22.0f, 0.0f, -16.0f);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

void drawTankBase() {
    beginPiece();
    // The mesh's top at y = 1 ends up at 1.05, just under the glass bottom at 1.1.
    glTranslatef(0.0f, 0.05f, 0.0f);
    setMaterial(GL_FRONT_AND_BACK, baseMaterial);
    drawMeshFilled(tankBaseMesh);
}

void drawLid() {
    beginPiece();
    glTranslatef(0.0f, 1.0f, 0.0f);
    glTranslatef(0.0f, 0.05f, 0.0f);
    setMaterial(GL_FRONT_AND_BACK, lidMaterial);
    drawMeshFilled(lidMesh);
}

// Open at both ends, so its inside shows: both sides drawn, each in its own
// material.
void drawVentCone() {
    beginPiece();
    glTranslatef(0.0f, 1.0f, 0.0f);
    glTranslatef(0.0f, 0.0f, -9.0f);
    glTranslatef(0.0f, 0.05f, 0.0f);
    // Back faces are lit with reversed normals and the GL_BACK material, which one-sided lighting
    // would ignore.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    setMaterial(GL_FRONT, ventOuterMaterial);
    setMaterial(GL_BACK, ventInnerMaterial);
    glDisable(GL_CULL_FACE);
    // gluCylinder grows along z; this turns it upright, from radius 2 at y = 1.05 to 0.3 at y =
    // 4.05.
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    GLUquadric* quadric = gluNewQuadric();
    gluCylinder(quadric, 2.0, 0.3, 3.0, 10, 4);
    gluDeleteQuadric(quadric);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
}

void drawLamps() {
    beginPiece();
    glTranslatef(0.0f, -0.05f, 0.0f);
    // These spheres only show where lamps hang; the light itself comes from the lights table, so
    // moving one does not move the other.
    setMaterial(GL_FRONT_AND_BACK, lampMaterial);
    const float rows[2] = {-6.0f, 6.0f};
    const float columns[3] = {-9.0f, 0.0f, 9.0f};
    for (float z : rows) {
        for (float x : columns) {
            glPushMatrix();
            glTranslatef(0.0f, 16.0f, 0.0f);
            glTranslatef(0.0f, 0.0f, z);
            glTranslatef(x, 0.0f, 0.0f);
            GLUquadric* quadric = gluNewQuadric();
            gluSphere(quadric, 0.2, 8, 8);
            gluDeleteQuadric(quadric);
            glPopMatrix();
        }
    }
}

void drawOverhang() {
    beginPiece();
    glTranslatef(0.0f, 8.0f, 0.0f);
    glTranslatef(0.0f, 0.05f, 0.0f);
    // The box reaches 2.5 either way, so its back edge lies at z = -11.95, just inside the glass
    // at -12.
    glTranslatef(0.0f, 0.0f, -9.45f);
    setMaterial(GL_FRONT_AND_BACK, overhangMaterial);
    drawMeshFilled(overhangMesh);
}

void drawVesselPiece(const WorldState& w) {
    beginPiece();
    // drawVessel leaves the matrix in the periscope's frame; the next beginPiece discards that.
    drawVessel(w);
}

// The grid's unit square scaled onto the tank floor; GL_NORMALIZE keeps the
// normals unit length under the unequal scale.
void drawSeaFloor(const WorldState& w, bool textured) {
    beginPiece();
    glTranslatef(0.0f, 1.0f, 0.0f);
    glTranslatef(-17.95f, 0.0f, -11.95f);
    // The unit square then spans x from -17.95 to 17.85 and z from -11.95 to 11.85, within the
    // glass; heights keep their scale.
    glScalef(35.8f, 1.0f, 23.8f);
    setMaterial(GL_FRONT_AND_BACK, seaFloorMaterial);
    if (textured) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, kSandTextureName);
    }
    drawSeaFloorSurface(w.seaFloor, w.causticPhaseA, w.causticPhaseB);
    glDisable(GL_TEXTURE_2D);
    // The surface's colour tracking left the last cell's colour in the
    // ambient reflectance.
    setMaterial(GL_FRONT_AND_BACK, seaFloorMaterial);
    drawSeaFloorWalls(w.seaFloor.height, w.seaFloor.size);
}

void enableTransparency() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Depth is still tested, so opaque pieces hide these surfaces, but they do not hide one
    // another.
    glDepthMask(GL_FALSE);
}

// Opaque black edges first, then the translucent faces; neither writes depth.
void drawTransparentMesh(const PolygonMesh& mesh, const Material& material) {
    beginPiece();
    glTranslatef(0.0f, 1.0f, 0.0f);
    glTranslatef(0.0f, 0.1f, 0.0f);
    enableTransparency();
    glDisable(GL_LIGHTING);
    glLineWidth(1.0f);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    // Culling applies to polygons and not to lines, so the far edges show too.
    drawMeshOutline(mesh);
    glEnable(GL_LIGHTING);
    setMaterial(GL_FRONT_AND_BACK, material);
    drawMeshFilled(mesh);
}

// One sphere recorded per frame and replayed per bubble, placed by a
// translation there and back rather than a matrix save.
void drawBubbles(const BubblePool& pool) {
    beginPiece();
    enableTransparency();
    setMaterial(GL_FRONT_AND_BACK, bubbleMaterial);
    GLUquadric* quadric = gluNewQuadric();
    glNewList(kBubbleList, GL_COMPILE);
    gluSphere(quadric, 0.1, 6, 6);
    glEndList();
    // The list holds the sphere's vertices, so the quadric is no longer needed for the replays.
    gluDeleteQuadric(quadric);
    for (const Bubble& bubble : pool.slots) {
        if (bubble.active != 0) {
            glTranslatef(bubble.pos.x, bubble.pos.y, bubble.pos.z);
            glCallList(kBubbleList);
            glTranslatef(-bubble.pos.x, -bubble.pos.y, -bubble.pos.z);
        }
    }
}

// A pop uses up the saved copy, so it is pushed again at once for the next piece. Call it only
// between beginSceneFrame and endSceneFrame, or it pops the caller's state.
void beginPiece() {
    restoreState();
    saveState();
}

void beginSceneFrame(const WorldState& w) {
    saveState();
    clearFrame();
    setGlobalState();
    applyCamera(w);
    loadLamps();
    saveState();  // the scene-base state every piece starts from
}

void endSceneFrame() {
    // The first restore drops the last piece's changes, the second the view and global state.
    restoreState();
    restoreState();
}

void drawScene(const WorldState& w, const SceneTextures& textures) {
    beginSceneFrame(w);
    drawGroundPlane(textures.surface);
    drawTankBase();
    drawLid();
    drawVentCone();
    drawLamps();
    drawOverhang();
    drawVesselPiece(w);
    drawSeaFloor(w, textures.sand);
    drawTransparentMesh(tankGlassMesh, glassMaterial);
    drawTransparentMesh(waterMesh, waterMaterial);
    drawBubbles(w.bubbles);
    endSceneFrame();
}
