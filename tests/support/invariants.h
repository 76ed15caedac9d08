// Invariants of the world record and the program's record that hold between
// simulation ticks and after every input event. The check for NaN and
// infinity walks the records' lists of fields, so no float escapes it.
#pragma once

#include <string>

#include "replay/program_record.h"
#include "sim/world_fields.h"

// The periscope is only clamped by the control step, and a bow-view drag
// moves the vessel outside it, so its bound is checked after ticks only.
enum class CheckPoint { AfterTick, AfterEvent };

// One line per broken invariant, naming the field and its value; empty when
// every invariant holds.
std::string findInvariantViolations(const WorldState& w, const ProgramState& p, CheckPoint when);

// "vessel.pos.y", "bubbles.slots[17].vel.x", "seaFloor.shadow[44]".
std::string describeField(const FieldName& name, int index, int count);
