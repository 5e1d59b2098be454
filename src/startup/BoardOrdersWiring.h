#pragma once

// Lets the board panels' order strip host the orders' cards and read the open orders.
struct BoardOrdersWiring {
  static void Install();
};
