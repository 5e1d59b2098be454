#pragma once

class MergePanelControllerOps;

// The board panels' view of the board view's controller in play (MergeController::Current()): the
// panels reach it through their small interface, so a panel test can put a fixture board there.
struct BoardControllerAdapter {
  static MergePanelControllerOps& Ops();
};
