// The download of one update archive into UpdateFileDir, the transfer
// worker's step for each archive of DownloadList.
//
// Neither the file server nor the bytes an earlier run left behind are
// trusted to fit together, so the server's SIZE decides before and after:
//
//   before   no partial archive, or no SIZE number: fetched whole (a partial
//            archive is emptied first); a partial archive longer than SIZE
//            is emptied and fetched whole; one as long as SIZE is complete,
//            nothing is fetched; a shorter one is continued at its end where
//            the server restarts (the client empties it where it does not)
//   space    the file system of UpdateFileDir must hold the bytes still to
//            fetch plus kFreeSpaceMargin, else nothing is written at all
//   after    the archive must be exactly SIZE bytes long, else it is
//            deleted and the download has failed (a server that answers
//            REST with 350 and sends the whole file, one that ends early)
//
// Without a SIZE number there is nothing to compare with: the archive is
// fetched whole and taken as it comes.
#pragma once

#include <cstdint>
#include <string>

#include "ftp/client.h"
#include "app/update/transfer/worker_thread.h"

namespace app {

// What a download keeps free on the archive's file system.
inline constexpr int64_t kFreeSpaceMargin = 1024 * 1024;

// Downloads name from the server's current directory into directory
// (internal path, ending in "\") under the same name, with the checks
// above; serverSize is the server's SIZE, negative when it gave no number.
// Throws an ftp::EFtpError when the download fails; ftp::EFtpStopped once
// the worker is stopped, after which nothing more is written. Returns what
// came: nothing for an archive that was complete already.
ftp::Received DownloadArchive(ftp::TFtpClient& ftp, const std::string& name, const std::string& directory,
                              int64_t serverSize, WorkerControl& control);

}  // namespace app
