/*
 * Tests GetURLContent and URLAnswers against a TTestPeer HTTP server, whose answers a test can
 * script per path with Script. Reads run through OnOwnThread, so any connection kept alive by one
 * thread closes when that thread ends, and an exception raised there is raised again on the test
 * thread. Together the tests check the user agent, redirect following, percent-encoding of
 * non-ASCII paths, a second attempt after an error status, failure on a refused connection, and
 * reuse of one connection by reads on one thread.
 */
#include "axure/URLContent.h"

#include "TestPeer.h"
#include "tolvek/Errors.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>

namespace {

// The whole User-Agent value that every recorded request must carry, compared as one string.
const char* const PreviewUserAgent = "Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like "
                                     "Gecko) Chrome/80.0.3987.87 Safari/537.36";

// Runs the reads on a thread of their own: its kept-alive connection closes when it ends, so that the
// test peer stops at once.
void OnOwnThread(const std::function<void()>& reads) {
    // Captured by reference and set inside the thread; join() returns before it is checked, so the
    // write is always seen.
    std::exception_ptr error;
    std::thread([&] {
        try {
            reads();
        } catch (...) {
            error = std::current_exception();
        }
    }).join();
    if (error) std::rethrow_exception(error);
}

// Reads the address into a fresh buffer, on a thread of its own, and returns what the buffer received.
QByteArray Read(const QString& url) {
    QBuffer buffer;
    // Opened for writing so GetURLContent can fill it; its contents are taken only after the
    // thread has joined.
    buffer.open(QIODevice::WriteOnly);
    OnOwnThread([&] { GetURLContent(url, buffer); });
    return buffer.data();
}

// The peer answers each path with a status and a body, in turn: the n-th request of a path gets its
// n-th answer (the last one again when the list runs out).
struct TScriptedAnswer {
    std::string Path;
    std::vector<std::pair<int, std::string>> Answers;
};

// The handler outlives this call, so the script is copied into it, and the per-path counts and
// their mutex are held by shared pointers. The lock keeps the counts right if the peer runs the
// handler on several threads at once.
void Script(TTestPeer& peer, std::vector<TScriptedAnswer> script) {
    auto served = std::make_shared<std::map<std::string, size_t>>();
    auto lock = std::make_shared<std::mutex>();
    peer.Answer([script, served, lock](const httplib::Request& request, httplib::Response& response) {
        for (const TScriptedAnswer& entry : script) {
            if (entry.Path != request.path) continue;
            size_t n;
            {
                std::lock_guard guard(*lock);
                // The count grows on each request and is clamped to the last answer: with {500,
                // 200}, the 1st request gets index 0 (500), the 2nd index 1 (200), and the 3rd
                // min(2, 1) = 1 (200 again).
                n = std::min((*served)[entry.Path]++, entry.Answers.size() - 1);
            }
            response.status = entry.Answers[n].first;
            // A 302 sends its text as the Location header; any other status sends it as the body.
            if (response.status == 302)
                response.set_header("Location", entry.Answers[n].second);
            else
                response.set_content(entry.Answers[n].second, "text/html");
            return;
        }
        // Paths not in the script get a 404 with no body.
        response.status = 404;
    });
}

} // namespace

TEST(GetURLContent, ReadsTheBodyWithThePreviewUserAgentAndFollowsRedirects) {
    TTestPeer peer;
    Script(peer, {{"/old.html", {{302, "/new.html"}}}, {"/new.html", {{200, "<p>moved</p>"}}}});
    EXPECT_EQ(Read(peer.Url("/new.html")), "<p>moved</p>");
    // Following the redirect from /old.html should yield the body of /new.html.
    EXPECT_EQ(Read(peer.Url("/old.html")), "<p>moved</p>");
    const auto requests = peer.Requests();
    // One request for /new.html, then /old.html and the followed /new.html, so the third request
    // is the redirect target.
    ASSERT_EQ(requests.size(), 3u);
    for (const TRecordedRequest& request : requests) {
        EXPECT_EQ(request.Method, "GET");
        EXPECT_EQ(request.Header("User-Agent"), PreviewUserAgent);
    }
    EXPECT_EQ(requests[2].Path, "/new.html");
}

TEST(GetURLContent, PercentEncodesNonAsciiAddressesAsUtf8) {
    TTestPeer peer;
    // No script is installed, so "ok" is the body the peer is expected to send on its own; the
    // path holds non-ASCII characters and a space.
    EXPECT_EQ(Read(peer.Url(QStringLiteral("/files/首页 1/data.js"))), "ok");
    // Hexadecimal digits in either case name the same bytes.
    EXPECT_EQ(QByteArray::fromStdString(peer.Last().Target).toUpper(),
              "/FILES/%E9%A6%96%E9%A1%B5%201/DATA.JS");
    // The decoded path matches what was asked for, so the encoding carried the same UTF-8 bytes.
    EXPECT_EQ(peer.Last().Path, "/files/首页 1/data.js");
}

TEST(GetURLContent, AnErrorStatusGetsASecondAttemptWhoseErrorStatusFailsToo) {
    TTestPeer peer;
    Script(peer,
           {{"/flaky.html", {{500, "broken"}, {200, "second"}}}, {"/missing.html", {{404, "not found"}}}});

    // The 500 is answered by a second request that gets 200, and only that second body reaches the
    // buffer.
    EXPECT_EQ(Read(peer.Url("/flaky.html")), "second");
    EXPECT_EQ(peer.Requests().size(), 2u);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    try {
        OnOwnThread([&] { GetURLContent(peer.Url("/missing.html"), buffer); });
        FAIL() << "an error status on both attempts must raise";
    } catch (const ENetworkServerError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("404")) << error.what();
    }
    // Two more requests, both 404: /missing.html is asked for twice before the error is raised.
    EXPECT_EQ(peer.Requests().size(), 4u);
    EXPECT_TRUE(buffer.data().isEmpty()) << "an error page must never reach the stream";
}

TEST(GetURLContent, ARefusedConnectionIsRaisedAtOnce) {
    QString url;
    {
        // The peer is destroyed at the end of this block, leaving an address where nothing
        // listens.
        TTestPeer closed;
        url = closed.Url("/start.html");
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    try {
        GetURLContent(url, buffer);
        FAIL() << "a refused connection must raise";
    } catch (const ENetworkServerError& error) {
        // An error status raises ENetworkServerError; a refused connection must raise some other
        // ETolvekError whose message names the address.
        FAIL() << "a refused connection is not an error status: " << error.what();
    } catch (const ETolvekError& error) {
        EXPECT_TRUE(error.Message().contains(url)) << error.what();
    }
    // URLAnswers reports false for the same unreachable address.
    EXPECT_FALSE(URLAnswers(url));
}

TEST(GetURLContent, ReadsOfOneThreadShareOneConnection) {
    TTestPeer peer;
    std::mutex lock;
    std::set<int> clientPorts;
    peer.Answer([&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard guard(lock);
        // Each connection has its own client port, so the number of distinct ports counts the
        // connections used.
        clientPorts.insert(request.remote_port);
        response.status = request.path == "/gone.html" ? 404 : 200;
        response.set_content("x", "text/plain");
    });
    // Five requests: the test peer keeps a connection open for five at most.
    OnOwnThread([&] {
        // Three reads plus the two URLAnswers calls below make five requests.
        for (int i = 0; i < 3; ++i) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            GetURLContent(peer.Url(QStringLiteral("/page%1.html").arg(i)), buffer);
            EXPECT_EQ(buffer.data(), "x");
        }
        EXPECT_TRUE(URLAnswers(peer.Url("/page0.html")));
        // A 404 makes URLAnswers report false.
        EXPECT_FALSE(URLAnswers(peer.Url("/gone.html")));
    });
    std::lock_guard guard(lock);
    // One port means every request on that thread went over a single connection.
    EXPECT_EQ(clientPorts.size(), 1u);
}
