#pragma once
// Another copy of the program holding a lock file: the test program starts itself again with
// LockHolder::Argument, and that child takes the lock, says "locked" and keeps it for a while.
// The child is killed if the test leaves early, and every wait on it is bounded.
#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QThread>

#include <optional>

class LockHolder {
public:
    static constexpr char Argument[] = "--hold-lock";

    // First thing in main(): when the arguments ask for the child, runs its part and gives its exit
    // code; otherwise nothing.
    static std::optional<int> runIfChild(int argc, char** argv) {
        if (!isChild(argc, argv))
            return std::nullopt;
        QCoreApplication app(argc, argv);
        return runChild(argv);
    }

    static bool isChild(int argc, char** argv) { return argc == 4 && qstrcmp(argv[1], Argument) == 0; }
    static int runChild(char** argv) {
        QLockFile lock(QString::fromLocal8Bit(argv[2]));
        if (!lock.tryLock(5000))
            return 2;
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly))
            return 3;
        out.write("locked\n");
        out.flush();
        QThread::msleep(QByteArray(argv[3]).toULong());
        return 0;
    }

    // Starts the child on `lockPath` for `ms` milliseconds; true once it holds the lock.
    bool start(const QString& lockPath, int ms) {
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(Argument), lockPath, QString::number(ms)});
        return m_process.waitForReadyRead(10000) && m_process.readLine().trimmed() == "locked";
    }

    // True when the child ended by itself with success.
    bool finish() {
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(10000))
            return false;
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    ~LockHolder() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
};

// The main() of a test program whose tests start lock-holding children: the child's part when the
// arguments ask for it, else the tests of `TestClass` under an application of class `AppClass`.
#define LOCK_HOLDER_TEST_MAIN(TestClass, AppClass)                                                           \
    int main(int argc, char** argv) {                                                                        \
        if (const std::optional<int> code = LockHolder::runIfChild(argc, argv))                              \
            return *code;                                                                                    \
        AppClass app(argc, argv);                                                                            \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
