// The pieces of drawScene's frame, in its order, for code that measures or
// checks one piece alone (the frame benchmark). Between beginSceneFrame
// and endSceneFrame each piece starts from the scene's base state; they
// draw exactly what the frame draws.
#pragma once

#include "render/materials.h"
#include "render/meshes.h"
#include "sim/world.h"

// Saves the caller's state, clears, sets the frame's global state, the view
// and the lamps, and saves that as the base every piece begins from.
void beginSceneFrame(const WorldState& w);
// Drops both saved states, leaving the caller's as it was.
void endSceneFrame();

// The ground plane, drawn on the base state itself (it begins no piece).
void drawGroundPlane(bool textured);
void drawTankBase();
void drawLid();
void drawVentCone();
void drawLamps();
void drawOverhang();
void drawVesselPiece(const WorldState& w);
void drawSeaFloor(const WorldState& w, bool textured);
// The glass and the water: outlines, then translucent faces.
void drawTransparentMesh(const PolygonMesh& mesh, const Material& material);
void drawBubbles(const BubblePool& pool);
