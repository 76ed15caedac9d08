#include "replay/world_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <type_traits>

#include "sim/random.h"
#include "replay/program_record.h"
#include "sim/world_fields.h"

namespace {

class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    void beginObject(std::string_view key = {}) {
        name(key);
        out_ += '{';
        first_ = true;
    }
    void endObject() {
        out_ += '}';
        first_ = false;
    }
    void beginArray(std::string_view key = {}) {
        name(key);
        out_ += '[';
        first_ = true;
    }
    void endArray() {
        out_ += ']';
        first_ = false;
    }
    void number(std::string_view key, double v) {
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
#ifdef __EMSCRIPTEN__
        // The web build's C++ library has no floating-point to_chars; its C
        // library's printf converts exactly too, so the digits are the same.
        const int n = std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
        out_.append(buf, static_cast<std::size_t>(n));
#else
        const std::to_chars_result r =
            std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 9);
        out_.append(buf, r.ptr);
#endif
    }
    void integer(std::string_view key, std::int64_t v) {
        name(key);
        char buf[24];
        const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
        out_.append(buf, r.ptr);
    }
    void vec3(std::string_view key, const Vec3& v) {
        beginArray(key);
        number({}, v.x);
        number({}, v.y);
        number({}, v.z);
        endArray();
    }

private:
    void name(std::string_view key) {
        if (!first_) out_ += ", ";
        first_ = false;
        if (!key.empty()) {
            out_ += '"';
            out_ += key;
            out_ += "\": ";
        }
    }

    std::string& out_;
    bool first_ = true;
};

// A field as the state line prints it: a scalar, or an array for a Vec3 and
// for a run of fields printed together.
template <class T>
void writeField(JsonWriter& w, std::string_view key, const T* first, int count) {
    auto scalar = [&](std::string_view k, T v) {
        if constexpr (std::is_same_v<T, float>) {
            w.number(k, v);
        } else {
            w.integer(k, v);
        }
    };
    if (count == 1) {
        scalar(key, *first);
        return;
    }
    w.beginArray(key);
    for (int i = 0; i < count; ++i) scalar({}, first[i]);
    w.endArray();
}

// Every field the walks mark as part of the state, the world's, then the
// program's, in the walks' order; "vessel.pos" goes into the object "vessel"
// as "pos".
void writeStateFields(JsonWriter& w, const WorldState& s, const ProgramState& p) {
    std::string_view open;  // the object being written, empty at the top level
    auto field = [&](const FieldName& name, const auto* first, int count) {
        if (name.trace != FieldTrace::State) return;
        const std::string_view path = name.path;
        const std::size_t dot = path.find('.');
        const std::string_view group = dot == std::string_view::npos ? std::string_view{}
                                                                      : path.substr(0, dot);
        if (group != open) {
            if (!open.empty()) w.endObject();
            if (!group.empty()) w.beginObject(group);
            open = group;
        }
        writeField(w, group.empty() ? path : path.substr(dot + 1), first, count);
    };
    visitWorldFields(s, field);
    visitProgramFields(p, field);
    if (!open.empty()) w.endObject();
}

// The pool: how many slots are active and the sum of their positions (a
// cheap check of them all), then the pool's own fields, then each active
// slot in full as [slot, its fields...] when asked.
void writeBubbles(JsonWriter& w, const WorldState& s, bool slots) {
    const BubblePool& pool = s.bubbles;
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
    int entry = -2;  // the slot whose entry is open; -1 before the first
    visitWorldFields(s, [&](const FieldName& name, const auto* first, int count) {
        if (name.trace != FieldTrace::Bubbles) return;
        if (name.slot < 0) {
            writeField(w, std::string_view(name.path).substr(sizeof "bubbles." - 1), first, count);
            return;
        }
        if (entry == -2) {
            w.beginArray("sum");
            w.number({}, sx);
            w.number({}, sy);
            w.number({}, sz);
            w.endArray();
            if (slots) w.beginArray("slots");
            entry = -1;
        }
        if (!slots || pool.slots[name.slot].active == 0) return;
        if (name.slot != entry) {
            if (entry >= 0) w.endArray();
            w.beginArray();
            w.integer({}, name.slot);
            entry = name.slot;
        }
        for (int i = 0; i < count; ++i) writeField(w, {}, first + i, 1);
    });
    if (slots) {
        if (entry >= 0) w.endArray();
        w.endArray();
    }
    w.endObject();
}

void writeSeaFloor(JsonWriter& w, const SeaFloor& floor) {
    const int n = floor.size;
    w.beginObject("seaFloor");
    w.integer("size", n);
    w.beginArray("height");
    for (int i = 0; i < n * n; ++i) w.number({}, floor.height[i]);
    w.endArray();
    w.beginArray("vertexNormals");
    for (int i = 0; i < n * n; ++i) w.vec3({}, floor.vertexNormals[i]);
    w.endArray();
    w.beginArray("faceNormals");
    for (int i = 0; i < n - 1; ++i) {
        for (int j = 0; j < n - 1; ++j) {
            w.vec3({}, floor.faceNormals[2 * (i * n + j)]);
            w.vec3({}, floor.faceNormals[2 * (i * n + j) + 1]);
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
            w.integer({}, r);
            w.integer({}, c);
            w.number({}, v);
            w.endArray();
        }
    }
    w.endArray();
}

}  // namespace

void appendWorldJson(std::string& out, std::int64_t tick, const ProgramState& program,
                     const WorldJsonOptions& options) {
    const WorldState& s = world;
    JsonWriter w(out);
    w.beginObject();
    w.integer("tick", tick);
    w.integer("rng", randomState());
    writeStateFields(w, s, program);
    writeBubbles(w, s, options.bubbleSlots);
    if (options.seaFloor) writeSeaFloor(w, s.seaFloor);
    if (options.shadow) writeShadow(w, s.seaFloor);
    w.endObject();
}
