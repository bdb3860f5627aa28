#include "app/file_commands.h"

#include "common/paths.h"
#include "net/filetransfer.h"
#include "trading/sxf.h"

namespace corvane {

bool downloadFeeConfig(net::TDiocpFileOperator* files, Prompter& prompts, std::filesystem::path homeDir) {
  if (!files) {
    prompts.show(MessageKind::Error, "未连接到服务器，无法传输文件！");
    return false;
  }
  try {
    net::downloadFeeDatabase(*files, resolveCi(homeDir.empty() ? programDir() : homeDir, kSxfFileName));
  } catch (const std::exception& e) {
    prompts.show(MessageKind::Error, e.what());
    return false;
  }
  prompts.show(MessageKind::Tip, "下载文件成功!");
  return true;
}

}  // namespace corvane
