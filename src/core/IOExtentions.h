#pragma once
#include <string>

namespace TorvelCore {

class IOExtentions {
 public:
  static std::string CreateDirIfNotExists(const std::string& dirFullPath);
  static void DeleteDirIfExists(const std::string& dirFullPath);
  // Deletes the folder with its contents when it exists, then always creates it.
  static void EmptyDirIfExists(const std::string& dirFullPath);
  static bool DeleteFileIfExists(const std::string& fileFullPath);
  static std::string CombinePath(const std::string& selfPath, const std::string& toCombinePath);
};

}  // namespace TorvelCore
