/*
 * Maps the service's records onto one SQLite connection opened in serialized mode, and each method
 * that queries holds the store's mutex while its statements run. TStatement wraps prepare, bind,
 * step and finalize and raises std::runtime_error on SQLite errors, and the Read helpers build row
 * structs from columns by position. Tokens are stored only as SHA-256 hex, and ordered rows carry
 * a microsecond sequence number.
 */
#include "VeltStore.h"

#include "PasswordHash.h"

#include <chrono>
#include <openssl/sha.h>
#include <sqlite3.h>
#include <stdexcept>

namespace {
// Every table is created only if missing, so opening an existing file keeps its data; email and
// phone are UNIQUE yet may both hold NULL in many rows.
const char* const Schema = R"(
CREATE TABLE IF NOT EXISTS users(id INTEGER PRIMARY KEY, email TEXT UNIQUE, phone TEXT UNIQUE,
  name TEXT NOT NULL, password_hash TEXT NOT NULL, default_team TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS teams(id TEXT PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS members(team_id TEXT NOT NULL, user_id INTEGER NOT NULL,
  PRIMARY KEY(team_id, user_id));
CREATE TABLE IF NOT EXISTS apps(id TEXT PRIMARY KEY, team_id TEXT NOT NULL, parent_id TEXT NOT NULL,
  name TEXT NOT NULL, is_app_set INTEGER NOT NULL, seq INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS prototypes(id TEXT PRIMARY KEY, app_id TEXT NOT NULL, name TEXT NOT NULL,
  type TEXT NOT NULL, state INTEGER NOT NULL, full_md5 TEXT NOT NULL DEFAULT '',
  page_hash TEXT NOT NULL DEFAULT '', seq INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS tokens(hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS nonces(nonce TEXT PRIMARY KEY, seen INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS tasks(key TEXT PRIMARY KEY, app_id TEXT NOT NULL, prototype_id TEXT NOT NULL,
  partial INTEGER NOT NULL, based_hash TEXT NOT NULL, page_hash TEXT NOT NULL, delete_files TEXT NOT NULL,
  state INTEGER NOT NULL, message TEXT NOT NULL, seq INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS feedback(id INTEGER PRIMARY KEY, created INTEGER NOT NULL,
  client_version TEXT NOT NULL, fields TEXT NOT NULL);
)";

int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Increasing sequence numbers keep rows in creation order.
int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// SHA-256 of the token as 64 hex digits; IssueToken, UserByToken and RevokeToken all hash the same
// way, so lookups match.
std::string TokenHash(const std::string& token) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest);
    return ToHex(digest, sizeof digest);
}

// One prepared statement; binds by position (from 1) and steps through its rows.
class TStatement {
public:
    TStatement(sqlite3* db, const char* sql) : FDb(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &FStmt, nullptr) != SQLITE_OK) Fail("preparing a query");
    }
    // Temporaries like TStatement(...).Bind(...).Run() are finalized at the end of that statement,
    // still under the caller's lock.
    ~TStatement() { sqlite3_finalize(FStmt); }
    TStatement& Bind(int index, const std::string& value) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as the result of
        // TokenHash can be bound.
        sqlite3_bind_text(FStmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    TStatement& Bind(int index, int64_t value) {
        sqlite3_bind_int64(FStmt, index, value);
        return *this;
    }
    // True while there is a row to read.
    bool Step() {
        // SQLITE_ROW means a row is ready and SQLITE_DONE the end; every other code, such as a
        // constraint violation, throws.
        const int rc = sqlite3_step(FStmt);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) Fail("running a query");
        return false;
    }
    // For statements without result rows; a first row, if any, is left unread.
    void Run() { Step(); }
    std::string Text(int column) const {
        // The length is read after the text conversion so it counts the converted bytes; a NULL
        // column, such as a missing email, gives empty text.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, column));
        return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(FStmt, column)))
                    : std::string();
    }
    int64_t Int(int column) const { return sqlite3_column_int64(FStmt, column); }

private:
    [[noreturn]] void Fail(const char* what) const {
        throw std::runtime_error(std::string("database error while ") + what + ": " + sqlite3_errmsg(FDb));
    }
    sqlite3* FDb;
    sqlite3_stmt* FStmt = nullptr;
};

void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    // sqlite3_exec runs every statement of the text in turn, which the multi-statement schema
    // relies on.
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The error text is copied before sqlite3_free releases it.
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("database error: " + message);
    }
}

// The column order here fixes the indexes ReadUser reads; CheckPassword appends password_hash as
// column 5.
const char* const UserColumns = "id, email, phone, name, default_team";
TUserRow ReadUser(const TStatement& s) {
    return {s.Int(0), s.Text(1), s.Text(2), s.Text(3), s.Text(4)};
}
TAppRow ReadApp(const TStatement& s) {
    // Expects id, team_id, parent_id, name, is_app_set in that order; any non-zero is_app_set is
    // true.
    return {s.Text(0), s.Text(1), s.Text(2), s.Text(3), s.Int(4) != 0};
}
TPrototypeRow ReadPrototype(const TStatement& s) {
    return {s.Text(0), s.Text(1), s.Text(2), s.Text(3), static_cast<int>(s.Int(4)), s.Text(5), s.Text(6)};
}
// Column 7 is cast straight to TTaskState, so stored values must be 0, 1 or 2 to name a listed
// state.
TTaskRow ReadTask(const TStatement& s) {
    return {s.Text(0), s.Text(1), s.Text(2), s.Int(3) != 0,
            s.Text(4), s.Text(5), s.Text(6), TTaskState(s.Int(7)),
            s.Text(8)};
}
} // namespace

std::string NewRecordId() {
    // Twelve random bytes give 24 hexadecimal digits.
    return RandomHex(12);
}

TVeltStore::TVeltStore(const std::filesystem::path& file) {
    // FULLMUTEX serializes use of the connection inside SQLite as well as under FLock.
    if (sqlite3_open_v2(file.string().c_str(), &FDb,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even on failure, which carries the error text and
        // must still be closed; without one, allocation failed.
        const std::string message = FDb ? sqlite3_errmsg(FDb) : "out of memory";
        sqlite3_close(FDb);
        throw std::runtime_error("cannot open the database " + file.string() + ": " + message +
                                 " (check that the data folder exists and is writable)");
    }
    // Waits up to five seconds for locks held by other connections to the same file before a query
    // fails as busy.
    sqlite3_busy_timeout(FDb, 5000);
    // WAL lets readers in other connections continue while one writes.
    Exec(FDb, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;");
    Exec(FDb, Schema);
}

TVeltStore::~TVeltStore() {
    sqlite3_close(FDb);
}

int64_t TVeltStore::AddUser(const std::string& email, const std::string& phone, const std::string& name,
                            const std::string& passwordHash) {
    // Checked before locking; an empty value becomes NULL through NULLIF, so several accounts may
    // lack an email or a phone.
    if (email.empty() && phone.empty())
        throw std::runtime_error("an account needs an e-mail address or a phone number");
    std::lock_guard lock(FLock);
    TStatement s(
        FDb,
        "INSERT INTO users(email, phone, name, password_hash) VALUES(NULLIF(?1,''), NULLIF(?2,''), ?3, ?4)");
    s.Bind(1, email).Bind(2, phone).Bind(3, name).Bind(4, passwordHash);
    try {
        // A failed insert is reported as an existing account, naming the email or, without one,
        // the phone.
        s.Run();
    } catch (const std::runtime_error&) {
        throw std::runtime_error("cannot add the account " + (email.empty() ? phone : email) +
                                 ": an account with that e-mail or phone exists already");
    }
    // Read while FLock is still held, so no other insert on this connection can change the last
    // rowid first.
    return sqlite3_last_insert_rowid(FDb);
}

std::optional<TUserRow> TVeltStore::FindUser(const std::string& emailOrPhone) {
    std::lock_guard lock(FLock);
    // One text may match one account's email and another's phone; the first row SQLite returns
    // wins.
    TStatement s(FDb,
                 (std::string("SELECT ") + UserColumns + " FROM users WHERE email=?1 OR phone=?1").c_str());
    s.Bind(1, emailOrPhone);
    if (!s.Step()) return std::nullopt;
    return ReadUser(s);
}

std::optional<TUserRow> TVeltStore::CheckPassword(const std::string& emailOrPhone,
                                                  const std::string& password) {
    std::string stored;
    TUserRow user;
    {
        // The lock covers only the lookup; the slow hash check in Verify runs after it is
        // released, so other calls are not held up.
        std::lock_guard lock(FLock);
        TStatement s(FDb, (std::string("SELECT ") + UserColumns +
                           ", password_hash FROM users WHERE email=?1 OR phone=?1")
                              .c_str());
        s.Bind(1, emailOrPhone);
        if (!s.Step()) return std::nullopt;
        user = ReadUser(s);
        stored = s.Text(5);
    }
    // An unknown account and a wrong password both give nothing, so callers cannot tell them
    // apart.
    if (!TPasswordHash::Verify(password, stored)) return std::nullopt;
    return user;
}

void TVeltStore::SetDefaultTeam(int64_t userId, const std::string& teamId) {
    std::lock_guard lock(FLock);
    TStatement(FDb, "UPDATE users SET default_team=?2 WHERE id=?1").Bind(1, userId).Bind(2, teamId).Run();
}

std::string TVeltStore::IssueToken(int64_t userId) {
    // 24 random bytes give a 48-digit token, made before locking; only its hash is written, so the
    // plain token leaves only through this return.
    const std::string token = RandomHex(24);
    std::lock_guard lock(FLock);
    TStatement(FDb, "INSERT INTO tokens(hash, user_id, created) VALUES(?1, ?2, ?3)")
        .Bind(1, TokenHash(token))
        .Bind(2, userId)
        .Bind(3, NowSeconds())
        .Run();
    return token;
}

std::optional<TUserRow> TVeltStore::UserByToken(const std::string& token) {
    if (token.empty()) return std::nullopt;
    std::lock_guard lock(FLock);
    TStatement s(FDb, "SELECT u.id, u.email, u.phone, u.name, u.default_team FROM tokens t "
                      "JOIN users u ON u.id = t.user_id WHERE t.hash=?1");
    s.Bind(1, TokenHash(token));
    if (!s.Step()) return std::nullopt;
    return ReadUser(s);
}

void TVeltStore::RevokeToken(const std::string& token) {
    std::lock_guard lock(FLock);
    // Revoking an unknown or already revoked token deletes nothing and does not fail.
    TStatement(FDb, "DELETE FROM tokens WHERE hash=?1").Bind(1, TokenHash(token)).Run();
}

bool TVeltStore::UseNonce(const std::string& nonce, int64_t windowSeconds) {
    const int64_t now = NowSeconds();
    std::lock_guard lock(FLock);
    // Nonces older than the window are purged first: with now 1000 and a 600-second window, rows
    // seen before 400 go, so a nonce seen at 400 or later is still refused.
    TStatement(FDb, "DELETE FROM nonces WHERE seen < ?1").Bind(1, now - windowSeconds).Run();
    // Lookup and insert run under one lock, so two concurrent uses of a nonce within this store
    // cannot both succeed.
    TStatement seen(FDb, "SELECT 1 FROM nonces WHERE nonce=?1");
    seen.Bind(1, nonce);
    if (seen.Step()) return false;
    TStatement(FDb, "INSERT INTO nonces(nonce, seen) VALUES(?1, ?2)").Bind(1, nonce).Bind(2, now).Run();
    return true;
}

std::string TVeltStore::AddTeam(const std::string& name) {
    // The id is drawn before locking; a clash with an existing id would make the insert throw on
    // the primary key.
    const std::string id = NewRecordId();
    std::lock_guard lock(FLock);
    TStatement(FDb, "INSERT INTO teams(id, name) VALUES(?1, ?2)").Bind(1, id).Bind(2, name).Run();
    return id;
}

void TVeltStore::AddMember(const std::string& teamId, int64_t userId) {
    std::lock_guard lock(FLock);
    // OR IGNORE turns an existing membership into a no-op instead of a primary-key error.
    TStatement(FDb, "INSERT OR IGNORE INTO members(team_id, user_id) VALUES(?1, ?2)")
        .Bind(1, teamId)
        .Bind(2, userId)
        .Run();
}

std::optional<TTeamRow> TVeltStore::FindTeam(const std::string& teamIdOrName) {
    std::lock_guard lock(FLock);
    // ORDER BY id=?1 DESC puts a team whose id equals the text before one whose name does; among
    // several name matches LIMIT 1 keeps one.
    TStatement s(FDb, "SELECT id, name FROM teams WHERE id=?1 OR name=?1 ORDER BY id=?1 DESC LIMIT 1");
    s.Bind(1, teamIdOrName);
    if (!s.Step()) return std::nullopt;
    return TTeamRow{s.Text(0), s.Text(1)};
}

std::vector<TTeamRow> TVeltStore::TeamsOf(int64_t userId) {
    std::lock_guard lock(FLock);
    TStatement s(FDb, "SELECT t.id, t.name FROM teams t JOIN members m ON m.team_id = t.id "
                      "WHERE m.user_id=?1 ORDER BY t.rowid");
    s.Bind(1, userId);
    std::vector<TTeamRow> teams;
    while (s.Step())
        teams.push_back({s.Text(0), s.Text(1)});
    return teams;
}

bool TVeltStore::IsMember(const std::string& teamId, int64_t userId) {
    std::lock_guard lock(FLock);
    TStatement s(FDb, "SELECT 1 FROM members WHERE team_id=?1 AND user_id=?2");
    s.Bind(1, teamId).Bind(2, userId);
    return s.Step();
}

std::string TVeltStore::AddApp(const std::string& teamId, const std::string& parentId,
                               const std::string& name, bool isAppSet) {
    const std::string id = NewRecordId();
    std::lock_guard lock(FLock);
    // seq takes the current microseconds so AppsOfTeam and AppsOfUser list apps in creation order.
    TStatement(FDb,
               "INSERT INTO apps(id, team_id, parent_id, name, is_app_set, seq) VALUES(?1,?2,?3,?4,?5,?6)")
        .Bind(1, id)
        .Bind(2, teamId)
        .Bind(3, parentId)
        .Bind(4, name)
        .Bind(5, int64_t(isAppSet))
        .Bind(6, NowMicros())
        .Run();
    return id;
}

std::optional<TAppRow> TVeltStore::FindApp(const std::string& id) {
    std::lock_guard lock(FLock);
    TStatement s(FDb, "SELECT id, team_id, parent_id, name, is_app_set FROM apps WHERE id=?1");
    s.Bind(1, id);
    if (!s.Step()) return std::nullopt;
    return ReadApp(s);
}

std::vector<TAppRow> TVeltStore::AppsOfTeam(const std::string& teamId) {
    std::lock_guard lock(FLock);
    TStatement s(FDb,
                 "SELECT id, team_id, parent_id, name, is_app_set FROM apps WHERE team_id=?1 ORDER BY seq");
    s.Bind(1, teamId);
    std::vector<TAppRow> apps;
    while (s.Step())
        apps.push_back(ReadApp(s));
    return apps;
}

// Only projects, not app sets, from every team the user belongs to, in creation order across
// teams.
std::vector<TAppRow> TVeltStore::AppsOfUser(int64_t userId) {
    std::lock_guard lock(FLock);
    TStatement s(
        FDb, "SELECT a.id, a.team_id, a.parent_id, a.name, a.is_app_set FROM apps a "
             "JOIN members m ON m.team_id = a.team_id WHERE m.user_id=?1 AND a.is_app_set=0 ORDER BY a.seq");
    s.Bind(1, userId);
    std::vector<TAppRow> apps;
    while (s.Step())
        apps.push_back(ReadApp(s));
    return apps;
}

std::string TVeltStore::AddPrototype(const std::string& appId, const std::string& name,
                                     const std::string& type, int state) {
    const std::string id = NewRecordId();
    std::lock_guard lock(FLock);
    // As with apps, seq records creation time in microseconds for PrototypesOf's order.
    TStatement(FDb, "INSERT INTO prototypes(id, app_id, name, type, state, seq) VALUES(?1,?2,?3,?4,?5,?6)")
        .Bind(1, id)
        .Bind(2, appId)
        .Bind(3, name)
        .Bind(4, type)
        .Bind(5, int64_t(state))
        .Bind(6, NowMicros())
        .Run();
    return id;
}

std::optional<TPrototypeRow> TVeltStore::FindPrototype(const std::string& id) {
    std::lock_guard lock(FLock);
    TStatement s(FDb,
                 "SELECT id, app_id, name, type, state, full_md5, page_hash FROM prototypes WHERE id=?1");
    s.Bind(1, id);
    if (!s.Step()) return std::nullopt;
    return ReadPrototype(s);
}

std::vector<TPrototypeRow> TVeltStore::PrototypesOf(const std::string& appId) {
    std::lock_guard lock(FLock);
    TStatement s(FDb, "SELECT id, app_id, name, type, state, full_md5, page_hash FROM prototypes "
                      "WHERE app_id=?1 ORDER BY seq");
    s.Bind(1, appId);
    std::vector<TPrototypeRow> list;
    while (s.Step())
        list.push_back(ReadPrototype(s));
    return list;
}

void TVeltStore::SetPublished(const std::string& prototypeId, const std::string& fullMd5,
                              const std::string& pageHash) {
    std::lock_guard lock(FLock);
    // An empty fullMd5 keeps the stored MD5 while page_hash is always overwritten:
    // SetPublished(id, "", h) changes only the page hash.
    TStatement(FDb, "UPDATE prototypes SET full_md5=CASE WHEN ?2='' THEN full_md5 ELSE ?2 END, page_hash=?3 "
                    "WHERE id=?1")
        .Bind(1, prototypeId)
        .Bind(2, fullMd5)
        .Bind(3, pageHash)
        .Run();
}

void TVeltStore::AddTask(const TTaskRow& task) {
    std::lock_guard lock(FLock);
    // key is the primary key, so a second task with the same key throws; seq is set here rather
    // than taken from the row.
    TStatement(FDb,
               "INSERT INTO tasks(key, app_id, prototype_id, partial, based_hash, page_hash, delete_files, "
               "state, message, seq) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)")
        .Bind(1, task.Key)
        .Bind(2, task.AppId)
        .Bind(3, task.PrototypeId)
        .Bind(4, int64_t(task.IsPartial))
        .Bind(5, task.BasedHash)
        .Bind(6, task.PageHash)
        .Bind(7, task.DeleteFiles)
        .Bind(8, int64_t(task.State))
        .Bind(9, task.Message)
        .Bind(10, NowMicros())
        .Run();
}

namespace {
// The trailing space lets a WHERE clause be appended; the column order matches ReadTask.
const char* const TaskColumns = "SELECT key, app_id, prototype_id, partial, based_hash, page_hash, "
                                "delete_files, state, message FROM tasks ";
}

std::optional<TTaskRow> TVeltStore::FindTask(const std::string& key) {
    std::lock_guard lock(FLock);
    TStatement s(FDb, (std::string(TaskColumns) + "WHERE key=?1").c_str());
    s.Bind(1, key);
    if (!s.Step()) return std::nullopt;
    return ReadTask(s);
}

std::vector<TTaskRow> TVeltStore::TasksInState(TTaskState state) {
    std::lock_guard lock(FLock);
    TStatement s(FDb, (std::string(TaskColumns) + "WHERE state=?1 ORDER BY seq").c_str());
    s.Bind(1, int64_t(state));
    std::vector<TTaskRow> list;
    while (s.Step())
        list.push_back(ReadTask(s));
    return list;
}

void TVeltStore::EndTask(const std::string& key, TTaskState state, const std::string& message) {
    std::lock_guard lock(FLock);
    TStatement(FDb, "UPDATE tasks SET state=?2, message=?3 WHERE key=?1")
        .Bind(1, key)
        .Bind(2, int64_t(state))
        .Bind(3, message)
        .Run();
}

void TVeltStore::AddFeedback(const std::string& clientVersion, const std::string& fieldsJson) {
    std::lock_guard lock(FLock);
    TStatement(FDb, "INSERT INTO feedback(created, client_version, fields) VALUES(?1, ?2, ?3)")
        .Bind(1, NowSeconds())
        .Bind(2, clientVersion)
        .Bind(3, fieldsJson)
        .Run();
}

int64_t TVeltStore::FeedbackCount() {
    std::lock_guard lock(FLock);
    // COUNT(*) always yields one row, so Int(0) is read without checking Step.
    TStatement s(FDb, "SELECT COUNT(*) FROM feedback");
    s.Step();
    return s.Int(0);
}
