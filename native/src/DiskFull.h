#pragma once
// A file layer for the stand-in's store that can answer every write as a full disk would, so a
// profile's native.json can play out what the game does when the phone runs out of room. A real write
// that finds no room (no space, a file at its size limit, no quota) is answered as SQLITE_FULL too.

namespace native::disk {

// The layer's name for sqlite3_open_v2; registered on first use, writes pass through until told.
const char* VfsName();
// From now on every write of a file opened through the layer fails as SQLITE_FULL (or works again).
void SetFull(bool full);
bool full();

}  // namespace native::disk
