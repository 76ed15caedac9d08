// The GL utility calls the renderer makes, drawn with GL 1.1 alone so that
// they run over any GL 1.1, the system's or a layer over OpenGL ES 2. They
// emit the same calls, with the same values, as the system's GLU does for
// a quadric in its default state (smooth normals, facing outwards, filled,
// no texture coordinates).
//
// GL 1.1 calls made here: glBegin, glEnd, glNormal3f, glVertex3f (quadrics);
// glMultMatrixd (gluPerspective); glGetIntegerv, glPixelStorei,
// glTexImage2D, glGetTexLevelParameteriv (gluBuild2DMipmaps).
#pragma once

#include <GL/gl.h>

#ifdef __cplusplus
extern "C" {
#endif

// Error codes returned by gluBuild2DMipmaps.
#define GLU_INVALID_ENUM 100900
#define GLU_INVALID_VALUE 100901
#define GLU_OUT_OF_MEMORY 100902

typedef struct GLUquadric GLUquadric;
typedef GLUquadric GLUquadricObj;

// A quadric in the default state; null when out of memory.
GLUquadric* gluNewQuadric(void);
void gluDeleteQuadric(GLUquadric* quadric);

// Around the z axis, centred on the origin, from +z to -z; slices around
// the axis, stacks along it.
void gluSphere(GLUquadric* quadric, GLdouble radius, GLint slices, GLint stacks);
// Along +z from z = 0 (baseRadius) to z = height (topRadius), open at both ends.
void gluCylinder(GLUquadric* quadric, GLdouble baseRadius, GLdouble topRadius, GLdouble height,
                 GLint slices, GLint stacks);
// In the plane z = 0, facing +z; loops are the rings from inner to outer.
void gluDisk(GLUquadric* quadric, GLdouble innerRadius, GLdouble outerRadius, GLint slices,
             GLint loops);
// Angles in degrees, clockwise from +y seen from +z (90 is +x).
void gluPartialDisk(GLUquadric* quadric, GLdouble innerRadius, GLdouble outerRadius,
                    GLint slices, GLint loops, GLdouble startAngle, GLdouble sweepAngle);

// Multiplies the current matrix by a perspective projection; fovy in degrees.
void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar);

// Uploads the image and every level down to 1 x 1, box-filtered, after
// scaling it to powers of two no larger than the GL takes. 0 on success,
// else one of the error codes above.
GLint gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height,
                        GLenum format, GLenum type, const void* data);

#ifdef __cplusplus
}
#endif
