#pragma once

// Joins the branch quest to the main menu and the play page: the branch entry's state, the play
// page's points strip and the end-of-season consolation count.
struct BranchWiring {
  static void Install();
};
