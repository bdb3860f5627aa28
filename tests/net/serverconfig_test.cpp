// The configuration file of corvane-server: what it sets, what it refuses and
// how it says so.
#include "net/serverconfig.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/text.h"
#include "support/testsupport.h"

using namespace corvane::net;
using corvane::testing::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads the deployment's sample through CORVANE_SOURCE_DIR. The assertion stops the test when the
// variable is unset, so no path is ever built from a null pointer. A valid sample leaves the
// problem list empty.
TEST(ServerConfig, TheSampleOfTheDeploymentIsValid) {
  const char* source = std::getenv("CORVANE_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::vector<std::string> problems;
  const ServerConfig config = loadServerConfig(fs::path(source) / "deploy" / "corvane-server.conf", &problems);
  EXPECT_EQ(problems, std::vector<std::string>{});
  EXPECT_EQ(config.options.home, "/var/lib/corvane");
  EXPECT_EQ(config.options.store, "postgresql:///corvane");
}

TEST(ServerConfig, EverySettingArrives) {
  std::vector<std::string> problems;
  // Each known key appears once, in every accepted spelling. There are comment lines opened by "#"
  // and ";", a blank line, a CRLF ending, "port=0" with no spaces, and a value padded on both
  // sides. The second argument is the folder that relative paths count from.
  const ServerConfig c = parseServerConfig(
      "# comment\n"
      "; another\n"
      "\n"
      "listen = 127.0.0.1\r\n"
      "port=0\n"
      "  home =  /srv/corvane  \n"
      "store = postgresql://corvane:pw@db.example:5433/corvane?sslmode=require\n"
      "max_connections = 50\n"
      "max_frame_bytes = 2097152\n"
      "max_file_bytes = 1000000\n"
      "idle_timeout = 30\n"
      "workers = 4\n"
      "shutdown_grace = 5\n"
      "tls_cert = certs/server.crt\n"
      "tls_key = /etc/corvane/server.key\n"
      "tls_ca = ca.crt\n",
      "/etc/corvane", &problems);
  // Comparing with an empty vector, rather than checking empty(), makes a failure print every
  // problem found.
  EXPECT_EQ(problems, std::vector<std::string>{});
  const ServerOptions& o = c.options;
  EXPECT_EQ(o.listenAddress, "127.0.0.1");
  EXPECT_EQ(o.port, 0);
  EXPECT_EQ(o.home, "/srv/corvane");
  EXPECT_EQ(o.store, "postgresql://corvane:pw@db.example:5433/corvane?sslmode=require");
  EXPECT_EQ(o.maxConnections, 50u);
  EXPECT_EQ(o.maxFrameBytes, 2'097'152u);
  // max_file_bytes lands in the upload limits, not beside the other options.
  EXPECT_EQ(o.limits.maxUploadBytes, 1'000'000);
  EXPECT_EQ(o.idleTimeout, 30s);
  EXPECT_EQ(o.workerThreads, 4u);
  // shutdown_grace is kept on ServerConfig itself, outside the server options.
  EXPECT_EQ(c.shutdownGrace, 5s);
  // Relative certificate files count from the file's folder, as the home does.
  EXPECT_EQ(o.tls.cert, "/etc/corvane/certs/server.crt");
  // An absolute path is kept as written.
  EXPECT_EQ(o.tls.key, "/etc/corvane/server.key");
  EXPECT_EQ(o.tls.ca, "/etc/corvane/ca.crt");
}

TEST(ServerConfig, RelativePathsCountFromTheFilesFolder) {
  TempDir dir;
  // The file sits in a fresh TempDir, so loadServerConfig takes that folder as the base. "data"
  // becomes dir/data, and "sqlite:store" keeps its prefix with the folder resolved after it.
  const fs::path file = dir.write("server.conf", "home = data\nstore = sqlite:store\n");
  std::vector<std::string> problems;
  const ServerConfig c = loadServerConfig(file, &problems);
  EXPECT_EQ(problems, std::vector<std::string>{});
  EXPECT_EQ(c.options.home, dir / "data");
  EXPECT_EQ(c.options.store, "sqlite:" + (dir / "store").string());
  // A bare "sqlite:" is the home.
  EXPECT_EQ(parseServerConfig("home = /h\nstore = sqlite:\n", "/etc", &problems).options.store, "");
  EXPECT_EQ(problems, std::vector<std::string>{});
}

// Each text has at least one fault. Only the first problem is compared, so later complaints about
// the same text do not matter. The expected wording carries the 1-based line of the fault and, for
// a duplicate, the line of the first setting. A refused store URL appears with its password masked
// as "***". A missing home names no line, because no line is at fault.
TEST(ServerConfig, EachProblemIsNamedWithItsLine) {
  struct Case {
    std::string text;
    std::string problem;
  } cases[] = {
      {"home = /h\nport 19995\n", "第2行：无法识别“port 19995”，应为“名称 = 值”"},
      {"home = /h\nthreads = 4\n", "第2行：未知的设置项“threads”"},
      {"home = /h\nport = 1\nport = 2\n", "第3行：“port”重复设置（第2行已设置）"},
      {"home = /h\nport = 70000\n", "第2行：“port”应为 0 到 65535 之间的整数（0 表示任选空闲端口），实为“70000”"},
      {"home = /h\nport = 19995x\n", "第2行：“port”应为 0 到 65535 之间的整数（0 表示任选空闲端口），实为“19995x”"},
      {"home = /h\nlisten = example.org\n", "第2行：“listen”不是有效的 IP 地址：“example.org”"},
      {"home = /h\nstore = mysql://u:pw@h/db\n",
       "第2行：“store”应为 sqlite:目录 或 postgresql://用户@主机/数据库，实为“mysql://u:***@h/db”"},
      {"home = /h\nstore =\n", "第2行：“store”应为 sqlite:目录 或 postgresql://用户@主机/数据库，实为“”"},
      {"home = /h\nmax_frame_bytes = 65536\n",
       "第2行：“max_frame_bytes”应为 1114112 到 10485760 之间的整数（字节，上传每块 1 MiB），实为“65536”"},
      {"home = /h\nmax_connections = 0\n", "第2行：“max_connections”应为 1 到 1000000 之间的整数（个连接），实为“0”"},
      {"home = /h\nworkers = -1\n", "第2行：“workers”应为 1 到 256 之间的整数（个线程），实为“-1”"},
      {"home = /h\nstore = postgresql://h/db\nmax_file_bytes = 2000000000\n",
       "第3行：“max_file_bytes”在 PostgreSQL 存储下最大为 1000000000 字节（第2行的 store）"},
      {"port = 1\n", "缺少“home”：服务数据目录（data/sxf.db；SQLite 存储时也存放账户和训练日志副本）"},
      {"home =\n", "第1行：“home”不能为空"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    // The "/etc" base only matters for relative paths, which none of these cases resolve.
    parseServerConfig(c.text, "/etc", &problems);
    ASSERT_FALSE(problems.empty()) << c.text;
    EXPECT_EQ(problems.front(), c.problem) << c.text;
  }
  // All of them at once, not only the first.
  std::vector<std::string> problems;
  // Three faulty lines give four problems: the bad port, the zero worker count, the unknown key,
  // and the absent home. This shows that parsing goes on past the first fault.
  parseServerConfig("port = x\nworkers = 0\nfoo = 1\n", "/etc", &problems);
  EXPECT_EQ(problems.size(), 4u);

  problems.clear();
  loadServerConfig("/nonexistent/corvane.conf", &problems);
  ASSERT_EQ(problems.size(), 1u);
  // rfind(prefix, 0) == 0 tests that the message starts with the prefix, leaving the system's own
  // reason after it free.
  EXPECT_EQ(problems[0].rfind("无法读取配置文件“/nonexistent/corvane.conf”", 0), 0u) << problems[0];
}

// checkServerEnvironment looks at the machine, not the text. A home below a regular file cannot be
// created, and a PostgreSQL URL on loopback port 1 is expected to fail to connect. Both are
// reported, in that order.
TEST(ServerConfig, TheEnvironmentCheckFindsWhatTheFileCannotShow) {
  TempDir dir;
  const fs::path notADir = dir.write("file", "x");
  ServerConfig c;
  c.options.home = notADir / "home";
  c.options.store = "postgresql://corvane@127.0.0.1:1/none";
  const auto problems = checkServerEnvironment(c);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0], "服务数据目录“" + (notADir / "home").string() + "”无法创建：“" + notADir.string() + "”不是目录");
  EXPECT_EQ(problems[1].rfind("无法连接 PostgreSQL 数据库 [postgresql://corvane@127.0.0.1:1/none]：", 0), 0u)
      << problems[1];
  // A home whose parent folders do not exist yet passes, since it can be created. An empty store
  // is the SQLite store in the home, so no database connection is tried.
  c.options.home = dir / "new" / "home";  // may be created
  c.options.store = "";
  EXPECT_EQ(checkServerEnvironment(c), std::vector<std::string>{});
}
