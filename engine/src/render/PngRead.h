#pragma once
// Private to the engine: PNG files decoded by libpng, which the font engine loads anyway, so a
// start that shows a picture file needs no image library of its own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace engine::render_detail {

// True for bytes that start with the PNG signature.
bool IsPng(const uint8_t* bytes, size_t size);

// Decodes a PNG held in memory to packed RGBA bytes (grey, palette and 16-bit files converted, a
// transparent colour made alpha); false with `error` set for a damaged or cut file.
bool DecodePng(const uint8_t* bytes, size_t size, int32_t& w, int32_t& h, std::vector<uint8_t>& rgba,
               std::string& error);

// A texture of a PNG held in memory; null with `error` set when DecodePng refuses it.
std::shared_ptr<Texture2D> PngTexture(const uint8_t* bytes, size_t size, std::string& error);

}  // namespace engine::render_detail
