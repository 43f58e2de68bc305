// What the transfer worker does, given to it as a value when it starts: it
// reads nothing of the session while it runs.
#pragma once

#include <string>
#include <vector>

#include "ftp/client.h"

namespace app {

struct TransferPlan {
  ftp::Account account;                // the file server and the account logged in with
  std::vector<std::string> uploads;    // UploadList: names relative to the installation directory
  std::vector<std::string> downloads;  // DownloadList: the archives, in order
  std::string installDir;              // InstallDir
  std::string updateFileDir;           // UpdateFileDir, where the archives go
  std::string hostLibrary;             // the host library's file, for uploadsuc and downloadsuc
  bool signedArchives = false;         // every archive comes with its minisign signature
  bool commandLineInteractive = false; // the command line said "1" (the missing-archive message)
  bool interactive = false;            // RunMode is "1" (the file-server message)
};

}  // namespace app
