#pragma once

namespace core {

// Registers the script components of these services for prefabs (once).
void RegisterCoreComponents();

}  // namespace core
