#pragma once

// Lets the board panels' order strip host the orders' cards (the open orders come from progress).
struct BoardOrdersWiring {
  static void Install();
};
