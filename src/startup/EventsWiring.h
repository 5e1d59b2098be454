#pragma once

// Joins the activities to the promotions' links, the play page's chain entries and the cloud save's
// activity download, which all sit above them.
struct EventsWiring {
  static void Install();
};
