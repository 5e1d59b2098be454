#pragma once
#include <functional>

#include "core/Slots.h"

// Every upward interface of src/, walked slot by slot (interface, name, owner, filled), and every
// named start-up step. Start-up is the one folder that sees them all; the boot test walks this and
// checks that no interface declared with KASTEL_SLOTS is missing from it.
struct SlotCatalogue {
  static void ForEachSlot(const std::function<void(const core::SlotView&)>& visit);
  static void ForEachStep(const std::function<void(const core::SlotView&)>& visit);
};
