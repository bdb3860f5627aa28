// What the service does with one request, independent of sockets: accounts,
// file access rules and upload state per connection.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "net/accountstore.h"
#include "net/value.h"

namespace corvane::net {

struct ServiceLimits {
  std::int64_t maxUploadBytes = 512ll << 20;  // size of one stored file
  int maxFailedLogins = 5;                     // per connection, then it is closed
  int maxChecksumErrors = 3;                   // per connection, then it is closed
};

// A remote file name mapped to a stored file.
struct RemoteFile {
  std::filesystem::path path;
  std::string refusal;  // empty: access granted
  bool writable = false;
};

// State of one connection.
struct ServiceSession {
  std::string user;  // stored name once logged in
  int failedLogins = 0;
  int checksumErrors = 0;
  struct Upload {
    std::string target;  // normalised remote name
    std::filesystem::path finalPath, tempPath;
    std::ofstream out;
    std::int64_t written = 0;
  };
  std::unique_ptr<Upload> upload;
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
  ServiceCore(std::filesystem::path home, PasswordHashLimits hashLimits, ServiceLimits limits = {});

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
  AccountStore accounts_;
  ServiceLimits limits_;
  bool announceHome_ = false;
};

// Reply envelopes.
Value resultReply(bool ok, const std::string& msg, Value data = Value());

}  // namespace corvane::net
