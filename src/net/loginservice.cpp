/*
 * Assembles the login window's service: open() reads config.ini, sets TLS on the request and file
 * channels, picks the hosts, may switch to an in-process service through
 * startLocalServiceIfNeeded, and hands the chosen host and port to LoginLogic. Login and account
 * calls pass to LoginLogic and AccountLogic over client_, and file commands go through files_ on
 * fileConnection_. open() must run first, since it sets host_, port_ and endpoint_.
 */
#include "net/loginservice.h"

#include "common/paths.h"
#include "net/address.h"
#include "net/neterror.h"
#include "trading/archive.h"
#include "trading/sxf.h"

namespace corvane::net {

namespace {
constexpr const char* kConfigFile = "config.ini";
}

// dir_ is declared before options_, so it reads options.programDir before the move empties it;
// logic_ and accounts_ receive members that are declared, and so built, earlier.
LoginService::LoginService(ArchiveStore& archives, MessageSink& sink, LoginServiceOptions options)
    : dir_(options.programDir.empty() ? programDir() : options.programDir),
      options_(std::move(options)),
      sink_(sink),
      logic_(client_, config_, archives, sink, &files_),
      accounts_(client_, sink) {}

LoginService::~LoginService() {
  // The clients go before the in-process service they talk to.
  client_.close();
  fileConnection_.close();
}

SavedCredentials LoginService::open() {
  std::string error;
  // A failed load is only reported; open() goes on with whatever config_ holds.
  if (!config_.load(resolveCi(dir_, kConfigFile), &error)) sink_.show(MessageKind::Error, error);
  TlsClientOptions tls = tlsClientOptionsFrom(config_, dir_);
  tls.mode = options_.tlsMode;
  client_.connection().setTls(tls);
  fileConnection_.setTls(tls);
  const std::vector<std::string> hosts = options_.host.empty()
                                             ? resolveServiceHosts(config_, dir_, options_.fetchTimeout)
                                             : std::vector<std::string>{options_.host};
  host_ = hosts.front();
  port_ = options_.port;
  if (!endpoint_.local) {
    try {
      endpoint_ = startLocalServiceIfNeeded(hosts, port_, dir_, options_.probeTimeout, tls);
      host_ = endpoint_.host;
      port_ = endpoint_.port;
      // Both channels move on to the other hosts of the list when this one stops answering.
      std::vector<std::string> others;
      // Example: hosts {a, b, c} with b answering gives others {a, c}; an in-process endpoint
      // leaves others empty.
      if (!endpoint_.local)
        for (const std::string& h : hosts)
          if (h != host_) others.push_back(h);
      client_.connection().setAlternateHosts(others);
      fileConnection_.setAlternateHosts(others);
    } catch (const NetError& e) {
      sink_.show(MessageKind::Error, e.what());
    } catch (const std::exception&) {
      // The service keeps its accounts in the home: it could not create them there.
      sink_.show(MessageKind::Error, "无法启动本机账户服务：程序目录[" + dir_.string() +
                                         "]无法写入，请检查磁盘空间和目录权限后重试。");
    }
  }
  return logic_.open(host_, port_);
}

std::string LoginService::serviceText() const {
  if (!endpoint_.servedHome.empty()) return "本机账户服务（" + endpoint_.servedHome.string() + "）";
  return "账户服务 " + host_ + ":" + std::to_string(port_);
}

bool LoginService::prepareLocalDatabases() { return logic_.prepareLocalDatabases(resolveCi(dir_, kSxfFileName)); }

LoginOutcome LoginService::login(const std::string& name, const std::string& password, bool remember) {
  if (auto missing = checkLoginFields(name, password)) return *missing;
  // The archive is picked right after the service accepts: the databases must be there.
  if (!prepareLocalDatabases()) {
    // Only label is set: ok, clearFields and focusPassword stay false, so the typed fields remain.
    LoginOutcome outcome;
    outcome.label = "无法创建本地数据库，请检查程序目录的磁盘空间和权限后重试。";
    return outcome;
  }
  return logic_.login(name, password, remember);
}

void LoginService::rememberChanged(const std::string& name, const std::string& password, bool remember) {
  logic_.rememberChanged(name, password, remember);
}

AccountOutcome LoginService::createAccount(const AccountForm& form) { return accounts_.createAccount(form); }

AccountOutcome LoginService::changePassword(const std::string& name, const std::string& oldPassword,
                                            const std::string& newPassword) {
  return accounts_.changePassword(name, oldPassword, newPassword);
}

namespace {
constexpr const char* kDownloaded = "下载文件成功!";
constexpr const char* kUploaded = "上传文件成功!";
constexpr const char* kLogFile = "Log.mt3";

// Example: user alice gives kvtlog\alice\Log.mt3, with backslashes on every platform.
std::string remoteLog(const std::string& userName) { return std::string("kvtlog\\") + userName + "\\" + kLogFile; }
}  // namespace

bool LoginService::downloadSettings() {
  // Only NetError is caught and shown; any other exception reaches the caller.
  try {
    files_.DownFile("data/sxf.db", resolveCi(dir_, kSxfFileName));
  } catch (const NetError& e) {
    sink_.show(MessageKind::Error, e.what());
    return false;
  }
  sink_.show(MessageKind::Tip, kDownloaded);
  return true;
}

bool LoginService::uploadLog(const std::string& userName) {
  try {
    files_.UploadFile(remoteLog(userName), resolveCi(dir_, kLogFile));
  } catch (const NetError& e) {
    sink_.show(MessageKind::Error, e.what());
    return false;
  }
  sink_.show(MessageKind::Tip, kUploaded);
  return true;
}

bool LoginService::downloadLog(const std::string& userName) {
  try {
    files_.DownFile(remoteLog(userName), resolveCi(dir_, kLogFile));
  } catch (const NetError& e) {
    sink_.show(MessageKind::Error, e.what());
    return false;
  }
  sink_.show(MessageKind::Tip, kDownloaded);
  return true;
}

}  // namespace corvane::net
