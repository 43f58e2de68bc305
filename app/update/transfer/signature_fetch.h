// An archive's minisign signature, NAME.minisig, fetched by the transfer
// worker from the file server's current directory right after the archive,
// when update.ini sets a public key. It is checked in the installation step
// (app/run_verification.h), not here.
#pragma once

#include <string>

#include "ftp/client.h"
#include "ftp/errors.h"
#include "app/update/transfer/worker_thread.h"

namespace app {

// The server sent more than a signature can be.
class ESignatureTooLarge : public ftp::EFtpError {
  using EFtpError::EFtpError;
};

// Fetches the signature of archive (its name in DownloadList) into
// updateFileDir (UpdateFileDir), always whole: a signature left by an
// earlier run is replaced, never continued. At most 4 KB is taken
// (ESignatureTooLarge beyond); an ftp::EFtpError when it cannot be fetched
// or written. Nothing is written once the worker is stopped.
void FetchSignature(ftp::TFtpClient& ftp, WorkerControl& control, const std::string& updateFileDir,
                    const std::string& archive);

}  // namespace app
