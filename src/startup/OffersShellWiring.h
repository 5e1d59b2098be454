#pragma once

// The shell's questions to the offers (gift queue, banner, remote gift window), one install per area.
struct OffersShellWiring {
  static void InstallGift();
  static void InstallPass();
};
