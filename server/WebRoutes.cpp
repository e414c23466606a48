/*
 * Registers the server's browser pages on an httplib server and builds each page as an HTML
 * string. Every handler is bound to the TWebRoutes object, so that object must stay alive while
 * the server handles requests. Pages that need a user read the session cookie, look its token up
 * in the store, and otherwise redirect to the sign-in page with the current path as next. Sign-in
 * checks the password, sets a fresh session cookie and, for a waiting desktop client, confirms its
 * pending sign-in with a token of its own. Published prototype files are served from the worker's
 * folder only to members of the app's team.
 */
#include "WebRoutes.h"

#include "FormText.h"
#include "PackageWorker.h"
#include "QrImage.h"
#include "VeltServer.h"

#include <fstream>
#include <httplib.h>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// Cookie name read by SessionToken and written by SignInPost and SignOut; all three must use the
// same name.
const std::string SessionCookie = "velt_session";

// Escapes the five HTML special characters, so the result fits element text and both double- and
// single-quoted attribute values; for example a<b becomes a&lt;b.
std::string Html(const std::string& text) {
    std::string out;
    // Only reserves the input size, since escapes only lengthen the result.
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Percent-encoding of a query value (unreserved characters pass).
std::string UrlValue(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Works on bytes, so each UTF-8 byte of a non-ASCII character gets its own escape.
    for (const unsigned char c : text) {
        // The slash passes unchanged so that whole paths keep their separators.
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out += char(c);
        } else {
            out += '%';
            // Two upper-case hex digits per byte: a space (0x20) gives c >> 4 = 2 and c & 15 = 0,
            // so "%20".
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Wraps the body in a full page. The title is escaped here, but the body is inserted as given, so
// callers must escape any user text in it.
void SendPage(httplib::Response& response, const std::string& title, const std::string& body,
              int status = 200) {
    response.status = status;
    response.set_content(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + Html(title) +
            " - Velt</title><style>body{font-family:sans-serif;max-width:40em;margin:3em auto;"
            "color:#222}a{color:#c22}.error{color:#c22}</style></head><body><h1>" +
            Html(title) + "</h1>\n" + body + "\n</body></html>\n",
        "text/html; charset=utf-8");
}

std::string ContentType(const fs::path& file) {
    // Built once; maps a lower-case extension to a media type.
    static const std::map<std::string, std::string> types = {{".html", "text/html; charset=utf-8"},
                                                             {".htm", "text/html; charset=utf-8"},
                                                             {".js", "application/javascript; charset=utf-8"},
                                                             {".css", "text/css; charset=utf-8"},
                                                             {".json", "application/json"},
                                                             {".xml", "application/xml"},
                                                             {".txt", "text/plain; charset=utf-8"},
                                                             {".png", "image/png"},
                                                             {".jpg", "image/jpeg"},
                                                             {".jpeg", "image/jpeg"},
                                                             {".gif", "image/gif"},
                                                             {".svg", "image/svg+xml"},
                                                             {".ico", "image/x-icon"},
                                                             {".bmp", "image/bmp"},
                                                             {".woff", "font/woff"},
                                                             {".woff2", "font/woff2"},
                                                             {".ttf", "font/ttf"}};
    std::string ext = file.extension().string();
    // Lowercased first, so "Logo.PNG" is served as image/png.
    for (auto& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const auto it = types.find(ext);
    // Unknown extensions, and files without one, are sent as raw bytes.
    return it == types.end() ? "application/octet-stream" : it->second;
}

// Returns false, without touching the response, when the path is no regular file or cannot be
// read. Callers can then try another file or send their own 404.
bool SendFile(httplib::Response& response, const fs::path& file) {
    std::error_code error;
    // The error_code overload keeps a failing status check from throwing.
    if (!fs::is_regular_file(file, error)) return false;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    // The whole file is read into memory before sending.
    content << in.rdbuf();
    if (!in) return false;
    response.set_content(content.str(), ContentType(file));
    return true;
}

// Only addresses on this site are followed after sign-in (no "//host" or "http:" escapes).
bool IsLocalPath(const std::string& next) {
    // For example "/" and "/app/" pass, while "//host", "/\host", empty text and relative names
    // such as "app" fail.
    return next.size() >= 1 && next[0] == '/' && (next.size() == 1 || (next[1] != '/' && next[1] != '\\'));
}

// Builds the sign-in form. next, plugCode and ticket ride along as hidden fields, so SignInPost
// gets back what the GET request carried.
std::string SignInForm(const std::string& next, const std::string& plugCode, const std::string& ticket,
                       const std::string& error) {
    std::string body;
    // The error line appears only when an error text is given.
    if (!error.empty()) body += "<p class=\"error\">" + Html(error) + "</p>\n";
    body += "<form method=\"post\" action=\"/signin\">\n"
            "<p><label>E-mail or phone<br><input name=\"account\" autofocus></label></p>\n"
            "<p><label>Password<br><input name=\"password\" type=\"password\"></label></p>\n"
            "<input type=\"hidden\" name=\"next\" value=\"" +
            Html(next) + "\">\n<input type=\"hidden\" name=\"plugCode\" value=\"" + Html(plugCode) +
            "\">\n<input type=\"hidden\" name=\"ticket\" value=\"" + Html(ticket) +
            "\">\n<p><button type=\"submit\">Sign in</button></p>\n</form>\n"
            "<p><a href=\"/signup\">Create an account</a> &middot; <a href=\"/forgotpassword\">Forgot "
            "password</a></p>";
    return body;
}

// Registers a fixed page. Title and body are captured by value, so the lambda keeps its own copies
// after this call returns.
void StaticPage(httplib::Server& http, const std::string& path, const std::string& title,
                const std::string& body) {
    http.Get(path, [title, body](const httplib::Request&, httplib::Response& response) {
        SendPage(response, title, body);
    });
}
} // namespace

TWebRoutes::TWebRoutes(TVeltServer& server, httplib::Server& http) : FServer(server) {
    using namespace std::placeholders;
    // Both the root and "/app" without a slash lead to the project list.
    http.Get("/",
             [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/app/"); });
    http.Get("/app",
             [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/app/"); });
    http.Get("/app/", std::bind(&TWebRoutes::Projects, this, _1, _2));
    // Without the final "/" the prototype's relative addresses would miss its folder.
    http.Get(R"(/app/([^/]+)/prototype/([^/]+))",
             [](const httplib::Request& request, httplib::Response& response) {
                 // httplib has percent-decoded request.path, so it is encoded again for the
                 // Location header.
                 response.set_redirect(UrlValue(request.path) + "/");
             });
    // Routes must match the whole path. "/app/A/prototype/P/" reaches this handler with an empty
    // file part, while the same path without the last slash took the redirect above.
    http.Get(R"(/app/([^/]+)/prototype/([^/]+)/(.*))", std::bind(&TWebRoutes::PrototypeFile, this, _1, _2));
    http.Get("/signin", std::bind(&TWebRoutes::SignInPage, this, _1, _2));
    // Wrapped in Handler to select the plain overload of Post, which also has a content-reader
    // overload.
    http.Post("/signin", httplib::Server::Handler(std::bind(&TWebRoutes::SignInPost, this, _1, _2)));
    http.Get("/signout", std::bind(&TWebRoutes::SignOut, this, _1, _2));
    // The account, help and support pages are fixed text, registered once.
    StaticPage(http, "/signup", "Create an account",
               "<p>Accounts of this Velt service are created by its administrator:</p>"
               "<pre>velt-server add-user --data DIR --email you@example.com --name \"Your Name\"</pre>"
               "<p>Then <a href=\"/signin\">sign in</a>.</p>");
    StaticPage(http, "/forgotpassword", "Forgot your password?",
               "<p>Ask the administrator of this Velt service to set a new password for your account.</p>");
    StaticPage(http, "/support", "Support",
               "<p>For help with this Velt service, contact its administrator. For the desktop client, see "
               "<a href=\"/help/p/234\">publishing from Axure RP</a>.</p>");
    StaticPage(http, "/help/p/234", "Publishing from Axure RP",
               "<ol><li>Open your prototype in Axure RP and press Preview.</li>"
               "<li>In ZantheraCloud choose the team, project and prototype.</li>"
               "<li>Press Publish. The first upload sends the whole prototype, later ones only the changed "
               "pages.</li><li>Open the link shown at the end, or find the prototype under "
               "<a href=\"/app/\">your projects</a>.</li></ol>");
    // Only lower-case hex tickets match this route.
    http.Get(R"(/qr/([0-9a-f]+)\.png)", std::bind(&TWebRoutes::QrCode, this, _1, _2));
    // The name is a single path segment, which Download compares with the installer's file name.
    http.Get(R"(/download/([^/]+))", std::bind(&TWebRoutes::Download, this, _1, _2));
}

// Scans the Cookie header one cookie at a time, skipping spaces and semicolons; the first cookie
// that starts with the name and "=" wins. For example, "theme=dark; velt_session=abc" skips
// "theme=dark", moves past "; " to index 12 and returns "abc".
std::string TWebRoutes::SessionToken(const httplib::Request& request) {
    const std::string cookies = request.get_header_value("Cookie");
    const std::string key = SessionCookie + "=";
    size_t start = 0;
    while (start < cookies.size()) {
        while (start < cookies.size() && (cookies[start] == ' ' || cookies[start] == ';'))
            ++start;
        // When no semicolon follows, npos becomes the header length, so the last cookie runs to
        // the end of the text.
        const size_t end = std::min(cookies.find(';', start), cookies.size());
        // If start has reached the end, compare sees empty text and fails without throwing.
        if (cookies.compare(start, key.size(), key) == 0)
            return cookies.substr(start + key.size(), end - start - key.size());
        // Continues at the semicolon, which the next pass skips.
        start = end;
    }
    // No Cookie header, or no cookie of this name, gives empty text.
    return {};
}

std::optional<TUserRow> TWebRoutes::SessionUser(const httplib::Request& request) {
    return FServer.Store().UserByToken(SessionToken(request));
}

void TWebRoutes::SignOut(const httplib::Request& request, httplib::Response& response) {
    const std::string token = SessionToken(request);
    // Only a present token is revoked; the cookie is cleared either way.
    if (!token.empty()) FServer.Store().RevokeToken(token);
    // Max-Age=0 removes the cookie. Path=/ matches the cookie set at sign-in, so the browser
    // replaces that one.
    response.set_header("Set-Cookie", SessionCookie + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax");
    response.set_redirect("/signin");
}

void TWebRoutes::AskSignIn(const httplib::Request& request, httplib::Response& response) {
    // The current path goes along as next, so SignInPost can redirect back here; the request's
    // query string is not carried along.
    response.set_redirect("/signin?next=" + UrlValue(request.path));
}

void TWebRoutes::Projects(const httplib::Request& request, httplib::Response& response) {
    const auto user = SessionUser(request);
    if (!user) return AskSignIn(request, response);
    // Shows the e-mail, or the phone when the account has no e-mail.
    std::string body = "<p>Signed in as " + Html(user->Email.empty() ? user->Phone : user->Email) +
                       ". <a href=\"/signout\">Sign out</a></p>\n";
    const auto apps = FServer.Store().AppsOfUser(user->Id);
    if (apps.empty()) body += "<p>You have no projects yet.</p>";
    for (const auto& app : apps) {
        body += "<h2>" + Html(app.Name) + "</h2>\n<ul>\n";
        for (const auto& p : FServer.Store().PrototypesOf(app.Id)) {
            // A prototype without a page hash has nothing published and gets no link.
            if (p.PageHash.empty())
                body += "<li>" + Html(p.Name) + " (not published yet)</li>\n";
            else
                body += "<li><a href=\"/app/" + app.Id + "/prototype/" + p.Id + "/\">" + Html(p.Name) +
                        "</a></li>\n";
        }
        body += "</ul>\n";
    }
    SendPage(response, "Your projects", body);
}

void TWebRoutes::PrototypeFile(const httplib::Request& request, httplib::Response& response) {
    const auto user = SessionUser(request);
    if (!user) return AskSignIn(request, response);
    // The three captures of the route are the app id, the prototype id and the file path inside
    // the prototype.
    const std::string appId = request.matches[1];
    const std::string prototypeId = request.matches[2];
    const std::string file = request.matches[3];
    const auto app = FServer.Store().FindApp(appId);
    const auto prototype = FServer.Store().FindPrototype(prototypeId);
    // The prototype must belong to the app in the address, and the user must be in the app's team.
    // A missing app, a missing prototype and a missing membership all get the same 404.
    if (!app || !prototype || prototype->AppId != appId || !FServer.Store().IsMember(app->TeamId, user->Id))
        return SendPage(response, "Not found",
                        "<p>This prototype does not exist or you are not a member of its team.</p>", 404);
    const fs::path folder = FServer.Worker().PublishedFolder(prototypeId);
    if (file.empty()) {
        // The folder address itself opens start.html, falling back to index.html.
        if (SendFile(response, folder / "start.html") || SendFile(response, folder / "index.html")) return;
        return SendPage(response, "Not published yet",
                        "<p>Nothing has been published to this prototype yet: publish it from Axure RP.</p>",
                        404);
    }
    // The name is checked before it is joined to the folder and is read as UTF-8. An unsafe name
    // and an absent file both get a 404 that shows the escaped name.
    if (!TPackageWorker::IsSafeEntryName(file) || !SendFile(response, folder / fs::u8path(file)))
        SendPage(response, "Not found", "<p>The prototype has no file " + Html(file) + ".</p>", 404);
}

void TWebRoutes::SignInPage(const httplib::Request& request, httplib::Response& response) {
    // The query values are echoed into the form, where SignInForm escapes them.
    SendPage(response, "Sign in",
             SignInForm(request.get_param_value("next"), request.get_param_value("plugCode"),
                        request.get_param_value("ticket"), ""));
}

void TWebRoutes::SignInPost(const httplib::Request& request, httplib::Response& response) {
    // Reads the posted form fields, the hidden ones included.
    const TFieldList form = TFormText::Parse(request.body);
    const std::string next = TFormText::Value(form, "next");
    const std::string plugCode = TFormText::Value(form, "plugCode");
    const std::string ticket = TFormText::Value(form, "ticket");
    const auto user =
        FServer.Store().CheckPassword(TFormText::Value(form, "account"), TFormText::Value(form, "password"));
    // A wrong account or password shows the form again with status 401, keeping the hidden fields.
    if (!user)
        return SendPage(
            response, "Sign in",
            SignInForm(next, plugCode, ticket, "The account or the password is wrong: try again."), 401);
    // Handed to the desktop client: the e-mail, or the phone when there is none.
    const std::string email = user->Email.empty() ? user->Phone : user->Email;
    std::string cookie =
        SessionCookie + "=" + FServer.Store().IssueToken(user->Id) + "; Path=/; HttpOnly; SameSite=Lax";
    // Secure is added only when TLS is configured, because browsers do not send Secure cookies
    // over plain HTTP.
    if (!FServer.Options().TlsCert.empty()) cookie += "; Secure";
    response.set_header("Set-Cookie", cookie);
    // A desktop client waiting for this browser sign-in gets a token of its own.
    if (!plugCode.empty())
        FServer.SignIns().Confirm("plug:" + plugCode, {FServer.Store().IssueToken(user->Id), email});
    if (!ticket.empty())
        FServer.SignIns().Confirm("ticket:" + ticket, {FServer.Store().IssueToken(user->Id), email});
    // 303 makes the browser follow with GET. Only a path on this site is followed.
    if (IsLocalPath(next)) return response.set_redirect(next, 303);
    // Without a usable next, a desktop sign-in (plug code, ticket, or one particular next value)
    // gets a page telling the user to return to the client.
    if (!plugCode.empty() || !ticket.empty() || next == "axure")
        return SendPage(
            response, "Signed in",
            "<p>You are signed in. Return to ZantheraCloud: it finishes signing in by itself.</p>");
    // Any other case ends on the project list.
    response.set_redirect("/app/", 303);
}

void TWebRoutes::QrCode(const httplib::Request& request, httplib::Response& response) {
    const std::string ticket = request.matches[1];
    // The PNG encodes the sign-in address with this ticket, built from the address the request
    // came to. Signing in there confirms "ticket:" plus the same value.
    response.set_content(TQrImage::Png(FServer.BaseAddress(request) + "/signin?ticket=" + ticket),
                         "image/png");
}

void TWebRoutes::Download(const httplib::Request& request, httplib::Response& response) {
    const fs::path& installer = FServer.Options().PluginInstaller;
    // Only the configured installer's own file name matches. With no installer set, any other
    // name, or an unreadable file, the answer is a 404.
    if (installer.empty() || request.matches[1] != installer.filename().string() ||
        !SendFile(response, installer))
        SendPage(response, "Not found", "<p>There is no such download.</p>", 404);
}
