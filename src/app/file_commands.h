// File commands of the main window's menu that talk to the remote file service.
#pragma once

#include <filesystem>

#include "app/review_prompts.h"

namespace corvane {

namespace net {
class TDiocpFileOperator;
}

// "下载配置": data/sxf.db of the service over sxf.db in `homeDir` (the program
// directory when empty); "下载文件成功!" or the failure's message. The local file
// stays as it was on failure. True when the download succeeded.
bool downloadFeeConfig(net::TDiocpFileOperator* files, Prompter& prompts, std::filesystem::path homeDir = {});

}  // namespace corvane
