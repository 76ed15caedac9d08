#include "render/camera.h"

#include "render/gl_headers.h"
#include "sim/world.h"

namespace {

constexpr double kFieldOfViewDegrees = 60.0;
constexpr double kNearPlane = 0.1;
constexpr double kFarPlane = 80.0;

constexpr float kFogDensity = 1.0f;
constexpr float kFogStart = 0.0f;
constexpr float kFogEnd = 20.0f;
constexpr float kFogColour[4] = {0.4f, 0.4f, 0.4f, 1.0f};

// The eye sits at the bow tip, 2 units ahead of the vessel's centre.
constexpr float kBowEyeOffset = 2.0f;

void applyOrbitView(const OrbitCamera& orbit) {
    glTranslatef(orbit.panX, orbit.panY, orbit.panZ);
    glTranslatef(0.0f, 0.0f, -orbit.distance);
    glRotatef(-orbit.roll, 0.0f, 0.0f, 1.0f);
    glRotatef(orbit.pitch, 1.0f, 0.0f, 0.0f);
    glRotatef(-orbit.yaw, 0.0f, 1.0f, 0.0f);
    glTranslatef(orbit.lookOffset.x, orbit.lookOffset.y, orbit.lookOffset.z);
}

// The inverse of the vessel's placement followed by a half turn, so the eye
// looks along the vessel's forward axis with its up on the screen.
void applyBowView(const VesselPose& pose) {
    glTranslatef(0.0f, 0.0f, kBowEyeOffset);
    glRotatef(pose.roll, 0.0f, 0.0f, 1.0f);
    glRotatef(pose.pitch, 1.0f, 0.0f, 0.0f);
    glRotatef(-pose.heading, 0.0f, 1.0f, 0.0f);
    glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
    glTranslatef(-pose.pos.x, -pose.pos.y, -pose.pos.z);
}

void applyFog(int viewMode) {
    if (viewMode == 1) {
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_DENSITY, kFogDensity);
        glFogf(GL_FOG_START, kFogStart);
        glFogf(GL_FOG_END, kFogEnd);
        glFogfv(GL_FOG_COLOR, kFogColour);
        glEnable(GL_FOG);
    } else {
        glDisable(GL_FOG);
    }
}

// The 60-degree perspective for a window of this size.
void applyProjection(int width, int height) {
    const double aspect = static_cast<double>(width) / height;
    gluPerspective(kFieldOfViewDegrees, aspect, kNearPlane, kFarPlane);
}

}  // namespace

void onReshape(int width, int height) {
    if (height == 0) {
        return;
    }
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    applyProjection(width, height);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void applyCamera(const WorldState& w) {
    if (w.viewMode == 1) {
        applyBowView(w.displayPose);
    } else {
        applyOrbitView(w.orbit);
    }
    applyFog(w.viewMode);
}
