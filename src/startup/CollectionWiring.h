#pragma once

// Joins the collection page to the main menu: the tab's red point follows the page's claimable
// frames. The daily-task panel reaches the energy popup and the play page's daily red point.
struct CollectionWiring {
  static void Install();
};
