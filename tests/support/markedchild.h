#pragma once

// This test program run again as a child process (offscreen), told what to
// do by an environment variable: the test waits until the child prints a
// marker, then ends it with a signal, as a crash or a killed session would.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <csignal>

class MarkedChild
{
public:
    // Starts the child with `variable` set to `value`; false when it could
    // not start.
    bool start(const QString &variable, const QString &value)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(variable, value);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.start(QCoreApplication::applicationFilePath(), {});
        return m_process.waitForStarted();
    }

    // Waits until the child has printed `marker`; false when it ended or
    // the time ran out first.
    bool waitFor(const QByteArray &marker, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_out.contains(marker) && clock.elapsed() < timeoutMs && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(1000);
            m_out += m_process.readAllStandardOutput();
        }
        return m_out.contains(marker);
    }

    // Sends the signal and waits for the child's end; true when the signal
    // ended it.
    bool kill(int signal)
    {
        // No process id once it has ended: kill(0) would hit this program.
        const pid_t pid = pid_t(m_process.processId());
        if (pid <= 0)
            return false;
        ::kill(pid, signal);
        return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::CrashExit;
    }

    QByteArray errors() { return m_process.readAllStandardError(); }

private:
    QProcess m_process;
    QByteArray m_out;
};
