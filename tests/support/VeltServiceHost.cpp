/*
 * Runs a velt server in process on a temporary data folder and seeds its store with one user, two
 * teams, nested apps and three prototypes for end-to-end tests. Options builds the configuration
 * that both the constructor and Restart start from, and the seeded IDs are kept in public fields
 * for the tests.
 */
#include "VeltServiceHost.h"

#include "PasswordHash.h"
#include "VeltServer.h"
#include "VeltStore.h"
#include "tolvek/http/SigningKey.h"

#include <stdexcept>

// FTemp is declared before FDataFolder, so the temporary folder exists when the path is built from
// it.
TVeltServiceHost::TVeltServiceHost() : FDataFolder(FTemp.path().toStdString() + "/data") {
    FServer = std::make_unique<TVeltServer>(Options());
    FPort = FServer->Start();
    TVeltStore& store = Store();
    Ann = store.AddUser("ann@example.org", "13900000001", "Ann", TPasswordHash::Make(Password, 1000));
    Design = store.AddTeam("Design");
    Research = store.AddTeam("Research");
    store.AddMember(Design, Ann);
    store.AddMember(Research, Ann);
    store.SetDefaultTeam(Ann, Design);
    Web = store.AddApp(Design, "", "Web", true);
    Shop = store.AddApp(Design, Web, "Shop", true);
    Checkout = store.AddApp(Design, Shop, "Checkout", false);
    Landing = store.AddApp(Design, "", "Landing", false);
    Home = store.AddPrototype(Landing, "Home", "sub-axure-app", 0);
    Draft = store.AddPrototype(Landing, "Draft", "sub-axure-app", 1);
    Sketch = store.AddPrototype(Landing, "Sketch", "sketch-app", 0);
}

TVeltServiceHost::~TVeltServiceHost() = default;

TServerOptions TVeltServiceHost::Options() const {
    TServerOptions options;
    options.DataFolder = FDataFolder;
    // Port 0 lets the server pick a free port, which Start returns.
    options.Port = 0;
    options.SigningKey = zanthera::SigningKey();
    options.LogRequests = false;
    return options;
}

void TVeltServiceHost::Restart(const std::function<void(TServerOptions&)>& change) {
    TServerOptions options = Options();
    change(options);
    // The old server is destroyed before the new one is built, so the two never hold the data
    // folder at the same time.
    FServer.reset();
    FServer = std::make_unique<TVeltServer>(options);
    FPort = FServer->Start();
}

QString TVeltServiceHost::Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }

TVeltStore& TVeltServiceHost::Store() { return FServer->Store(); }
