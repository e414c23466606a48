#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

// One account of the service.
struct TUserRow {
    int64_t Id = 0;
    std::string Email;
    std::string Phone;
    std::string Name;
    std::string DefaultTeamId;
};

struct TTeamRow {
    std::string Id;
    std::string Name;
};

// A node of a team's project tree: a project, or an app set holding projects and app sets.
struct TAppRow {
    std::string Id;
    std::string TeamId;
    std::string ParentId; // the app set holding it; empty at the top level
    std::string Name;
    bool IsAppSet = false;
};

struct TPrototypeRow {
    std::string Id;
    std::string AppId;
    std::string Name;
    std::string Type;
    int State = 0;
    std::string FullMd5;  // MD5 of the last full package processed
    std::string PageHash; // page client hash of the last upload processed
};

enum class TTaskState { Processing = 0, Failed = 1, Finished = 2 };

// One uploaded package and the state of its processing.
struct TTaskRow {
    std::string Key;
    std::string AppId;
    std::string PrototypeId;
    bool IsPartial = false;
    std::string BasedHash;
    std::string PageHash;
    std::string DeleteFiles; // the deleted pages as sent: a JSON array of page names, or empty
    TTaskState State = TTaskState::Processing;
    std::string Message;
};

// The service's records in one SQLite database (WAL journal). Every call is atomic and may come from
// any thread. Failures raise std::runtime_error with a message that says what failed.
class TVeltStore {
public:
    explicit TVeltStore(const std::filesystem::path& file);
    ~TVeltStore();
    TVeltStore(const TVeltStore&) = delete;
    TVeltStore& operator=(const TVeltStore&) = delete;

    // Accounts. The password is kept only as its salted hash (TPasswordHash::Make).
    int64_t AddUser(const std::string& email, const std::string& phone, const std::string& name,
                    const std::string& passwordHash);
    std::optional<TUserRow> FindUser(const std::string& emailOrPhone);
    // The account whose e-mail or phone is given and whose password matches.
    std::optional<TUserRow> CheckPassword(const std::string& emailOrPhone, const std::string& password);
    void SetDefaultTeam(int64_t userId, const std::string& teamId);

    // Access tokens: the token is handed out once; only its SHA-256 is stored.
    std::string IssueToken(int64_t userId);
    std::optional<TUserRow> UserByToken(const std::string& token);
    void RevokeToken(const std::string& token);

    // Records a request nonce; false when the same nonce was seen within the last windowSeconds.
    bool UseNonce(const std::string& nonce, int64_t windowSeconds);

    // Teams and membership.
    std::string AddTeam(const std::string& name);
    void AddMember(const std::string& teamId, int64_t userId);
    std::optional<TTeamRow> FindTeam(const std::string& teamIdOrName);
    std::vector<TTeamRow> TeamsOf(int64_t userId);
    bool IsMember(const std::string& teamId, int64_t userId);

    // The project tree.
    std::string AddApp(const std::string& teamId, const std::string& parentId, const std::string& name,
                       bool isAppSet);
    std::optional<TAppRow> FindApp(const std::string& id);
    std::vector<TAppRow> AppsOfTeam(const std::string& teamId);
    std::vector<TAppRow> AppsOfUser(int64_t userId);

    // Prototypes.
    std::string AddPrototype(const std::string& appId, const std::string& name, const std::string& type,
                             int state);
    std::optional<TPrototypeRow> FindPrototype(const std::string& id);
    std::vector<TPrototypeRow> PrototypesOf(const std::string& appId);
    // After a processed upload: the page hash always, the full package's MD5 when not empty.
    void SetPublished(const std::string& prototypeId, const std::string& fullMd5,
                      const std::string& pageHash);

    // Upload tasks.
    void AddTask(const TTaskRow& task);
    std::optional<TTaskRow> FindTask(const std::string& key);
    std::vector<TTaskRow> TasksInState(TTaskState state);
    void EndTask(const std::string& key, TTaskState state, const std::string& message);

    // Error reports sent by clients: the form fields as one JSON object text.
    void AddFeedback(const std::string& clientVersion, const std::string& fieldsJson);
    int64_t FeedbackCount();

private:
    sqlite3* FDb = nullptr;
    std::mutex FLock;
};

// A new random identifier of 24 lower-case hexadecimal digits.
std::string NewRecordId();
