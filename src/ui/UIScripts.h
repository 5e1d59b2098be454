#pragma once

namespace Torvel::UI {
// Registers the UI framework's script classes with the prefab loader (once per process).
void RegisterUIScripts();
}  // namespace Torvel::UI
