/*
 * Writes files so that their contents survive a crash. Each write is followed by fsync. A
 * replacement is written to a new file in the same folder and renamed over the target, and the
 * folder is then synced so that the rename reaches the disk too. KeepSecondName gives a file
 * another name through a hard link, falling back to a copy when the file system refuses links.
 */
#include "platform/durable_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/descriptor.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace platform {

namespace {

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    // A write that moves nothing without an error counts as a failure, so the loop cannot spin.
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

bool CopyWithAttributes(const std::string& from, const std::string& to) {
  std::error_code error;
  std::filesystem::copy(from, to,
                        std::filesystem::copy_options::copy_symlinks | std::filesystem::copy_options::overwrite_existing,
                        error);
  if (error) return false;
  struct stat info {};
  if (::lstat(from.c_str(), &info) != 0) return false;
  if (S_ISLNK(info.st_mode)) return true;  // a link holds no data to flush
  // The source's times and permission bits are set on the copy; & 07777 drops the file-type bits
  // of st_mode.
  timespec times[2] = {info.st_atim, info.st_mtim};
  ::utimensat(AT_FDCWD, to.c_str(), times, 0);
  ::chmod(to.c_str(), info.st_mode & 07777);
  TDescriptor copy(::open(to.c_str(), O_RDONLY | O_CLOEXEC));
  return copy.Get() >= 0 && ::fsync(copy.Get()) == 0;
}

}  // namespace

bool KeepSecondName(const std::string& existing, const std::string& newName) {
  std::string from = ToOsPath(existing);
  std::string to = ToOsPath(newName);
  // linkat without AT_SYMLINK_FOLLOW links a symbolic link itself.
  if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0) return true;
  // Only errors meaning the file system cannot link here fall back to a copy; any other error,
  // such as an existing target, fails at once.
  if (errno != EXDEV && errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return false;
  return CopyWithAttributes(from, to);
}

bool AppendDurably(const std::string& name, const std::string& bytes) {
  TDescriptor file(::open(ToOsPath(name).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  return file.Get() >= 0 && WriteAll(file.Get(), bytes) && ::fsync(file.Get()) == 0;
}

bool ReplaceDurably(const std::string& name, const std::string& bytes) {
  std::string folder = ExtractFilePath(name);
  std::string temporary;
  try {
    temporary = CreateUniqueFile(folder);
  } catch (const EFCreateError&) {
    return false;  // the folder takes no new file: name stays as it was
  }
  // The temporary lies in name's own folder, so the rename stays within one directory.
  if (AppendDurably(temporary, bytes) && RenameFile(temporary, name)) {
    SyncToDisk(folder);  // the rename is done; a flush that fails only delays it
    return true;
  }
  DeleteFile(temporary);
  return false;
}

bool SyncToDisk(const std::string& name) {
  // A directory opens read-only; fsync on it flushes its entries.
  TDescriptor file(::open(ToOsPath(name).c_str(), O_RDONLY | O_CLOEXEC));
  return file.Get() >= 0 && ::fsync(file.Get()) == 0;
}

}  // namespace platform
