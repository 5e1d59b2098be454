#pragma once

// Every script class of the game that a prefab may name, registered with the prefab loader in one
// place so that the game and the prefab test see the same set.
class GameScripts {
 public:
  static void RegisterAll();
};
