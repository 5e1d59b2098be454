#pragma once

// Joins the collection page to the main menu: the tab's red point follows the page's claimable
// frames, and entering the page refreshes it. The daily-task panel reaches the energy popup and
// the play page's daily red point.
struct CollectionWiring {
  static void Install();
};
