/*
 * Runs the built server binary as separate processes. seed takes a password on standard input;
 * serve binds port 0 and prints its address on standard error, and the port is read from that
 * banner. The test signs in over HTTP, then stops the server with SIGTERM and checks the exit and
 * the request log.
 */
#include "VeltTestClient.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

// The velt-server program itself: seed, serve on a free port, sign in, stop on SIGTERM.
TEST(VeltServerProcessTest, SeedServeSignInAndStop) {
    QTemporaryDir temp;
    const QString data = temp.filePath("data");
    QProcess seed;
    seed.start(VELT_SERVER_BINARY, {"seed", "--data", data});
    seed.write("demo-secret-1\n");
    // Closing standard input gives seed end of input after the one password line.
    seed.closeWriteChannel();
    ASSERT_TRUE(seed.waitForFinished(60000));
    ASSERT_EQ(seed.exitCode(), 0) << seed.readAllStandardError().toStdString();
    EXPECT_TRUE(seed.readAllStandardOutput().contains("account demo@zanthera.example"));

    QProcess serve;
    // The banner and the request log are read from standard error.
    serve.setReadChannel(QProcess::StandardError);
    serve.start(VELT_SERVER_BINARY, {"serve", "--data", data, "--listen", "127.0.0.1:0"});
    ASSERT_TRUE(serve.waitForStarted());
    QString banner;
    // Output is read until a full line has arrived, or until 30 seconds pass with nothing new.
    while (!banner.contains('\n') && serve.waitForReadyRead(30000))
        banner += serve.readAllStandardError();
    // The server was told to listen on port 0, so the banner is the only place the real port
    // appears.
    const auto port = QRegularExpression("127\\.0\\.0\\.1:(\\d+)").match(banner).captured(1);
    ASSERT_FALSE(port.isEmpty()) << banner.toStdString();

    // The signing key is not needed for sign-in.
    const TVeltTestClient client("http://127.0.0.1:" + port.toStdString(), "unused");
    const TAnswer signIn = client.PostForm("/apiforapp/v1/user/signin",
                                           {{"email", "13800000000"}, {"password", "demo-secret-1"}});
    EXPECT_EQ(signIn.Code(), 0) << signIn.Body;

    ::kill(static_cast<pid_t>(serve.processId()), SIGTERM);
    // SIGTERM must lead to a normal exit with code 0.
    ASSERT_TRUE(serve.waitForFinished(30000));
    EXPECT_EQ(serve.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(serve.exitCode(), 0);
    const QString log = QString::fromUtf8(serve.readAllStandardError());
    EXPECT_TRUE(log.contains("POST /apiforapp/v1/user/signin 200")) << log.toStdString();
    // The request is logged with its status, but the password must not appear in the log.
    EXPECT_FALSE(log.contains("demo-secret-1"));
}
