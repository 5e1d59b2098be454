#pragma once

// Joins the promotions to the small message box of the cloud-save panels (owner cloud save), which
// sit above them.
struct PromoWiring {
  static void Install();
};
