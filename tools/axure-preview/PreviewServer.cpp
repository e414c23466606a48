#include "PreviewServer.h"

#include <chrono>
#include <fstream>
#include <httplib.h>
#include <iostream>
#include <sstream>
#include <stdexcept>

TPreviewServer::TPreviewServer(std::filesystem::path dir, std::optional<std::string> fileName, bool verbose)
    : FDir(std::move(dir)), FFileName(std::move(fileName)), FServer(std::make_unique<httplib::Server>()) {
    // Pages and scripts are UTF-8; say so, so that browsers read Chinese page names right.
    FServer->set_file_extension_and_mimetype_mapping("html", "text/html; charset=utf-8");
    FServer->set_file_extension_and_mimetype_mapping("js", "text/javascript; charset=utf-8");
    FServer->set_file_extension_and_mimetype_mapping("css", "text/css; charset=utf-8");

    // A client that reuses its connection may fetch a whole prototype over one.
    FServer->set_keep_alive_max_count(1000);
    // Small answers on a kept-alive connection must not wait for Nagle's delayed acknowledgement.
    FServer->set_tcp_nodelay(true);

    // One preview per port: a second instance must fail to listen instead of sharing the port, so the
    // library's default of SO_REUSEPORT is left out.
    FServer->set_socket_options([](auto socket) {
        int on = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof(on));
    });

    // The start page is the one file not served as it is on disk.
    FServer->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        if (!FFileName || request.path != "/start.html" ||
            (request.method != "GET" && request.method != "HEAD"))
            return httplib::Server::HandlerResponse::Unhandled;
        std::ifstream in(FDir / "start.html", std::ios::binary);
        if (!in) return httplib::Server::HandlerResponse::Unhandled; // answered as a missing file
        std::ostringstream text;
        text << in.rdbuf();
        std::string page = text.str();
        const std::size_t head = page.find("</head>");
        page.insert(head == std::string::npos ? 0 : head, FileNameScript(*FFileName));
        response.set_content(page, "text/html; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    });
    FServer->set_error_handler([](const httplib::Request& request, httplib::Response& response) {
        response.set_content("Not found: " + request.path + "\n", "text/plain; charset=utf-8");
    });
    if (verbose)
        FServer->set_logger([](const httplib::Request& request, const httplib::Response& response) {
            std::cerr << request.method << ' ' << request.path << ' ' << response.status << std::endl;
        });
}

TPreviewServer::~TPreviewServer() {
    Stop();
}

std::string TPreviewServer::FileNameScript(const std::string& fileName) {
    return "<script type=\"text/javascript\">var PREVIEW_SETTINGS = { fileName : '" + fileName +
           "'};</script>\n";
}

int TPreviewServer::Start(const std::string& host, int port) {
    if (!std::filesystem::is_directory(FDir))
        throw std::runtime_error(FDir.string() +
                                 " is not a folder: give the folder of a generated prototype");
    if (!FServer->set_mount_point("/", FDir.string()))
        throw std::runtime_error("cannot serve " + FDir.string() + ": check that the folder is readable");
    int bound = port;
    if (port == 0)
        bound = FServer->bind_to_any_port(host);
    else if (!FServer->bind_to_port(host, port))
        bound = -1;
    if (bound < 0)
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) +
                                 ": the port is in use; stop what holds it or choose another port");
    FListening = true;
    FThread = std::thread([this] {
        FServer->listen_after_bind();
        FListening = false;
    });
    // A stop issued before the accept loop runs would be lost: wait until it runs.
    while (FListening && !FServer->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return bound;
}

void TPreviewServer::Stop() {
    if (!FThread.joinable()) return;
    FServer->stop();
    FThread.join();
}
