#pragma once

// Joins the activities to the play page's chain entries and the cloud save's activity download, which
// sit above them.
struct EventsWiring {
  static void Install();
};
