#pragma once
// Private to the engine: the image library, opened when a picture file is first read or written.
// Most starts read no picture file, and the library brings nine more libraries (TIFF, WebP, JPEG
// and their codecs) whose linking every start would pay for.
#include <SDL_image.h>

namespace engine::render_detail {

// As the library's IMG_ functions; when the library can't be opened they fail with the reason in
// SDL_GetError (null, or -1 for the save).
SDL_Surface* ImageLoad(const char* path);
SDL_Surface* ImageLoadRW(SDL_RWops* src, int freesrc);
IMG_Animation* ImageLoadAnimation(const char* path);
void ImageFreeAnimation(IMG_Animation* anim);
int ImageSavePng(SDL_Surface* surface, const char* path);

}  // namespace engine::render_detail
