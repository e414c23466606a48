/*
 * Drives the server's browser routes through the test client and checks how they tie into the
 * signed client API. It covers a browser sign-in that answers a pending plug code or QR ticket,
 * prototype files served to a session with access and hidden from another, and the account and
 * help pages. Each test builds fresh clients from the fixture's Client(), so headers such as
 * Cookie belong to one client, while state kept by the server carries across the calls of a test.
 */
#include "VeltServerFixture.h"

#include <fstream>

class WebRoutesTest : public TVeltServerFixture {};

TEST_F(WebRoutesTest, BrowserSignInAnswersTheClientsPlugCodeOnce) {
    const TVeltTestClient client = Client();
    // Before any browser sign-in the plug code is unknown, so the poll fails with a nonzero code
    // and a message.
    const TAnswer before = client.Api("user/checkPlugLogin", {{"plugCode", "CODE123"}});
    EXPECT_NE(before.Code(), 0);
    EXPECT_FALSE(before.Message().empty());

    const TAnswer wrong = client.PostForm(
        "/signin", {{"account", "alice@example.com"}, {"password", "nope"}, {"plugCode", "CODE123"}});
    // A wrong password answers 401 and must not resolve the plug code, so the next poll still
    // fails.
    EXPECT_EQ(wrong.Status, 401);
    EXPECT_NE(client.Api("user/checkPlugLogin", {{"plugCode", "CODE123"}}).Code(), 0);

    // The correct sign-in carries the same plug code, which is what lets the waiting client's next
    // poll succeed.
    const TAnswer page = client.PostForm("/signin", {{"account", "alice@example.com"},
                                                     {"password", "alice-secret"},
                                                     {"next", "axure"},
                                                     {"plugCode", "CODE123"}});
    EXPECT_EQ(page.Status, 200);
    const TAnswer after = client.Api("user/checkPlugLogin", {{"plugCode", "CODE123"}});
    ASSERT_EQ(after.Code(), 0) << after.Body;
    EXPECT_EQ(after.Payload()["user"]["email"], "alice@example.com");
    // A client built with the token from the poll can read user info, which shows the handed-over
    // token is live.
    const TAnswer info = Client(after.Payload()["token"]).Get("/apiforapp/v1/user/info");
    EXPECT_EQ(info.Code(), 0);
    // The plug code answers only once: after it was consumed, a second poll fails again.
    EXPECT_NE(client.Api("user/checkPlugLogin", {{"plugCode", "CODE123"}}).Code(), 0);
}

TEST_F(WebRoutesTest, QrTicketIsConfirmedByABrowserSignIn) {
    const TVeltTestClient client = Client();
    const TAnswer qr = client.Api("user/getQRCode");
    ASSERT_EQ(qr.Code(), 0) << qr.Body;
    const std::string ticket = qr.Payload()["ticket"];
    const std::string url = qr.Payload()["QRCodeURL"];
    // The QR address must begin with the base plus /qr/, so stripping the base leaves a path this
    // client can request.
    ASSERT_EQ(url.rfind(Base() + "/qr/", 0), 0u);
    const TAnswer image = client.Get(url.substr(Base().size()));
    EXPECT_EQ(image.Body.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // wxCode 0 before any sign-in; the browser sign-in carrying the ticket turns it to 1 with a
    // token.
    EXPECT_EQ(client.Api("user/wx", {{"ticket", ticket}}).Payload()["wxCode"], 0);
    client.PostForm("/signin",
                    {{"account", "13900000001"}, {"password", "alice-secret"}, {"ticket", ticket}});
    const TAnswer done = client.Api("user/wx", {{"ticket", ticket}});
    EXPECT_EQ(done.Payload()["wxCode"], 1);
    EXPECT_FALSE(done.Payload()["token"].get<std::string>().empty());
}

TEST_F(WebRoutesTest, PublishedPrototypeIsServedToSignedInMembers) {
    const std::string zip = MakeZip({{"start.html", "<p>start</p>"}, {"files/home/data.js", "var x;"}});
    const TAnswer upload = Upload(zip, {{"basedClientHash", Md5Hex(zip)}, {"pageClientHash", "P"}});
    // Code 2 from the task poll means processing is done, so the files are in place before any
    // request.
    ASSERT_EQ(WaitTask(upload.Payload()["taskKey"]).Code(), 2);
    // A file placed next to the stored data, outside the prototype folder, used to check that path
    // climbing cannot reach it.
    std::ofstream(Data / "secret.txt") << "outside";

    const std::string root = "/app/" + P1 + "/prototype/" + Q1;
    TVeltTestClient anonymous = Client();
    const TAnswer redirect = anonymous.Get(root + "/");
    EXPECT_EQ(redirect.Status, 302);
    EXPECT_NE(redirect.Location.find("/signin?next="), std::string::npos);

    TVeltTestClient alice = Client();
    alice.Cookie = "velt_session=" + AliceToken;
    EXPECT_EQ(alice.Get(root).Status, 302);
    // The bare root redirects to the absolute address with a trailing slash; with the slash, the
    // root serves start.html.
    EXPECT_EQ(alice.Get(root).Location, Base() + root + "/");
    EXPECT_EQ(alice.Get(root + "/").Body, "<p>start</p>");
    EXPECT_EQ(alice.Get(root + "/files/home/data.js").Body, "var x;");
    EXPECT_EQ(alice.Get(root + "/files/none.js").Status, 404);
    EXPECT_EQ(alice.Get(root + "/../../secret.txt").Body.find("outside"), std::string::npos);
    // Climbing out with .. must not return the outside file, whether the dots are plain or
    // percent-encoded as %2e.
    EXPECT_EQ(alice.Get(root + "/%2e%2e/%2e%2e/%2e%2e/secret.txt").Body.find("outside"), std::string::npos);
    const TAnswer projects = alice.Get("/app/");
    EXPECT_NE(projects.Body.find(root + "/"), std::string::npos);

    TVeltTestClient bob = Client();
    bob.Cookie = "velt_session=" + BobToken;
    // A session of another member gets 404, not the sign-in redirect.
    EXPECT_EQ(bob.Get(root + "/").Status, 404);

    // Signing out ends the session's token.
    alice.Get("/signout");
    EXPECT_EQ(alice.Get(root + "/").Status, 302);
    // After sign-out the same token also fails on the signed API, not only as a cookie.
    EXPECT_NE(Client(AliceToken).Api("team").Code(), 0);
}

TEST_F(WebRoutesTest, AccountAndHelpPagesAnswer) {
    for (const char* path :
         {"/signup", "/forgotpassword", "/support", "/help/p/234", "/signin?next=axure&plugCode=X"}) {
        SCOPED_TRACE(path);
        const TAnswer page = Client().Get(path);
        EXPECT_EQ(page.Status, 200);
        EXPECT_NE(page.Body.find("<html>"), std::string::npos);
    }
    // A sign-in only follows addresses of this site.
    const TAnswer away = Client().PostForm(
        "/signin",
        {{"account", "alice@example.com"}, {"password", "alice-secret"}, {"next", "//evil.example/"}});
    // A next value beginning with // names another host, and the redirect must not lead there.
    EXPECT_EQ(away.Location.find("evil"), std::string::npos);
}
