#pragma once
#include <string>

namespace native {

// Holds <profile>/kastel.lock for the life of the process, so a second process on the same profile
// is told so instead of both writing the same saves. The kernel drops the lock when the process
// ends, a kill included.
class ProfileLock {
 public:
  ProfileLock() = default;
  ~ProfileLock();
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;

  // False with `error` set when another process holds it or the file can't be made.
  bool Acquire(const std::string& profileDir, std::string& error);
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Checks that `dir` can be a profile folder: a folder (made when missing) that this user can write,
// with a path short enough for the files inside it. False with `error` saying what is wrong.
// Also takes the folder and the files in it from other users, as an older build may have left them.
bool CheckProfileFolder(const std::string& dir, std::string& error);

// Takes a file (when it is one) from the group and other users; the owner keeps what it had.
void TightenFile(const std::string& path);
// The folder and every file directly in it.
void TightenProfile(const std::string& dir);

}  // namespace native
