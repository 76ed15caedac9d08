// The platform's view of standard input, for the replay tools' notice when
// they wait for events typed at a terminal. One implementation file per
// platform.
#pragma once

// Whether standard input is a terminal (not a file or a pipe).
bool platformStdinIsTerminal();

// The keys that end input typed at a terminal, as a user reads them.
const char* platformEndOfInputKeys();
