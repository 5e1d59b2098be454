#pragma once

// Joins the activities to the cloud save's activity download, which sits above them.
struct EventsWiring {
  static void Install();
};
