#pragma once

// tessella --serve-merchants: runs the merchants' web service with the
// settings of [portal] in tessella.ini until it is stopped (SIGTERM, SIGINT).
// Needs a GUI application on the offscreen platform: the statements' PDFs
// are painted on its thread.
int runPortalCommand();
