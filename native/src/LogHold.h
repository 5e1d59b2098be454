#pragma once
// A file layer for the store's own connection: while held, that connection never starts the
// write-ahead log over, it appends instead. Starting the log over writes a new log header that
// must reach the disk before the frames after it (or a power cut could revive old frames), so it
// syncs; the store's checkpoint thread does that between frames, never a frame's commit.
#include <atomic>

#include <sqlite3.h>

namespace native::loghold {

// The layer's name over the file layer `base` (null: SQLite's default); registered on first use.
const char* VfsOver(const char* base);

// From now on `db`'s main file (opened through the layer) reads `hold`: while true, that
// connection leaves the log's start-over to another connection. False when `db` is not the layer's.
bool Attach(sqlite3* db, const std::atomic<bool>* hold);

}  // namespace native::loghold
