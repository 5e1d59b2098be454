#pragma once

// Joins the activities to the promotions' links and the cloud save's activity download, which both
// sit above them.
struct EventsWiring {
  static void Install();
};
