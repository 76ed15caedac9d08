// How the offscreen context hands the layer its OpenGL ES 2 context.
#pragma once

#include <string>

namespace gl11 {

// Call once an OpenGL ES 2 context with a width x height drawing buffer is
// current: loads the ES 2 functions, builds the shaders and starts from
// OpenGL 1.1's initial state (the viewport the whole buffer). False says what
// the context lacks.
bool attachContext(int width, int height, std::string& error);

// Call while the context is still current, before destroying it: frees the
// layer's ES 2 objects and forgets its state. A context destroyed without
// it is simply forgotten by the next attach.
void detachContext();

// How many draws the layer has sent to ES 2, and how many errors ES 2 has
// reported to it, since the context was attached.
unsigned long long drawCount();
unsigned long long esErrorCount();

// Asks ES 2 for the errors it has gathered. Where the layer does not ask
// after every draw (a browser's WebGL), the window calls it once a frame,
// where the question waits least: before the frame's first call.
void collectEsErrors();

}  // namespace gl11
