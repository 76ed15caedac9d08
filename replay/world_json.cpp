#include "replay/world_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "sim/random.h"
#include "sim/world.h"

namespace {

class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    void beginObject(const char* key = nullptr) {
        name(key);
        out_ += '{';
        first_ = true;
    }
    void endObject() {
        out_ += '}';
        first_ = false;
    }
    void beginArray(const char* key = nullptr) {
        name(key);
        out_ += '[';
        first_ = true;
    }
    void endArray() {
        out_ += ']';
        first_ = false;
    }
    void number(const char* key, double v) {
        name(key);
        // JSON has no NaN or infinity: such a value goes out as a string that
        // names it, so a trace of a broken state still parses.
        if (std::isnan(v)) {
            out_ += "\"NaN\"";
            return;
        }
        if (std::isinf(v)) {
            out_ += v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
            return;
        }
        // As printf's %.9g writes it, without the cost of a format string.
        char buf[32];
        const std::to_chars_result r =
            std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 9);
        out_.append(buf, r.ptr);
    }
    void integer(const char* key, std::int64_t v) {
        name(key);
        char buf[24];
        const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
        out_.append(buf, r.ptr);
    }
    void boolean(const char* key, bool v) {
        name(key);
        out_ += v ? "true" : "false";
    }
    void vec3(const char* key, const Vec3& v) {
        beginArray(key);
        number(nullptr, v.x);
        number(nullptr, v.y);
        number(nullptr, v.z);
        endArray();
    }

private:
    void name(const char* key) {
        if (!first_) out_ += ", ";
        first_ = false;
        if (key != nullptr) {
            out_ += '"';
            out_ += key;
            out_ += "\": ";
        }
    }

    std::string& out_;
    bool first_ = true;
};

void writeVessel(JsonWriter& w, const Vessel& v) {
    w.beginObject("vessel");
    w.vec3("pos", v.pos);
    w.number("pitch", v.pitch);
    w.number("heading", v.heading);
    w.number("roll", v.roll);
    w.vec3("vel", v.vel);
    w.number("pitchRate", v.pitchRate);
    w.number("headingRate", v.headingRate);
    w.number("rollRate", v.rollRate);
    w.beginArray("lastSide");
    w.integer(nullptr, v.lastSideX);
    w.integer(nullptr, v.lastSideY);
    w.integer(nullptr, v.lastSideZ);
    w.endArray();
    w.endObject();
}

void writeControls(JsonWriter& w, const ControlFlags& c) {
    w.beginObject("controls");
    w.integer("pitchDown", c.pitchDown);
    w.integer("pitchUp", c.pitchUp);
    w.integer("turnLeft", c.turnLeft);
    w.integer("turnRight", c.turnRight);
    w.integer("moveForward", c.moveForward);
    w.integer("moveBack", c.moveBack);
    w.integer("strafeLeft", c.strafeLeft);
    w.integer("strafeRight", c.strafeRight);
    w.integer("rise", c.rise);
    w.integer("sink", c.sink);
    w.integer("rollLeft", c.rollLeft);
    w.integer("rollRight", c.rollRight);
    w.integer("fireBurst", c.fireBurst);
    w.integer("periscopeUp", c.periscopeUp);
    w.integer("periscopeDown", c.periscopeDown);
    w.integer("periscopeTurnPos", c.periscopeTurnPos);
    w.integer("periscopeTurnNeg", c.periscopeTurnNeg);
    w.endObject();
}

void writeAutopilot(JsonWriter& w, const Autopilot& a) {
    w.beginObject("autopilot");
    w.integer("on", a.on);
    w.integer("startedByIdle", a.startedByIdle);
    w.integer("turnAction", a.turnAction);
    w.integer("thrustAction", a.thrustAction);
    w.integer("turnTimer", a.turnTimer);
    w.integer("thrustTimer", a.thrustTimer);
    w.integer("cameraTourOn", a.cameraTourOn);
    w.number("pitchRate", a.pitchRate);
    w.number("yawRate", a.yawRate);
    w.number("distanceRate", a.distanceRate);
    w.number("targetPitch", a.targetPitch);
    w.number("targetYaw", a.targetYaw);
    w.number("targetDistance", a.targetDistance);
    w.endObject();
}

void writeBubbles(JsonWriter& w, const BubblePool& pool, bool slots) {
    int active = 0;
    double sx = 0.0, sy = 0.0, sz = 0.0;
    for (const Bubble& b : pool.slots) {
        if (b.active == 0) continue;
        ++active;
        sx += b.pos.x;
        sy += b.pos.y;
        sz += b.pos.z;
    }
    w.beginObject("bubbles");
    w.integer("active", active);
    w.integer("lastSlot", pool.lastSlot);
    w.beginArray("sum");
    w.number(nullptr, sx);
    w.number(nullptr, sy);
    w.number(nullptr, sz);
    w.endArray();
    if (slots) {
        w.beginArray("slots");
        for (int i = 0; i < kBubbleSlots; ++i) {
            const Bubble& b = pool.slots[i];
            if (b.active == 0) continue;
            w.beginArray();
            w.integer(nullptr, i);
            w.number(nullptr, b.pos.x);
            w.number(nullptr, b.pos.y);
            w.number(nullptr, b.pos.z);
            w.number(nullptr, b.vel.x);
            w.number(nullptr, b.vel.y);
            w.number(nullptr, b.vel.z);
            w.integer(nullptr, b.life);
            w.endArray();
        }
        w.endArray();
    }
    w.endObject();
}

void writeSeaFloor(JsonWriter& w, const SeaFloor& floor) {
    const int n = floor.size;
    w.beginObject("seaFloor");
    w.integer("size", n);
    w.beginArray("height");
    for (int i = 0; i < n * n; ++i) w.number(nullptr, floor.height[i]);
    w.endArray();
    w.beginArray("vertexNormals");
    for (int i = 0; i < n * n; ++i) w.vec3(nullptr, floor.vertexNormals[i]);
    w.endArray();
    w.beginArray("faceNormals");
    for (int i = 0; i < n - 1; ++i) {
        for (int j = 0; j < n - 1; ++j) {
            w.vec3(nullptr, floor.faceNormals[2 * (i * n + j)]);
            w.vec3(nullptr, floor.faceNormals[2 * (i * n + j) + 1]);
        }
    }
    w.endArray();
    w.endObject();
}

void writeShadow(JsonWriter& w, const SeaFloor& floor) {
    const int n = floor.size;
    w.beginArray("shadow");
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            const float v = floor.shadow[r * n + c];
            if (v == 0.0f) continue;
            w.beginArray();
            w.integer(nullptr, r);
            w.integer(nullptr, c);
            w.number(nullptr, v);
            w.endArray();
        }
    }
    w.endArray();
}

}  // namespace

void appendWorldJson(std::string& out, std::int64_t tick, const WorldJsonOptions& options) {
    const WorldState& s = world;
    JsonWriter w(out);
    w.beginObject();
    w.integer("tick", tick);
    w.integer("rng", randomState());
    writeVessel(w, s.vessel);

    w.beginObject("displayPose");
    w.vec3("pos", s.displayPose.pos);
    w.number("pitch", s.displayPose.pitch);
    w.number("heading", s.displayPose.heading);
    w.number("roll", s.displayPose.roll);
    w.endObject();

    w.beginObject("orbit");
    w.number("distance", s.orbit.distance);
    w.number("pitch", s.orbit.pitch);
    w.number("yaw", s.orbit.yaw);
    w.number("panX", s.orbit.panX);
    w.number("panY", s.orbit.panY);
    w.endObject();

    w.integer("viewMode", s.viewMode);
    w.integer("paused", s.paused);
    w.integer("stepRequested", s.stepRequested);
    w.integer("idleTicks", s.idleTicks);
    w.number("wakeBudget", s.wakeBudget);
    w.number("bobPhase", s.bobPhase);
    w.number("causticPhaseA", s.causticPhaseA);
    w.number("causticPhaseB", s.causticPhaseB);
    writeControls(w, s.controls);
    writeAutopilot(w, s.autopilot);

    w.beginObject("propeller");
    w.number("angle", s.propeller.angle);
    w.number("speed", s.propeller.speed);
    w.endObject();

    w.beginObject("periscope");
    w.number("length", s.periscope.length);
    w.number("turn", s.periscope.turn);
    w.endObject();

    w.beginObject("mouse");
    w.integer("leftDown", s.mouse.leftDown);
    w.integer("middleDown", s.mouse.middleDown);
    w.integer("rightDown", s.mouse.rightDown);
    w.integer("x", s.mouse.x);
    w.integer("y", s.mouse.y);
    w.endObject();

    writeBubbles(w, s.bubbles, options.bubbleSlots);
    if (options.seaFloor) writeSeaFloor(w, s.seaFloor);
    if (options.shadow) writeShadow(w, s.seaFloor);
    w.endObject();
}
