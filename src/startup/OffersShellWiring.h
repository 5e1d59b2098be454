#pragma once

// The offers' calls up to the shell (banner refresh, remote gift window, battle pass mark), one install
// per area.
struct OffersShellWiring {
  static void InstallGift();
  static void InstallPass();
};
