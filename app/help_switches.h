// The command line's help switches and the usage text they answer with.
#pragma once

// Whether arg starts with one of the help switches (prefix comparison,
// case-sensitive): -help, /?x and --help match; -x, help and a lone - do not.
bool isHelpSwitch(const char* arg);

// Whether any argument after the program name is a help switch. Scans the
// command line as the windowing toolkit receives it, before the toolkit has
// taken out its own options: those and their values are skipped, so the help
// answer needs no display and an option's value (as in -display -h) is never
// taken for a switch.
bool helpRequested(int argc, char** argv);

// Writes the four usage lines.
void writeUsage();
