/*
 * Builds a throwaway assets folder for each test and points the loader at it. SetUp writes the
 * files before it hands the folder to the loader, then installs a prefab factory that makes an
 * object from the key alone, so the prefab files can stay empty JSON objects. Tests add files of
 * their own with Write. TearDown takes the factory back.
 */
#pragma once
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "board/view/BubbleItem.h"
#include "board/view/MergeItem.h"
#include "engine/GameObject.h"
#include "engine/assets/Assets.h"
#include "harness/Harness.h"

// A small assets folder: prefabs built by a test factory (a "BubbleItem" gets its component),
// a sprite atlas, data assets, and a remote group served from a folder.
class AssetFixture : public kastel::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    namespace fs = std::filesystem;
    fs::create_directories(dir.path() + "/prefabs");
    fs::create_directories(dir.path() + "/remote");
    fs::create_directories(dir.path() + "/resources/Musics");
    for (const char* p : {"A", "B", "BubbleItem", "Effect_Boom", "Deep"})
      std::ofstream(dir.path() + "/prefabs/" + p + ".json") << "{}";
    // The length must match the size the catalogue gives for Pack, 1000 bytes.
    std::ofstream(dir.path() + "/remote/pack.bin") << std::string(1000, 'x');
    std::ofstream(dir.path() + "/data.json") << R"({"v": 3})";
    fs::copy_file(std::string(KASTEL_TESTS_DIR) + "/../assets/audio/sfx/Button.wav", dir.path() + "/tone.wav");
    std::ofstream(dir.path() + "/catalog.json") << R"({
      "remoteSource": "remote",
      "folders": [{"dir": "prefabs", "ext": ".json", "type": "prefab"}],
      "entries": {
        "Icons": {"type": "sprite", "path": "Icons.png"},
        "Data": {"type": "data", "path": "data.json"},
        "Tone": {"type": "audio", "path": "tone.wav"},
        "Panels/Tip.prefab": {"type": "prefab", "path": "prefabs/A.json"},
        "Pack": {"type": "data", "path": "pack.bin", "group": "remote", "size": 1000, "labels": ["preload"]}
      }})";
    engine::assets::Loader::SetAssetsFolder(dir.path());
    engine::assets::Loader::SetPrefabFactory([](const std::string& key, const std::string&) {
      auto go = engine::GameObject::CreateDetached(key);
      if (key == "BubbleItem") go->AddComponent<BubbleItem>();
      return go;
    });
  }
  void TearDown() override {
    // The factory was set through a static call, so it is cleared here rather than left in place
    // for a later test.
    engine::assets::Loader::SetPrefabFactory(nullptr);
    EngineTest::TearDown();
  }
  // Makes missing parent folders and replaces a file already there. The stream closes within its
  // statement, so the file is complete when its full path is returned.
  std::string Write(const std::string& rel, const std::string& text) {
    std::filesystem::path p = std::filesystem::path(dir.path()) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  kastel::test::TempDir dir;
};
