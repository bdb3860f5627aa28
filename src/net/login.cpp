/*
 * Holds the logic behind the login and account windows, without the widgets: field checks, the
 * request text, the service's reply and what is shown through the MessageSink. Saved passwords are
 * kept in the ini file as hex of a position-keyed XOR, which unscramblePassword reverses.
 * LoginLogic::login sends the typed name and password through the remote client. Once accepted, it
 * fills the archive context, sets the caption, hands the same login text to the file channel,
 * saves the credentials and opens the user's archive. AccountLogic sends account creation and
 * password changes through one helper.
 */
#include "net/login.h"

#include "common/format.h"
#include "common/ini.h"
#include "net/neterror.h"
#include "trading/archive.h"
#include "trading/sxf.h"

namespace corvane::net {

namespace {

constexpr unsigned char kScrambleKey = 0x5D;
constexpr const char* kHex = "0123456789ABCDEF";
constexpr const char* kEmptyFields = "带*标记的项目不能为空！";
constexpr const char* kPasswordsDiffer = "请确认两次输入密码一致且不为空！";
constexpr const char* kAccountAdded = "添加账户成功！";
constexpr const char* kSamePassword = "新密码不能与旧密码相同！";
constexpr const char* kNoUserInReply = "登录应答中缺少用户名!";
constexpr const char* kEnterName = "请输入账号！";
constexpr const char* kEnterPassword = "请输入密码！";
constexpr const char* kLoginRefused = "登录失败，请检查账号和密码后重试。";

std::string trimmed(std::string_view s) { return std::string(trimBlanks(s)); }

// Items of a comma-separated reply, trimmed; a missing item reads as "0".
std::string replyItem(const std::string& text, std::size_t index) {
  // For "errPass, wrong" and index 1, start lands after the first comma; with no later comma, the
  // rest is taken and trimmed to "wrong".
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = text.find(',', start);
    if (start == std::string::npos) return "0";
    ++start;
  }
  const std::size_t end = text.find(',', start);
  return trimmed(std::string_view(text).substr(start, end == std::string::npos ? end : end - start));
}

}  // namespace

std::string scramblePassword(std::string_view password) {
  std::string out;
  for (std::size_t i = 0; i < password.size(); ++i) {
    // Each byte is XORed with the key plus 7 times its position, kept to 8 bits; at position 1 the
    // key byte is 0x5D + 7 = 0x64. Each byte becomes two uppercase hex digits.
    const auto b = static_cast<unsigned char>(static_cast<unsigned char>(password[i]) ^
                                              static_cast<unsigned char>(kScrambleKey + 7 * i));
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::string unscramblePassword(std::string_view scrambled) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  // An odd length or a non-hex character yields an empty string, while lowercase digits are
  // accepted. The key uses i / 2 because each original byte took two characters.
  if (scrambled.size() % 2) return {};
  std::string out;
  for (std::size_t i = 0; i < scrambled.size(); i += 2) {
    const int hi = nibble(scrambled[i]), lo = nibble(scrambled[i + 1]);
    if (hi < 0 || lo < 0) return {};
    out += static_cast<char>((hi << 4 | lo) ^ static_cast<unsigned char>(kScrambleKey + 7 * (i / 2)));
  }
  return out;
}

SavedCredentials loadCredentials(const IniFile& config) {
  SavedCredentials c;
  c.name = config.readString(kLoginSection, kKeyName);
  c.password = unscramblePassword(config.readString(kLoginSection, kKeyPassword));
  c.remember = config.readBool(kLoginSection, kKeyRemember, false);
  return c;
}

bool saveCredentials(IniFile& config, const std::string& name, const std::string& password, bool remember,
                     std::string* error) {
  config.writeString(kLoginSection, kKeyName, name);
  // Without remember, the password entry is written empty; the name is stored either way.
  config.writeString(kLoginSection, kKeyPassword, remember ? scramblePassword(password) : "");
  config.writeBool(kLoginSection, kKeyRemember, remember);
  return config.save(error);
}

std::string shownUserName(const std::string& sname) {
  // The first three characters are dropped and at most 20 are kept; a name of three characters or
  // fewer shows nothing.
  return sname.size() <= 3 ? std::string() : sname.substr(3, 20);
}

std::string loginKeyFor(const std::string& typedName) { return kUserPrefix + trimmed(typedName); }

std::string snameOf(const Value& data) {
  // For an array reply the first item is used; an empty array gives no name.
  if (data.kind() == Value::Kind::Array) return data.items().empty() ? std::string() : snameOf(data.items()[0]);
  return data.getString("sname");
}

std::optional<LoginOutcome> checkLoginFields(const std::string& name, const std::string& password) {
  LoginOutcome outcome;
  // Only the name is trimmed for this check, so a password of blanks passes. A nullopt result
  // means both fields are filled.
  if (trimBlanks(name).empty()) {
    outcome.label = kEnterName;
  } else if (password.empty()) {
    outcome.label = kEnterPassword;
    outcome.focusPassword = true;
  } else {
    return std::nullopt;
  }
  return outcome;
}

LoginLogic::LoginLogic(TRemoteServerDIOCPImpl& client, IniFile& config, ArchiveStore& archives,
                       MessageSink& sink, TDiocpFileOperator* fileChannel)
    : client_(client), config_(config), archives_(archives), sink_(sink), fileChannel_(fileChannel) {}

SavedCredentials LoginLogic::open(const std::string& host, int port) {
  try {
    client_.setHost(host);
    client_.setPort(port);
    // The file channel is opened before the client. A NetError there is shown and the client is
    // not opened, but the saved credentials are still returned.
    if (fileChannel_ && fileChannel_->connection()) {
      fileChannel_->connection()->setHost(host);
      fileChannel_->connection()->setPort(port);
      fileChannel_->connection()->open();
    }
    client_.open();
  } catch (const NetError& e) {
    sink_.show(MessageKind::Error, e.what());
  }
  return loadCredentials(config_);
}

bool LoginLogic::prepareLocalDatabases(const std::filesystem::path& sxfPath) {
  // Both databases are prepared before the results are combined, so a failure of the first does
  // not skip the second.
  const bool archives = archives_.CreateArchiveDatabase();
  const bool sxf = createSxfDatabase(sxfPath, sink_);
  return archives && sxf;
}

void LoginLogic::save(const std::string& name, const std::string& password, bool remember) {
  std::string error;
  if (!saveCredentials(config_, name, password, remember, &error)) sink_.show(MessageKind::Error, error);
}

void LoginLogic::rememberChanged(const std::string& name, const std::string& password, bool remember) {
  save(name, password, remember);
}

LoginOutcome LoginLogic::login(const std::string& name, const std::string& password, bool remember) {
  if (auto missing = checkLoginFields(name, password)) return *missing;
  LoginOutcome outcome;
  const std::string loginText = kUserPrefix + name + "," + password;
  Value data(loginText);
  bool accepted = false;
  try {
    client_.open();
    // Execute returns whether the login was accepted; data is read afterwards as the reply.
    accepted = client_.Execute(kCmdLogin, data);
  } catch (const NetError& e) {
    outcome.label = e.what();
    sink_.show(MessageKind::Error, e.what());
    return outcome;
  }
  if (!accepted) {
    const std::string text = data.asString();
    // A reply of the form "errPass,<reason>" shows only its second item. Any other refusal shows
    // the whole text, or a fixed message when the text is empty.
    if (replyItem(text, 0) == "errPass") {
      // Only the reason: an earlier attempt's text never stays on the window.
      outcome.label = replyItem(text, 1);
      sink_.show(MessageKind::Refusal, outcome.label);
    } else {
      outcome.label = text.empty() ? kLoginRefused : text;
      sink_.show(MessageKind::Refusal, outcome.label);
    }
    outcome.clearFields = true;
    return outcome;
  }
  const std::string sname = snameOf(data);
  if (sname.empty()) {
    outcome.label = kNoUserInReply;
    sink_.show(MessageKind::Error, kNoUserInReply);
    return outcome;
  }
  ArchiveContext& context = archives_.context();
  context.userName = sname;
  caption_ = std::string("Corvane") + " 用户名：" + shownUserName(sname);
  // The login key uses the trimmed name, while the text sent and given to the file channel keeps
  // the name as typed.
  context.loginKey = loginKeyFor(name);
  if (fileChannel_) fileChannel_->setLogin(loginText);
  // Credentials are saved only after an accepted login; ok then depends only on opening the
  // archive.
  save(name, password, remember);
  outcome.ok = archives_.LoginArchive(context.loginKey);
  if (!outcome.ok) outcome.label = "登录成功，但无法打开训练存档，请检查程序目录中的 log.mt3 后重试。";
  return outcome;
}

bool AccountLogic::execute(int command, const std::string& text, AccountOutcome& outcome) {
  Value data(text);
  // sent is set before the call, so it is true even when the request fails.
  outcome.sent = true;
  try {
    client_.open();
    if (client_.Execute(command, data)) return true;
    sink_.show(MessageKind::Refusal, data.asString());
  } catch (const NetError& e) {
    sink_.show(MessageKind::Error, e.what());
  }
  return false;
}

AccountOutcome AccountLogic::createAccount(const AccountForm& f) {
  AccountOutcome outcome;
  for (const std::string* field : {&f.name, &f.password, &f.password2, &f.qq, &f.phone, &f.email}) {
    if (trimBlanks(*field).empty()) {
      sink_.show(MessageKind::Refusal, kEmptyFields);
      return outcome;
    }
  }
  if (f.password != f.password2) {
    sink_.show(MessageKind::Refusal, kPasswordsDiffer);
    outcome.clearPasswords = true;
    return outcome;
  }
  // With name n, password p, qq 1, phone 2 and email e, the text is the prefix followed by
  // "n,p,[1],[2],[e],[mac],[", the client key and "]".
  const std::string text = kUserPrefix + f.name + "," + f.password + ",[" + f.qq + "],[" + f.phone + "],[" +
                           f.email + "],[" + "mac" + "],[" + kClientKey + "]";
  outcome.ok = execute(kCmdCreateAccount, text, outcome);
  if (outcome.ok) sink_.show(MessageKind::Tip, kAccountAdded);
  return outcome;
}

AccountOutcome AccountLogic::changePassword(const std::string& name, const std::string& oldPassword,
                                            const std::string& newPassword) {
  AccountOutcome outcome;
  // The passwords are compared as typed, while the trimmed old and new values are the ones sent.
  if (newPassword == oldPassword) {
    sink_.show(MessageKind::Refusal, kSamePassword);
    return outcome;
  }
  const std::string fresh = trimmed(newPassword);
  outcome.ok = execute(kCmdChangePassword, kUserPrefix + name + "," + trimmed(oldPassword) + "," + fresh, outcome);
  if (outcome.ok) sink_.show(MessageKind::Tip, "密码已修改为" + fresh + "  请妥善保管！");
  return outcome;
}

}  // namespace corvane::net
