// Arbitrary decoded requests through the service's request handling, on one
// connection's state, in a scratch data directory.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <sodium.h>
#include <unistd.h>

#include "net/codec.h"
#include "net/neterror.h"
#include "net/remoteclient.h"
#include "net/servicecore.h"

using namespace corvane::net;
namespace fs = std::filesystem;

namespace {

struct World {
  fs::path home;
  std::unique_ptr<ServiceCore> core;
  std::unique_ptr<ServiceSession> session;
  World() {
    home = fs::temp_directory_path() / ("corvane-service-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(home / "data");
    std::FILE* f = std::fopen((home / "data" / "sxf.db").c_str(), "wb");
    std::fputs("contract table", f);
    std::fclose(f);
    // Cheap hashes: the fuzzer is after the request handling, not argon2.
    core = std::make_unique<ServiceCore>(home, PasswordHashLimits{crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN});
    core->accounts().create({"kvtfuzz", "pw", "", "", "", ""});
    session = std::make_unique<ServiceSession>();
  }
  ~World() {
    session.reset();
    std::error_code ec;
    fs::remove_all(home, ec);
  }
};

World& world() {
  static World w;
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = world();
  if (size > 0 && data[0] == 0xFF) w.session = std::make_unique<ServiceSession>();  // a fresh connection now and then
  Value request;
  try {
    request = unpackValue(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const ProtocolError&) {
    return 0;
  }
  const std::string before = w.session->user;
  const ServiceReply reply = w.core->handle(*w.session, request);
  const std::string out = reply.plain ? encodePlainMessage(reply.message) : encodeMessage(reply.message);
  if (out.empty()) std::abort();
  // Inputs register accounts of their own (they stay for later inputs): a
  // connection is only ever logged in as an account that exists, under its
  // stored spelling, and only a login request changes who it is.
  const std::string sname = w.session->user;
  if (!sname.empty()) {
    const auto stored = w.core->accounts().findUser(sname);
    if (!stored || *stored != sname) std::abort();
    const std::int64_t index = request.getInt("cmd.index", -1);
    if (sname != before && index != kCmdLogin && index != kCmdEventLogin) std::abort();
  }
  return 0;
}
