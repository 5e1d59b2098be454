#pragma once
// Private to the engine: font files read from memory.
#include <string>

struct SDL_RWops;

namespace engine::render_detail {

// A stream over the whole font file, mapped once for the run: the font engine seeks and reads a
// face's tables glyph by glyph, and from memory that costs no system call. Null (with the reason in
// SDL_GetError) when the file can't be opened; the caller frees the stream, the mapping stays.
SDL_RWops* OpenFontFile(const std::string& path);

}  // namespace engine::render_detail
