#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/assets/Assets.h"

// The authored configuration asset: table name -> the table's JSON text. On disk it is a small
// manifest next to one <TableName>.json file per table, so each table can be authored on its own.
struct ConfigSO {
  std::map<std::string, std::string> configDict;

  // Reads every *.json file of the manifest's folder into configDict, keyed by file name without
  // extension. False (with a message naming the path) when the folder can't be read.
  bool LoadFolder(const std::string& folder, std::string& error);
};

// The asset loader makes a ConfigSO from its manifest file.
template <>
struct engine::assets::AssetMaker<ConfigSO> {
  static std::shared_ptr<void> Make(const LoadContext& c);
};
