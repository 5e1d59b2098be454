/*
 * Keeps a profile folder to one process and one user. The folder check creates a missing folder,
 * strips group and other access from it and the files directly inside, then tests that it can be
 * written. The lock is a flock on a file in that folder; taking it doesn't create the folder, so
 * the folder must exist first.
 */
#include "native/ProfileLock.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "engine/Debug.h"

namespace native {

// Closing the descriptor releases the flock. The lock file stays on disk, and its mere presence
// locks nothing.
ProfileLock::~ProfileLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool ProfileLock::Acquire(const std::string& profileDir, std::string& error) {
  const std::string path = profileDir + "/kastel.lock";
  // O_CLOEXEC keeps a program started with exec from inheriting the descriptor and holding the
  // lock on.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "can't make " + path + ": " + std::strerror(errno);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, because close may change errno.
    int err = errno;
    ::close(fd);
    error = err == EWOULDBLOCK ? "the profile " + profileDir +
                                     " is in use by another Kastel process; close it first, or start with another "
                                     "--profile folder"
                               : "can't lock " + path + ": " + std::strerror(err);
    return false;
  }
  // Set only once the lock is held. A second Acquire on the same folder opens the file anew, meets
  // the lock already held and fails, leaving fd_ as it was.
  fd_ = fd;
  return true;
}

void TightenFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Doesn't follow links, so a link's target outside the profile keeps its permissions.
  fs::file_status st = fs::symlink_status(path, ec);
  if (ec || !fs::is_regular_file(st)) return;
  const fs::perms others = fs::perms::group_all | fs::perms::others_all;
  if ((st.permissions() & others) == fs::perms::none) return;
  // Only takes bits away: 0644 becomes 0600, and the owner's bits stay.
  fs::permissions(path, others, fs::perm_options::remove, ec);
  if (ec) engine::Debug::LogWarning("native: can't make " + path + " this user's alone: " + ec.message());
}

void TightenProfile(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Files an older build made with the default 0644 (password hashes, purchases among them) and a
  // folder others may list become this user's alone.
  fs::file_status st = fs::status(dir, ec);
  if (!ec && (st.permissions() & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none) {
    fs::permissions(dir, fs::perms::group_all | fs::perms::others_all, fs::perm_options::remove, ec);
    if (ec)
      engine::Debug::LogWarning("native: can't make the profile folder " + dir + " this user's alone: " + ec.message());
  }
  // Goes one level deep; TightenFile passes over subfolders. A listing error ends the loop
  // quietly.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) TightenFile(it->path().string());
}

bool CheckProfileFolder(const std::string& dir, std::string& error) {
  namespace fs = std::filesystem;
  // Room for the longest file name kept inside it ("native.db-journal" and the like).
  if (dir.size() + 32 >= PATH_MAX) {
    error = "the profile path is too long (" + std::to_string(dir.size()) + " characters); choose a shorter --profile";
    return false;
  }
  std::error_code ec;
  fs::file_status st = fs::status(dir, ec);
  // Judged by st and not ec, since a missing path may set ec too.
  if (fs::exists(st) && !fs::is_directory(st)) {
    error = "the profile " + dir + " is a file, not a folder; choose another --profile";
    return false;
  }
  if (!fs::exists(st)) {
    fs::create_directories(dir, ec);
    if (ec) {
      error = "can't make the profile folder " + dir + ": " + ec.message();
      return false;
    }
    // Password hashes and purchases live here: the folder is this user's alone.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  TightenProfile(dir);
  // Making files in a folder takes both write and search permission.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    error = "the profile folder " + dir + " can't be written (" + std::strerror(errno) +
            "); fix its permissions or choose another --profile";
    return false;
  }
  return true;
}

}  // namespace native
