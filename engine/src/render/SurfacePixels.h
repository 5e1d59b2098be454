#pragma once
// Private to the engine: SDL surfaces into textures.
#include <memory>

struct SDL_Surface;

namespace engine {
class Texture2D;

namespace render_detail {

// A copy of `w` x `h` pixels of an RGBA32 surface from (x, y): the surface's rows are `pitch` bytes
// apart, the texture's are packed. Null when the rectangle leaves the surface.
std::shared_ptr<Texture2D> CopySurfaceRect(SDL_Surface* rgba, int x, int y, int w, int h);

// Any surface as a texture: converted to RGBA32 and copied whole. The surface stays the caller's;
// null when it cannot be converted.
std::shared_ptr<Texture2D> TextureFromSurface(SDL_Surface* surface);

}  // namespace render_detail
}  // namespace engine
