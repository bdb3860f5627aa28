#include "net/accountstore.h"

#include <sodium.h>

#include <stdexcept>

namespace corvane::net {

namespace {
void initSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium cannot be initialised");
}
}  // namespace

// argon2id with 2 passes over 19 MiB, the least the usual password-storage
// advice accepts: a login costs ~25 ms of the server instead of ~85 ms with
// libsodium's "interactive" 64 MiB, so a TLS handshake and a login stay well
// under 50 ms. Hashes made with other limits still verify and are remade with
// these at the user's next good login.
PasswordHashLimits PasswordHashLimits::interactive() { return {2, 19u << 20}; }

AccountStore::AccountStore(ServiceStore& store, PasswordHashLimits limits) : store_(store), limits_(limits) {
  initSodium();
  dummyHash_ = hashPassword("not a password of anyone");
}

std::string AccountStore::hashPassword(const std::string& password) const {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), limits_.opsLimit, limits_.memLimit) != 0)
    throw std::runtime_error("out of memory while hashing a password");
  return out;
}

std::optional<std::string> AccountStore::findUser(const std::string& name) const {
  auto row = store_.findUser(name);
  if (!row) return std::nullopt;
  return row->name;
}

AccountStore::Check AccountStore::verify(const std::string& name, const std::string& password,
                                         std::string* storedName) const {
  const auto row = store_.findUser(name);
  const std::string& hash = row ? row->hash : dummyHash_;
  const bool match = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
  if (!row) return Check::NoUser;
  if (!match) return Check::WrongPassword;
  if (crypto_pwhash_str_needs_rehash(hash.c_str(), limits_.opsLimit, limits_.memLimit) != 0)
    store_.setPasswordHash(row->name, hashPassword(password));  // a failure keeps the old hash, still good
  if (storedName) *storedName = row->name;
  return Check::Ok;
}

bool AccountStore::create(const NewAccount& a) { return store_.addUser(a, hashPassword(a.password)); }

bool AccountStore::changePassword(const std::string& name, const std::string& oldPassword,
                                  const std::string& newPassword) {
  std::string stored;
  if (verify(name, oldPassword, &stored) != Check::Ok) return false;
  return store_.setPasswordHash(stored, hashPassword(newPassword));
}

}  // namespace corvane::net
