/*
 * Downloads an archive's signature whole into memory and then writes it to UpdateFileDir with
 * ReplaceDurably. The file is written only after the download has succeeded, so a failed or
 * oversized transfer leaves any earlier file on disk as it was.
 */
#include "app/update/transfer/signature_fetch.h"

#include "app/signature/minisign_files.h"
#include "platform/durable_files.h"
#include "platform/printable.h"

namespace app {

namespace {

// The signature's bytes, kept in memory until the transfer is complete.
class SignatureBytes : public ftp::DownloadTarget {
 public:
  explicit SignatureBytes(std::string name) : name_(std::move(name)) {}

  // Nothing is ever continued: the restart offset is 0.
  int64_t Length() override { return 0; }
  void Discard() override { bytes_.clear(); }
  void Write(const char* data, size_t size) override {
    // The cap is compared by subtraction so that adding size cannot overflow; bytes_ never exceeds
    // the cap, so the difference never wraps below zero.
    if (size > minisign::kMaxSignatureFileBytes - bytes_.size())
      throw ESignatureTooLarge("the signature " + platform::PrintableGbk(name_) + " is larger than " +
                               std::to_string(minisign::kMaxSignatureFileBytes) + " bytes");
    bytes_.append(data, size);
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string name_;
  std::string bytes_;
};

}  // namespace

void FetchSignature(ftp::TFtpClient& ftp, WorkerControl& control, const std::string& updateFileDir,
                    const std::string& archive) {
  std::string name = minisign::SignatureNameOf(archive);
  SignatureBytes signature(name);
  ftp.Download(name, signature);
  std::string path = updateFileDir + name;
  bool written = false;
  StepOrStop(control, [&] { written = platform::ReplaceDurably(path, signature.Bytes()); });
  if (!written) throw ftp::EFtpLocalError("cannot write " + platform::PrintableGbk(path));
}

}  // namespace app
