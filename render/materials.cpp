/*
 * Copies one record into the current GL state, where it stays until overwritten, so callers load
 * it before drawing.
 */
#include "render/materials.h"

void setMaterial(GLenum face, const Material& material) {
    glMaterialfv(face, GL_AMBIENT, material.ambient);
    glMaterialfv(face, GL_DIFFUSE, material.diffuse);
    glMaterialfv(face, GL_SPECULAR, material.specular);
    glMaterialfv(face, GL_EMISSION, material.emission);
    glMaterialfv(face, GL_SHININESS, &material.shininess);
}

void setLight(GLenum light, const LightSource& source) {
    glLightfv(light, GL_AMBIENT, source.ambient);
    glLightfv(light, GL_DIFFUSE, source.diffuse);
    glLightfv(light, GL_SPECULAR, source.specular);
    // Linear and quadratic terms are 0 by GL default; with those, a constant of 1 means no fading
    // with distance.
    glLightfv(light, GL_CONSTANT_ATTENUATION, &source.attenuation[0]);
    glLightfv(light, GL_POSITION, source.position);
}
