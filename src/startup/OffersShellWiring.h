#pragma once

// Joins the offers of shop/offers to the main menu, the play page and the energy popup above them.
struct OffersShellWiring {
  static void InstallPass();
};
