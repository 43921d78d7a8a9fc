// The SDL display: one resizable host window shows the virtual screen, which
// takes the window's size divided by the magnification of `[Display] Scale=`
// (QUILLON.INI). Host mouse, key, text and drop events become the layer's
// input; CF_TEXT meets the host clipboard. The window's title and icon are
// the program's main window's.
#include <algorithm>
#include <map>
#include <SDL.h>

#include <string>

#include "host_input.h"
#include "platform/cp1252.h"
#include "platform/kernel.h"
#include "sdl_present.h"
#include "user_internal.h"

namespace ql::platform::user {
namespace {

// Connects the virtual screen to one SDL window. init() builds the window, the renderer and the
// presenter in that order; from then on poll() and wait() pass SDL events to take(), which turns
// input into RawEvents for queueInput(), while present() carries the picture the other way. Mouse
// positions pass through window points, host pixels and screen pixels, so place() and
// warpPointer() rely on the sizes measureWindow() last stored. Resizing the window resizes the
// virtual screen and leaves the magnification as init() set it. Key presses and typed characters
// arrive as separate events and stay separate.
constexpr Uint32 kFullMask = 0xFF000000u;

// Letters follow the host layout (the key that types "z" is VK 'Z'); a
// layout without Latin letters keeps the key's place on a US keyboard, and
// the digit row gives '0'..'9' whatever it types, as Windows keyboards do.
UINT vkOf(const SDL_Keysym& ks) {
  // The order matters: what the key types is tried before where it sits. On a French layout the
  // key in the US Q place types "a" and so gives 'A'.
  SDL_Keycode k = ks.sym;
  SDL_Scancode sc = ks.scancode;
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<UINT>('A' + (k - SDLK_a));
  // The test admits only keys that type a character beyond ASCII. A Cyrillic letter on the US A
  // key has a keycode of 0x80 or more without the scancode bit, so the key gives 'A' by its place.
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z && (k & SDLK_SCANCODE_MASK) == 0 && k >= 0x80)
    return static_cast<UINT>('A' + (sc - SDL_SCANCODE_A));
  // SDL numbers the digit keys 1 to 9 and then 0, in the row as on the keypad, so 0 needs a test
  // of its own both here and below.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return static_cast<UINT>('1' + (sc - SDL_SCANCODE_1));
  if (sc == SDL_SCANCODE_0) return '0';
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
    // Punctuation is matched by the character the key types, so unlike the digit row it follows
    // the host layout.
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
    // 0 stands for a key without a Windows code; take() drops such events.
    default: return 0;
  }
}

class Sdl final : public Backend {
 public:
  // Teardown runs against the order of init(): the presenter stops while its renderer still
  // exists, and the renderer goes before its window. The null checks let this run after an init()
  // that stopped part way.
  ~Sdl() override {
    for (auto& [h, c] : pictureCursors_)
      if (c) SDL_FreeCursor(c);
    for (SDL_Cursor*& c : cursors_)
      if (c) SDL_FreeCursor(c);
    presenter_.stop();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // On failure the SDL message is copied into error at once, and what was already created is left
  // to the destructor.
  bool init(int w, int h, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = SDL_GetError();
      return false;
    }
    char setting[16] = "";
    GetPrivateProfileString("Display", "Scale", "1", setting, sizeof setting, "QUILLON.INI");
    float dpi = 0;
    // A dpi of 0 tells scaleFromSetting() that the host could not report one.
    if (SDL_GetDisplayDPI(0, &dpi, nullptr, nullptr) != 0) dpi = 0;
    scale_ = scaleFromSetting(setting, dpi);
    // w and h are screen pixels, so a 640x480 screen at scale 2 asks for a 1280x960 window.
    window_ = SDL_CreateWindow("Quillon", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w * scale_, h * scale_,
                               SDL_WINDOW_RESIZABLE);
    if (!window_) {
      error = SDL_GetError();
      return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    // If SDL's own choice of renderer fails, the software renderer is tried before giving up.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
      error = SDL_GetError();
      return false;
    }
    if (!presenter_.start(renderer_, w, h, scale_)) {
      error = SDL_GetError();
      return false;
    }
    // Must follow the creation of window and renderer, as it asks both for their sizes; place()
    // needs the result for the first mouse event.
    measureWindow();
    for (Uint32 t : {SDL_DROPBEGIN, SDL_DROPFILE, SDL_DROPCOMPLETE}) SDL_EventState(t, SDL_ENABLE);
    // SDL sends SDL_TEXTINPUT only while text input is on, and take() gets typed characters from
    // nowhere else.
    SDL_StartTextInput();
    return true;
  }

  const char* name() const override { return "sdl"; }
  bool typesText() const override { return true; }

  void poll() override {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) take(ev);
  }

  // Takes at most one event; any others stay in SDL's queue for the next poll(). SDL's timeout is
  // a signed int, so longer finite waits are cut to 0x7FFFFFFF ms. The result is true even after a
  // timeout, since a user may act at any time.
  bool wait(DWORD ms) override {
    SDL_Event ev;
    int got = ms == 0xFFFFFFFFu ? SDL_WaitEvent(&ev) : SDL_WaitEventTimeout(&ev, static_cast<int>(std::min<DWORD>(ms, 0x7FFFFFFF)));
    if (got) take(ev);
    return true;
  }

  void present(const gdi::Surface& s, const std::vector<RECT>& damage) override {
    presenter_.present(s, damage);
    // Only the address is kept, for repainting when the window is uncovered, so the surface must
    // stay alive until another one is presented.
    last_ = &s;
  }

  void setTitle(const std::string& title) override { SDL_SetWindowTitle(window_, cp1252::toUtf8(title).c_str()); }

  // Opaque icon pixels show, see-through ones are clear.
  void setIcon(const Picture& p) override {
    // An empty picture, or one whose colour count does not match its size, leaves the present icon
    // alone.
    if (p.width <= 0 || p.height <= 0 || p.color.size() != static_cast<size_t>(p.width) * p.height) return;
    // The SDL surface made below uses this buffer without copying it, so argb must outlive surf.
    // The mask sets full alpha: 0x00FF8000 becomes 0xFFFF8000.
    std::vector<uint32_t> argb(p.color.size());
    for (size_t i = 0; i < argb.size(); ++i)
      argb[i] = i < p.transparent.size() && p.transparent[i] ? 0 : (kFullMask | p.color[i]);
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), p.width, p.height, 32, p.width * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    if (!surf) return;
    SDL_SetWindowIcon(window_, surf);
    SDL_FreeSurface(surf);
  }

  // Ids without a case, 0 among them, show the arrow; other methods pass 0 for just that purpose.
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
    // Each system cursor is created on first use and kept until the destructor, so switching back
    // and forth creates nothing new.
    if (!cursors_[c]) cursors_[c] = SDL_CreateSystemCursor(c);
    if (cursors_[c]) SDL_SetCursor(cursors_[c]);
  }

  // Program cursors become colour cursors: shown pixels opaque, the see-through
  // ones clear; pixels that would invert the screen show black.
  void setPictureCursor(HCURSOR h, const Picture& p) override {
    // A reference into the map: the cursor built below is stored under its handle and reused.
    // After a failure the entry stays null, so the next call tries again and this one falls back
    // to the arrow.
    SDL_Cursor*& c = pictureCursors_[h];
    if (!c) {
      std::vector<uint32_t> argb(p.color.size());
      for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = !p.transparent[i] ? (kFullMask | p.color[i]) : (p.color[i] ? kFullMask : 0);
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
  // Drops the cached cursor of a handle. Without this, the same handle value used later for
  // another picture would still show the old one.
  void forgetPictureCursor(HCURSOR h) override {
    auto it = pictureCursors_.find(h);
    if (it == pictureCursors_.end()) return;
    // The arrow is put up first, so that the cursor on show is not the one being freed.
    if (SDL_GetCursor() == it->second) setCursor(0);
    if (it->second) SDL_FreeCursor(it->second);
    pictureCursors_.erase(it);
  }

  // The reverse of place(), from screen pixels to host pixels to window points.
  void warpPointer(int x, int y) override {
    int sc = presenter_.scale();
    // Aims at the middle of the magnified pixel, so that rounding does not land on a neighbour: at
    // scale 3, x = 10 covers host pixels 30 to 32 and gives 31.
    long long hx = x * sc + sc / 2, hy = y * sc + sc / 2;
    if (pixels_.x > 0 && pixels_.y > 0) {
      hx = hx * points_.x / pixels_.x;
      hy = hy * points_.y / pixels_.y;
    }
    SDL_WarpMouseInWindow(window_, static_cast<int>(hx), static_cast<int>(hy));
  }

  bool setClipboardText(const std::string& text) override {
    return SDL_SetClipboardText(cp1252::toUtf8(text).c_str()) == 0;
  }
  bool getClipboardText(std::string& out) override {
    char* t = SDL_GetClipboardText();
    if (!t) return false;
    out = cp1252::fromUtf8(t);
    // The string belongs to SDL's allocator and has to go back through SDL_free.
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
        place(e, ev.motion.x, ev.motion.y);
        queueInput(e);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int b = ev.button.button == SDL_BUTTON_LEFT ? 0 : ev.button.button == SDL_BUTTON_RIGHT ? 1
              : ev.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
        // Further buttons, such as the side buttons of a mouse, have no number here and are
        // dropped.
        if (b < 0) break;
        e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? EvKind::ButtonDown : EvKind::ButtonUp;
        e.button = b;
        place(e, ev.button.x, ev.button.y);
        queueInput(e);
        break;
      }
      case SDL_MOUSEWHEEL: {
        // At the pointer, in notches (a flipped device turns the other way).
        int turn = ev.wheel.y;
        if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) turn = -turn;
        // A purely sideways turn has y = 0 and gives no event.
        if (!turn) break;
        // The pointer's place is asked for separately, because the wheel's x and y are amounts of
        // turning.
        int hx = 0, hy = 0;
        SDL_GetMouseState(&hx, &hy);
        e.kind = EvKind::Wheel;
        e.delta = turn * WHEEL_DELTA;
        place(e, hx, hy);
        queueInput(e);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        UINT vk = vkOf(ev.key.keysym);
        if (!vk) break;
        e.kind = ev.type == SDL_KEYDOWN ? EvKind::KeyDown : EvKind::KeyUp;
        e.vk = vk;
        e.scan = MapVirtualKey(vk, 0);
        queueInput(e);
        break;
      }
      case SDL_TEXTINPUT: {
        // Every typed character comes here, composed by the host's layout and
        // dead keys; the key messages give none (TranslateMessage leaves
        // printable characters to this). With Control or the left Alt held
        // the keys mean commands, and the key messages carry them.
        SDL_Keymod mod = SDL_GetModState();
        // Some hosts report AltGr together with Control. Without this exception, characters typed
        // with AltGr, such as "@" on a German layout, would be taken for commands and lost.
        bool altGr = (mod & (KMOD_RALT | KMOD_MODE)) != 0;
        if ((mod & KMOD_LALT) || ((mod & KMOD_CTRL) && !altGr)) break;
        // One text event can hold several characters; each becomes its own Char event.
        for (BYTE c : typedChars(ev.text.text)) {
          e.kind = EvKind::Char;
          e.ch = c;
          queueInput(e);
        }
        break;
      }
      case SDL_DROPBEGIN:
        dropping_ = true;
        dropped_.clear();
        break;
      case SDL_DROPFILE:
        if (ev.drop.file) {
          dropped_.emplace_back(ev.drop.file);
          SDL_free(ev.drop.file);
        }
        // A file that comes outside a begin/complete pair has nothing to end its group, so it is
        // delivered at once.
        if (!dropping_) deliverDrop();
        break;
      case SDL_DROPTEXT:
        // Dropped text is not used, but its string still has to be freed.
        if (ev.drop.file) SDL_free(ev.drop.file);
        break;
      case SDL_DROPCOMPLETE:
        deliverDrop();
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          followWindowSize();
        } else if (ev.window.event == SDL_WINDOWEVENT_EXPOSED && last_) {
          // Comes before present(), because the damage list passed there is empty and names
          // nothing to redraw.
          presenter_.forgetShown();
          present(*last_, {});
        }
        break;
      default:
        break;
    }
  }

  // Host window points (what mouse events give) to host pixels (what the
  // renderer draws; more than points on a high-resolution host) to screen
  // pixels.
  void place(RawEvent& e, int hx, int hy) {
    const gdi::Surface& s = screen();
    // The test also guards the divisions. With 800 points over 1600 pixels, point 100 becomes host
    // pixel 200, which at scale 2 is screen pixel 100.
    if (points_.x > 0 && points_.y > 0) {
      hx = static_cast<int>(static_cast<long long>(hx) * pixels_.x / points_.x);
      hy = static_cast<int>(static_cast<long long>(hy) * pixels_.y / points_.y);
    }
    POINT p = hostToScreen(hx, hy, presenter_.scale(), s.width, s.height);
    e.x = p.x;
    e.y = p.y;
  }

  // The files of one drop go to the window under the pointer together.
  void deliverDrop() {
    dropping_ = false;
    // A drop that brought no files also ends here, for example one of text only.
    if (dropped_.empty()) return;
    int hx = 0, hy = 0;
    SDL_GetMouseState(&hx, &hy);
    RawEvent e;
    place(e, hx, hy);
    std::vector<std::string> files;
    // Empties dropped_ before dropFiles() runs, so a further drop starts with a fresh list even if
    // that call handles more events.
    files.swap(dropped_);
    dropFiles(POINT{static_cast<int16_t>(e.x), static_cast<int16_t>(e.y)}, files);
  }

  // The screen takes the window's size in whole magnified pixels.
  void measureWindow() {
    SDL_GetWindowSize(window_, &points_.x, &points_.y);
    // If the renderer cannot tell its size, points and pixels count as equal and the conversions
    // change nothing.
    if (SDL_GetRendererOutputSize(renderer_, &pixels_.x, &pixels_.y) != 0) pixels_ = points_;
  }

  void followWindowSize() {
    measureWindow();
    int hw = pixels_.x, hh = pixels_.y;
    int sc = presenter_.scale();
    // Whole division: 1283 host pixels at scale 2 give 641 screen pixels, with one left over. The
    // minimum of 1 keeps a tiny window from making an empty screen.
    int w = std::max(hw / sc, 1), h = std::max(hh / sc, 1);
    const gdi::Surface& s = screen();
    if (w != s.width || h != s.height) resizeScreen(w, h);
    // Read again after resizeScreen(), so the presenter gets the size the screen really has, not
    // the one asked for.
    const gdi::Surface& now = screen();
    presenter_.resize(now.width, now.height, sc);
    markScreenDirty();
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  ScaledPresenter presenter_;
  SDL_Point points_{0, 0}, pixels_{0, 0};   // the window's size in points and in pixels
  int scale_ = 1;
  // True from SDL_DROPBEGIN until the files are delivered; meanwhile dropped_ collects them.
  bool dropping_ = false;
  std::vector<std::string> dropped_;
  SDL_Cursor* cursors_[SDL_NUM_SYSTEM_CURSORS] = {};
  std::map<HCURSOR, SDL_Cursor*> pictureCursors_;
  const gdi::Surface* last_ = nullptr;
};

}  // namespace

// Returns null with error set when init() fails; the half-built display is destroyed on the way
// out.
std::unique_ptr<Backend> makeSdl(int width, int height, std::string& error) {
  auto b = std::make_unique<Sdl>();
  if (!b->init(width, height, error)) return nullptr;
  return b;
}

}  // namespace ql::platform::user
