#pragma once

// Joins the board panels to the board controller: the panels reach the controller through their
// own small interface, which this fills over the board view's controller (the start-up registry is
// the one place that sees both).
struct BoardControllerAdapter {
  static void Install();
};
