// User accounts of the service: argon2id password hashes (libsodium) over the
// service store.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "net/servicestore.h"

namespace corvane::net {

struct PasswordHashLimits {
  unsigned long long opsLimit;
  std::size_t memLimit;
  static PasswordHashLimits interactive();
};

class AccountStore {
 public:
  AccountStore(ServiceStore& store, PasswordHashLimits limits);

  // The stored spelling of the user (names are unique regardless of case), or nullopt.
  std::optional<std::string> findUser(const std::string& name) const;
  // Returns the stored name when name and password match, nullopt otherwise
  // (an unknown user costs as much time as a wrong password).
  enum class Check { Ok, NoUser, WrongPassword };
  Check verify(const std::string& name, const std::string& password, std::string* storedName) const;
  // False when the name is taken.
  bool create(const NewAccount& account);
  // False when the user is unknown or the old password wrong.
  bool changePassword(const std::string& name, const std::string& oldPassword, const std::string& newPassword);

  std::string hashPassword(const std::string& password) const;

 private:
  ServiceStore& store_;
  PasswordHashLimits limits_;
  std::string dummyHash_;
};

}  // namespace corvane::net
