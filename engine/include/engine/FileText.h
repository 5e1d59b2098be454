#pragma once
#include <string>

namespace engine {

// The whole file into `out`, in one read when the file's size is known (a stream copy grows its
// buffer step by step and copies the text each time). False when it can't be opened or read;
// `out` then holds what was read.
bool ReadWholeFile(const std::string& path, std::string& out);

}  // namespace engine
