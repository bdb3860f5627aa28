/*
 * Runs the "下载配置" command: it needs a connection, downloads the service's fee database over sxf.db
 * in `homeDir` or the program directory, and reports the outcome through the prompter.
 */
#include "app/file_commands.h"

#include "common/paths.h"
#include "net/filetransfer.h"
#include "net/neterror.h"
#include "trading/sxf.h"

namespace corvane {

bool downloadFeeConfig(net::TDiocpFileOperator* files, Prompter& prompts, std::filesystem::path homeDir) {
  if (!files) {
    prompts.show(MessageKind::Error, "未连接到服务器，无法传输文件！");
    return false;
  }
  try {
    // A NetError's message is shown as it stands; any other exception gets the fixed disk-space
    // message.
    net::downloadFeeDatabase(*files, resolveCi(homeDir.empty() ? programDir() : homeDir, kSxfFileName));
  } catch (const net::NetError& e) {
    prompts.show(MessageKind::Error, e.what());  // already in the system's words
    return false;
  } catch (const std::exception&) {
    prompts.show(MessageKind::Error, "下载配置失败，本地的 sxf.db 未改动，请检查磁盘空间和文件权限后重试。");
    return false;
  }
  prompts.show(MessageKind::Tip, "下载文件成功!");
  return true;
}

}  // namespace corvane
