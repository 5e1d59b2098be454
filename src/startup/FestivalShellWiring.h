#pragma once

// The play page's festival buttons and combination-gift offer read the festival folder, which is
// below the shell: filled here, where both are known.
struct FestivalShellWiring {
  static void Install();
};
