#include "render/vessel_model.h"

#include "render/gl_headers.h"
#include "render/materials.h"
#include "sim/world.h"

namespace {

void placeVessel(const VesselPose& pose) {
    glTranslatef(pose.pos.x, pose.pos.y, pose.pos.z);
    glRotatef(pose.heading, 0.0f, 1.0f, 0.0f);
    glRotatef(pose.pitch, 1.0f, 0.0f, 0.0f);
    glRotatef(pose.roll, 0.0f, 0.0f, 1.0f);
}

// Hull from z = -1 to 1, the bow sphere at z = 1 and the tail cap at z = -1.
void drawHull(GLUquadric* quadric) {
    glTranslatef(0.0f, 0.0f, -1.0f);
    gluCylinder(quadric, 1.0, 1.0, 2.0, 12, 6);
    glTranslatef(0.0f, 0.0f, 2.0f);
    gluSphere(quadric, 1.0, 12, 6);
    glTranslatef(0.0f, 0.0f, -2.0f);
    glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
    gluDisk(quadric, 0.0, 1.0, 12, 6);
    glRotatef(-180.0f, 0.0f, 1.0f, 0.0f);
}

// Drawn twice, facing down and then up, so it shows under back-face culling
// from above and from below.
void drawFinDisk(GLUquadric* quadric) {
    glTranslatef(0.0f, 0.0f, 1.0f);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    gluDisk(quadric, 0.0, 1.5, 12, 6);
    glRotatef(180.0f, 1.0f, 0.0f, 0.0f);
    gluDisk(quadric, 0.0, 1.5, 12, 6);
}

void drawBladePair(GLUquadric* quadric, double startAngle, double sweep) {
    gluPartialDisk(quadric, 0.0, 0.5, 3, 3, startAngle, sweep);
    gluPartialDisk(quadric, 0.0, 0.5, 3, 3, startAngle + 180.0, sweep);
}

// Two blades facing forward, then the frame turned over for two facing
// backwards at the mirrored angles; each blade sweeps speed + 30 degrees.
void drawPropeller(GLUquadric* quadric, const Propeller& propeller) {
    setMaterial(GL_FRONT_AND_BACK, propellerMaterial);
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(-180.0f, 0.0f, 1.0f, 0.0f);
    glTranslatef(0.0f, 0.0f, -1.0f);
    glTranslatef(0.0f, 0.0f, -0.5f);
    const double angle = propeller.angle;
    const double sweep = double(propeller.speed) + 30.0;
    drawBladePair(quadric, angle, sweep);
    glRotatef(180.0f, 1.0f, 0.0f, 0.0f);
    drawBladePair(quadric, angle, sweep);
}

// Mast up from the centre, head at its top, eyepiece towards the bow when
// the turn is 0, closed by the lens.
void drawPeriscope(GLUquadric* quadric, const Periscope& periscope) {
    const float length = periscope.length;
    setMaterial(GL_FRONT_AND_BACK, hullMaterial);
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(periscope.turn, 0.0f, 0.0f, 1.0f);
    gluCylinder(quadric, 0.2, 0.2, length, 12, 6);
    glTranslatef(0.0f, 0.0f, length);
    gluSphere(quadric, 0.2, 12, 6);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    gluCylinder(quadric, 0.2, 0.2, 0.4, 12, 6);
    glTranslatef(0.0f, 0.0f, 0.4f);
    setMaterial(GL_FRONT_AND_BACK, lensMaterial);
    gluDisk(quadric, 0.0, 0.2, 12, 6);
}

}  // namespace

void drawVessel(const WorldState& w) {
    setMaterial(GL_FRONT_AND_BACK, hullMaterial);
    GLUquadric* quadric = gluNewQuadric();
    placeVessel(w.displayPose);
    glPushMatrix();
    drawHull(quadric);
    drawFinDisk(quadric);
    drawPropeller(quadric, w.propeller);
    glPopMatrix();
    drawPeriscope(quadric, w.periscope);
    gluDeleteQuadric(quadric);
}
