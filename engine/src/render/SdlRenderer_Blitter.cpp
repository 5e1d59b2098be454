// The SDL2 renderer's own blitter: draws wait in a queue until the frame needs them, then each is
// laid where no later draw covers it.

#include "SdlRenderer.h"

namespace engine::render_detail {

void SdlRenderer::Blit(SDL_Surface* frame, const Tex& t, const SDL_Rect& src, int dx, int dy, const Mod* mod) {
  const SDL_Rect area = Intersect(FrameArea(frame), {dx, dy, src.w, src.h});
  if (area.w <= 0 || area.h <= 0) return;
  if (queuedOn_ != frame) Flush();
  queuedOn_ = frame;
  Queued& q = queue_.emplace_back();
  q.t = &t;
  q.src = src;
  q.dx = dx;
  q.dy = dy;
  q.area = area;
  q.modded = mod != nullptr;
  if (mod) q.mod = *mod;
}

void SdlRenderer::QueueFill(SDL_Surface* frame, const SDL_Rect& area, uint32_t colour, bool blend) {
  if (area.w <= 0 || area.h <= 0) return;
  if (queuedOn_ != frame) Flush();
  queuedOn_ = frame;
  Queued& q = queue_.emplace_back();
  q.t = nullptr;
  q.area = area;
  q.fill = colour;
  q.blend = blend;
}

// Output columns of row `y` that draw `q` changes: [a, b).
void SdlRenderer::Showing(const Queued& q, int y, int& a, int& b) {
  a = q.area.x;
  b = q.area.x + q.area.w;
  if (!q.t) return;
  const Tex& t = *q.t;
  const int sy = q.src.y + (y - q.dy);
  if (t.narrow) {
    if ((t.px[size_t(sy)] >> 24) == 0) b = a;
    return;
  }
  const int shift = q.dx - q.src.x;
  const auto& vis = t.visibleRuns[size_t(sy)];
  a = std::max(a, vis.first + shift);
  b = std::min(b, vis.second + shift);
}

// The rectangle of the frame that draw `q` makes wholly its own (a plain fill; the rows of a
// picture that are opaque all across, copied as they are); empty when none.
SDL_Rect SdlRenderer::Owns(const Queued& q) {
  if (!q.t) return q.blend ? SDL_Rect{0, 0, 0, 0} : q.area;
  const Tex& t = *q.t;
  if ((q.modded && q.mod.a != 255) || t.bandY1 <= t.bandY0) return {0, 0, 0, 0};
  return Intersect(q.area, {q.area.x, q.dy + t.bandY0 - q.src.y, q.area.w, t.bandY1 - t.bandY0});
}

// Draws what waits: from the last draw back, what later draws make their own is left out of
// each earlier one (a board's floor hides most of its background, which hides the clear);
// then, in order, the draws whole or the pieces of them that still show.
void SdlRenderer::Flush() {
  if (queue_.empty()) return;
  SDL_Surface* frame = queuedOn_;
  SDL_RenderFlush(r_);  // what SDL still holds lands first
  Uncover();
  Paint(frame);
  queue_.clear();
  queuedOn_ = nullptr;
}

// The owned rectangles in the cells `r` touches, each once, that are not gone; `f` returns false
// to stop.
template <class F>
void SdlRenderer::EachOwned(const SDL_Rect& r, F&& f) {
  ++stamp_;
  const int cx0 = r.x / kCell, cy0 = r.y / kCell;
  const int cx1 = std::min(cellsW_ - 1, (r.x + r.w - 1) / kCell), cy1 = std::min(cellsH_ - 1, (r.y + r.h - 1) / kCell);
  for (int cy = cy0; cy <= cy1; ++cy)
    for (int cx = cx0; cx <= cx1; ++cx)
      for (uint32_t k : cells_[size_t(cy) * size_t(cellsW_) + size_t(cx)]) {
        Owned& o = owned_[k];
        if (o.gone || o.seen == stamp_) continue;
        o.seen = stamp_;
        if (!f(o)) return;
      }
}

void SdlRenderer::Uncover() {
  pieces_.clear();
  owned_.clear();
  SDL_Surface* frame = queuedOn_;
  cellsW_ = (frame->w + kCell - 1) / kCell;
  cellsH_ = (frame->h + kCell - 1) / kCell;
  if (cells_.size() < size_t(cellsW_) * size_t(cellsH_)) cells_.resize(size_t(cellsW_) * size_t(cellsH_));
  for (auto& c : cells_) c.clear();
  for (size_t i = queue_.size(); i-- > 0;) {
    Queued& q = queue_[i];
    q.first = q.count = 0;
    q.whole = true;
    // The later rectangles that reach into this draw.
    near_.clear();
    bool hidden = false;
    EachOwned(q.area, [&](const Owned& o) {
      const SDL_Rect cut = Intersect(o.r, q.area);
      if (cut.w <= 0 || cut.h <= 0) return true;
      if (Inside(q.area, o.r)) {
        hidden = true;
        return false;
      }
      near_.push_back(cut);
      return true;
    });
    if (hidden) {
      q.whole = false;
      continue;
    }
    if (!near_.empty()) {
      q.whole = false;
      q.first = pieces_.size();
      // Rows top-down; the rectangles over the current row kept in order of their left edges.
      std::sort(near_.begin(), near_.end(), [](const SDL_Rect& l, const SDL_Rect& r) { return l.y < r.y; });
      over_.clear();
      size_t next = 0;
      for (int y = q.area.y; y < q.area.y + q.area.h; ++y) {
        bool changed = false;
        for (; next < near_.size() && near_[next].y <= y; ++next) {
          over_.push_back(near_[next]);
          changed = true;
        }
        over_.erase(std::remove_if(over_.begin(), over_.end(), [y](const SDL_Rect& o) { return o.y + o.h <= y; }),
                    over_.end());
        if (changed)
          std::sort(over_.begin(), over_.end(), [](const SDL_Rect& l, const SDL_Rect& r) { return l.x < r.x; });
        int a, b;
        Showing(q, y, a, b);
        if (b <= a) continue;
        int x = a;
        for (const SDL_Rect& o : over_) {
          if (o.x + o.w <= x) continue;
          if (o.x >= b) break;
          if (o.x > x) pieces_.push_back({y, x, o.x});
          x = std::max(x, o.x + o.w);
          if (x >= b) break;
        }
        if (x < b) pieces_.push_back({y, x, b});
      }
      q.count = pieces_.size() - q.first;
    }
    // What this draw makes its own hides it from those before; rectangles inside it go.
    const SDL_Rect own = Owns(q);
    if (own.w <= 0 || own.h <= 0 || own.w * own.h < kLeastCover) continue;
    bool within = false;
    EachOwned(own, [&](Owned& o) {
      if (Inside(own, o.r))
        within = true;
      else if (Inside(o.r, own))
        o.gone = true;
      return !within;
    });
    if (within || owned_.size() >= kMostOwned) continue;
    owned_.push_back({own, false, 0});
    const uint32_t k = static_cast<uint32_t>(owned_.size() - 1);
    for (int cy = own.y / kCell; cy <= std::min(cellsH_ - 1, (own.y + own.h - 1) / kCell); ++cy)
      for (int cx = own.x / kCell; cx <= std::min(cellsW_ - 1, (own.x + own.w - 1) / kCell); ++cx)
        cells_[size_t(cy) * size_t(cellsW_) + size_t(cx)].push_back(k);
  }
}

void SdlRenderer::Paint(SDL_Surface* frame) {
  uint32_t* to = static_cast<uint32_t*>(frame->pixels);
  const int pitch = frame->pitch / 4;
  for (const Queued& q : queue_) {
    if (q.whole) {
      if (q.t) {
        Blit(to, pitch, q.area, *q.t, q.src, q.dx, q.dy, q.modded ? &q.mod : nullptr);
      } else {
        for (int y = q.area.y; y < q.area.y + q.area.h; ++y) {
          uint32_t* d = to + ptrdiff_t(y) * pitch;
          if (q.blend)
            BlendFillSpan(d, q.area.x, q.area.x + q.area.w, q.fill);
          else
            FillSpan(d, q.area.x, q.area.x + q.area.w, q.fill);
        }
      }
      continue;
    }
    for (size_t k = q.first; k < q.first + q.count; ++k) {
      const Piece& p = pieces_[k];
      uint32_t* d = to + ptrdiff_t(p.y) * pitch;
      if (!q.t) {
        if (q.blend)
          BlendFillSpan(d, p.x0, p.x1, q.fill);
        else
          FillSpan(d, p.x0, p.x1, q.fill);
        continue;
      }
      const Tex& t = *q.t;
      const int sy = q.src.y + (p.y - q.dy);
      if (t.narrow) {
        OneColourSpan(t.px[size_t(sy)], d, p.x0, p.x1, q.modded ? &q.mod : nullptr);
        continue;
      }
      const int shift = q.dx - q.src.x;
      const uint32_t* s = t.px.data() + size_t(sy) * size_t(t.w);
      d += shift;
      const int v0 = p.x0 - shift, v1 = p.x1 - shift;
      if (q.modded) {
        ModulateSpan(s, d, v0, v1, q.mod);
        continue;
      }
      LaySpan(s, d, v0, v1, t.opaqueRuns[size_t(sy)]);
    }
  }
}

void SdlRenderer::Blit(SDL_Surface* frame, const Tex& t, const SDL_Rect& src, int dx, int dy, Mod mod) {
  if (mod.r == 255 && mod.g == 255 && mod.b == 255 && mod.a == 255) return Blit(frame, t, src, dx, dy);
  Blit(frame, t, src, dx, dy, &mod);
}

}  // namespace engine::render_detail
