#include "net/accountstore.h"

#include <sodium.h>

#include <stdexcept>

#include "common/sqlite.h"

namespace corvane::net {

namespace {
void initSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium cannot be initialised");
}
}  // namespace

PasswordHashLimits PasswordHashLimits::interactive() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

AccountStore::AccountStore(std::filesystem::path databasePath, PasswordHashLimits limits)
    : path_(std::move(databasePath)), limits_(limits) {
  initSodium();
  ensureSchema();
  dummyHash_ = hashPassword("not a password of anyone");
}

void AccountStore::ensureSchema() const {
  auto db = sql::Database::open(path_, sql::OpenMode::ReadWriteCreate);
  db.exec(
      "CREATE TABLE IF NOT EXISTS users ("
      " name TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,"
      " hash TEXT NOT NULL, qq TEXT, phone TEXT, email TEXT, mac TEXT,"
      " created TEXT NOT NULL DEFAULT (datetime('now')))");
}

std::string AccountStore::hashPassword(const std::string& password) const {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), limits_.opsLimit, limits_.memLimit) != 0)
    throw std::runtime_error("out of memory while hashing a password");
  return out;
}

std::optional<std::pair<std::string, std::string>> AccountStore::lookup(const std::string& name) const {
  auto db = sql::Database::open(path_, sql::OpenMode::ReadOnly);
  auto st = db.prepare("SELECT name, hash FROM users WHERE name = ?1");
  st.bind(1, name);
  if (!st.step()) return std::nullopt;
  return std::make_pair(st.text(0), st.text(1));
}

std::optional<std::string> AccountStore::findUser(const std::string& name) const {
  auto row = lookup(name);
  if (!row) return std::nullopt;
  return row->first;
}

AccountStore::Check AccountStore::verify(const std::string& name, const std::string& password,
                                         std::string* storedName) const {
  const auto row = lookup(name);
  const std::string& hash = row ? row->second : dummyHash_;
  const bool match = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
  if (!row) return Check::NoUser;
  if (!match) return Check::WrongPassword;
  if (storedName) *storedName = row->first;
  return Check::Ok;
}

bool AccountStore::create(const NewAccount& a) {
  const std::string hash = hashPassword(a.password);
  std::lock_guard lock(writeMutex_);
  auto db = sql::Database::open(path_, sql::OpenMode::ReadWrite);
  auto st = db.prepare("INSERT OR IGNORE INTO users(name, hash, qq, phone, email, mac) VALUES(?1,?2,?3,?4,?5,?6)");
  st.bind(1, a.name).bind(2, hash).bind(3, a.qq).bind(4, a.phone).bind(5, a.email).bind(6, a.mac);
  st.run();
  return db.changes() == 1;
}

bool AccountStore::changePassword(const std::string& name, const std::string& oldPassword,
                                  const std::string& newPassword) {
  std::string stored;
  if (verify(name, oldPassword, &stored) != Check::Ok) return false;
  const std::string hash = hashPassword(newPassword);
  std::lock_guard lock(writeMutex_);
  auto db = sql::Database::open(path_, sql::OpenMode::ReadWrite);
  auto st = db.prepare("UPDATE users SET hash = ?1 WHERE name = ?2");
  st.bind(1, hash).bind(2, stored);
  st.run();
  return db.changes() == 1;
}

}  // namespace corvane::net
