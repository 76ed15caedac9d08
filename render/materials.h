// Surface materials and lamps, and the two operations that hand one record
// to the fixed-function lighting.
#pragma once

#include "render/gl_headers.h"

struct Material {
    float ambient[4];
    float diffuse[4];  // its alpha becomes the alpha of every lit vertex
    float specular[4];
    float emission[4];
    float shininess;
};

struct LightSource {
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float attenuation[3];  // only the first, as the constant attenuation, is applied
    float position[4];     // scene coordinates; w = 1, a point light
};

extern const Material bubbleMaterial;
extern const Material groundMaterial;
extern const Material hullMaterial;
extern const Material propellerMaterial;
extern const Material lensMaterial;
extern const Material glassMaterial;
extern const Material waterMaterial;
extern const Material baseMaterial;
extern const Material seaFloorMaterial;
extern const Material lidMaterial;
extern const Material ventInnerMaterial;
extern const Material ventOuterMaterial;
extern const Material overhangMaterial;
extern const Material lampMaterial;

constexpr int kLampCount = 6;
// Lamp i is always loaded into GL_LIGHT0 + i.
extern const LightSource lights[kLampCount];

// Ambient, diffuse, specular, emission, shininess for the given face
// selector. Enables nothing.
void setMaterial(GLenum face, const Material& material);

// Ambient, diffuse, specular, constant attenuation, position; the position
// goes through the current model-view matrix. Enables nothing.
void setLight(GLenum light, const LightSource& source);
