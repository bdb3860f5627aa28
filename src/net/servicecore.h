// What the service does with one request, independent of sockets: accounts,
// file access rules and upload state per connection.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "net/accountstore.h"
#include "net/servicestore.h"
#include "net/value.h"

namespace corvane::net {

struct ServiceLimits {
  std::int64_t maxUploadBytes = 512ll << 20;  // size of one stored file
  int maxFailedLogins = 5;                     // per connection, then it is closed
  int maxChecksumErrors = 3;                   // per connection, then it is closed
};

// A remote file name mapped to what is stored: the fee table (a file of the
// home) or a user's archive copy (in the store).
struct RemoteFile {
  std::filesystem::path path;  // the fee table
  std::string archiveOwner;    // the archive copy of this user (stored spelling)
  std::string refusal;         // empty: access granted
  bool writable = false;
};

// State of one connection.
struct ServiceSession {
  std::string user;  // stored name once logged in
  int failedLogins = 0;
  int checksumErrors = 0;
  struct Upload {
    std::string owner;  // whose archive copy
    std::unique_ptr<ArchiveUpload> out;
    std::int64_t written = 0;
  };
  std::unique_ptr<Upload> upload;
  std::string failure;  // the cause of the last request's storage failure (for the request log)
  ~ServiceSession();
  void abandonUpload();
};

struct ServiceReply {
  Value message;
  bool plain = false;  // sent without compression (event-driven login replies)
  bool close = false;  // close the connection after sending
};

class ServiceCore {
 public:
  // Over the SQLite store of the home.
  ServiceCore(std::filesystem::path home, PasswordHashLimits hashLimits, ServiceLimits limits = {});
  // The fee table data/sxf.db comes from the home; users and archive copies from `store`.
  ServiceCore(std::filesystem::path home, std::unique_ptr<ServiceStore> store, PasswordHashLimits hashLimits,
              ServiceLimits limits = {});

  ServiceReply handle(ServiceSession& session, const Value& request);
  // A frame whose payload could not be inflated or decoded.
  ServiceReply undecodable(ServiceSession& session, const std::string& text);
  // A frame with a wrong checksum.
  ServiceReply checksumError(ServiceSession& session);

  // Maps a remote name for the logged-in user; `forWrite` asks for upload rights.
  RemoteFile resolve(const std::string& remote, const std::string& user, bool forWrite) const;

  const std::filesystem::path& home() const { return home_; }
  // The in-process service of a program names the home it serves when asked, so
  // a program over another home does not take its accounts for its own.
  void announceHome(bool on) { announceHome_ = on; }
  AccountStore& accounts() { return accounts_; }
  ServiceStore& store() { return *store_; }

 private:
  ServiceReply login(ServiceSession& s, const Value& request);
  ServiceReply createAccount(const Value& request);
  ServiceReply changePassword(const Value& request);
  ServiceReply eventLogin(ServiceSession& s, const Value& request);
  ServiceReply serviceInfo() const;
  ServiceReply fileInfo(ServiceSession& s, const Value& request);
  ServiceReply download(ServiceSession& s, const Value& request);
  ServiceReply upload(ServiceSession& s, const Value& request);
  // Shared by commands 3 and 311: "" on success, else the refusal text.
  std::string checkLogin(ServiceSession& s, const std::string& name, const std::string& password, bool* close);

  std::filesystem::path home_;
  std::unique_ptr<ServiceStore> store_;
  AccountStore accounts_;
  ServiceLimits limits_;
  bool announceHome_ = false;
};

// Reply envelopes.
Value resultReply(bool ok, const std::string& msg, Value data = Value());

}  // namespace corvane::net
