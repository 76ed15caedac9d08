// thalassor-render: replays scripted input like thalassor-trace, then draws
// the frame after the last tick on a headless context and saves it as PNG.
#include "tools/render/render_tool.h"

int main(int argc, char** argv) {
    RenderOptions options;
    int status = parseRenderOptions(argc, argv, options);
    if (status >= 0) return status;
    if (options.glInfo) return printGlInfo();
    ReplayScript script;
    status = readRenderScript(options, script);
    if (status >= 0) return status;
    return renderReplay(options, script);
}
