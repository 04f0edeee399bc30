/*
 * Runs a program to its end and collects its exit code and output, blocking the caller meanwhile.
 */
#include "support/programrun.h"
#include <QProcess>

ProgramRun runProgram(const QString& program, const QStringList& args, const QString& input,
                      const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.write(input.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(120000))
        p.kill();
    // Waits for a killed process to end, so that its exit status is set.
    p.waitForFinished();
    // A program that never started still reports a normal exit, so that error is checked
    // separately.
    const int code = p.exitStatus() == QProcess::NormalExit && p.error() != QProcess::FailedToStart ? p.exitCode() : -1;
    return {code, QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QString tessellaBinary() { return qEnvironmentVariable("TESSELLA_BINARY"); }

ProgramRun runTessella(const QStringList& args, const QProcessEnvironment& env)
{
    return runProgram(tessellaBinary(), args, {}, env);
}
