/*
 * Wraps std::filesystem calls for folders and files, passing an error code so that a failed disk
 * operation raises no filesystem exception.
 */
#include "core/IOExtentions.h"

#include <filesystem>

namespace TorvelCore {

namespace fs = std::filesystem;

std::string IOExtentions::CreateDirIfNotExists(const std::string& dirFullPath) {
  std::error_code ec;
  if (!fs::is_directory(dirFullPath, ec)) fs::create_directories(dirFullPath, ec);
  // The path comes back even when creation failed, so it does not prove that the folder exists.
  return dirFullPath;
}

void IOExtentions::DeleteDirIfExists(const std::string& dirFullPath) {
  std::error_code ec;
  if (fs::is_directory(dirFullPath, ec)) fs::remove_all(dirFullPath, ec);
}

void IOExtentions::EmptyDirIfExists(const std::string& dirFullPath) {
  DeleteDirIfExists(dirFullPath);
  CreateDirIfNotExists(dirFullPath);
}

bool IOExtentions::DeleteFileIfExists(const std::string& fileFullPath) {
  std::error_code ec;
  if (!fs::is_regular_file(fileFullPath, ec)) return false;
  return fs::remove(fileFullPath, ec);
}

std::string IOExtentions::CombinePath(const std::string& selfPath, const std::string& toCombinePath) {
  // An absolute second path replaces the first instead of being appended.
  return (fs::path(selfPath) / toCombinePath).string();
}

}  // namespace TorvelCore
