/*
 * Helpers that start and stop the axure-preview and axure-gen tools for tests and pick loopback
 * ports for them. Ports are probed with raw sockets: a successful connect means a server answers,
 * and a successful bind means nothing holds the port. A preview process is polled until its port
 * answers, then terminated on destruction and killed if it lingers. The generated prototype is
 * made once and shared by every caller.
 */
#include "PreviewProcess.h"

#include "TestEnv.h"

#include <QDir>
#include <QRandomGenerator>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

sockaddr_in LoopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// Each probe opens and closes its own socket, so the polling loop can call it hundreds of times
// without keeping descriptors.
bool PortAnswers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = LoopbackAddress(port);
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

// Binding without listening tests only whether another socket holds the address; the socket is
// closed at once.
bool PortIsFree(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = LoopbackAddress(port);
    const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

} // namespace

TPreviewProcess::TPreviewProcess(const QString& dir, int port, const QStringList& arguments) {
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(QStringLiteral(AXURE_PREVIEW_PATH),
                   QStringList{"--dir", dir, "--port", QString::number(port)} + arguments);
    EXPECT_TRUE(FProcess.waitForStarted())
        << "axure-preview did not start: " << FProcess.errorString().toStdString();
    // A plain connection, so that no kept-alive connection delays the server's stop.
    for (int i = 0; i < 500 && FProcess.state() == QProcess::Running; ++i) {
        if (PortAnswers(port)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "axure-preview does not answer on port " << port;
}

TPreviewProcess::~TPreviewProcess() {
    FProcess.terminate();
    // Gives the process five seconds to exit after terminate before killing it; the last wait
    // reaps it in either case.
    if (!FProcess.waitForFinished(5000)) FProcess.kill();
    FProcess.waitForFinished();
}

int FreePortRange(int count) {
    for (;;) {
        // Draws a start from 20000 to 31999 and retries until all count ports from there are free;
        // for count 3 and a draw of 25000 it checks 25000 to 25002. The loop has no retry limit.
        const int first = QRandomGenerator::global()->bounded(20000, 32000);
        bool free = true;
        for (int port = first; free && port < first + count; ++port)
            free = PortIsFree(port);
        if (free) return first;
    }
}

QString GeneratedPrototype() {
    // The static lambda runs once per program, so every test gets the same three-page prototype at
    // one path.
    static const QString dir = [] {
        const QString out = TestHome() + "/prototype";
        const int exitCode =
            QProcess::execute(QStringLiteral(AXURE_GEN_PATH), {"--out", out, "--pages", "3"});
        EXPECT_EQ(exitCode, 0) << "axure-gen failed";
        return out;
    }();
    return dir;
}

QString RunAxureGen(const QStringList& arguments) {
    QProcess gen;
    gen.start(QStringLiteral(AXURE_GEN_PATH), arguments);
    // Waits up to two minutes. A timeout, a crash or a nonzero exit fails the test, but whatever
    // output was read is still returned.
    const bool finished = gen.waitForFinished(120000);
    EXPECT_TRUE(finished && gen.exitStatus() == QProcess::NormalExit && gen.exitCode() == 0)
        << "axure-gen failed: " << gen.readAllStandardError().toStdString();
    return QString::fromUtf8(gen.readAllStandardOutput());
}
