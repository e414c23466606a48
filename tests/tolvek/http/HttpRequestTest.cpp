/*
 * Exercises THttpRequest end to end against the local test peer. It covers address parsing, query
 * and body encoding for each method and body type, status handling, request and reply signing,
 * charset decoding, timeouts, and cancelling through Cancel, owner destruction or
 * NetworkServiceGroup. It also covers throwing callbacks, many parallel requests, synchronous
 * mode, the start hook and an HTTP proxy, and ends with THttpClientRequest::Percent rounding. Run
 * records the reply and the calling thread of the success and fail callbacks, drops the test's
 * only strong reference and waits for the request to release itself. HoldAnswersUntil keeps
 * requests in flight until a flag is set, so tests can cancel them mid-way.
 */
#include "tolvek/http/HttpRequest.h"

#include "RequestTestSupport.h"
#include "tolvek/http/HttpClientRequest.h"
#include "tolvek/http/HttpRequestSetting.h"
#include "tolvek/http/NetworkServiceGroup.h"
#include "tolvek/http/SigningKey.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QThread>
#include <QUrlQuery>
#include <chrono>

namespace {

// The user agent expected when SetUserAgent is not used; it is sent even over a User-Agent added
// through AddHeader.
const char* const FixedAgent = "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
                               "Chrome/43.0.2357.130 Safari/537.36";

struct TOutcome {
    int Successes = 0;
    int Failures = 0;
    QString Reply;
    // The thread that ran the last callback, compared with the application's thread to show
    // callbacks are delivered back there.
    QThread* Thread = nullptr;
};

class HttpRequestTest : public PeerTest {
protected:
    // Starts the request, lets go of it and waits until it is released.
    TOutcome Run(std::shared_ptr<THttpRequest>&& request) {
        // Shared with the callbacks, so they can write into it whenever the request calls them.
        auto outcome = std::make_shared<TOutcome>();
        request->SetSuccessProc([outcome](const QString& reply) {
            ++outcome->Successes;
            outcome->Reply = reply;
            outcome->Thread = QThread::currentThread();
        });
        request->SetFailProc([outcome](THttpError) {
            ++outcome->Failures;
            outcome->Thread = QThread::currentThread();
        });
        const std::weak_ptr<THttpRequest> weak = request;
        request->Start();
        request.reset();
        EXPECT_TRUE(WaitReleased(weak));
        return *outcome;
    }

    // The peer answers "late" only once the flag is set.
    void HoldAnswersUntil(const std::atomic<bool>& answer) {
        // Each handler polls every 10 ms until the flag is set or the peer is stopping; the
        // Stopping check lets teardown end a handler whose flag never comes. The flag is held by
        // reference, so it must outlive every pending handler.
        Peer.Answer([this, &answer](const httplib::Request&, httplib::Response& response) {
            while (!answer && !Peer.Stopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            response.set_content("late", "text/plain");
        });
    }
};

// The decoded query of the last request, as the service would read it.
TParamHeaders QueryOf(const TRecordedRequest& request) {
    // Fully decoded and kept in order, so values such as "a b" compare as they were added and
    // positions such as nonceStr third and sign fourth can be checked.
    TParamHeaders list;
    for (const auto& [name, value] :
         QUrlQuery(QString::fromStdString(request.Query())).queryItems(QUrl::FullyDecoded))
        list.Add(name, value);
    return list;
}

// Each case pairs an address as written with what URL() rebuilds from its parts. A nameless item
// becomes "=b", a literal %41 is re-escaped to %2541 and an empty query drops the '?'. A repeated
// name keeps only its last value.
TEST(BaseRequestTest, SplitsAndComposesTheAddress) {
    const struct {
        const char* Written;
        const char* Read;
    } cases[] = {{"base?a=1&b", "base?a=1&=b"},
                 {"http://h/p?q=%41", "http://h/p?q=%2541"},
                 {"http://h/p", "http://h/p"},
                 {"http://h/p?", "http://h/p"},
                 {"http://h/p?x=a=b&x=c", "http://h/p?x=c"}};
    for (const auto& c : cases) {
        const auto request = THttpRequest::Create(QString::fromUtf8(c.Written));
        EXPECT_EQ(request->URL(), QString::fromUtf8(c.Read)) << c.Written;
    }
    // The nameless item is stored with an empty name and the value "b".
    const auto request = THttpRequest::Create(QStringLiteral("base?a=1&b"));
    ASSERT_EQ(request->Parameter().Count(), 2);
    EXPECT_EQ(request->Parameter().Pairs(1).Header, QString());
    EXPECT_EQ(request->Parameter().Pairs(1).Value, QStringLiteral("b"));
}

TEST_F(HttpRequestTest, GetSendsEncodedQueryAndItsHeadersAndCallsBackOnTheInterfaceThread) {
    auto request = THttpRequest::Create(Peer.Url("/get?fixed=1"));
    request->AddParameter(QStringLiteral("x"), QStringLiteral("a b"));
    // In the query a space must become %20, and the '+' and '%' are escaped, so the server cannot
    // read them as a space or as an escape.
    request->AddParameter(QStringLiteral("y"), QString::fromUtf8("é+100%"));
    request->AddHeader(QStringLiteral("X-ZANTHERA-APP"), QStringLiteral("velt-for-axure|1.3.1|windows"));
    request->AddHeader(QStringLiteral("User-Agent"), QStringLiteral("mine"));
    Peer.Answer([](const httplib::Request&, httplib::Response& response) {
        response.set_content("\xC3\xA9t\xC3\xA9", "text/plain");
    });
    // The custom header must pass through unchanged, while the User-Agent added above is replaced
    // by the fixed one and Accept-Charset utf-8 is added.
    const TOutcome outcome = Run(std::move(request));
    EXPECT_EQ(outcome.Successes, 1);
    EXPECT_EQ(outcome.Failures, 0);
    // The reply declares no charset, and its bytes are expected to decode as UTF-8.
    EXPECT_EQ(outcome.Reply, QString::fromUtf8("été"));
    EXPECT_EQ(outcome.Thread, QCoreApplication::instance()->thread());
    const TRecordedRequest sent = Peer.Last();
    EXPECT_EQ(sent.Method, "GET");
    EXPECT_EQ(sent.Target, "/get?fixed=1&x=a%20b&y=%C3%A9%2B100%25");
    EXPECT_EQ(sent.Header("X-ZANTHERA-APP"), "velt-for-axure|1.3.1|windows");
    EXPECT_EQ(sent.Header("User-Agent"), FixedAgent);
    EXPECT_EQ(sent.Header("Accept-Charset"), "utf-8");
}

TEST_F(HttpRequestTest, UserAgentPropertyReplacesTheFixedOne) {
    auto request = THttpRequest::Create(Peer.Url("/"));
    request->SetUserAgent(QStringLiteral("ZantheraCloud/1.3.1"));
    EXPECT_EQ(Run(std::move(request)).Successes, 1);
    EXPECT_EQ(Peer.Last().Header("User-Agent"), "ZantheraCloud/1.3.1");
}

// The fields a=1 and b="x y+z" encode as a=1&b=x+y%2Bz, with the space as '+' unlike in the query.
// A set stream replaces the fields as the body. A raw body is labelled as JSON even when it
// carries the encoded fields. Form-data with a stream and bodiless PUT or DELETE send no
// Content-Type.
TEST_F(HttpRequestTest, SendsTheBodyOfEachMethodAndBodyType) {
    const struct {
        const char* Name;
        THttpMethod Method;
        TBodyType BodyType;
        bool Fields;
        const char* Stream;
        const char* SentMethod;
        const char* Body;
        const char* ContentType;
    } cases[] = {
        {"urlencoded post", THttpMethod::HmPOST, TBodyType::btFormUrlencoded, true, nullptr, "POST",
         "a=1&b=x+y%2Bz", "application/x-www-form-urlencoded; charset=UTF-8"},
        {"raw post of a stream", THttpMethod::HmPOST, TBodyType::btRaw, true, "{\"j\":1}", "POST",
         "{\"j\":1}", "application/json"},
        {"raw post of the fields", THttpMethod::HmPOST, TBodyType::btRaw, true, nullptr, "POST",
         "a=1&b=x+y%2Bz", "application/json"},
        {"form-data post of a stream", THttpMethod::HmPOST, TBodyType::btFormData, false, "raw", "POST",
         "raw", ""},
        {"put of the fields", THttpMethod::HmPut, TBodyType::btFormUrlencoded, true, nullptr, "PUT",
         "a=1&b=x+y%2Bz", "application/x-www-form-urlencoded; charset=UTF-8"},
        {"put of a stream", THttpMethod::HmPut, TBodyType::btRaw, false, "[1]", "PUT", "[1]",
         "application/json"},
        {"empty put", THttpMethod::HmPut, TBodyType::btFormData, false, nullptr, "PUT", "", ""},
        {"delete", THttpMethod::HmDelete, TBodyType::btFormData, false, nullptr, "DELETE", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto request = THttpRequest::Create(Peer.Url("/body"));
        request->SetMethod(c.Method);
        request->SetBodyType(c.BodyType);
        if (c.Fields) {
            request->AddFormHeader(QStringLiteral("a"), QStringLiteral("1"), TFormHeaderType::FhText);
            request->AddFormHeader(QStringLiteral("b"), QStringLiteral("x y+z"), TFormHeaderType::FhText);
        }
        if (c.Stream != nullptr) {
            QByteArray data(c.Stream);
            QBuffer stream(&data);
            stream.open(QIODevice::ReadOnly);
            stream.seek(stream.size()); // copied from the start whatever the position
            request->SetStream(stream);
        }
        EXPECT_EQ(Run(std::move(request)).Successes, 1);
        const TRecordedRequest sent = Peer.Last();
        EXPECT_EQ(sent.Method, c.SentMethod);
        EXPECT_EQ(sent.Body, c.Body);
        EXPECT_EQ(sent.Header("Content-Type"), c.ContentType);
    }
}

// A POST with neither fields nor stream fails before connecting, and the log line carries the
// address and the reason.
TEST_F(HttpRequestTest, FormDataPostWithoutFieldsOrStreamFails) {
    auto request = THttpRequest::Create(Peer.Url("/empty"));
    request->SetMethod(THttpMethod::HmPOST);
    const TOutcome outcome = Run(std::move(request));
    EXPECT_EQ(outcome.Failures, 1);
    EXPECT_TRUE(Peer.Requests().empty());
    EXPECT_TRUE(Log->Contains("HttpRequest error. URL = " + Peer.Url("/empty") + " info = Nothing to send"));
}

// Only 200 succeeds: 204, 404, 500 and an unfollowed 302 fail, while a followed 302 reaches
// /target and succeeds with its body.
TEST_F(HttpRequestTest, OnlyStatus200Succeeds) {
    const struct {
        int Status;
        bool Follow;
        bool Succeeds;
    } cases[] = {{302, false, false},
                 {302, true, true},
                 {204, false, false},
                 {404, false, false},
                 {500, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Status << (c.Follow ? " followed" : ""));
        // The handler is replaced on each pass and reads the current case by reference.
        Peer.Answer([&](const httplib::Request& request, httplib::Response& response) {
            if (request.path == "/target") return response.set_content("arrived", "text/plain");
            response.status = c.Status;
            if (c.Status == 302)
                response.set_header("Location", "/target");
            else
                response.set_content("error page", "text/plain");
        });
        auto request = THttpRequest::Create(Peer.Url("/status?token=abc123"));
        request->SetHandleRedirect(c.Follow);
        const TOutcome outcome = Run(std::move(request));
        EXPECT_EQ(outcome.Successes, c.Succeeds ? 1 : 0);
        EXPECT_EQ(outcome.Failures, c.Succeeds ? 0 : 1);
        if (c.Succeeds) {
            EXPECT_EQ(outcome.Reply, QStringLiteral("arrived"));
        } else {
            // The failure log shows the token value as ***, and the check after the loop shows the
            // real value never appears anywhere in the log.
            EXPECT_TRUE(
                Log->Contains(QStringLiteral("HttpRequest error. URL = %1 info = http response code = %2")
                                  .arg(Peer.Url("/status?token=***"))
                                  .arg(c.Status)));
        }
    }
    EXPECT_FALSE(Log->Contains("abc123"));
}

// In smSignParameter mode the caller's own sign parameter is dropped, and a 10-character nonceStr
// and then sign are appended after name and version. The sign is the MD5 signature, with the
// default key, of the remaining parameters joined in name order rather than sending order, with
// values unencoded.
TEST_F(HttpRequestTest, SignedGetEndsItsQueryWithNonceAndSign) {
    auto request = THttpRequest::Create(Peer.Url("/signed"));
    request->SetSignatureMode(TSignatureMode::smSignParameter);
    request->AddParameter(QStringLiteral("name"), QStringLiteral("a b"));
    request->AddParameter(QStringLiteral("sign"), QStringLiteral("stale"));
    request->AddParameter(QStringLiteral("version"), QStringLiteral("1.3.1"));
    EXPECT_EQ(Run(std::move(request)).Successes, 1);
    TParamHeaders query = QueryOf(Peer.Last());
    ASSERT_EQ(query.Count(), 4);
    EXPECT_EQ(query.Pairs(2).Header, QStringLiteral("nonceStr"));
    EXPECT_EQ(query.Pairs(2).Value.size(), 10);
    EXPECT_EQ(query.Pairs(3).Header, QStringLiteral("sign"));
    const QString sign = query.Pairs(3).Value;
    // sign is removed before recomputing because it covers every other parameter.
    query.RemoveByName(QStringLiteral("sign"));
    EXPECT_EQ(sign, TSignature().SignatureURI(query));
    EXPECT_EQ(sign, TMD5Signature().Signature(QStringLiteral("name=a b&nonceStr=%1&version=1.3.1")
                                                  .arg(query.Values(QStringLiteral("nonceStr"))),
                                              QString::fromLatin1(zanthera::DefaultSigningKey)));
}

// For a form POST, nonceStr and sign travel as form fields beside user, and the address parameter
// unsigned=1 stays in the query and out of the signature.
TEST_F(HttpRequestTest, SignedPostSignsOnlyItsFormFields) {
    auto request = THttpRequest::Create(Peer.Url("/post?unsigned=1"));
    request->SetMethod(THttpMethod::HmPOST);
    request->SetSignatureMode(TSignatureMode::smSignParameter);
    request->AddFormHeader(QStringLiteral("user"), QStringLiteral("me"), TFormHeaderType::FhText);
    EXPECT_EQ(Run(std::move(request)).Successes, 1);
    const TRecordedRequest sent = Peer.Last();
    EXPECT_EQ(sent.Query(), "unsigned=1");
    ASSERT_EQ(sent.Files.count("nonceStr"), 1u);
    ASSERT_EQ(sent.Files.count("sign"), 1u);
    TParamHeaders fields;
    fields.Add(QStringLiteral("user"), QString::fromStdString(sent.Files.find("user")->second.content));
    fields.Add(QStringLiteral("nonceStr"),
               QString::fromStdString(sent.Files.find("nonceStr")->second.content));
    EXPECT_EQ(QString::fromStdString(sent.Files.find("sign")->second.content),
              TSignature().SignatureURI(fields));
}

// When the fields travel urlencoded in the body, nonceStr and sign go into the query, and the sign
// covers nonceStr alone; the body stays exactly the fields.
TEST_F(HttpRequestTest, SignedPutSignsOnlyTheNonceWhenItsFieldsTravelInTheBody) {
    auto request = THttpRequest::Create(Peer.Url("/put"));
    request->SetMethod(THttpMethod::HmPut);
    request->SetBodyType(TBodyType::btFormUrlencoded);
    request->SetSignatureMode(TSignatureMode::smSignParameter);
    request->AddFormHeader(QStringLiteral("name"), QStringLiteral("x"), TFormHeaderType::FhText);
    EXPECT_EQ(Run(std::move(request)).Successes, 1);
    const TRecordedRequest sent = Peer.Last();
    EXPECT_EQ(sent.Body, "name=x");
    const TParamHeaders query = QueryOf(sent);
    ASSERT_EQ(query.Count(), 2);
    const QString nonce = query.Values(QStringLiteral("nonceStr"));
    EXPECT_EQ(
        query.Values(QStringLiteral("sign")),
        TMD5Signature().Signature("nonceStr=" + nonce, QString::fromLatin1(zanthera::DefaultSigningKey)));
}

// A HEAD success hands over an empty reply, and the reply headers are read through ResponseHeader
// inside the success callback; a signed HEAD fails with the generic error.
TEST_F(HttpRequestTest, HeadReturnsTheReplyHeadersAndCannotBeSigned) {
    Peer.Answer([](const httplib::Request&, httplib::Response& response) {
        response.set_header("X-Test", "one");
        response.set_content("body", "text/plain");
    });
    auto request = THttpRequest::Create(Peer.Url("/head"));
    request->SetMethod(THttpMethod::HmHeader);
    auto outcome = std::make_shared<TOutcome>();
    // A raw pointer is captured because capturing the shared_ptr would make the request own itself
    // and never be released.
    request->SetSuccessProc([outcome, raw = request.get()](const QString& reply) {
        ++outcome->Successes;
        outcome->Reply = reply;
        EXPECT_EQ(raw->ResponseHeader().Values(QStringLiteral("X-Test")), QStringLiteral("one"));
    });
    const std::weak_ptr<THttpRequest> weak = request;
    request->Start();
    request.reset();
    EXPECT_TRUE(WaitReleased(weak));
    EXPECT_EQ(outcome->Successes, 1);
    EXPECT_EQ(outcome->Reply, QString());
    EXPECT_EQ(Peer.Last().Method, "HEAD");

    auto signedHead = THttpRequest::Create(Peer.Url("/head"));
    signedHead->SetMethod(THttpMethod::HmHeader);
    signedHead->SetSignatureMode(TSignatureMode::smSignParameter);
    EXPECT_EQ(Run(std::move(signedHead)).Failures, 1);
    EXPECT_TRUE(Log->Contains("info = UnKnown Error."));
}

// The reply's sign field must equal SignatureSource of the body without that field. The comparison
// is case-sensitive, so a lowercased copy that differs from the computed sign fails.
TEST_F(HttpRequestTest, ChecksTheReplySignatureWhenAsked) {
    const QString body = QStringLiteral(R"({"code":0,"data":"x"})");
    const QString sign = TSignature().SignatureSource(body);
    for (const QString& signCode : {sign, sign.toLower()}) {
        const std::string reply =
            QStringLiteral(R"({"code":0,"data":"x","sign":"%1"})").arg(signCode).toStdString();
        Peer.Answer([reply](const httplib::Request&, httplib::Response& response) {
            response.set_content(reply, "application/json");
        });
        auto request = THttpRequest::Create(Peer.Url("/checked"));
        request->SetSignatureMode(TSignatureMode::smSignParameterAndContent);
        const TOutcome outcome = Run(std::move(request));
        EXPECT_EQ(outcome.Successes, signCode == sign ? 1 : 0);
        EXPECT_EQ(outcome.Failures, signCode == sign ? 0 : 1);
    }
}

TEST_F(HttpRequestTest, DecodesTheDeclaredCharset) {
    Peer.Answer([](const httplib::Request&, httplib::Response& response) {
        // The declared charset overrides the UTF-8 default, so the single byte E9 decodes as é.
        response.set_content("caf\xE9", "text/plain; charset=ISO-8859-1");
    });
    EXPECT_EQ(Run(THttpRequest::Create(Peer.Url("/latin1"))).Reply, QString::fromUtf8("café"));
}

TEST_F(HttpRequestTest, ConnectionFailureAndStalledReplyFail) {
    QString closedUrl;
    {
        // The peer is destroyed at the end of this block, leaving an address that refuses
        // connections.
        TTestPeer closed;
        closedUrl = closed.Url("/gone");
    }
    EXPECT_EQ(Run(THttpRequest::Create(closedUrl)).Failures, 1);

    // After the first chunk the provider sends nothing more until the client goes away or the peer
    // stops, so only the 1000 ms read timeout can end the request.
    Peer.Answer([this](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) return sink.write("start", 5);
            while (!Peer.Stopping() && sink.is_writable())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return false;
        });
    });
    auto request = THttpRequest::Create(Peer.Url("/stalled"));
    request->SetReadTimeout(1000);
    EXPECT_EQ(Run(std::move(request)).Failures, 1);
}

TEST_F(HttpRequestTest, CancelWhileTheReplyArrivesDeliversNothing) {
    std::atomic<bool> firstSent = false;
    // The provider writes a 5-byte chunk every 100 ms after the first one and finishes at offset
    // 100.
    Peer.Answer([&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/plain", [&](size_t offset, httplib::DataSink& sink) {
            if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            firstSent = true;
            if (offset >= 20 * 5 || Peer.Stopping()) sink.done();
            return sink.write("chunk", 5);
        });
    });
    auto request = THttpRequest::Create(Peer.Url("/slow"));
    int calls = 0;
    request->SetSuccessProc([&](const QString&) { ++calls; });
    request->SetFailProc([&](THttpError) { ++calls; });
    request->SetOnLoadSuccess([&](const QString&) { ++calls; });
    const std::weak_ptr<THttpRequest> weak = request;
    request->Start();
    ASSERT_TRUE(WaitFor([&] { return firstSent.load(); }));
    // The predicate never holds, so this is a plain 150 ms pause that lets more chunks arrive
    // before cancelling.
    WaitFor([] { return false; }, 150);
    request->Cancel();
    // Cancel takes effect at once: the flags change before the call returns, and none of the three
    // callbacks may fire afterwards.
    EXPECT_TRUE(request->IsCancel());
    EXPECT_FALSE(request->IsWorking());
    request.reset();
    EXPECT_TRUE(WaitReleased(weak, 1500)); // aborted at a chunk, long before the 2 s reply ends
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpRequestTest, DestroyingTheOwnerCancelsTheRequest) {
    std::atomic<bool> answer = false;
    HoldAnswersUntil(answer);
    auto owner = std::make_unique<QObject>();
    auto request = THttpRequest::Create(Peer.Url("/owned"));
    int calls = 0;
    request->SetSuccessProc([&](const QString&) { ++calls; });
    request->SetFailProc([&](THttpError) { ++calls; });
    // Ties the request to the QObject; destroying the owner while the peer holds its answer back
    // cancels the request, so releasing the answer delivers nothing.
    request->AddFreeNotifySelf(owner.get());
    const std::weak_ptr<THttpRequest> weak = request;
    request->Start();
    request.reset();
    ASSERT_TRUE(WaitFor([&] { return Peer.Requests().size() == 1; })); // the peer now holds its answer back
    owner.reset();
    answer = true;
    EXPECT_TRUE(WaitReleased(weak));
    EXPECT_EQ(calls, 0);
}

// Destroying the owner inside OnLoadSuccess cancels the request while that callback is still
// running. The intact captured string shows the running callback was not destroyed under itself,
// and the later SuccessProc must not run.
TEST_F(HttpRequestTest, ACallbackThatDestroysTheOwnerEndsTheDeliverySafely) {
    auto owner = std::make_unique<QObject>();
    auto request = THttpRequest::Create(Peer.Url("/closing"));
    request->AddFreeNotifySelf(owner.get());
    bool eventRan = false;
    int procs = 0;
    // The view that owns the request closes itself from the callback; the callback's own state
    // must survive the cancel that this causes.
    request->SetOnLoadSuccess([&, state = std::string(64, 'v')](const QString&) {
        owner.reset();
        eventRan = state == std::string(64, 'v');
    });
    request->SetSuccessProc([&](const QString&) { ++procs; });
    const std::weak_ptr<THttpRequest> weak = request;
    request->Start();
    request.reset();
    EXPECT_TRUE(WaitReleased(weak));
    EXPECT_TRUE(eventRan);
    EXPECT_EQ(procs, 0);
}

// Three requests wait on held answers; one AbortAllRequest cancels all of them, and each still
// releases itself without calling back.
TEST_F(HttpRequestTest, AbortAllRequestCancelsEveryRunningRequest) {
    std::atomic<bool> answer = false;
    HoldAnswersUntil(answer);
    int calls = 0;
    std::vector<std::weak_ptr<THttpRequest>> requests;
    for (int i = 0; i < 3; ++i) {
        auto request = THttpRequest::Create(Peer.Url("/abort"));
        request->SetSuccessProc([&](const QString&) { ++calls; });
        request->SetFailProc([&](THttpError) { ++calls; });
        request->Start();
        requests.push_back(request);
    }
    ASSERT_TRUE(WaitFor([&] { return Peer.Requests().size() == 3; }));
    NetworkServiceGroup().AbortAllRequest();
    answer = true;
    for (const auto& weak : requests)
        EXPECT_TRUE(WaitReleased(weak));
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpRequestTest, AThrowingCallbackIsLoggedAndTheRequestStillEnds) {
    auto request = THttpRequest::Create(Peer.Url("/throw"));
    // The exception is caught and logged with its message, and the request is still removed from
    // NetworkServiceGroup.
    request->SetOnLoadSuccess([](const QString&) { throw std::runtime_error("callback broke"); });
    // Kept only as an identity to look up after the request is gone; it is never dereferenced.
    const TBaseRequest* raw = request.get();
    const std::weak_ptr<THttpRequest> weak = request;
    request->Start();
    request.reset();
    EXPECT_TRUE(WaitReleased(weak));
    EXPECT_FALSE(NetworkServiceGroup().Contains(raw));
    EXPECT_TRUE(Log->Contains("A request callback failed: callback broke"));
}

TEST_F(HttpRequestTest, HundredRequestsStartedAtOnceEachDeliverOnce) {
    constexpr int Count = 100;
    std::vector<int> calls(Count, 0);
    std::vector<std::weak_ptr<THttpRequest>> requests;
    for (int i = 0; i < Count; ++i) {
        auto request = THttpRequest::Create(Peer.Url(QStringLiteral("/many?i=%1").arg(i)));
        // Each slot must end at exactly 1: a wrong reply or a failure adds 100, and a double
        // delivery gives 2.
        request->SetSuccessProc([&calls, i](const QString& reply) { calls[i] += reply == "ok" ? 1 : 100; });
        request->SetFailProc([&calls, i](THttpError) { calls[i] += 100; });
        request->Start();
        requests.push_back(request);
    }
    EXPECT_TRUE(WaitFor([&] {
        return std::all_of(requests.begin(), requests.end(), [](const auto& weak) { return weak.expired(); });
    }));
    EXPECT_EQ(calls, std::vector<int>(Count, 1));
    EXPECT_EQ(Peer.Requests().size(), static_cast<size_t>(Count));
}

TEST_F(HttpRequestTest, SynchronousModeCallsBackOnTheCallingThread) {
    QThread* calledOn = nullptr;
    QThread* worker = nullptr;
    bool returnedAfterCallback = false;
    // A plain std::thread without an event loop: in synchronous mode Start must block and call
    // back on this thread before it returns.
    std::thread thread([&] {
        worker = QThread::currentThread();
        auto request = THttpRequest::Create(Peer.Url("/sync"));
        request->SetRequestMode(TRequestMode::dmSynchronize);
        request->SetSuccessProc([&](const QString&) { calledOn = QThread::currentThread(); });
        request->Start();
        returnedAfterCallback = calledOn != nullptr;
    });
    thread.join();
    EXPECT_TRUE(returnedAfterCallback);
    EXPECT_EQ(calledOn, worker);
}

TEST_F(HttpRequestTest, StartingTwiceCallsTheHookTwiceButRunsOnce) {
    int hooked = 0;
    // The hook runs on every Start, but the second Start on a running request sends nothing, so
    // the peer sees one request and success fires once.
    NetworkServiceGroup().RegisterCallback([&](TBaseRequest&) { ++hooked; });
    auto request = THttpRequest::Create(Peer.Url("/once"));
    int calls = 0;
    request->SetSuccessProc([&](const QString&) { ++calls; });
    const std::weak_ptr<THttpRequest> weak = request;
    request->Start();
    request->Start();
    request.reset();
    EXPECT_TRUE(WaitReleased(weak));
    // The hook is global and is cleared here, so later tests are not counted.
    NetworkServiceGroup().RegisterCallback(nullptr);
    EXPECT_EQ(hooked, 2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Peer.Requests().size(), 1u);
}

// The proxy points at the local peer, so a request to an unreachable host arrives there with the
// absolute address as its target and Basic credentials built from the user name and password
// joined by a colon.
TEST_F(HttpRequestTest, GoesThroughTheConfiguredHttpProxy) {
    TProxyParams proxy;
    proxy.ProxyType = TProxyType::PtHttpProxy;
    proxy.IpAddress = QStringLiteral("127.0.0.1");
    proxy.Port = QUrl(Peer.Url("/")).port();
    proxy.UserName = QStringLiteral("user");
    proxy.Password = QStringLiteral("secret");
    HttpRequestSetting().SetProxyParams(proxy);
    auto request = THttpRequest::Create(QStringLiteral("http://service.example/api?a=1"));
    const TOutcome outcome = Run(std::move(request));
    // Proxy settings are global and are reset before the checks, so a failed check cannot leave
    // them set for later tests.
    HttpRequestSetting().SetProxyParams(std::nullopt);
    EXPECT_EQ(outcome.Successes, 1);
    const TRecordedRequest sent = Peer.Last();
    EXPECT_EQ(sent.Target, "http://service.example/api?a=1");
    EXPECT_EQ(sent.Header("Proxy-Authorization"),
              "Basic " + QByteArray("user:secret").toBase64().toStdString());
}

// Halves round to even: 1/8 is 12.5 and gives 12, 3/8 is 37.5 and gives 38, 1/200 is 0.5 and gives
// 0, and 3/200 is 1.5 and gives 2. A total of 0 gives 0, even with 5 done, instead of dividing by
// zero.
TEST(HttpClientRequestTest, PercentRoundsHalfToEven) {
    const struct {
        qint64 Done, Total;
        int Percent;
    } cases[] = {{0, 0, 0},   {5, 0, 0},  {1, 8, 12}, {3, 8, 38}, {1, 200, 0},
                 {3, 200, 2}, {1, 3, 33}, {2, 3, 67}, {7, 7, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(THttpClientRequest::Percent(c.Done, c.Total), c.Percent) << c.Done << "/" << c.Total;
}

} // namespace
