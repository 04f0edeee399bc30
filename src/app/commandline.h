#pragma once

// The program's entry: handles --home DIR, --init-db, --ensure-db and
// --upgrade-db, or starts the windows.
int runTessella(int argc, char** argv);
