/*
 * Carries out the POSIX side of the file steps whose order must survive a power cut, plus a few
 * plain queries. ReplaceDurably chains the others: CreateUniqueFile makes a temporary beside the
 * target, AppendDurably writes and fsyncs it, RenameFile swaps it in, and SyncToDisk flushes the
 * folder so that the rename itself persists. KeepSecondName tries a hard link first and falls back
 * to CopyWithAttributes. Internal names go through ToOsPath before any system call.
 */
#include "platform/durable_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace platform {

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  // Takes ownership of fd; a failed open's -1 is held without harm and never closed.
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// write may accept fewer bytes than asked, so the loop resumes after the accepted part; EINTR
// retries, and an error or a zero-byte write returns false.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

// copy_symlinks recreates a link as a link, and overwrite_existing replaces a stale target. Times
// and mode are restored afterwards; only the copy, the lstat and the final fsync decide the
// result.
bool CopyWithAttributes(const std::string& from, const std::string& to) {
  std::error_code error;
  std::filesystem::copy(from, to,
                        std::filesystem::copy_options::copy_symlinks | std::filesystem::copy_options::overwrite_existing,
                        error);
  if (error) return false;
  struct stat info {};
  if (::lstat(from.c_str(), &info) != 0) return false;
  if (S_ISLNK(info.st_mode)) return true;  // a link holds no data to flush
  timespec times[2] = {info.st_atim, info.st_mtim};
  ::utimensat(AT_FDCWD, to.c_str(), times, 0);
  ::chmod(to.c_str(), info.st_mode & 07777);
  Descriptor copy(::open(to.c_str(), O_RDONLY | O_CLOEXEC));
  return copy.get() >= 0 && ::fsync(copy.get()) == 0;
}

}  // namespace

PathKind KindOf(const std::string& name) {
  struct stat info {};
  if (::lstat(ToOsPath(name).c_str(), &info) != 0) return PathKind::kNone;
  if (S_ISREG(info.st_mode)) return PathKind::kFile;
  if (S_ISDIR(info.st_mode)) return PathKind::kDirectory;
  if (S_ISLNK(info.st_mode)) return PathKind::kSymbolicLink;
  return PathKind::kOther;
}

bool SetPermissionBits(const std::string& name, int32_t bits) {
  return ::chmod(ToOsPath(name).c_str(), static_cast<mode_t>(bits & 07777)) == 0;
}

bool KeepSecondName(const std::string& existing, const std::string& newName) {
  std::string from = ToOsPath(existing);
  std::string to = ToOsPath(newName);
  // linkat without AT_SYMLINK_FOLLOW links a symbolic link itself.
  if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0) return true;
  // Only these errors mean a hard link cannot be made here (different file systems, links refused
  // or unsupported, link count at its limit); any other, such as a missing source or an existing
  // newName, fails without copying.
  if (errno != EXDEV && errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return false;
  return CopyWithAttributes(from, to);
}

bool RemoveEmptyDir(const std::string& name) { return ::rmdir(ToOsPath(name).c_str()) == 0; }

bool AppendDurably(const std::string& name, const std::string& bytes) {
  // O_APPEND puts each write at the end; mode 0644, less the umask, applies only when the file is
  // created.
  Descriptor file(::open(ToOsPath(name).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  return file.get() >= 0 && WriteAll(file.get(), bytes) && ::fsync(file.get()) == 0;
}

bool ReplaceDurably(const std::string& name, const std::string& bytes) {
  // The temporary lies in the same folder, so the rename stays on one file system and happens in
  // one step.
  std::string folder = ExtractFilePath(name);
  std::string temporary;
  try {
    temporary = CreateUniqueFile(folder);
  } catch (const EFCreateError&) {
    return false;  // the folder takes no new file: name stays as it was
  }
  // If writing or renaming fails, the temporary is removed; name is untouched because only the
  // rename changes it.
  if (AppendDurably(temporary, bytes) && RenameFile(temporary, name)) {
    SyncToDisk(folder);  // the rename is done; a flush that fails only delays it
    return true;
  }
  DeleteFile(temporary);
  return false;
}

bool SyncToDisk(const std::string& name) {
  // A directory opens read-only; fsync on it flushes its entries.
  Descriptor file(::open(ToOsPath(name).c_str(), O_RDONLY | O_CLOEXEC));
  return file.get() >= 0 && ::fsync(file.get()) == 0;
}

// Iteration stops at the first error and returns the names gathered so far; a missing directory
// yields an empty list.
std::vector<std::string> NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(ToOsPath(directory), error), end; !error && it != end;
       it.increment(error))
    names.push_back(FromOsPath(it->path().filename().string()));
  return names;
}

bool ReadWholeFile(const std::string& name, std::string& bytes) {
  std::ifstream in(ToOsPath(name), std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Only a hard read error counts as failure; reaching end of file is expected.
  return !in.bad();
}

}  // namespace platform
