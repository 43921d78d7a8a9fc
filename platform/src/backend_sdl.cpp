// The SDL display: one host window shows the virtual screen; host mouse,
// key and text events become the layer's input; CF_TEXT meets the host
// clipboard.
#include <map>
#include <SDL.h>

#include <string>

#include "platform/cp1252.h"
#include "platform/kernel.h"
#include "user_internal.h"

namespace ql::user {
namespace {

UINT vkOf(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<UINT>('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<UINT>('0' + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<UINT>(VK_F1 + (k - SDLK_F1));
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<UINT>(VK_NUMPAD0 + 1 + (k - SDLK_KP_1));
  switch (k) {
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_SEMICOLON: return 0xBA;
    case SDLK_EQUALS: return 0xBB;
    case SDLK_COMMA: return 0xBC;
    case SDLK_MINUS: return 0xBD;
    case SDLK_PERIOD: return 0xBE;
    case SDLK_SLASH: return 0xBF;
    case SDLK_BACKQUOTE: return 0xC0;
    case SDLK_LEFTBRACKET: return 0xDB;
    case SDLK_BACKSLASH: return 0xDC;
    case SDLK_RIGHTBRACKET: return 0xDD;
    case SDLK_QUOTE: return 0xDE;
    default: return 0;
  }
}

class Sdl final : public Backend {
 public:
  ~Sdl() override {
    for (auto& [h, c] : pictureCursors_)
      if (c) SDL_FreeCursor(c);
    for (SDL_Cursor*& c : cursors_)
      if (c) SDL_FreeCursor(c);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool init(int w, int h, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = SDL_GetError();
      return false;
    }
    window_ = SDL_CreateWindow("Quillon", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, 0);
    if (!window_) {
      error = SDL_GetError();
      return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
      error = SDL_GetError();
      return false;
    }
    SDL_RenderSetLogicalSize(renderer_, w, h);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!texture_) {
      error = SDL_GetError();
      return false;
    }
    SDL_StartTextInput();
    return true;
  }

  const char* name() const override { return "sdl"; }

  void poll() override {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) take(ev);
  }

  bool wait(DWORD ms) override {
    SDL_Event ev;
    int got = ms == 0xFFFFFFFFu ? SDL_WaitEvent(&ev) : SDL_WaitEventTimeout(&ev, static_cast<int>(std::min<DWORD>(ms, 0x7FFFFFFF)));
    if (got) take(ev);
    return true;
  }

  void present(const gdi::Surface& s) override {
    SDL_UpdateTexture(texture_, nullptr, s.pixels.data(), s.width * 4);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    last_ = &s;
  }

  void setCursor(UINT id) override {
    SDL_SystemCursor c = SDL_SYSTEM_CURSOR_ARROW;
    switch (id) {
      case 32513: c = SDL_SYSTEM_CURSOR_IBEAM; break;
      case 32514: c = SDL_SYSTEM_CURSOR_WAIT; break;
      case 32515: c = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
      case 32640: c = SDL_SYSTEM_CURSOR_SIZEALL; break;
      case 32642: c = SDL_SYSTEM_CURSOR_SIZENWSE; break;
      case 32643: c = SDL_SYSTEM_CURSOR_SIZENESW; break;
      case 32644: c = SDL_SYSTEM_CURSOR_SIZEWE; break;
      case 32645: c = SDL_SYSTEM_CURSOR_SIZENS; break;
      default: break;
    }
    if (!cursors_[c]) cursors_[c] = SDL_CreateSystemCursor(c);
    if (cursors_[c]) SDL_SetCursor(cursors_[c]);
  }

  // Program cursors become colour cursors: shown pixels opaque, the see-through
  // ones clear; pixels that would invert the screen show black.
  void setPictureCursor(HCURSOR h, const Picture& p) override {
    SDL_Cursor*& c = pictureCursors_[h];
    if (!c) {
      std::vector<uint32_t> argb(p.color.size());
      for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = !p.transparent[i] ? (0xFF000000u | p.color[i]) : (p.color[i] ? 0xFF000000u : 0);
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), p.width, p.height, 32, p.width * 4,
                                                          SDL_PIXELFORMAT_ARGB8888);
      if (s) {
        c = SDL_CreateColorCursor(s, p.hotX, p.hotY);
        SDL_FreeSurface(s);
      }
    }
    if (c) SDL_SetCursor(c);
    else setCursor(0);
  }
  void forgetPictureCursor(HCURSOR h) override {
    auto it = pictureCursors_.find(h);
    if (it == pictureCursors_.end()) return;
    if (SDL_GetCursor() == it->second) setCursor(0);
    if (it->second) SDL_FreeCursor(it->second);
    pictureCursors_.erase(it);
  }

  void warpPointer(int x, int y) override { SDL_WarpMouseInWindow(window_, x, y); }

  bool setClipboardText(const std::string& text) override {
    return SDL_SetClipboardText(cp1252::toUtf8(text).c_str()) == 0;
  }
  bool getClipboardText(std::string& out) override {
    char* t = SDL_GetClipboardText();
    if (!t) return false;
    out = cp1252::fromUtf8(t);
    SDL_free(t);
    return true;
  }
  bool hasClipboardText() override { return SDL_HasClipboardText() == SDL_TRUE; }

 private:
  void take(const SDL_Event& ev) {
    RawEvent e;
    switch (ev.type) {
      case SDL_QUIT:
        e.kind = EvKind::Quit;
        queueInput(e);
        break;
      case SDL_MOUSEMOTION:
        e.kind = EvKind::MouseMove;
        e.x = ev.motion.x;
        e.y = ev.motion.y;
        queueInput(e);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int b = ev.button.button == SDL_BUTTON_LEFT ? 0 : ev.button.button == SDL_BUTTON_RIGHT ? 1
              : ev.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
        if (b < 0) break;
        e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? EvKind::ButtonDown : EvKind::ButtonUp;
        e.button = b;
        e.x = ev.button.x;
        e.y = ev.button.y;
        queueInput(e);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        UINT vk = vkOf(ev.key.keysym.sym);
        if (!vk) break;
        e.kind = ev.type == SDL_KEYDOWN ? EvKind::KeyDown : EvKind::KeyUp;
        e.vk = vk;
        e.scan = MapVirtualKey(vk, 0);
        queueInput(e);
        break;
      }
      case SDL_TEXTINPUT: {
        // ASCII comes through the key messages; other characters arrive here.
        std::string t = cp1252::fromUtf8(ev.text.text);
        bool ascii = true;
        for (unsigned char c : std::string(ev.text.text)) ascii = ascii && c < 0x80;
        if (ascii) break;
        for (unsigned char c : t) {
          if (c < 0x80) continue;
          e.kind = EvKind::Char;
          e.ch = c;
          queueInput(e);
        }
        break;
      }
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED && last_) present(*last_);
        break;
      default:
        break;
    }
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Cursor* cursors_[SDL_NUM_SYSTEM_CURSORS] = {};
  std::map<HCURSOR, SDL_Cursor*> pictureCursors_;
  const gdi::Surface* last_ = nullptr;
};

}  // namespace

std::unique_ptr<Backend> makeSdl(int width, int height, std::string& error) {
  auto b = std::make_unique<Sdl>();
  if (!b->init(width, height, error)) return nullptr;
  return b;
}

}  // namespace ql::user
