#pragma once

// Joins the branch quest's points strip to the play page, which sits above it: the strip tells the
// page when it shows or hides.
struct BranchWiring {
  static void Install();
};
