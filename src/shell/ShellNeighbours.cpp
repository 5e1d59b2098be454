#include "shell/ShellNeighbours.h"

#include <memory>

#include "core/Resettable.h"

namespace {
struct Holder {
  std::unique_ptr<ShellNeighbours> n = std::make_unique<ShellNeighbours>();
  bool registered = false;
};
Holder& H() {
  static Holder h;
  core::EnsureReset(&h, h.registered, [] { H().n = std::make_unique<ShellNeighbours>(); });
  return h;
}
}  // namespace

ShellNeighbours& ShellNeighbours::Get() { return *H().n; }
