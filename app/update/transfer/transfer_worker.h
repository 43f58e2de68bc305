// The transfer worker: every transfer of a run on the one FTP connection,
// on a thread of its own, from a plan given by value.
//
// It uploads the plan's files into the login directory, reports them with
// uploadsuc, changes to "/download/", makes sure every archive is listed
// there under a plain file name, downloads each into UpdateFileDir
// (continuing a partial file where the server restarts, with the length
// checks of app/update/transfer/archive_download.h), reports each with
// downloadsuc, disconnects, and reports that it is done, last. With a public
// key in update.ini, each archive's signature must be listed too and is
// fetched whole right after it (app/update/transfer/signature_fetch.h).
//
// Any other failure (an error reply, a broken connection, a local file that
// cannot be read or written, a missing UpdateFileDir) ends the worker with
// fewer archives downloaded than planned, so the timer closes the window
// without installing; a partial archive stays for the next run to continue,
// but one whose length came out wrong is deleted. The reason goes to
// standard error, and an interactive run tells the user the file-server
// message before the window closes. A stop ends the worker quietly.
#pragma once

#include "app/update/transfer/transfer_plan.h"
#include "app/update/transfer/transfer_report.h"
#include "app/update/transfer/worker_thread.h"
#include "ftp/client.h"

namespace app {

// The worker thread's routine. idftp1 is the connection connectFTP made,
// the worker's alone from its first step on.
void transferWorker(TransferPlan plan, ftp::TFtpClient& idftp1, TransferReport& report, WorkerControl& control);

}  // namespace app
