#pragma once
#include "merchants/statement.h"
#include <QByteArray>

// tessella --serve-merchants: runs the merchants' web service with the
// settings of [portal] in tessella.ini until it is stopped (SIGTERM, SIGINT).
// Needs a GUI application on the offscreen platform: the statements' PDFs
// are painted on its thread.
int runPortalCommand();

// The statement's PDF, painted on the application's thread (fonts and the
// report layouts live there) whichever thread serves the request.
QByteArray statementPdfOnAppThread(const Statement::Sheet& s, QString* error);
