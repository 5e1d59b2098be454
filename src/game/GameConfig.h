#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CustomJSONObject.h"
#include "core/SingletonMono.h"
#include "engine/Routine.h"
#include "game/ConfigSO.h"

// The one door to the configuration tables. Tables are parsed again on every GetConfig, so each
// loader asks once and keeps what it built; during the start-up load a table that several loaders
// name is parsed once for all of them.
class GameConfig : public SingletonMono<GameConfig> {
 public:
  using JSONNode = Sorvex::Utils::JSONNode;

  // One table loader of the start-up load. A subsystem whose reader exists fills `load`; until
  // then the table texts are parsed and kept under their names (see KeptTable).
  struct Loader {
    std::string name;                 // e.g. "MergeLevelDefinition.Init"
    std::vector<std::string> tables;  // table names it reads
    std::function<void()> load;
  };

  // The "_new" text wins over the plain one when present and not empty; nothing (and a logged
  // message naming the table) when neither is there.
  static JSONNode GetConfig(const std::string& name);
  // The three start-up batches, one per frame.
  static engine::Routine LoadAllConfig();

  // The loaders of batch 1..3 in their fixed order.
  static std::vector<Loader>& Batch(int batch);
  // Fills the slot of a named loader (or appends it to the batch when unknown).
  static void SetLoader(int batch, const std::string& loaderName, std::function<void()> load);
  // Tables loaded for readers that are not built yet; nothing when the table was absent.
  static JSONNode KeptTable(const std::string& name);

  // The loaded asset; null until the first successful GetConfig.
  static std::shared_ptr<ConfigSO>& configSO();
  // The catalogue key of the configuration asset, and the file the catalogue names for it.
  static constexpr const char* kAssetKey = "ConfigSO";
  static constexpr const char* kManifestPath = "config/ConfigSO.manifest";

  // The common loader steps: the one sheet's rows, in text order; null unless the root has exactly
  // one member whose value is an object. The rows live as long as the caller holds `table`.
  static Sorvex::Utils::JSONDict* Rows(const JSONNode& table);
  // A cell's text form; empty for a missing cell.
  static std::string Cell(const JSONNode& row, const std::string& column, bool* present = nullptr);

 private:
  static void RunBatch(int batch);
  static JSONNode ReadTable(const std::string& name);
};
