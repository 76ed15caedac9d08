// The one process-wide record of the simulation's state. It exists with the
// initial values below before start-up and lives until the process ends;
// nothing resets it while the program runs. The window, the pointer, the
// frame clock and the texture flags are the program's, not the
// simulation's: they are in its own record (replay/program_record.h). Units: scene units, degrees,
// and "per tick" for every rate.
#pragma once

#include "sim/vec3.h"

constexpr int kBubbleSlots = 1000;
constexpr int kGridCapacity = 40;  // rows and columns a grid has room for
constexpr int kGridCells = kGridCapacity * kGridCapacity;

// Row-major square grid with row stride equal to the live size (not the
// capacity); rows run along z, columns along x.
using HeightGrid = float[kGridCells];

// The driven vessel. Written by the control and motion step, and by a
// bow-view mouse drag (pitch, heading).
struct Vessel {
    Vec3 pos{0.0f, 7.0f, 0.0f};
    float pitch = 0.0f;     // positive pitch points the nose down
    float heading = 90.0f;  // 0 faces +z, 90 faces +x; never wrapped
    float roll = 0.0f;
    Vec3 vel{};
    float pitchRate = 0.0f;
    float headingRate = 0.0f;
    float rollRate = 0.0f;
    // Side of the overhang slab per axis at the last motion step in which
    // the vessel was clear of it: -1 lower, 0 within, +1 upper.
    int lastSideX = 1;
    int lastSideY = 1;
    int lastSideZ = 1;
};

// The pose the vessel is drawn at and emits bubbles from: the vessel plus
// the bobbing offsets. Written only by updateDisplayPose.
struct VesselPose {
    Vec3 pos{};
    float pitch = 0.0f;
    float heading = 0.0f;
    float roll = 0.0f;
};

// The free camera of the orbit view. Written by mouse drags and the camera
// tour; roll, panZ and lookOffset never change.
struct OrbitCamera {
    float distance = 30.0f;
    float roll = 0.0f;
    float pitch = 15.0f;
    float yaw = 0.0f;  // never wrapped
    float panX = 0.0f;
    float panY = 0.0f;
    float panZ = 0.0f;
    Vec3 lookOffset{0.0f, -6.0f, 0.0f};
};

// Held-action flags (0 or 1), set by the keyboard and the autopilot, read by
// the control step. fireBurst alone is a one-shot request.
struct ControlFlags {
    int pitchDown = 0;
    int pitchUp = 0;
    int turnLeft = 0;
    int turnRight = 0;
    int moveForward = 0;
    int moveBack = 0;
    int strafeLeft = 0;
    int strafeRight = 0;
    int rise = 0;
    int sink = 0;
    int rollLeft = 0;
    int rollRight = 0;
    int fireBurst = 0;
    int periscopeUp = 0;
    int periscopeDown = 0;
    int periscopeTurnPos = 0;
    int periscopeTurnNeg = 0;
};

// The demo mode. on/startedByIdle are written by the tick and by input;
// everything else by the autopilot step alone, and never reset.
struct Autopilot {
    int on = 0;
    int startedByIdle = 0;
    int turnAction = 0;    // 0..30
    int thrustAction = 0;  // 0..45
    int turnTimer = 1;     // ticks left; 1 so the first step chooses at once
    int thrustTimer = 1;
    int cameraTourOn = 1;
    float pitchRate = 0.0f;  // camera tour, degrees per tick
    float yawRate = 0.0f;
    float distanceRate = 0.0f;
    float targetPitch = 15.0f;
    float targetYaw = 0.0f;
    float targetDistance = 30.0f;
};

struct Propeller {
    float angle = 0.0f;  // degrees
    float speed = 0.0f;  // degrees per tick
};

struct Periscope {
    float length = 0.0f;  // scene units
    float turn = 0.0f;    // degrees; never wrapped
};

struct Bubble {
    Vec3 pos{};
    Vec3 vel{};
    int active = 0;
    int life = 0;  // 0 while free-floating; ticks left once at the surface
};

// Fixed pool; a free slot may hold stale values, only `active` counts.
struct BubblePool {
    Bubble slots[kBubbleSlots];
    int lastSlot = 0;  // slot of the most recent allocation
};

// The sea floor grids. Heights and normals are made once at start-up; the
// shadow is recomputed by every motion step.
struct SeaFloor {
    int size = 40;  // start-up sets 30 before generating
    HeightGrid height{};
    HeightGrid shadow{};
    Vec3 vertexNormals[kGridCells];
    Vec3 faceNormals[2 * kGridCells];
};

struct WorldState {
    Vessel vessel;
    VesselPose displayPose;
    OrbitCamera orbit;
    int viewMode = 0;  // 0 orbit view, 1 bow view
    ControlFlags controls;
    Autopilot autopilot;
    // Tick-level scalars.
    int idleTicks = 0;  // ticks since the last key press, menu or button
    int paused = 0;
    int stepRequested = 0;
    float wakeBudget = 0.0f;  // bubbles owed to the wake
    Propeller propeller;
    Periscope periscope;
    float bobPhase = 0.0f;  // radians in sin/cos, wrapped at 360
    float causticPhaseA = 0.0f;
    float causticPhaseB = 0.0f;
    BubblePool bubbles;
    SeaFloor seaFloor;
};

extern WorldState world;

// Puts the world record and the generator back to their process-start
// values; for tests and tools that run several scenes in one process.
void resetWorld();
