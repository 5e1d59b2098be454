#pragma once

// Joins the collection page to the main menu: the tab's red point follows the page's claimable
// frames, and entering the page refreshes it.
struct CollectionWiring {
  static void Install();
};
