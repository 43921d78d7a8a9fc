// Showing the screen on an SDL renderer at a whole magnification. The
// screen's pixels go to a streaming texture of the screen's size; only the
// damaged rectangles are copied into it. A renderer that keeps what it drew
// between presents (the software one) also redraws only those rectangles,
// magnified; any other renderer draws the whole texture, magnified by
// nearest-neighbour sampling, which its hardware does at no cost to us.
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/surface.h"
#include "platform/types.h"

namespace ql::platform::user {

class ScaledPresenter {
 public:
  ScaledPresenter() = default;
  ~ScaledPresenter();
  ScaledPresenter(const ScaledPresenter&) = delete;
  ScaledPresenter& operator=(const ScaledPresenter&) = delete;

  // Takes a renderer (not owned) and makes a texture for a w by h screen.
  // False, with SDL's error, when the texture cannot be made.
  bool start(SDL_Renderer* renderer, int w, int h, int scale);
  // A new screen size or magnification: a new texture, and the next present
  // draws everything.
  bool resize(int w, int h, int scale);
  // Shows `damage` (screen coordinates; empty means nothing changed) of the
  // surface, which must have the size given to start/resize.
  void present(const gdi::Surface& s, const std::vector<RECT>& damage);
  // The next present draws the whole screen (the host lost the window's
  // contents).
  void forgetShown() { whole_ = true; }
  // Lets the texture go (before its renderer goes).
  void stop();
  int scale() const { return scale_; }

 private:
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0, height_ = 0, scale_ = 1;
  bool keepsPicture_ = false;   // the renderer's picture survives a present
  bool whole_ = true;
};

}  // namespace ql::platform::user
