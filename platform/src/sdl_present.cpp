// Damaged rectangles of the screen to an SDL renderer (see sdl_present.h).
#include "sdl_present.h"

#include <algorithm>

namespace ql::platform::user {

ScaledPresenter::~ScaledPresenter() { stop(); }

void ScaledPresenter::stop() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
}

bool ScaledPresenter::start(SDL_Renderer* renderer, int w, int h, int scale) {
  renderer_ = renderer;
  SDL_RendererInfo info{};
  keepsPicture_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  return resize(w, h, scale);
}

bool ScaledPresenter::resize(int w, int h, int scale) {
  if (texture_) SDL_DestroyTexture(texture_);
  // Whole pixels stay whole: every screen pixel becomes scale x scale host pixels.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
  width_ = w;
  height_ = h;
  scale_ = std::max(scale, 1);
  whole_ = true;
  return texture_ != nullptr;
}

void ScaledPresenter::present(const gdi::Surface& s, const std::vector<RECT>& damage) {
  if (!texture_ || s.width != width_ || s.height != height_) return;
  std::vector<SDL_Rect> parts;
  if (whole_) {
    parts.push_back(SDL_Rect{0, 0, width_, height_});
  } else {
    for (const RECT& r : damage) {
      int l = std::max<int>(r.left, 0), t = std::max<int>(r.top, 0);
      int rt = std::min<int>(r.right, width_), b = std::min<int>(r.bottom, height_);
      if (l < rt && t < b) parts.push_back(SDL_Rect{l, t, rt - l, b - t});
    }
    if (parts.empty()) return;
  }
  for (const SDL_Rect& p : parts)
    SDL_UpdateTexture(texture_, &p, &s.pixels[static_cast<size_t>(p.y) * s.width + p.x],
                      s.width * static_cast<int>(sizeof(uint32_t)));
  if (keepsPicture_ && !whole_) {
    for (const SDL_Rect& p : parts) {
      SDL_Rect dst{p.x * scale_, p.y * scale_, p.w * scale_, p.h * scale_};
      SDL_RenderCopy(renderer_, texture_, &p, &dst);
    }
  } else {
    // Host pixels past the magnified screen (a window size that is not a
    // multiple of the scale) stay black.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect dst{0, 0, width_ * scale_, height_ * scale_};
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  }
  SDL_RenderPresent(renderer_);
  whole_ = false;
}

}  // namespace ql::platform::user
