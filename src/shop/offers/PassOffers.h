#pragma once

// The battle pass, the saving pot and the month card: their scripts, start-up steps, the slots
// they own below the shop and billing's steps for their packs.
struct PassOffers {
  static void RegisterScripts();
  static void Install();
};
