/*
 * Checks that HTTPS requests to a local test peer with a freshly made self-signed certificate fail
 * until the ZANTHERA_CA_BUNDLE environment variable holds that certificate's text, and that the
 * URL's host must match the certificate. Each test gets its own temporary folder, certificate and
 * peer from the fixture members, which are built in declaration order because each needs the one
 * before. TearDown clears the variable so it cannot carry into later tests.
 */
#include "RequestTestSupport.h"
#include "tolvek/http/HttpRequest.h"

#include <QTemporaryDir>

namespace {

// An HTTPS peer whose self-signed certificate nobody trusts unless ZANTHERA_CA_BUNDLE names it.
class HttpsTest : public testing::Test {
protected:
    void TearDown() override { qunsetenv("ZANTHERA_CA_BUNDLE"); }

    // Runs a GET and tells whether it succeeded.
    static bool Get(const QString& url) {
        int successes = 0;
        int failures = 0;
        auto request = THttpRequest::Create(url);
        request->SetSuccessProc([&](const QString&) { ++successes; });
        request->SetFailProc([&](THttpError) { ++failures; });
        const std::weak_ptr<THttpRequest> weak = request;
        // The local shared_ptr is dropped right after Start, so the wait below ends only once the
        // finished request is released. A timed-out wait is reported as a failure, and the
        // callback counts are still checked.
        request->Start();
        request.reset();
        EXPECT_TRUE(QTest::qWaitFor([&] { return weak.expired(); }, 30000));
        // Exactly one of the two callbacks must fire per request.
        EXPECT_EQ(successes + failures, 1);
        return successes == 1;
    }

    QTemporaryDir Folder;
    TTestCertificate Certificate = MakeTestCertificate(Folder.path());
    TTestPeer Peer{Certificate.Certificate, Certificate.Key};
};

TEST_F(HttpsTest, UntrustedCertificateIsRefusedUntilItsCaIsInTheBundle) {
    EXPECT_FALSE(Get(Peer.Url("/secure")));
    // A refused handshake means the peer never records a request.
    EXPECT_TRUE(Peer.Requests().empty());
    qputenv("ZANTHERA_CA_BUNDLE", QByteArray::fromStdString(Certificate.Certificate));
    EXPECT_TRUE(Get(Peer.Url("/secure")));
    EXPECT_EQ(Peer.Requests().size(), 1u);
}

TEST_F(HttpsTest, HostNameMustMatchTheCertificate) {
    qputenv("ZANTHERA_CA_BUNDLE", QByteArray::fromStdString(Certificate.Certificate));
    // The certificate names 127.0.0.1 only.
    EXPECT_FALSE(Get(Peer.Url("/secure").replace("127.0.0.1", "localhost")));
    EXPECT_TRUE(Peer.Requests().empty());
}

} // namespace
