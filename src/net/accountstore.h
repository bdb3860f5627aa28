// User accounts of the service: an SQLite table with argon2id password hashes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace corvane::net {

struct PasswordHashLimits {
  unsigned long long opsLimit;
  std::size_t memLimit;
  static PasswordHashLimits interactive();
};

struct NewAccount {
  std::string name;  // with the "kvt" prefix
  std::string password, qq, phone, email, mac;
};

class AccountStore {
 public:
  AccountStore(std::filesystem::path databasePath, PasswordHashLimits limits);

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
  void ensureSchema() const;
  std::optional<std::pair<std::string, std::string>> lookup(const std::string& name) const;  // name, hash
  std::filesystem::path path_;
  PasswordHashLimits limits_;
  std::string dummyHash_;
  mutable std::mutex writeMutex_;
};

}  // namespace corvane::net
