# The groups of test_program.py, run by the Linux build and, through Wine,
# by the Windows build: one list, so that neither misses a group.
set(THALASSOR_E2E_PROGRAM_GROUPS HelpSwitches NearMissArguments ConsoleLines Window Views
    PauseAndDrive Mouse PopupMenu Quit Resize)
