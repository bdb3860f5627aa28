// The login and account logic behind the login window and the account window:
// requests, reply handling, remembered credentials and their messages. No windows.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/messages.h"
#include "net/remoteclient.h"

namespace corvane {
class IniFile;
class ArchiveStore;
}  // namespace corvane

namespace corvane::net {

// config.ini, section "系统设置".
inline constexpr const char* kLoginSection = "系统设置";
inline constexpr const char* kKeyName = "名称";
inline constexpr const char* kKeyPassword = "密码";
inline constexpr const char* kKeyRemember = "记住密码";

// Remembered credentials: the password is kept scrambled (reversible, not a secret).
struct SavedCredentials {
  std::string name, password;
  bool remember = false;
};
std::string scramblePassword(std::string_view password);
std::string unscramblePassword(std::string_view scrambled);  // "" when not one of ours
SavedCredentials loadCredentials(const IniFile& config);
// Unchecked: the name is kept, the password emptied. Writes the file; false on failure.
bool saveCredentials(IniFile& config, const std::string& name, const std::string& password, bool remember,
                     std::string* error = nullptr);

// The shown form of a service user name: characters 4 to 23 (prefix removed, at most 20).
std::string shownUserName(const std::string& sname);
// "kvt" + the typed name with surrounding blanks removed.
std::string loginKeyFor(const std::string& typedName);
// `sname` of the login reply's record (a map, or a list whose first item is one).
std::string snameOf(const Value& loginReplyData);

struct LoginOutcome {
  bool ok = false;
  bool clearFields = false;    // the window clears name and password and focuses the name
  bool focusPassword = false;  // the password is missing: the window focuses its field
  std::string label;           // text for the message label: what this attempt came to
};

// "请输入账号！" / "请输入密码！" when a field is empty (blanks only count as empty
// for the name): nothing is sent then.
std::optional<LoginOutcome> checkLoginFields(const std::string& name, const std::string& password);

// TFrmLogin's logic. Sets the current user name and login key in the archive
// context, saves the credentials and picks the user's archive.
class LoginLogic {
 public:
  LoginLogic(TRemoteServerDIOCPImpl& client, IniFile& config, ArchiveStore& archives, MessageSink& sink,
             TDiocpFileOperator* fileChannel = nullptr);

  // Window creation: connects (an error is shown, the window still opens) and
  // returns the remembered credentials.
  SavedCredentials open(const std::string& host, int port);
  // Window shown: log.mt3 and sxf.db with their tables when missing.
  bool prepareLocalDatabases(const std::filesystem::path& sxfPath);
  // "登录".
  LoginOutcome login(const std::string& name, const std::string& password, bool remember);
  // Clicking "记住密码".
  void rememberChanged(const std::string& name, const std::string& password, bool remember);

  // After a successful login.
  const std::string& caption() const { return caption_; }  // "Corvane 用户名：alice"

 private:
  void save(const std::string& name, const std::string& password, bool remember);
  TRemoteServerDIOCPImpl& client_;
  IniFile& config_;
  ArchiveStore& archives_;
  MessageSink& sink_;
  TDiocpFileOperator* fileChannel_;
  std::string caption_;
};

struct AccountForm {
  std::string name, password, password2, qq, phone, email;
};

struct AccountOutcome {
  bool ok = false;
  bool sent = false;            // a request went to the service
  bool clearPasswords = false;  // both password fields are cleared
};

// TFrmAdd's logic: create an account, change a password.
class AccountLogic {
 public:
  AccountLogic(TRemoteServerDIOCPImpl& client, MessageSink& sink) : client_(client), sink_(sink) {}
  AccountOutcome createAccount(const AccountForm& form);
  AccountOutcome changePassword(const std::string& name, const std::string& oldPassword,
                                const std::string& newPassword);

 private:
  // Sends one account request; shows a refusal's text or the transport's error.
  bool execute(int command, const std::string& text, AccountOutcome& outcome);
  TRemoteServerDIOCPImpl& client_;
  MessageSink& sink_;
};

}  // namespace corvane::net
