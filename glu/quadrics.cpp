// Quadrics in the default state: smooth normals, facing outwards, filled,
// no texture coordinates.
//
// The values are worked out as the system's GLU works them out, so that
// both draw the same vertices to the last bit: angles are rounded to
// single precision before their sine and cosine are taken in double
// precision, and those are rounded again; a radius times a sine is taken
// in double precision when the radius is the caller's, in single
// precision when it is a ring's. Where a ring closes, its last point is
// its first, so it closes exactly.
#include <cmath>
#include <new>
#include <vector>

#include "GL/glu.h"

// Nothing to keep: the default state is the only one.
struct GLUquadric {
    char unused;
};

namespace {

constexpr double kPi = 3.14159265358979323846;

// Sines and cosines of slices + 1 angles around the axis, the last one the
// first again when they make a full turn; also unrounded, for the normals
// of a cylinder.
struct Turn {
    std::vector<float> sines;
    std::vector<float> cosines;
    std::vector<double> preciseSines;
    std::vector<double> preciseCosines;
};

Turn emptyTurn(int slices) {
    Turn turn;
    turn.sines.resize(slices + 1);
    turn.cosines.resize(slices + 1);
    turn.preciseSines.resize(slices + 1);
    turn.preciseCosines.resize(slices + 1);
    return turn;
}

void setAngle(Turn& turn, int i, float angle) {
    turn.preciseSines[i] = std::sin(static_cast<double>(angle));
    turn.preciseCosines[i] = std::cos(static_cast<double>(angle));
    turn.sines[i] = static_cast<float>(turn.preciseSines[i]);
    turn.cosines[i] = static_cast<float>(turn.preciseCosines[i]);
}

Turn fullTurn(int slices) {
    Turn turn = emptyTurn(slices);
    for (int i = 0; i < slices; ++i) {
        setAngle(turn, i, static_cast<float>(2.0 * kPi * i / slices));
    }
    setAngle(turn, slices, 0.0f);
    return turn;
}

// Degrees from +y towards +x.
Turn partialTurn(int slices, double startDegrees, double sweepDegrees) {
    // The start is rounded to single precision in radians before the
    // sweep's share is added.
    const float start = static_cast<float>(startDegrees / 180.0 * kPi);
    const double sweep = sweepDegrees / 180.0 * kPi;
    Turn turn = emptyTurn(slices);
    for (int i = 0; i <= slices; ++i) {
        setAngle(turn, i, static_cast<float>(start + sweep * i / slices));
    }
    return turn;
}

// Radius of each of loops + 1 rings, from the outer one inwards.
std::vector<float> ringRadii(double innerRadius, double outerRadius, int loops) {
    std::vector<float> radii(loops + 1);
    for (int l = 0; l <= loops; ++l) {
        const float inwards = static_cast<float>((outerRadius - innerRadius) * l / loops);
        radii[l] = static_cast<float>(outerRadius - inwards);
    }
    return radii;
}

// Rings in the plane z = 0 facing +z, the outer first; the innermost is a
// fan around the centre when the inner radius is 0.
void drawRings(double innerRadius, double outerRadius, int loops, const Turn& turn, int slices) {
    const std::vector<float> radii = ringRadii(innerRadius, outerRadius, loops);
    glNormal3f(0.0f, 0.0f, 1.0f);
    int strips = loops;
    if (innerRadius == 0.0) {
        strips = loops - 1;
        // Against the strips' direction, so the fan faces +z too.
        const float radius = radii[loops - 1];
        glBegin(GL_TRIANGLE_FAN);
        glVertex3f(0.0f, 0.0f, 0.0f);
        for (int i = slices; i >= 0; --i) {
            glVertex3f(radius * turn.sines[i], radius * turn.cosines[i], 0.0f);
        }
        glEnd();
    }
    for (int l = 0; l < strips; ++l) {
        const float outer = radii[l];
        const float inner = radii[l + 1];
        glBegin(GL_QUAD_STRIP);
        for (int i = 0; i <= slices; ++i) {
            glVertex3f(outer * turn.sines[i], outer * turn.cosines[i], 0.0f);
            glVertex3f(inner * turn.sines[i], inner * turn.cosines[i], 0.0f);
        }
        glEnd();
    }
}

// One latitude of a sphere: the sine and cosine of its angle from +z, and
// the same times the radius.
struct Latitude {
    float sine;
    float cosine;
    float radiusSine;
    float radiusCosine;
};

Latitude latitude(double radius, int stack, int stacks) {
    const float angle = static_cast<float>(kPi * stack / stacks);
    const double sine = std::sin(static_cast<double>(angle));
    const double cosine = std::cos(static_cast<double>(angle));
    return {static_cast<float>(sine), static_cast<float>(cosine), static_cast<float>(radius * sine),
            static_cast<float>(radius * cosine)};
}

void sphereVertex(const Latitude& at, const Turn& turn, int i) {
    glNormal3f(turn.sines[i] * at.sine, turn.cosines[i] * at.sine, at.cosine);
    glVertex3f(turn.sines[i] * at.radiusSine, turn.cosines[i] * at.radiusSine, at.radiusCosine);
}

}  // namespace

extern "C" {

GLUquadric* gluNewQuadric(void) { return new (std::nothrow) GLUquadric(); }

void gluDeleteQuadric(GLUquadric* quadric) { delete quadric; }

// Caps as fans around the poles, top then bottom, then a quad strip per
// stack between them from the top down.
void gluSphere(GLUquadric* quadric, GLdouble radius, GLint slices, GLint stacks) {
    if (quadric == nullptr || radius < 0.0 || slices < 2 || stacks < 2) {
        return;
    }
    const Turn turn = fullTurn(slices);
    std::vector<Latitude> latitudes(stacks + 1);
    for (int j = 0; j <= stacks; ++j) {
        latitudes[j] = latitude(radius, j, stacks);
    }
    const Latitude& top = latitudes[0];
    glNormal3f(turn.sines[0] * top.sine, turn.cosines[0] * top.sine, top.cosine);
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(0.0f, 0.0f, static_cast<float>(radius));
    for (int i = slices; i >= 0; --i) {
        sphereVertex(latitudes[1], turn, i);
    }
    glEnd();

    // The system's GLU takes the bottom pole's normal at the slice
    // numbered as the stacks (the turn's first where there are more
    // stacks than slices), which shows in the sign of its tiny x and y.
    const Latitude& bottom = latitudes[stacks];
    const int poleSlice = stacks <= slices ? stacks : 0;
    glNormal3f(turn.sines[poleSlice] * bottom.sine, turn.cosines[poleSlice] * bottom.sine,
               bottom.cosine);
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(0.0f, 0.0f, static_cast<float>(-radius));
    for (int i = 0; i <= slices; ++i) {
        sphereVertex(latitudes[stacks - 1], turn, i);
    }
    glEnd();

    for (int j = 1; j + 1 < stacks; ++j) {
        glBegin(GL_QUAD_STRIP);
        for (int i = 0; i <= slices; ++i) {
            sphereVertex(latitudes[j + 1], turn, i);
            sphereVertex(latitudes[j], turn, i);
        }
        glEnd();
    }
}

// A quad strip per stack from z = 0 up; every point of a slice has the one
// normal of the cone's side there.
void gluCylinder(GLUquadric* quadric, GLdouble baseRadius, GLdouble topRadius, GLdouble height,
                 GLint slices, GLint stacks) {
    if (quadric == nullptr || baseRadius < 0.0 || topRadius < 0.0 || height <= 0.0 ||
        slices < 2 || stacks < 1) {
        return;
    }
    const Turn turn = fullTurn(slices);
    const double narrowing = baseRadius - topRadius;
    const float slant = static_cast<float>(std::sqrt(height * height + narrowing * narrowing));
    const float outwards = static_cast<float>(height / slant);
    const float upwards = static_cast<float>(narrowing / height) * outwards;
    // The radius narrows by single-precision steps.
    const float narrowingStep = static_cast<float>(narrowing / stacks);
    std::vector<float> radii(stacks + 1);
    std::vector<float> heights(stacks + 1);
    for (int j = 0; j <= stacks; ++j) {
        const float narrowed = static_cast<float>(j) * narrowingStep;
        radii[j] = static_cast<float>(baseRadius - narrowed);
        heights[j] = static_cast<float>(height * j / stacks);
    }
    for (int j = 0; j < stacks; ++j) {
        glBegin(GL_QUAD_STRIP);
        for (int i = 0; i <= slices; ++i) {
            glNormal3f(static_cast<float>(outwards * turn.preciseSines[i]),
                       static_cast<float>(outwards * turn.preciseCosines[i]), upwards);
            glVertex3f(radii[j] * turn.sines[i], radii[j] * turn.cosines[i], heights[j]);
            glVertex3f(radii[j + 1] * turn.sines[i], radii[j + 1] * turn.cosines[i], heights[j + 1]);
        }
        glEnd();
    }
}

void gluDisk(GLUquadric* quadric, GLdouble innerRadius, GLdouble outerRadius, GLint slices,
             GLint loops) {
    if (quadric == nullptr || innerRadius < 0.0 || outerRadius < innerRadius || slices < 2 ||
        loops < 1) {
        return;
    }
    drawRings(innerRadius, outerRadius, loops, fullTurn(slices), slices);
}

// A sweep of a full turn or more is the whole disk; a negative one covers
// the same angles the other way round.
void gluPartialDisk(GLUquadric* quadric, GLdouble innerRadius, GLdouble outerRadius,
                    GLint slices, GLint loops, GLdouble startAngle, GLdouble sweepAngle) {
    if (quadric == nullptr || innerRadius < 0.0 || outerRadius < innerRadius || slices < 2 ||
        loops < 1) {
        return;
    }
    if (sweepAngle >= 360.0 || sweepAngle <= -360.0) {
        drawRings(innerRadius, outerRadius, loops, fullTurn(slices), slices);
        return;
    }
    if (sweepAngle < 0.0) {
        startAngle += sweepAngle;
        sweepAngle = -sweepAngle;
    }
    drawRings(innerRadius, outerRadius, loops, partialTurn(slices, startAngle, sweepAngle), slices);
}

}  // extern "C"
