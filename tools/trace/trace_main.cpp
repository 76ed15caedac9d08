// thalassor-trace: replays scripted input through the simulation without a
// window and prints the world state as JSON Lines, tick by tick.
#include "platform/file_mode.h"
#include "tools/trace/trace_tool.h"

int main(int argc, char** argv) {
    platformBinaryStdio();
    platformReportClosedPipes();
    TraceOptions options;
    const int status = parseTraceOptions(argc, argv, options);
    if (status >= 0) return status;
    if (options.verify) return verifyRecordingTool(options.verifyPath);
    return traceScript(options);
}
