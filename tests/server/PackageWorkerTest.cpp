/*
 * End-to-end tests of the server's package worker, run against the fixture's live server. Each
 * async upload returns a taskKey, and WaitTask polls it until the code leaves 0; code 2 marks a
 * finished task. Results are checked two ways. FilesUnder compares the published folder with an
 * expected map. CheckMode asks which upload mode ("full", "patch" or "none") the server wants for
 * a pair of basedClientHash and pageClientHash. Several tests chain these steps, so a later check
 * depends on the state an earlier upload left.
 */
#include "VeltServerFixture.h"

#include <fstream>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {
// Every file under a folder, relative path to content.
std::map<std::string, std::string> FilesUnder(const fs::path& folder) {
    // Keys are paths relative to the folder. Non-regular entries are skipped, so empty directories
    // never appear in the result.
    std::map<std::string, std::string> files;
    // A prototype that was never published compares equal to an empty map instead of throwing from
    // the iterator.
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // generic_string gives forward slashes, so keys match zip entry names such as
        // "files/home/data.js" on every platform.
        files[fs::relative(entry.path(), folder).generic_string()] =
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return files;
}

// This is a full package whose expected published copy is these same pairs minus info.xml, which
// the tests erase from the expectation after publishing.
const TPairs FirstPrototype = {
    {"start.html", "<html>start</html>"},
    {"index.html", "<html>index</html>"},
    {"home.html", "home v1"},
    {"files/home/data.js", "home data v1"},
    {"about.html", "about v1"},
    {"files/about/data.js", "about data v1"},
    {"images/home/pic.png", "PNG"},
    {"data/document.js", "doc v1"},
    {"info.xml", "<Axure/>"},
};
} // namespace

class PackageWorkerTest : public TVeltServerFixture {
protected:
    // Uploads a full package and waits for its task; returns the package's MD5.
    std::string PublishFull(const TPairs& entries, const std::string& pageHash) {
        const std::string zip = MakeZip(entries);
        const std::string md5 = Md5Hex(zip);
        // For a full upload the based hash is the package's own MD5, so the server's integrity
        // check passes. The returned MD5 then serves as the base for later patches.
        const TAnswer upload = Upload(zip, {{"basedClientHash", md5}, {"pageClientHash", pageHash}});
        EXPECT_EQ(upload.Code(), 0) << upload.Body;
        // Code 2 marks a finished task.
        EXPECT_EQ(WaitTask(upload.Payload()["taskKey"]).Code(), 2);
        return md5;
    }
    // Uploads a package expected to fail its task; returns the task's message.
    std::string FailingTask(const std::string& zip, const TPairs& fields) {
        const TAnswer upload = Upload(zip, fields);
        EXPECT_EQ(upload.Code(), 0) << upload.Body;
        // An upload refused outright yields an empty message, so the caller's search for its
        // reason finds nothing and fails.
        if (upload.Code() != 0) return {};
        const TAnswer task = WaitTask(upload.Payload()["taskKey"]);
        // The task must have stopped (not 0) without succeeding (not 2).
        EXPECT_NE(task.Code(), 0);
        EXPECT_NE(task.Code(), 2);
        return task.Message();
    }
};

TEST_F(PackageWorkerTest, FullThenPatchThenNothing) {
    // Nothing is published yet, so even an empty base asks for a full upload.
    EXPECT_EQ(CheckMode("", "PAGES1"), "full");
    const std::string base = PublishFull(FirstPrototype, "PAGES1");
    auto expected = std::map<std::string, std::string>(FirstPrototype.begin(), FirstPrototype.end());
    // info.xml travels in the package but is expected not to appear in the published folder.
    expected.erase("info.xml");
    EXPECT_EQ(FilesUnder(Published(Q1)), expected);

    // Same base and same page hash means nothing has changed. A new page hash on the known base
    // asks for a patch, and an unknown base asks for a full upload.
    EXPECT_EQ(CheckMode(base, "PAGES1"), "none");
    EXPECT_EQ(CheckMode(base, "PAGES2"), "patch");
    EXPECT_EQ(CheckMode("OTHERBASE", "PAGES2"), "full");

    // The patch changes home, adds contact and deletes about.
    const TPairs patch = {{"home.html", "home v2"},       {"files/home/data.js", "home data v2"},
                          {"contact.html", "contact v1"}, {"files/contact/data.js", "contact data v1"},
                          {"data/document.js", "doc v2"}, {"data/styles.css", "css v2"}};
    // deleteFiles names pages, not files. Deleting "about" must remove both about.html and
    // files/about/data.js, as the two erases below expect.
    const TAnswer upload = Upload(MakeZip(patch), {{"basedClientHash", base},
                                                   {"deleteFiles", R"(["about"])"},
                                                   {"isPartialUpdate", "true"},
                                                   {"pageClientHash", "PAGES2"}});
    ASSERT_EQ(upload.Code(), 0) << upload.Body;
    EXPECT_EQ(WaitTask(upload.Payload()["taskKey"]).Code(), 2);
    expected.erase("about.html");
    expected.erase("files/about/data.js");
    // Patch entries overwrite or add to what is published, so the expectation is the old files
    // overlaid with the patch.
    for (const auto& [name, content] : patch)
        expected[name] = content;
    EXPECT_EQ(FilesUnder(Published(Q1)), expected);

    // The patch leaves the based hash at the original package's MD5; only the page hash moves on
    // to PAGES2.
    EXPECT_EQ(CheckMode(base, "PAGES2"), "none");
    EXPECT_EQ(CheckMode(base, "PAGES3"), "patch");
    // shouldUpdate is asked with the page hash just published, so the server should report no
    // update.
    const TAnswer should = Client(AliceToken)
                               .Api("app/prototype/shouldUpdate/" + P1 + "/" + Q1,
                                    {{"clientHash", "PAGES2"}, {"source", "axure"}});
    EXPECT_EQ(should.Payload()["shouldUpdate"], false);
}

TEST_F(PackageWorkerTest, BadPackagesFailTheirTaskAndChangeNothing) {
    // Every bad case below is checked against this published state and this base, so any partial
    // write or hash change shows up.
    const std::string base = PublishFull(FirstPrototype, "PAGES1");
    const auto before = FilesUnder(Published(Q1));
    const std::string evil = MakeZip({{"ok.html", "fine"}, {"../x", "escaped"}});
    // The content is one byte more than MaxPackageBytes once unpacked.
    const std::string big = MakeZip({{"big.bin", std::string(MaxPackageBytes + 1, 'a')}});
    const std::string garbage = "this is not a zip archive at all";
    const std::string good = MakeZip({{"start.html", "new"}});
    struct Case {
        const char* What;
        const char* Reason;
        std::string Zip;
        TPairs Fields;
    } cases[] = {
        {"entry ../x", "unsafe entry", evil, {{"basedClientHash", Md5Hex(evil)}, {"pageClientHash", "P"}}},
        {"absolute entry", "unsafe entry", MakeZip({{"/etc/x", "a"}}), {{"pageClientHash", "P"}}},
        {"drive entry", "unsafe entry", MakeZip({{"C:/x", "a"}}), {{"pageClientHash", "P"}}},
        {"unpacks too large",
         "unpacks to more",
         big,
         {{"basedClientHash", Md5Hex(big)}, {"pageClientHash", "P"}}},
        {"not a zip",
         "not a readable ZIP",
         garbage,
         {{"basedClientHash", Md5Hex(garbage)}, {"pageClientHash", "P"}}},
        {"damaged on the way",
         "damaged on the way",
         good,
         {{"basedClientHash", Md5Hex(good + "x")}, {"pageClientHash", "P"}}},
        {"patch on another base",
         "does not fit",
         good,
         {{"basedClientHash", "0123"}, {"isPartialUpdate", "true"}, {"pageClientHash", "P"}}},
        {"unsafe deleted page",
         "unsafe page",
         good,
         {{"basedClientHash", base},
          {"isPartialUpdate", "true"},
          {"deleteFiles", R"(["../home"])"},
          {"pageClientHash", "P"}}},
        {"deleted pages not a JSON array",
         "not a JSON array",
         good,
         {{"basedClientHash", base},
          {"isPartialUpdate", "true"},
          {"deleteFiles", "home"},
          {"pageClientHash", "P"}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.What);
        // A case without its own basedClientHash gets its package's MD5, placed first, so it can
        // only fail for the reason under test.
        auto fields = c.Fields;
        if (!TFormText::Has(fields, "basedClientHash"))
            fields.insert(fields.begin(), {"basedClientHash", Md5Hex(c.Zip)});
        // Each failure message must contain the expected reason. The published files and the mode
        // must stay as they were before.
        EXPECT_NE(FailingTask(c.Zip, fields).find(c.Reason), std::string::npos);
        EXPECT_EQ(FilesUnder(Published(Q1)), before);
        EXPECT_EQ(CheckMode(base, "PAGES1"), "none");
    }
    // The ../x entry must not have been written beside the data folder, inside it, or inside its
    // published folder.
    EXPECT_FALSE(fs::exists(Data / "x"));
    EXPECT_FALSE(fs::exists(Data / "published" / "x"));
    EXPECT_FALSE(fs::exists(Data.parent_path() / "x"));
    // Staging and uploads must be empty after the failed tasks, so no failure leaves files behind.
    EXPECT_TRUE(FilesUnder(Data / "staging").empty());
    EXPECT_TRUE(FilesUnder(Data / "uploads").empty());
}

TEST_F(PackageWorkerTest, UploadsWithoutPackageOrHashAreRefused) {
    // An empty zip makes the client send no file part at all.
    EXPECT_NE(Upload("", {{"basedClientHash", "A"}, {"pageClientHash", "P"}}).Code(), 0);
    // This request sends a package but no basedClientHash.
    EXPECT_NE(Upload(MakeZip({{"a.html", "a"}}), {{"pageClientHash", "P"}}).Code(), 0);
    // Bob's token is used on Alice's project, which belongs to another team.
    const TAnswer foreign = Client(BobToken).PostMultipart(
        "/apiforapp/v1/app/async/prototype/update-axure/" + P1 + "/" + Q1,
        {{"basedClientHash", "A"}, {"pageClientHash", "P"}}, MakeZip({{"a.html", "a"}}));
    EXPECT_NE(foreign.Code(), 0);
    // No token is sent.
    EXPECT_NE(Client()
                  .PostMultipart("/apiforapp/v1/app/async/prototype/update-axure/" + P1 + "/" + Q1,
                                 {{"basedClientHash", "A"}, {"pageClientHash", "P"}},
                                 MakeZip({{"a.html", "a"}}))
                  .Code(),
              0);
}

TEST_F(PackageWorkerTest, DirectUploadPublishesAtOnce) {
    // The non-async endpoint takes a single clientHash and publishes before answering, so no task
    // is waited on.
    const TAnswer answer = Client(AliceToken)
                               .PostMultipart("/apiforapp/v1/app/prototype/update-axure/" + P1 + "/" + Q1,
                                              {{"clientHash", "DIRECT"}}, MakeZip({{"start.html", "s"}}));
    ASSERT_EQ(answer.Code(), 0) << answer.Body;
    EXPECT_EQ(FilesUnder(Published(Q1)), (std::map<std::string, std::string>{{"start.html", "s"}}));
    // After a direct upload, an empty base with the same page hash asks for no upload.
    EXPECT_EQ(CheckMode("", "DIRECT"), "none");
}

TEST_F(PackageWorkerTest, DataIsKeptAcrossARestart) {
    const std::string base = PublishFull(FirstPrototype, "PAGES1");
    const auto files = FilesUnder(Published(Q1));
    // The new server opens the same data folder. Published files, hashes, team membership and
    // password hashes must all survive.
    StopServer();
    StartServer();
    EXPECT_EQ(FilesUnder(Published(Q1)), files);
    EXPECT_EQ(CheckMode(base, "PAGES1"), "none");
    EXPECT_EQ(CheckMode(base, "PAGES2"), "patch");
    EXPECT_EQ(Client(AliceToken).Api("team").Payload()[0]["id"], TeamA);
    const TAnswer signIn = Client().PostForm("/apiforapp/v1/user/signin",
                                             {{"email", "bob@example.com"}, {"password", "bob-secret"}});
    EXPECT_EQ(signIn.Code(), 0) << signIn.Body;
}

TEST_F(PackageWorkerTest, TwentyParallelUploadsAreAllProcessed) {
    std::vector<std::string> prototypes;
    // Each upload targets its own prototype, so the results can be checked independently.
    for (int i = 0; i < 20; ++i)
        prototypes.push_back(Store().AddPrototype(P1, "Q" + std::to_string(i), "sub-axure-app", 0));
    std::vector<std::string> keys(prototypes.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < prototypes.size(); ++i)
        threads.emplace_back([&, i] {
            const std::string zip = MakeZip({{"start.html", "prototype " + std::to_string(i)}});
            const TAnswer answer =
                Upload(zip, {{"basedClientHash", Md5Hex(zip)}, {"pageClientHash", "H" + std::to_string(i)}},
                       P1, prototypes[i]);
            // A refused upload leaves its key empty, and the ASSERT below then catches it.
            if (answer.Code() == 0) keys[i] = answer.Payload()["taskKey"];
        });
    for (auto& thread : threads)
        thread.join();
    // Equal sizes mean no two uploads received the same task key.
    std::set<std::string> distinct(keys.begin(), keys.end());
    EXPECT_EQ(distinct.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(keys[i].empty());
        EXPECT_EQ(WaitTask(keys[i]).Code(), 2);
        EXPECT_EQ(FilesUnder(Published(prototypes[i])),
                  (std::map<std::string, std::string>{{"start.html", "prototype " + std::to_string(i)}}));
    }
}

TEST_F(PackageWorkerTest, UploadsLeftUnprocessedAreProcessedAfterARestart) {
    // The task row and its package are planted while no server runs, as if a previous run stopped
    // before processing them.
    StopServer();
    const std::string zip = MakeZip({{"start.html", "left over"}});
    {
        // The store is scoped so it closes before StartServer opens the same database.
        TVeltStore store(Data / "velt.db");
        TTaskRow task;
        task.Key = "pendingtask";
        task.AppId = P1;
        task.PrototypeId = Q1;
        task.BasedHash = Md5Hex(zip);
        task.PageHash = "LEFT";
        store.AddTask(task);
    }
    // The package goes where the task's key says it should be found: uploads/<key>.zip.
    std::ofstream(Data / "uploads" / "pendingtask.zip", std::ios::binary) << zip;
    // On startup the server must pick up the pending task and publish it without any new request.
    StartServer();
    EXPECT_EQ(WaitTask("pendingtask").Code(), 2);
    EXPECT_EQ(FilesUnder(Published(Q1)), (std::map<std::string, std::string>{{"start.html", "left over"}}));
}
