#pragma once

#include "ServerOptions.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

class TVeltServer;
class TVeltStore;

// An in-process velt-server on a free loopback port over a fresh data folder, seeded for the client's
// end-to-end tests, with the client's own signing key:
//   Ann (ann@example.org, phone 13900000001, password AnnPassword) in the teams Design and Research;
//   Design: app set Web > app set Shop > project Checkout; project Landing with the prototypes
//   Home (listed), Draft (state 1) and Sketch (another type).
class TVeltServiceHost {
public:
    static constexpr const char* Password = "AnnPassword";

    TVeltServiceHost();
    ~TVeltServiceHost();

    // Restarts on the same data folder with changed options (same port is not kept).
    void Restart(const std::function<void(TServerOptions&)>& change);
    QString Base() const;
    TVeltStore& Store();
    const std::string& DataFolder() const { return FDataFolder; }

    int64_t Ann = 0;
    std::string Design, Research, Web, Shop, Checkout, Landing, Home, Draft, Sketch;

private:
    TServerOptions Options() const;

    QTemporaryDir FTemp;
    std::string FDataFolder;
    std::unique_ptr<TVeltServer> FServer;
    int FPort = 0;
};
