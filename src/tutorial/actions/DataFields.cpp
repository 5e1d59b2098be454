/*
 * Builds data asset keys and checks JSON objects for stray members: each name looked up is noted
 * in seen_, and Done throws for a member not noted there, so it must run after the last read.
 */
#include "tutorial/actions/DataFields.h"

#include <algorithm>
#include <stdexcept>

namespace TorvelCore {

void BadData(const std::string& what) {
  throw std::runtime_error(what);
}

std::string DataAssetKey(const std::string& folder, const std::string& file) {
  std::string path = folder;
  const std::string moved = "Resources_moved/";
  for (size_t p; (p = path.find(moved)) != std::string::npos;) path.erase(p, moved.size());
  return path + "/" + file;
}

const nlohmann::json* DataReader::Find(const char* key) {
  seen_.push_back(key);
  auto it = j_.find(key);
  return it == j_.end() ? nullptr : &*it;
}

void DataReader::Done() const {
  for (auto it = j_.begin(); it != j_.end(); ++it)
    if (std::find(seen_.begin(), seen_.end(), it.key()) == seen_.end()) BadData("unknown member \"" + it.key() + "\"");
}

}  // namespace TorvelCore
