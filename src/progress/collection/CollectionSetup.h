#pragma once

// Joins the collection book, its page and the daily tasks to the game core: the book's load step,
// the board's discovery doors, the table loader of the daily tasks and the script classes of their
// page, frames, cells, panel and rows. Run once at start-up, before the configuration load.
struct CollectionSetup {
  static void Install();
  static void RegisterScripts();
};
