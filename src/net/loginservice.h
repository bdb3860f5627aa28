// The program's one login path, as the login and account windows use it: where
// the service is (config.ini, the operator's "IP.list"), the account and file
// service started in-process on loopback when nothing answers there, and the
// login, register and change-password logic over that one connection. A fresh
// install works without any setup: register, then log in.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "common/ini.h"
#include "common/messages.h"
#include "net/connection.h"
#include "net/login.h"
#include "net/remoteclient.h"
#include "net/server.h"

namespace corvane {
class ArchiveStore;
}

namespace corvane::net {

struct LoginServiceOptions {
  // The program directory: config.ini, IP.list, log.mt3 and sxf.db, and the home
  // of the in-process service (accounts.db, data/sxf.db, kvtlog/). Empty: programDir().
  std::filesystem::path programDir;
  std::string host;  // empty: from config.ini / IP.list (resolveServiceHost)
  int port = kDefaultPort;
  std::chrono::milliseconds probeTimeout{1500};  // does the host answer?
  std::chrono::milliseconds fetchTimeout{5000};  // IP.list from the operator's web address
  // Links to a host that is not loopback are encrypted, checked as config.ini's
  // [TLS] section says (see tlsClientOptionsFrom); Always encrypts loopback too.
  TlsMode tlsMode = TlsMode::Auto;
};

class LoginService {
 public:
  // `archives` is the training session's archive store: a login fills its context
  // (current user name, login key, current archive).
  LoginService(ArchiveStore& archives, MessageSink& sink, LoginServiceOptions options = {});
  ~LoginService();
  LoginService(const LoginService&) = delete;
  LoginService& operator=(const LoginService&) = delete;

  // Login window creation: finds the service (starting the in-process one when
  // nothing answers), connects both channels and returns the remembered
  // credentials. A failure is shown through the sink; the window still opens.
  SavedCredentials open();
  // Login window shown: log.mt3 and sxf.db with their tables when missing.
  bool prepareLocalDatabases();

  // "登录" (after open(); the local databases are prepared first when missing): on success the session's context holds the user and the archive to
  // resume (the open or reset one, a new one only when there is none).
  LoginOutcome login(const std::string& name, const std::string& password, bool remember);
  // Clicking "记住密码".
  void rememberChanged(const std::string& name, const std::string& password, bool remember);
  // The account window: "注册" and "修改密码", through the same service.
  AccountOutcome createAccount(const AccountForm& form);
  AccountOutcome changePassword(const std::string& name, const std::string& oldPassword,
                                const std::string& newPassword);

  // The file commands of the "工具" menu, after a login; the outcome is shown
  // through the sink ("下载文件成功!", "上传文件成功!" or the failure's text).
  // "下载配置": the service's "data/sxf.db" into the program directory's sxf.db.
  bool downloadSettings();
  // "上传日志", "下载日志": the archive database Log.mt3 of the program directory
  // and the user's copy "kvtlog\<user name>\Log.mt3" (user name as the login returned it).
  bool uploadLog(const std::string& userName);
  bool downloadLog(const std::string& userName);

  const std::string& caption() const { return logic_.caption(); }  // "Corvane 用户名：alice"
  // Where the client talks to; valid after open().
  const std::string& host() const { return host_; }
  int port() const { return port_; }
  bool localService() const { return endpoint_.local != nullptr; }  // the in-process service answers
  // Which service answered, for the login window: "本机账户服务（<home>）" when an
  // in-process service over this home answers, else "账户服务 <host>:<port>".
  std::string serviceText() const;
  // The file channel for "下载配置", "上传日志" and "下载日志" (logged in after login()).
  TDiocpFileOperator& files() { return files_; }
  IniFile& config() { return config_; }

 private:
  std::filesystem::path dir_;
  LoginServiceOptions options_;
  MessageSink& sink_;
  IniFile config_;
  ServiceEndpoint endpoint_;
  std::string host_;
  int port_ = 0;
  TRemoteServerDIOCPImpl client_;
  ServiceConnection fileConnection_;
  TDiocpFileOperator files_{&fileConnection_};
  LoginLogic logic_;
  AccountLogic accounts_;
};

}  // namespace corvane::net
