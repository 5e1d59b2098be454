#pragma once
// The board panel's base lives with the board view, which reports to it.
#include "board/view/UIMergeBase.h"
