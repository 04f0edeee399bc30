#pragma once
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What one run of a program said: its exit code (-1 when it crashed or was
// killed for taking longer than two minutes) and what it wrote.
struct ProgramRun {
    int code = -1;
    QString out;
    QString err;
};

// Runs `program` with `args` in `env`, `input` on its standard input.
ProgramRun runProgram(const QString& program, const QStringList& args, const QString& input = {},
                      const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// The program under test, as the build names it in TESSELLA_BINARY.
QString tessellaBinary();

// Runs the program under test with `args` in `env`.
ProgramRun runTessella(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
