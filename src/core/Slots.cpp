/*
 * Logs a slot called while unset; exchange() returns the old flag, so even with several threads
 * only the first call logs.
 */
#include "core/Slots.h"

#include "engine/Debug.h"

namespace core::slots {

void NoteUnset(std::atomic<bool>& noted, const char* interfaceName, const char* name, const char* owner) {
  if (noted.exchange(true)) return;
  engine::Debug::Log(std::string("[slots] ") + interfaceName + "." + name + " is not filled (owner " + owner +
                     "); answering its neutral value");
}

}  // namespace core::slots
