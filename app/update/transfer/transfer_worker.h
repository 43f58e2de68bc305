// The file server: connectFTP's service (FtpFileServer) and the transfer
// worker that runs every transfer on the one FTP connection.
//
// The worker uploads UploadList into the login directory, reports it with
// uploadsuc, changes to "/download/", makes sure every archive of
// DownloadList is listed there under a plain file name, downloads each into
// UpdateFileDir (continuing a partial file where the server restarts, with
// the length checks of app/archive_download.h),
// reports each with downloadsuc, disconnects and sets TransferDone, last.
// With a public key in update.ini, each archive's signature must be listed
// too and is fetched whole right after it (app/signature_fetch.h).
//
// Any other failure (an error reply, a broken connection, a local file that
// cannot be read or written, a missing UpdateFileDir) ends the worker with
// TransferDone true and DownloadedCount below the number of archives, so the
// timer closes the form without installing; a partial archive stays for the
// next run to continue, but one whose length came out wrong is deleted. The reason goes to standard error, and an
// interactive run tells the user the file-server message before the form
// closes. A stop ends the worker quietly.
#pragma once

#include "app/services.h"
#include "app/worker_thread.h"

namespace app {

// Connects and logs in with idftp1 on the user-interface thread, as
// update.ini's [ftp] says; the after-login event starts the worker, which
// takes the connection over once this has returned.
class FtpFileServer : public FileServer {
 public:
  void Connect(TformUpdate& form) override;
};

// The worker thread's routine; it works on formUpdate.
void transferWorker(WorkerControl& control);

}  // namespace app
