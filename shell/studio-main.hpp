#pragma once

// The program's whole run: start-up, event loop, shutdown and restart. Returns the exit code.
int StudioMain(int argc, char *argv[]);
