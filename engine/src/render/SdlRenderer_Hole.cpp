// The SDL2 renderer's hole masking: draws between the stencil calls are recorded, then laid where
// no mark is (a guide's dim around the hole it leaves).

#include "SdlRenderer.h"

namespace engine::render_detail {

void SdlRenderer::BeginStencilSkip() {
  mode_ = Mode::Skip;
  skipCount_ = 0;
}

void SdlRenderer::EndStencilSkip() {
  mode_ = Mode::Normal;
  Flush();
  ComposeSkip();
}

// Slots are reused from frame to frame, so a steady hole allocates nothing once warm.
SdlRenderer::Cmd& SdlRenderer::Record(Cmd::Kind kind, const Texture2D* tex, const Rect& r, const Rect& uv, Color c) {
  std::vector<Cmd>& list = mode_ == Mode::Mark ? marks_ : skips_;
  size_t& n = mode_ == Mode::Mark ? markCount_ : skipCount_;
  if (n == list.size()) list.emplace_back();
  Cmd& cmd = list[n++];
  cmd.kind = kind;
  cmd.tex = tex;
  cmd.rect = r;
  cmd.uv = uv;
  cmd.color = c;
  return cmd;
}

// Whole pixels covered by the first `n` commands (empty when none).
SDL_Rect SdlRenderer::Bounds(const std::vector<Cmd>& list, size_t n) {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  auto add = [&](float x, float y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  };
  for (size_t i = 0; i < n; ++i) {
    const Cmd& c = list[i];
    if (c.kind == Cmd::Kind::Triangles) {
      for (const RenderVertex& v : c.verts) add(v.x, v.y);
    } else {
      add(c.rect.xMin(), c.rect.yMin());
      add(c.rect.xMax(), c.rect.yMax());
    }
  }
  if (x1 < x0) return {0, 0, 0, 0};
  int ix0 = static_cast<int>(std::floor(x0)), iy0 = static_cast<int>(std::floor(y0));
  return {ix0, iy0, static_cast<int>(std::ceil(x1)) - ix0, static_cast<int>(std::ceil(y1)) - iy0};
}

// Draws the recorded commands again, moved by (-dx, -dy).
void SdlRenderer::Replay(const std::vector<Cmd>& list, size_t n, int dx, int dy) {
  const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
  for (size_t i = 0; i < n; ++i) {
    const Cmd& c = list[i];
    if (c.kind == Cmd::Kind::Triangles) {
      moved_ = c.verts;
      for (RenderVertex& v : moved_) {
        v.x -= fx;
        v.y -= fy;
      }
      DrawTriangles(c.tex, moved_, c.idx);
    } else {
      Rect r(c.rect.x - fx, c.rect.y - fy, c.rect.width, c.rect.height);
      if (c.kind == Cmd::Kind::Fill)
        FillRect(r, c.color);
      else
        DrawTexturedRect(c.tex, r, c.uv, c.color);
    }
  }
}

// A target texture of at least w x h (grown, never shrunk).
bool SdlRenderer::EnsureTarget(SDL_Texture*& tex, int& tw, int& th, int w, int h, int access) {
  if (tex && tw >= w && th >= h) return true;
  if (tex) SDL_DestroyTexture(tex);
  tw = std::max(tw, w);
  th = std::max(th, h);
  tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, access, tw, th);
  if (!tex) {
    tw = th = 0;
    return false;
  }
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  return true;
}

// Draws the recorded skipping commands where no mark is: plainly outside the marks' bounds,
// and inside them through two small target textures (the layer and its marks) whose alphas
// are combined on the CPU, since SDL's software renderer has no blend mode for it.
void SdlRenderer::ComposeSkip() {
  if (skipCount_ == 0) return;
  if ((scaleX_ != 1 || scaleY_ != 1) && ComposeSkipScaled()) return;
  SDL_Rect area{0, 0, w_, h_};
  if (hasClip_) area = Intersect(area, clip_);
  SDL_Rect sb = Intersect(Bounds(skips_, skipCount_), area);
  if (sb.w <= 0 || sb.h <= 0) return;
  SDL_Rect mb = markCount_ ? Intersect(Bounds(marks_, markCount_), sb) : SDL_Rect{0, 0, 0, 0};
  if (mb.w <= 0 || mb.h <= 0) {
    Replay(skips_, skipCount_, 0, 0);
    return;
  }
  const SDL_Rect bands[4] = {
      {sb.x, sb.y, sb.w, mb.y - sb.y},
      {sb.x, mb.y + mb.h, sb.w, sb.y + sb.h - (mb.y + mb.h)},
      {sb.x, mb.y, mb.x - sb.x, mb.h},
      {mb.x + mb.w, mb.y, sb.x + sb.w - (mb.x + mb.w), mb.h},
  };
  for (const SDL_Rect& b : bands) {
    if (b.w <= 0 || b.h <= 0) continue;
    SDL_RenderSetClipRect(r_, &b);
    Replay(skips_, skipCount_, 0, 0);
  }
  ComposeInside(mb);
  SDL_RenderSetClipRect(r_, hasClip_ ? &clip_ : nullptr);
}

// ComposeSkip on a scaled software window. SDL scales a clip one number at a time, so bands
// cut in logical pixels left a row between a band and the hole's square undimmed, or reached past
// the redrawn area and dimmed what lay beyond it twice. Here the bands and the square are cut in
// output pixels and handed to SDL as the logical rectangles that land on them. False (nothing
// drawn) when some output edge has no logical rectangle landing on it.
bool SdlRenderer::ComposeSkipScaled() {
  SDL_Surface* frame = software_ ? DirectSurface() : nullptr;
  if (!frame) return false;
  const float sx = scaleX_, sy = scaleY_;
  auto cover = [&](const SDL_Rect& l) {
    const int x0 = static_cast<int>(std::floor(static_cast<float>(l.x) * sx)),
              y0 = static_cast<int>(std::floor(static_cast<float>(l.y) * sy));
    const int x1 = static_cast<int>(std::ceil(static_cast<float>(l.x + l.w) * sx)),
              y1 = static_cast<int>(std::ceil(static_cast<float>(l.y + l.h) * sy));
    return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
  };
  auto logical = [&](const SDL_Rect& o, SDL_Rect& l) {
    return Landing(o.x, sx, l.x) && Landing(o.y, sy, l.y) && Landing(o.w, sx, l.w) && Landing(o.h, sy, l.h);
  };
  SDL_Rect area{0, 0, frame->w, frame->h};
  if (hasClip_)
    area = Intersect(
        area, {static_cast<int>(static_cast<float>(clip_.x) * sx), static_cast<int>(static_cast<float>(clip_.y) * sy),
               static_cast<int>(static_cast<float>(clip_.w) * sx), static_cast<int>(static_cast<float>(clip_.h) * sy)});
  const SDL_Rect sb = Intersect(cover(Bounds(skips_, skipCount_)), area);
  if (sb.w <= 0 || sb.h <= 0) return true;
  const SDL_Rect mb = markCount_ ? Intersect(cover(Bounds(marks_, markCount_)), sb) : SDL_Rect{0, 0, 0, 0};
  SDL_Rect parts[5];
  size_t n = 0;
  if (mb.w <= 0 || mb.h <= 0) {
    parts[n++] = sb;
  } else {
    const SDL_Rect bands[4] = {
        {sb.x, sb.y, sb.w, mb.y - sb.y},
        {sb.x, mb.y + mb.h, sb.w, sb.y + sb.h - (mb.y + mb.h)},
        {sb.x, mb.y, mb.x - sb.x, mb.h},
        {mb.x + mb.w, mb.y, sb.x + sb.w - (mb.x + mb.w), mb.h},
    };
    for (const SDL_Rect& b : bands)
      if (b.w > 0 && b.h > 0) parts[n++] = b;
  }
  SDL_Rect logicalParts[5], square{};
  for (size_t i = 0; i < n; ++i)
    if (!logical(parts[i], logicalParts[i])) return false;
  const bool hole = mb.w > 0 && mb.h > 0;
  if (hole && !logical(mb, square)) return false;
  for (size_t i = 0; i < n; ++i) {
    SDL_RenderSetClipRect(r_, &logicalParts[i]);
    Replay(skips_, skipCount_, 0, 0);
  }
  if (hole) ComposeInside(square);
  SDL_RenderSetClipRect(r_, hasClip_ ? &clip_ : nullptr);
  return true;
}

// ComposeInside on the CPU for a software renderer, when the layer holds plain fills and
// white pictures and the marks pictures (what a guide's dim and its hole are): no target
// textures, no read-back, nothing SDL allocates. Where our blitter may write the frame the
// layer is made at output size and laid on it directly; elsewhere it is made at the frame's
// logical size and SDL draws it. False when the lists hold something else.
bool SdlRenderer::ComposeOnCpu(const SDL_Rect& b) {
  if (!software_) return false;
  for (size_t i = 0; i < skipCount_; ++i) {
    const Cmd& c = skips_[i];
    if (c.kind == Cmd::Kind::Triangles ||
        (c.kind == Cmd::Kind::Textured && !(c.color.r >= 1 && c.color.g >= 1 && c.color.b >= 1 && c.color.a >= 1)))
      return false;
  }
  for (size_t i = 0; i < markCount_; ++i)
    if (marks_[i].kind == Cmd::Kind::Triangles || marks_[i].color.a < 1) return false;
  SDL_Surface* frame = DirectSurface();
  const float sx = scaleX_, sy = scaleY_;
  if (!frame) scaleX_ = scaleY_ = 1;  // drawn by SDL: the layer in logical pixels, as a target texture was
  // The layer's place in the pixels it is made in, cut to whole pixels as SDL cuts a clip.
  const SDL_Rect at{
      static_cast<int>(static_cast<float>(b.x) * scaleX_), static_cast<int>(static_cast<float>(b.y) * scaleY_),
      static_cast<int>(static_cast<float>(b.w) * scaleX_), static_cast<int>(static_cast<float>(b.h) * scaleY_)};
  // A steady guide's dim and hole compose the same layer each frame: it is made once, over all
  // the hole's square the frame shows (a partial redraw blends only its part of it), and made
  // again when a draw of the dim or the hole changes.
  SDL_Rect whole = at;
  if (frame) {
    auto cover = [&](const SDL_Rect& l) {
      const int x0 = static_cast<int>(std::floor(static_cast<float>(l.x) * scaleX_)),
                y0 = static_cast<int>(std::floor(static_cast<float>(l.y) * scaleY_));
      const int x1 = static_cast<int>(std::ceil(static_cast<float>(l.x + l.w) * scaleX_)),
                y1 = static_cast<int>(std::ceil(static_cast<float>(l.y + l.h) * scaleY_));
      return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
    };
    whole = Intersect(Intersect(cover(Bounds(marks_, markCount_)), cover(Bounds(skips_, skipCount_))),
                      {0, 0, frame->w, frame->h});
    if (!Inside(at, whole)) whole = at;
  }
  const bool kept = frame && composed_.Holds(whole, scaleX_, scaleY_, skips_, skipCount_, marks_, markCount_);
  const SDL_Rect local{0, 0, whole.w, whole.h};
  auto draw = [&](const std::vector<Cmd>& list, size_t n, std::vector<uint32_t>& px, bool alphaOnly) {
    if (kept) return true;
    const SDL_Rect at = whole;
    px.assign(size_t(std::max(0, at.w)) * size_t(std::max(0, at.h)), 0u);
    for (size_t i = 0; i < n; ++i) {
      const Cmd& c = list[i];
      if (c.kind == Cmd::Kind::Fill) {
        SDL_FRect f = Snapped(c.rect.x, c.rect.y, c.rect.width, c.rect.height);
        SDL_Rect fr{static_cast<int>(f.x * scaleX_) - at.x, static_cast<int>(f.y * scaleY_) - at.y,
                    static_cast<int>(f.w * scaleX_), static_cast<int>(f.h * scaleY_)};
        FillOver(px.data(), at.w, Intersect(fr, local), c.color);
        continue;
      }
      if (!c.tex || c.tex->width() <= 0 || c.tex->height() <= 0) continue;
      Tex* slot = nullptr;
      SDL_Rect src;
      int ox0 = 0, oy0 = 0;
      bool exact = false;
      if (!Picture(*c.tex, c.rect, c.uv, slot, src, ox0, oy0, exact, true)) continue;
      if (!slot || !exact || slot->px.empty()) return false;
      if (alphaOnly)
        MarkAlpha(px.data(), at.w, local, *slot, src, ox0 - at.x, oy0 - at.y);
      else
        Blit(px.data(), at.w, local, *slot, src, ox0 - at.x, oy0 - at.y);
    }
    return true;
  };
  const bool ok =
      at.w > 0 && at.h > 0 && draw(skips_, skipCount_, cpuLayer_, false) && draw(marks_, markCount_, cpuMarks_, true);
  scaleX_ = sx;
  scaleY_ = sy;
  if (!ok) {
    composed_.Forget();
    return at.w <= 0 || at.h <= 0;
  }
  // Take away what the marks cover.
  if (!kept) {
    for (size_t i = 0; i < cpuLayer_.size(); ++i) {
      const uint32_t p = cpuLayer_[i], a = p >> 24, keep = 255u - (cpuMarks_[i] >> 24);
      cpuLayer_[i] = a == 0 || keep == 0 ? 0u : ((a * keep + 127u) / 255u) << 24 | (p & 0x00ffffffu);
    }
    if (frame)
      composed_.Note(whole, scaleX_, scaleY_, skips_, skipCount_, marks_, markCount_);
    else
      composed_.Forget();
  }
  if (frame) {
    // Within the frame's clip (SDL's own clip is still on the last band around the hole).
    SDL_Rect area = Intersect({0, 0, frame->w, frame->h}, at);
    if (hasClip_)
      area = Intersect(
          area,
          {static_cast<int>(static_cast<float>(clip_.x) * sx), static_cast<int>(static_cast<float>(clip_.y) * sy),
           static_cast<int>(static_cast<float>(clip_.w) * sx), static_cast<int>(static_cast<float>(clip_.h) * sy)});
    SDL_RenderFlush(r_);
    for (int y = area.y; y < area.y + area.h; ++y) {
      const uint32_t* s = cpuLayer_.data() + size_t(y - whole.y) * size_t(whole.w) - whole.x;
      uint32_t* d =
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(frame->pixels) + size_t(y) * size_t(frame->pitch));
      BlendSpan(s, d, area.x, area.x + area.w);
    }
    return true;
  }
  layerPx_.resize(cpuLayer_.size() * 4);  // the texture wants RGBA bytes
  for (size_t i = 0; i < cpuLayer_.size(); ++i) {
    const uint32_t p = cpuLayer_[i];
    uint8_t* o = &layerPx_[i * 4];
    o[0] = static_cast<uint8_t>(p >> 16);
    o[1] = static_cast<uint8_t>(p >> 8);
    o[2] = static_cast<uint8_t>(p);
    o[3] = static_cast<uint8_t>(p >> 24);
  }
  if (!EnsureTarget(composedTex_, composedW_, composedH_, b.w, b.h, SDL_TEXTUREACCESS_STREAMING)) return false;
  SDL_UpdateTexture(composedTex_, &local, layerPx_.data(), b.w * 4);
  SDL_RenderSetClipRect(r_, &b);
  SDL_RenderCopy(r_, composedTex_, &local, &b);
  return true;
}

// The alpha of a picture's `src` part laid over the alphas kept in the top bytes of `to` (what
// marks cover adds up: a + b - ab, rounded).
void SdlRenderer::MarkAlpha(uint32_t* to, int pitch, const SDL_Rect& area, const Tex& t, const SDL_Rect& src, int dx,
                            int dy) {
  const int x0 = std::max(dx, area.x), x1 = std::min(dx + src.w, area.x + area.w);
  const int y0 = std::max(dy, area.y), y1 = std::min(dy + src.h, area.y + area.h);
  for (int y = y0; y < y1; ++y) {
    const size_t sy = size_t(src.y + (y - dy));
    const uint32_t* s = t.narrow ? nullptr : t.px.data() + sy * size_t(t.w) + (src.x - dx);
    uint32_t* d = to + ptrdiff_t(y) * pitch;
    for (int x = x0; x < x1; ++x) {
      const uint32_t a = (s ? s[x] : t.px[sy]) >> 24, m = d[x] >> 24;
      d[x] = (m + a - (m * a + 127) / 255) << 24;
    }
  }
}

// A colour laid over ARGB pixels (straight alpha, as a layer that starts see-through needs).
void SdlRenderer::FillOver(uint32_t* px, int pitch, const SDL_Rect& r, Color c) {
  const uint32_t sa = Byte(c.a), sr = Byte(c.r), sg = Byte(c.g), sb = Byte(c.b);
  if (sa == 0 || r.w <= 0 || r.h <= 0) return;
  for (int y = r.y; y < r.y + r.h; ++y) {
    uint32_t* row = px + ptrdiff_t(y) * pitch;
    for (int x = r.x; x < r.x + r.w; ++x) {
      const uint32_t d = row[x], da = d >> 24;
      if (da == 0 || sa == 255) {
        row[x] = sa << 24 | sr << 16 | sg << 8 | sb;
        continue;
      }
      const uint32_t keep = da * (255 - sa), oa = sa * 255 + keep;
      auto mix = [&](uint32_t s, uint32_t dc) { return (s * sa * 255 + dc * keep + oa / 2) / oa; };
      row[x] = ((oa + 127) / 255) << 24 | mix(sr, d >> 16 & 255) << 16 | mix(sg, d >> 8 & 255) << 8 | mix(sb, d & 255);
    }
  }
}

void SdlRenderer::ComposeInside(const SDL_Rect& b) {
  Flush();  // the bands around the hole are drawn first
  if (ComposeOnCpu(b)) return;
  if (!EnsureTarget(layerTex_, layerW_, layerH_, b.w, b.h, SDL_TEXTUREACCESS_TARGET) ||
      !EnsureTarget(markTex_, markW_, markH_, b.w, b.h, SDL_TEXTUREACCESS_TARGET) ||
      !EnsureTarget(composedTex_, composedW_, composedH_, b.w, b.h, SDL_TEXTUREACCESS_STREAMING)) {
    SDL_RenderSetClipRect(r_, &b);
    Replay(skips_, skipCount_, 0, 0);  // unmasked rather than missing
    return;
  }
  const float sx = scaleX_, sy = scaleY_;
  const SDL_Rect local{0, 0, b.w, b.h};
  auto drawInto = [&](SDL_Texture* target, const std::vector<Cmd>& list, size_t n, std::vector<uint8_t>& px) {
    into_ = target == layerTex_ ? 0 : 1;
    SDL_SetRenderTarget(r_, target);
    scaleX_ = scaleY_ = 1;  // a target has no logical scale
    SDL_RenderSetClipRect(r_, &local);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
    SDL_RenderFillRect(r_, &local);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    Replay(list, n, b.x, b.y);
    into_ = -1;
    px.resize(size_t(b.w) * size_t(b.h) * 4);
    SDL_RenderReadPixels(r_, &local, SDL_PIXELFORMAT_RGBA32, px.data(), b.w * 4);
  };
  drawInto(layerTex_, skips_, skipCount_, layerPx_);
  drawInto(markTex_, marks_, markCount_, markPx_);
  SDL_SetRenderTarget(r_, target_);  // the frame's own target, when it has one
  scaleX_ = sx;
  scaleY_ = sy;
  // Blending onto a clear layer leaves colour multiplied by alpha: divide it out, then take
  // away what the marks cover.
  for (size_t i = 0; i < layerPx_.size(); i += 4) {
    uint8_t* p = &layerPx_[i];
    const uint32_t a = p[3], keep = 255u - markPx_[i + 3];
    if (a == 0 || keep == 0) {
      p[0] = p[1] = p[2] = p[3] = 0;
      continue;
    }
    for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::min(255u, (p[k] * 255u + a / 2) / a));
    p[3] = static_cast<uint8_t>((a * keep + 127u) / 255u);
  }
  SDL_UpdateTexture(composedTex_, &local, layerPx_.data(), b.w * 4);
  SDL_RenderSetClipRect(r_, &b);
  SDL_RenderCopy(r_, composedTex_, &local, &b);
}

}  // namespace engine::render_detail
