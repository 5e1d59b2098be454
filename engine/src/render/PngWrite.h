#pragma once
// Private to the engine: the screenshots' PNG encoder.
#include <vector>

struct SDL_Surface;

namespace engine::render_detail {

// The whole PNG file of `shot` (RGBA, 8 bits a channel) in `out`; -1 when it cannot be read.
int EncodePng(SDL_Surface* shot, std::vector<unsigned char>& out);

}  // namespace engine::render_detail
