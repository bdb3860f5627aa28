// The program's file transfers against the service on loopback: the fee database,
// and the archive database up and down, with the backup of the replaced file.
#include "net/filetransfer.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "net/neterror.h"
#include "net/server.h"
#include "pgtestdb.h"
#include "support/testsupport.h"

using namespace corvane::net;
using corvane::testing::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string bytesOf(const fs::path& p) {
  std::string s;
  corvane::readFileBytes(p, s);
  return s;
}

// An SQLite file as far as the transfer can tell: the header and some content.
std::string database(const std::string& content) { return std::string("SQLite format 3\0", 16) + content; }

class FileTransferTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    ServerOptions options;
    if (GetParam() == StoreKind::Postgres) {
      CORVANE_REQUIRE_POSTGRES();
      options.store = corvane::testing::freshPgDatabase();
    }
    options.home = service.path();
    options.listenAddress = "127.0.0.1";
    options.port = 0;
    server = std::make_unique<RemoteServer>(options);
    server->start();
    TRemoteServerDIOCPImpl c;
    c.setHost("127.0.0.1");
    c.setPort(server->port());
    Value data(std::string("kvtalice,pw,[1],[2],[a@b.c],[mac],[") + kClientKey + "]");
    ASSERT_TRUE(c.Execute(kCmdCreateAccount, data));
    conn.setHost("127.0.0.1");
    conn.setPort(server->port());
    conn.setReadTimeout(10s);
    files.setLogin("kvtalice,pw");
  }

  // The user's copy as the service keeps it.
  void putCopy(const std::string& bytes) {
    auto upload = server->core().store().beginUpload("kvtalice");
    upload->write(bytes);
    upload->commit();
  }
  std::string storedCopy() {
    const auto piece = server->core().store().readArchive("kvtalice", 0, 1 << 20);
    return piece ? piece->bytes : "<none>";
  }

  TempDir service, program;
  std::unique_ptr<RemoteServer> server;
  ServiceConnection conn;
  TDiocpFileOperator files{&conn};
  fs::path local = program / "log.mt3";
  fs::path backup = program / "log.mt3.bak";
};

TEST_P(FileTransferTest, ArchiveRoundTripKeepsTheReplacedFileAsBackup) {
  // Upload without a local database names the path.
  try {
    uploadArchive(files, "kvtalice", local);
    FAIL() << "no error";
  } catch (const NetError& e) {
    EXPECT_EQ(std::string(e.what()), "指定的文件[" + local.string() + "]不存在");
  }
  // Nothing uploaded yet: the download fails and the local file stays.
  program.write("log.mt3", database("mine"));
  EXPECT_THROW(downloadArchive(files, "kvtalice", local), NetError);
  EXPECT_EQ(bytesOf(local), database("mine"));

  EXPECT_EQ(uploadArchive(files, "kvtalice", local), 20);
  EXPECT_EQ(storedCopy(), database("mine"));
  // Same content on both sides: nothing moves, no backup.
  EXPECT_EQ(downloadArchive(files, "kvtalice", local), ArchiveDownload::Unchanged);
  EXPECT_FALSE(fs::exists(backup));

  // The local archive moved on (with a journal beside it); the download brings the
  // service's copy back and keeps the local one, journal included, as the backup.
  program.write("log.mt3", database("newer local"));
  program.write("log.mt3-wal", "wal of the local file");
  EXPECT_EQ(downloadArchive(files, "kvtalice", local), ArchiveDownload::Replaced);
  EXPECT_EQ(bytesOf(local), database("mine"));
  EXPECT_EQ(bytesOf(backup), database("newer local"));
  EXPECT_FALSE(fs::exists(program / "log.mt3-wal"));
  EXPECT_EQ(bytesOf(program / "log.mt3.bak-wal"), "wal of the local file");
  EXPECT_FALSE(fs::exists(program / "log.mt3.download"));

  // Without a local file the download simply creates it.
  fs::remove(local);
  fs::remove(backup);
  EXPECT_EQ(downloadArchive(files, "kvtalice", local), ArchiveDownload::Replaced);
  EXPECT_EQ(bytesOf(local), database("mine"));
  EXPECT_FALSE(fs::exists(backup));
}

TEST_P(FileTransferTest, ACopyThatIsNoDatabaseNeverReplacesTheLocalArchive) {
  putCopy("not a database at all");
  program.write("log.mt3", database("mine"));
  EXPECT_THROW(downloadArchive(files, "kvtalice", local), NetError);
  EXPECT_EQ(bytesOf(local), database("mine"));
  EXPECT_FALSE(fs::exists(backup));
  EXPECT_FALSE(fs::exists(program / "log.mt3.download"));
}

TEST_P(FileTransferTest, FeeDatabaseDownloadCreatesTheDirectoryAndReplacesTheFile) {
  service.write("data/sxf.db", database("fees"));
  const fs::path target = program / "sub/sxf.db";
  downloadFeeDatabase(files, target);
  EXPECT_EQ(bytesOf(target), database("fees"));
  fs::remove(service / "data/sxf.db");
  EXPECT_THROW(downloadFeeDatabase(files, target), NetError);
  EXPECT_EQ(bytesOf(target), database("fees"));
}

INSTANTIATE_TEST_SUITE_P(Stores, FileTransferTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         [](const auto& info) { return info.param == StoreKind::Postgres ? "Postgres" : "Sqlite"; });

}  // namespace
