#pragma once

// Joins the board panels and the orders, which sit on either side of the board folder: the order
// strip hosts the orders' cards, and the orders reach the open board panel and its controller.
struct BoardOrdersWiring {
  static void Install();
};
