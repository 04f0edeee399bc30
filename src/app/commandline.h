#pragma once

// The program's entry: handles --home DIR, --init-db and --upgrade-db, or
// starts the windows.
int runTessella(int argc, char** argv);
