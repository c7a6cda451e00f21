#include "platform/desktop/desktop.h"

#include <cstdio>
#include <cstring>

#if ORVEX_HAVE_SDL2
#include <SDL.h>

#include <mutex>
#include <vector>

#include "platform/audio.h"
#include "platform/gpu.h"
#include "platform/input_script.h"
#include "platform/pad.h"
#include "platform/sys.h"
#include "platform/window.h"

namespace {

// Marks the events a script pushed, which take the headless path exactly
// (a user's Enter, Backspace, Tab and Escape also type their character, as
// the desktop's character translation gives them).
constexpr uint8_t kScriptedMark = 0x5C;

struct KeyPair {
  SDL_Scancode scancode;
  uint8_t vk;
};
// Searched from either side, first match wins, so the order matters where two keys share a code:
// 0x0D turns back into Return and not the keypad's Enter, and 0x10 into the left Shift. Letters,
// digits and function keys are not listed, as the two functions below compute them.
const KeyPair kKeys[] = {
    {SDL_SCANCODE_BACKSPACE, 0x08}, {SDL_SCANCODE_TAB, 0x09},       {SDL_SCANCODE_RETURN, 0x0D},
    {SDL_SCANCODE_KP_ENTER, 0x0D},  {SDL_SCANCODE_LSHIFT, 0x10},    {SDL_SCANCODE_RSHIFT, 0x10},
    {SDL_SCANCODE_LCTRL, 0x11},     {SDL_SCANCODE_RCTRL, 0x11},     {SDL_SCANCODE_LALT, 0x12},
    {SDL_SCANCODE_RALT, 0x12},      {SDL_SCANCODE_PAUSE, 0x13},     {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_ESCAPE, 0x1B},    {SDL_SCANCODE_SPACE, 0x20},     {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_PAGEDOWN, 0x22},  {SDL_SCANCODE_END, 0x23},       {SDL_SCANCODE_HOME, 0x24},
    {SDL_SCANCODE_LEFT, 0x25},      {SDL_SCANCODE_UP, 0x26},        {SDL_SCANCODE_RIGHT, 0x27},
    {SDL_SCANCODE_DOWN, 0x28},      {SDL_SCANCODE_INSERT, 0x2D},    {SDL_SCANCODE_DELETE, 0x2E},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A}, {SDL_SCANCODE_KP_PLUS, 0x6B}, {SDL_SCANCODE_KP_MINUS, 0x6D},
    {SDL_SCANCODE_KP_PERIOD, 0x6E}, {SDL_SCANCODE_KP_DIVIDE, 0x6F}, {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_EQUALS, 0xBB},    {SDL_SCANCODE_COMMA, 0xBC},     {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_PERIOD, 0xBE},    {SDL_SCANCODE_SLASH, 0xBF},     {SDL_SCANCODE_GRAVE, 0xC0},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB}, {SDL_SCANCODE_BACKSLASH, 0xDC}, {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_APOSTROPHE, 0xDE},
};

// Works from the key's position, not from the character the user's layout gives it. Runs of
// neighbouring keys are computed: SDL_SCANCODE_C is 2 past A and gives 'A' + 2 = 0x43. SDL places
// 0 after 9, in the top row and on the keypad, so both zeros stand apart. An unlisted key gives 0,
// which callers take as "ignore".
uint32_t VirtualKeyOf(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return uint32_t('A' + (s - SDL_SCANCODE_A));
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return uint32_t('1' + (s - SDL_SCANCODE_1));
  if (s == SDL_SCANCODE_0) return '0';
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return uint32_t(0x70 + (s - SDL_SCANCODE_F1));
  if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9) return uint32_t(0x61 + (s - SDL_SCANCODE_KP_1));
  if (s == SDL_SCANCODE_KP_0) return 0x60;
  for (const KeyPair& k : kKeys)
    if (k.scancode == s) return k.vk;
  return 0;
}

// The way back from a key code. Codes shared by a left and a right key give the left one; an
// unlisted code gives SDL_SCANCODE_UNKNOWN.
SDL_Scancode ScancodeOf(uint32_t vk) {
  if (vk >= 'A' && vk <= 'Z') return SDL_Scancode(SDL_SCANCODE_A + int(vk - 'A'));
  if (vk >= '1' && vk <= '9') return SDL_Scancode(SDL_SCANCODE_1 + int(vk - '1'));
  if (vk == '0') return SDL_SCANCODE_0;
  if (vk >= 0x70 && vk <= 0x7B) return SDL_Scancode(SDL_SCANCODE_F1 + int(vk - 0x70));
  if (vk >= 0x61 && vk <= 0x69) return SDL_Scancode(SDL_SCANCODE_KP_1 + int(vk - 0x61));
  if (vk == 0x60) return SDL_SCANCODE_KP_0;
  for (const KeyPair& k : kKeys)
    if (k.vk == vk) return k.scancode;
  return SDL_SCANCODE_UNKNOWN;
}

// All that the open window owns. The frame fields under frameLock are the meeting point with the
// presenting thread; the renderer, the texture and the shown copy are used outside that lock and
// belong to the pumping side.
struct Desktop {
  bool open = false;
  bool visible = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int32_t textureW = 0, textureH = 0;
  SDL_AudioDeviceID audio = 0;
  uint32_t audioRate = 0, audioChannels = 0;
  uint64_t soundFramesQueued = 0;
  char soundDriver[64] = {};
  // The newest presented frame, written on the presenting thread.
  std::mutex frameLock;
  std::vector<uint8_t> frame;
  uint32_t frameW = 0, frameH = 0;
  bool frameFresh = false;
  std::vector<uint8_t> shown;
  uint32_t shownW = 0, shownH = 0;
  uint32_t framesShown = 0;
  // Pads: the game controllers plugged in, by pad user; the scripted pads
  // as virtual joysticks.
  SDL_GameController* pads[kPlatPadCount] = {};
  SDL_JoystickID padIds[kPlatPadCount] = {};
  int virtualIndex[kPlatPadCount] = {-1, -1, -1, -1};
  SDL_Joystick* virtualPads[kPlatPadCount] = {};
  // False until a pad's first report, so that the first read after a connection is delivered even
  // if nothing is pressed.
  bool stateKnown[kPlatPadCount] = {};
  PlatPadState lastState[kPlatPadCount] = {};
  uint16_t pressedSinceRead[kPlatPadCount] = {};  // buttons whose press event came since the last read
  bool mouseHeld = false;  // relative mouse mode on
  // The display mode the window follows (the program's window's styles): 0
  // full screen, 1 borderless over the monitor, 2 windowed; -1 none yet.
  int32_t displayMode = -1;
  std::vector<SDL_DisplayMode> monitorModes;
};
Desktop* g_desk = nullptr;

// Joins the text and an optional detail, as in "no display: <SDL's error>". An empty or null
// detail drops the colon, and a caller without a buffer is ignored.
void Why(char* why, uint32_t size, const char* text, const char* detail) {
  if (why && size) std::snprintf(why, size, "%s%s%s", text, detail && *detail ? ": " : "", detail ? detail : "");
}

// ---- frames ----------------------------------------------------------------------

void OnPresent(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t pitch) {
  Desktop* d = g_desk;
  if (!d || !rgba || !width || !height || pitch < width * 4) return;
  std::lock_guard<std::mutex> hold(d->frameLock);
  // Rows are packed while copying, because a source row may be longer than its pixels: at width
  // 1280 a row takes 5120 bytes, and with a pitch of 5376 the last 256 are skipped.
  d->frame.resize(size_t(width) * height * 4);
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(&d->frame[size_t(y) * width * 4], rgba + size_t(y) * pitch, size_t(width) * 4);
  d->frameW = width;
  d->frameH = height;
  d->frameFresh = true;
}

// The shown frame into the renderer's buffer: the frame keeps its shape,
// bars fill what a window of another shape leaves.
void DrawShown(Desktop* d) {
  int ww = 0, wh = 0;
  SDL_GetRendererOutputSize(d->renderer, &ww, &wh);
  SDL_Rect to{0, 0, ww, wh};
  if (ww > 0 && wh > 0 && d->shownW && d->shownH) {
    if (int64_t(ww) * d->shownH > int64_t(wh) * d->shownW) {
      to.w = int(int64_t(wh) * d->shownW / d->shownH);
      to.x = (ww - to.w) / 2;
    } else {
      to.h = int(int64_t(ww) * d->shownH / d->shownW);
      to.y = (wh - to.h) / 2;
    }
  }
  SDL_SetRenderDrawColor(d->renderer, 0, 0, 0, 255);
  // The clear paints the bars, and it must come before the copy, which covers the picture's
  // rectangle alone.
  SDL_RenderClear(d->renderer);
  if (d->texture) SDL_RenderCopy(d->renderer, d->texture, nullptr, &to);
}

void ShowNewestFrame(Desktop* d) {
  {
    std::lock_guard<std::mutex> hold(d->frameLock);
    if (!d->frameFresh) return;
    d->frameFresh = false;
    // Swapping exchanges the buffers without copying pixels, so the presenting thread waits only
    // briefly, and the old shown buffer is reused for its next frame. The slower texture work
    // follows after the lock is released.
    d->shown.swap(d->frame);
    d->shownW = d->frameW;
    d->shownH = d->frameH;
  }
  // The texture is kept until the frame's size changes. If creating it fails, the stored size goes
  // to 0 and this frame is dropped; the next new frame tries again.
  if (!d->texture || d->textureW != int32_t(d->shownW) || d->textureH != int32_t(d->shownH)) {
    if (d->texture) SDL_DestroyTexture(d->texture);
    d->texture = SDL_CreateTexture(d->renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                   int(d->shownW), int(d->shownH));
    d->textureW = d->texture ? int32_t(d->shownW) : 0;
    d->textureH = d->texture ? int32_t(d->shownH) : 0;
  }
  if (!d->texture) return;
  // The window shows itself with the first frame, at that frame's size
  // (a full-screen window has the monitor's).
  if (!d->visible) {
    // A mode of -1, when the program has no window yet, is treated like a windowed one.
    if (d->displayMode == 2 || d->displayMode < 0) SDL_SetWindowSize(d->window, int(d->shownW), int(d->shownH));
    SDL_ShowWindow(d->window);
    d->visible = true;
  }
  // SDL names packed formats from the highest bits down, so ABGR8888 means the bytes R, G, B, A in
  // memory on a little-endian machine, which is the order the frames arrive in.
  SDL_UpdateTexture(d->texture, nullptr, d->shown.data(), int(d->shownW * 4));
  DrawShown(d);
  SDL_RenderPresent(d->renderer);
  ++d->framesShown;
}

// ---- display modes ---------------------------------------------------------------

// The monitor's modes (the window's display) become the monitor stand-in's,
// so the game's display list offers what the monitor offers; the desktop
// mode is its size.
void ReadMonitorModes(Desktop* d) {
  SDL_DisplayMode desk;
  if (SDL_GetDesktopDisplayMode(0, &desk) != 0 || desk.w <= 0 || desk.h <= 0) return;
  std::vector<PlatDisplayMode> modes;
  const int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) != 0 || m.w <= 0 || m.h <= 0) continue;
    d->monitorModes.push_back(m);
    // A format such as RGB888 has 24 colour bits but takes 4 bytes a pixel; it is reported as 32
    // bits, by its storage.
    const uint32_t bits = SDL_BYTESPERPIXEL(m.format) >= 4 ? 32u : uint32_t(SDL_BITSPERPIXEL(m.format));
    modes.push_back(PlatDisplayMode{bits, m.w, m.h, 0, uint8_t(m.refresh_rate == desk.refresh_rate ? 1 : 0)});
  }
  // The list must not be empty, as its first entry is printed below, so the desktop mode itself
  // stands in when SDL gives no usable one.
  if (modes.empty()) {
    d->monitorModes.push_back(desk);
    modes.push_back(PlatDisplayMode{32, desk.w, desk.h, 0, 1});
  }
  PlatDisplay_SetMonitor(desk.w, desk.h, modes.data(), uint32_t(modes.size()));
  std::fprintf(stderr, "quillfen: the monitor is %d x %d with %u modes, %d x %d the largest\n", desk.w, desk.h,
               uint32_t(modes.size()), modes.front().width, modes.front().height);
}

// The display mode the program's window asks for by its styles: topmost
// popup full screen, popup borderless, else windowed.
int32_t WantedDisplayMode() {
  const uint32_t w = PlatWindow_First();
  if (!w) return -1;
  const uint32_t style = PlatWindow_Style(w), ex = PlatWindow_ExStyle(w);
  if (style & kPlatStylePopup) return (ex & kPlatExStyleTopmost) ? 0 : 1;
  return 2;
}

// Switches the desktop window to the program window's display mode: full
// screen in the monitor's mode of the monitor stand-in's size, a borderless
// window over the monitor, or an ordinary window of the client size.
void FollowDisplayMode(Desktop* d) {
  const int32_t wanted = WantedDisplayMode();
  if (wanted < 0 || wanted == d->displayMode) return;
  d->displayMode = wanted;
  if (wanted == 0) {
    const PlatRect r = PlatDisplay_MonitorRect(kPlatMonitorId);
    SDL_DisplayMode mode{};
    SDL_DisplayMode ask{};
    ask.w = r.right - r.left;
    ask.h = r.bottom - r.top;
    // The mode has to be chosen before going full screen, since SDL switches the monitor to the
    // window's stored display mode. If no close mode is found, the one stored earlier is used.
    if (SDL_GetClosestDisplayMode(0, &ask, &mode)) SDL_SetWindowDisplayMode(d->window, &mode);
    SDL_SetWindowFullscreen(d->window, SDL_WINDOW_FULLSCREEN);
  } else if (wanted == 1) {
    // This form covers the monitor in the desktop's own mode, without switching resolution.
    SDL_SetWindowFullscreen(d->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(d->window, 0);
    SDL_SetWindowBordered(d->window, SDL_TRUE);
    int32_t w = 0, h = 0;
    if (PlatWindow_GetSize(PlatWindow_First(), &w, &h) && w > 0 && h > 0) SDL_SetWindowSize(d->window, w, h);
  }
  const uint32_t flags = SDL_GetWindowFlags(d->window);
  // The desktop form's flag contains the plain full-screen bit, so its whole value is tested
  // first; the other order would report both as "full screen".
  const char* sdl = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP ? "full-screen desktop"
                    : (flags & SDL_WINDOW_FULLSCREEN)                                     ? "full screen"
                    : (flags & SDL_WINDOW_BORDERLESS)                                     ? "borderless"
                                                                                          : "bordered";
  static const char* const kModes[3] = {"full screen", "borderless", "windowed"};
  std::fprintf(stderr, "quillfen: window %s (SDL window %s)\n", kModes[wanted], sdl);
}

// ---- sound -----------------------------------------------------------------------

void OnSound(const float* samples, uint32_t frames, uint32_t channels, uint32_t rate) {
  Desktop* d = g_desk;
  if (!d || !d->audio || channels != d->audioChannels || rate != d->audioRate) return;
  // A run faster than real time (a fixed step) would queue without end:
  // past half a second queued, the newest sound is dropped.
  const uint32_t limit = rate * channels * uint32_t(sizeof(float)) / 2;
  // At 48000 Hz and two channels the limit is 48000 * 2 * 4 / 2 = 192000 bytes. It is tested
  // before the new block is added, so the queue may exceed it by one block.
  if (SDL_GetQueuedAudioSize(d->audio) > limit) return;
  if (SDL_QueueAudio(d->audio, samples, frames * channels * uint32_t(sizeof(float))) == 0)
    d->soundFramesQueued += frames;
}

// A missing sound device is no error for the window: the message is printed, audio stays 0 and no
// sink is registered.
void OpenSound(Desktop* d) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "quillfen: -window: no sound device: %s\n", SDL_GetError());
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  // No callback is set, so SDL plays what is queued. The final 0 forbids changes to the wanted
  // format; SDL converts where the hardware differs.
  d->audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!d->audio) {
    std::fprintf(stderr, "quillfen: -window: no sound device: %s\n", SDL_GetError());
    return;
  }
  d->audioRate = uint32_t(have.freq);
  d->audioChannels = have.channels;
  std::snprintf(d->soundDriver, sizeof d->soundDriver, "%s", SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "");
  PlatAudio_SetOutputSink(&OnSound);
  // A device opens paused, and queued sound is not played until this call.
  SDL_PauseAudioDevice(d->audio, 0);
}

// ---- pads ------------------------------------------------------------------------

// The controller's buttons and their bits in the pad's state.
const struct PadButton {
  SDL_GameControllerButton b;
  uint16_t bit;
} kPadButtons[] = {{SDL_CONTROLLER_BUTTON_DPAD_UP, kPlatPadDPadUp},
                   {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPlatPadDPadDown},
                   {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPlatPadDPadLeft},
                   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPlatPadDPadRight},
                   {SDL_CONTROLLER_BUTTON_START, kPlatPadStart},
                   {SDL_CONTROLLER_BUTTON_BACK, kPlatPadBack},
                   {SDL_CONTROLLER_BUTTON_LEFTSTICK, kPlatPadLeftThumb},
                   {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kPlatPadRightThumb},
                   {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kPlatPadLeftShoulder},
                   {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kPlatPadRightShoulder},
                   {SDL_CONTROLLER_BUTTON_A, kPlatPadA},
                   {SDL_CONTROLLER_BUTTON_B, kPlatPadB},
                   {SDL_CONTROLLER_BUTTON_X, kPlatPadX},
                   {SDL_CONTROLLER_BUTTON_Y, kPlatPadY}};

// A button without a place in the pad's state, such as the guide button, gives 0, which changes
// nothing when it is or-ed in.
uint16_t PadBit(uint8_t button) {
  for (const PadButton& k : kPadButtons)
    if (k.b == button) return k.bit;
  return 0;
}

int16_t Axis(SDL_GameController* c, SDL_GameControllerAxis a, bool flip) {
  const int32_t v = SDL_GameControllerGetAxis(c, a);
  // Plain negation would turn -32768 into 32768, which does not fit 16 bits. With -v - 1 the ends
  // trade places exactly: -32768 becomes 32767 and 32767 becomes -32768.
  const int32_t f = flip ? -v - 1 : v;  // down is positive on the device, up on the pad
  return int16_t(f < -32768 ? -32768 : f > 32767 ? 32767 : f);
}

// Builds the pad's state from the device and passes it on only when it differs from the last one
// passed on.
void ReadPad(Desktop* d, uint32_t user) {
  SDL_GameController* c = d->pads[user];
  if (!c) return;
  PlatPadState s{};
  for (const PadButton& k : kPadButtons)
    if (SDL_GameControllerGetButton(c, k.b)) s.buttons = uint16_t(s.buttons | k.bit);
  // A button pressed since the last read counts as down for this read even
  // when it is up again (a press shorter than a frame); the next read has
  // the device's own state.
  s.buttons = uint16_t(s.buttons | d->pressedSinceRead[user]);
  // Cleared once it has been used, so a short tap gives one read with the button down, and the
  // following read differs and reports the release.
  d->pressedSinceRead[user] = 0;
  s.thumbLX = Axis(c, SDL_CONTROLLER_AXIS_LEFTX, false);
  s.thumbLY = Axis(c, SDL_CONTROLLER_AXIS_LEFTY, true);
  s.thumbRX = Axis(c, SDL_CONTROLLER_AXIS_RIGHTX, false);
  s.thumbRY = Axis(c, SDL_CONTROLLER_AXIS_RIGHTY, true);
  // SDL's triggers run from 0 to 32767 and the pad's from 0 to 255: fully pulled gives 255, and
  // 16384 gives 127, rounded down.
  s.leftTrigger = uint8_t(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) * 255 / 32767);
  s.rightTrigger = uint8_t(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) * 255 / 32767);
  const PlatPadState& was = d->lastState[user];
  // Compares from `buttons` on, which leaves the packet number out; with it the states would
  // differ after the first report. The new number is one above the old, so an unchanged number
  // tells a reader that nothing moved.
  if (d->stateKnown[user] && std::memcmp(&was.buttons, &s.buttons, sizeof s - offsetof(PlatPadState, buttons)) == 0)
    return;
  s.packet = was.packet + 1;
  d->lastState[user] = s;
  d->stateKnown[user] = true;
  PlatPad_SetInput(user, s);
}

// The game's motor speeds until it writes others (a second at most, so a
// pad never keeps shaking after the game stopped writing).
void OnVibration(uint32_t user, uint16_t low, uint16_t high) {
  Desktop* d = g_desk;
  if (d && user < kPlatPadCount && d->pads[user]) SDL_GameControllerRumble(d->pads[user], low, high, 1000);
}

// A virtual device goes to the user whose script attached it. A real controller takes the first
// user that has neither a pad nor a virtual device, and is ignored when there is none.
void PadAdded(Desktop* d, int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  // A scripted pad's virtual device takes its own user.
  int32_t user = -1;
  for (uint32_t u = 0; u < kPlatPadCount && user < 0; ++u)
    if (d->virtualIndex[u] == deviceIndex && !d->pads[u]) user = int32_t(u);
  for (uint32_t u = 0; u < kPlatPadCount && user < 0; ++u)
    if (!d->pads[u] && d->virtualIndex[u] < 0) user = int32_t(u);
  if (user < 0) return;
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (!c) return;
  d->pads[user] = c;
  // The device index is needed just to open the controller. Later events name it by its instance
  // id, so that is what is kept.
  d->padIds[user] = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  // Forgets the state of an earlier pad in this place, so the new one's first read is reported and
  // no old button press carries over.
  d->stateKnown[user] = false;
  d->pressedSinceRead[user] = 0;
  // Motor capabilities are set before the pad is marked connected, and the device-change message
  // follows last, when both are in place.
  if (SDL_GameControllerHasRumble(c)) PlatPad_SetCaps(uint32_t(user), 0xFFFF, 0xFFFF);
  PlatPad_SetConnected(uint32_t(user), true);
  PlatWindow_InjectDeviceChange();
}

// `id` is an instance id, not a device index, and is matched against the ids noted when the pads
// were added.
void PadRemoved(Desktop* d, SDL_JoystickID id) {
  for (uint32_t u = 0; u < kPlatPadCount; ++u) {
    if (!d->pads[u] || d->padIds[u] != id) continue;
    SDL_GameControllerClose(d->pads[u]);
    d->pads[u] = nullptr;
    PlatPad_SetConnected(u, false);
    PlatWindow_InjectDeviceChange();
  }
}

void SetVirtualState(Desktop* d, uint32_t user, const PlatPadState& s);

// The scripted pad as a virtual game controller: its buttons and axes in
// the controller's own order, so the standard mapping reads them back.
bool VirtualPad(Desktop* d, uint32_t user, bool connect) {
  if (connect && d->virtualIndex[user] < 0) {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) return false;
    d->virtualIndex[user] = index;
    d->virtualPads[user] = SDL_JoystickOpen(index);
    if (!d->virtualPads[user]) return false;
    // The axes need an explicit rest state: a trigger's range is -32768 to 32767, so one left at 0
    // would read as half pulled.
    SetVirtualState(d, user, PlatPadState{});
  } else if (!connect && d->virtualIndex[user] >= 0) {
    // The joystick is closed before its device is detached.
    if (d->virtualPads[user]) SDL_JoystickClose(d->virtualPads[user]);
    SDL_JoystickDetachVirtual(d->virtualIndex[user]);
    d->virtualPads[user] = nullptr;
    d->virtualIndex[user] = -1;
  }
  return true;
}

// Writes the whole state, not a difference, so buttons missing from `s` are released. The vertical
// sticks use the same flip as Axis, which undoes it on reading: 100 goes out as -101 and comes
// back as 100.
void SetVirtualState(Desktop* d, uint32_t user, const PlatPadState& s) {
  SDL_Joystick* j = d->virtualPads[user];
  if (!j) return;
  for (const PadButton& k : kPadButtons) SDL_JoystickSetVirtualButton(j, k.b, (s.buttons & k.bit) ? 1 : 0);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, s.thumbLX);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, int16_t(-int32_t(s.thumbLY) - 1));
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_RIGHTX, s.thumbRX);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_RIGHTY, int16_t(-int32_t(s.thumbRY) - 1));
  // A trigger's axis runs over the whole range, released at its bottom.
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERLEFT, int16_t(-32768 + s.leftTrigger * 65535 / 255));
  // 65535 / 255 is exactly 257, so each trigger step moves the axis by 257: 0 gives -32768, 128
  // gives 128 and 255 gives 32767.
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, int16_t(-32768 + s.rightTrigger * 65535 / 255));
  // The change reaches the queue as the controller's events now, as a real
  // controller's driver sends them: a press and release in one frame is two
  // events and a released state by the frame's read.
  SDL_JoystickUpdate();
}

// ---- scripted input --------------------------------------------------------------

bool PushScripted(const PlatInputEvent& e) {
  Desktop* d = g_desk;
  if (!d || !d->open) return false;
  SDL_Event ev{};
  const Uint32 windowId = SDL_GetWindowID(d->window);
  switch (e.kind) {
    case kPlatInputKey: {
      const SDL_Scancode sc = ScancodeOf(e.code);
      // HandleEvent will turn the scancode back into a key code, so the event is taken only if
      // that round trip returns the code the script asked for.
      if (sc == SDL_SCANCODE_UNKNOWN || VirtualKeyOf(sc) != e.code) return false;
      ev.type = e.down ? SDL_KEYDOWN : SDL_KEYUP;
      ev.key.windowID = windowId;
      ev.key.state = e.down ? SDL_PRESSED : SDL_RELEASED;
      // Tells HandleEvent not to add the character for Enter, Tab and the like; a script sends its
      // characters as events of their own.
      ev.key.padding2 = kScriptedMark;
      ev.key.keysym.scancode = sc;
      ev.key.keysym.sym = SDL_GetKeyFromScancode(sc);
      break;
    }
    case kPlatInputChar: {
      // One UTF-16 unit as UTF-8 (a lone surrogate is fed directly).
      const uint32_t c = e.code;
      if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) return false;
      ev.type = SDL_TEXTINPUT;
      ev.text.windowID = windowId;
      char* t = ev.text.text;
      // For example 0x20AC becomes the three bytes E2 82 AC. Three bytes are enough for any single
      // UTF-16 unit; a zero or half of a surrogate pair was refused above.
      if (c < 0x80) {
        t[0] = char(c);
      } else if (c < 0x800) {
        t[0] = char(0xC0 | (c >> 6));
        t[1] = char(0x80 | (c & 0x3F));
      } else {
        t[0] = char(0xE0 | (c >> 12));
        t[1] = char(0x80 | ((c >> 6) & 0x3F));
        t[2] = char(0x80 | (c & 0x3F));
      }
      break;
    }
    case kPlatInputMouseMove:
      ev.type = SDL_MOUSEMOTION;
      ev.motion.windowID = windowId;
      ev.motion.xrel = e.x;
      ev.motion.yrel = e.y;
      break;
    case kPlatInputMouseButton: {
      static const uint8_t kButtons[5] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1,
                                          SDL_BUTTON_X2};
      if (e.index >= 5) return false;
      ev.type = e.down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      ev.button.windowID = windowId;
      ev.button.button = kButtons[e.index];
      ev.button.state = e.down ? SDL_PRESSED : SDL_RELEASED;
      ev.button.clicks = 1;
      break;
    }
    case kPlatInputMouseWheel:
      // Whole notches go through the window; a part of one is fed directly.
      if (e.x % 120 != 0) return false;
      ev.type = SDL_MOUSEWHEEL;
      ev.wheel.windowID = windowId;
      ev.wheel.y = e.x / 120;
      break;
    case kPlatInputPadConnect:
      return VirtualPad(d, e.index, e.down != 0);
    case kPlatInputPadButton:
    case kPlatInputPadStick:
    case kPlatInputPadTrigger:
      // A script may use a pad without connecting it first; the virtual device is then attached on
      // demand. The event carries the pad's full state, so button, stick and trigger events are
      // all handled alike.
      if (d->virtualIndex[e.index] < 0 && !VirtualPad(d, e.index, true)) return false;
      SetVirtualState(d, e.index, e.pad);
      return true;
    case kPlatInputClose:
      ev.type = SDL_QUIT;
      break;
    case kPlatInputResize:
      SDL_SetWindowSize(d->window, e.x, e.y);
      return true;
    default:
      return false;
  }
  // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative value on
  // failure.
  return SDL_PushEvent(&ev) == 1;
}

// ---- events ----------------------------------------------------------------------

void InjectMouse(int32_t dx, int32_t dy, uint16_t buttonFlags, int16_t wheel) {
  PlatRawMouse m{};
  m.x = dx;
  m.y = dy;
  m.buttonFlags = buttonFlags;
  m.wheelDelta = wheel;
  PlatRawInput_InjectMouse(m, true);
}

// The positions match kButtons in PushScripted, so a scripted button comes back with its own
// index. 5 means a button with no place in the raw mouse flags, and the caller skips it.
uint32_t ButtonIndex(uint8_t b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return 5;
  }
}

// Translates one SDL event into the platform's injected input; kinds not listed are ignored.
// Controller buttons are just noted here, and their state is delivered by ReadPad after the queue
// is drained.
void HandleEvent(Desktop* d, const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_QUIT:
      PlatWindow_InjectClose();
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const uint32_t vk = VirtualKeyOf(ev.key.keysym.scancode);
      if (!vk) return;
      const bool down = ev.type == SDL_KEYDOWN;
      // The key goes in before its character. Repeats that SDL sends for a held key pass through
      // as further presses.
      PlatWindow_InjectKey(vk, down);
      // The characters the desktop's text input does not give.
      if (down && ev.key.padding2 != kScriptedMark && (vk == 0x08 || vk == 0x09 || vk == 0x0D || vk == 0x1B))
        PlatWindow_InjectChar(uint16_t(vk));
      return;
    }
    case SDL_TEXTINPUT: {
      // UTF-8 into UTF-16 units, one character message each.
      const unsigned char* t = reinterpret_cast<const unsigned char*>(ev.text.text);
      for (size_t i = 0; i < sizeof ev.text.text && t[i];) {
        uint32_t c = t[i], extra = 0;
        // The lead byte tells how many continuation bytes follow, and its marker bits are masked
        // off. A continuation byte with no lead is skipped, and a sequence cut short ends at the
        // first byte that doesn't belong to it.
        if (c >= 0xF0) c &= 0x07, extra = 3;
        else if (c >= 0xE0) c &= 0x0F, extra = 2;
        else if (c >= 0xC0) c &= 0x1F, extra = 1;
        else if (c >= 0x80) {
          ++i;
          continue;
        }
        ++i;
        for (uint32_t k = 0; k < extra && i < sizeof ev.text.text && (t[i] & 0xC0) == 0x80; ++k, ++i)
          c = (c << 6) | (t[i] & 0x3F);
        if (c >= 0x10000) {
          // Code points above 0xFFFF need two units. 0x1F600 less 0x10000 is 0xF600; its upper ten
          // bits give 0xD83D and its lower ten 0xDE00.
          c -= 0x10000;
          PlatWindow_InjectChar(uint16_t(0xD800 | (c >> 10)));
          PlatWindow_InjectChar(uint16_t(0xDC00 | (c & 0x3FF)));
        } else if (c) {
          PlatWindow_InjectChar(uint16_t(c));
        }
      }
      return;
    }
    case SDL_MOUSEMOTION:
      if (ev.motion.xrel || ev.motion.yrel) InjectMouse(ev.motion.xrel, ev.motion.yrel, 0, 0);
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const uint32_t i = ButtonIndex(ev.button.button);
      // Each button owns two neighbouring bits, the press first and then the release: left gives 1
      // and 2, right 4 and 8, and a middle release is 1 << (2 * 2 + 1) = 0x20.
      if (i < 5) InjectMouse(0, 0, uint16_t(1u << (2 * i + (ev.type == SDL_MOUSEBUTTONDOWN ? 0 : 1))), 0);
      return;
    }
    case SDL_MOUSEWHEEL:
      if (ev.wheel.y) InjectMouse(0, 0, kPlatRawWheel, int16_t(ev.wheel.y * 120));
      return;
    case SDL_CONTROLLERBUTTONDOWN:
      // Remembers presses only. A release needs no note, as ReadPad asks the device for its
      // current state.
      for (uint32_t u = 0; u < kPlatPadCount; ++u)
        if (d->pads[u] && d->padIds[u] == ev.cbutton.which)
          d->pressedSinceRead[u] = uint16_t(d->pressedSinceRead[u] | PadBit(ev.cbutton.button));
      return;
    case SDL_CONTROLLERDEVICEADDED:
      // For an added device `which` is a device index, while for a removed one it is an instance
      // id, hence the different parameters of the two functions.
      PadAdded(d, ev.cdevice.which);
      return;
    case SDL_CONTROLLERDEVICEREMOVED:
      PadRemoved(d, ev.cdevice.which);
      return;
    case SDL_WINDOWEVENT:
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: PlatWindow_InjectActivate(true); return;
        case SDL_WINDOWEVENT_FOCUS_LOST: PlatWindow_InjectActivate(false); return;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // A full-screen or borderless window takes the monitor's size: no
          // drag of the user's.
          if (d->displayMode == 2 || d->displayMode < 0) PlatWindow_InjectDrag(ev.window.data1, ev.window.data2);
          return;
        case SDL_WINDOWEVENT_MINIMIZED: PlatWindow_InjectMinimise(true); return;
        case SDL_WINDOWEVENT_RESTORED: PlatWindow_InjectMinimise(false); return;
        case SDL_WINDOWEVENT_CLOSE: PlatWindow_InjectClose(); return;
        default: return;
      }
    default:
      return;
  }
}

// A message box over the window: it waits for the user's OK. The window is
// its parent once shown.
int32_t ShowMessageBox(const char* caption, const char* text, uint32_t flags) {
  Uint32 icon = 0;
  // The icon kind sits in bits 4 to 7 of the flags; other values show no icon.
  switch (flags & 0xF0u) {
    case kPlatMsgBoxIconError: icon = SDL_MESSAGEBOX_ERROR; break;
    case kPlatMsgBoxIconWarning: icon = SDL_MESSAGEBOX_WARNING; break;
    case kPlatMsgBoxIconInformation: icon = SDL_MESSAGEBOX_INFORMATION; break;
    default: break;
  }
  SDL_Window* parent = nullptr;
  // The window stays hidden until its first frame, so a box shown earlier has no parent. It also
  // works with no desktop open.
  if (g_desk && g_desk->window && (SDL_GetWindowFlags(g_desk->window) & SDL_WINDOW_SHOWN)) parent = g_desk->window;
  if (SDL_ShowSimpleMessageBox(icon, caption, text, parent) != 0) return 0;
  return kPlatMsgBoxOk;
}

}  // namespace

bool PlatDesktop_Available() { return true; }

// Opens the window once; a further call returns true and changes nothing. On failure `why` gets
// the reason and what was created is taken down again.
bool PlatDesktop_Open(const char* title, int32_t width, int32_t height, char* why, uint32_t whySize) {
  if (g_desk) return true;
  const char* x = SDL_getenv("DISPLAY");
  const char* w = SDL_getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as not set.
  if ((!x || !*x) && (!w || !*w)) {
    Why(why, whySize, "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)", nullptr);
    return false;
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    Why(why, whySize, "no display", SDL_GetError());
    return false;
  }
  Desktop* d = new Desktop();
  // Created hidden, and in a default size when none is given; ShowNewestFrame sizes and shows it
  // with the first picture.
  d->window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width > 0 ? width : 1280,
                               height > 0 ? height : 720, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (d->window) d->renderer = SDL_CreateRenderer(d->window, -1, 0);
  if (!d->window || !d->renderer) {
    // SDL's error text is copied before the clean-up calls, which could replace it.
    Why(why, whySize, "the window could not be opened", SDL_GetError());
    if (d->window) SDL_DestroyWindow(d->window);
    delete d;
    SDL_Quit();
    return false;
  }
  d->open = true;
  // Set before the callbacks are registered, because they find the desktop through this pointer
  // and do nothing while it is null.
  g_desk = d;
  SDL_StartTextInput();
  ReadMonitorModes(d);
  OpenSound(d);
  gpu::SetPresentSink(&OnPresent);
  PlatInputScript_SetSink(&PushScripted);
  PlatPad_SetVibrationSink(&OnVibration);
  PlatSys_SetMessageBoxPresenter(&ShowMessageBox);
  return true;
}

bool PlatDesktop_IsOpen() { return g_desk && g_desk->open; }

// Call it regularly from the thread that opened the window, as SDL requires for events and video.
// The display mode comes first so that size events caused by a switch are judged by the new mode,
// and the queue is drained before the pads are read so that short button presses are included.
void PlatDesktop_Pump() {
  Desktop* d = g_desk;
  if (!d) return;
  SDL_Event ev;
  FollowDisplayMode(d);
  while (SDL_PollEvent(&ev)) HandleEvent(d, ev);
  for (uint32_t u = 0; u < kPlatPadCount; ++u) ReadPad(d, u);
  // While the game hides the cursor (the player's look) and the window has
  // the keyboard, the mouse is held in it and reports motion only, so the
  // view turns on without the pointer stopping at the screen's edge.
  const bool hold = PlatCursor_ShowCount() < 0 && (SDL_GetWindowFlags(d->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
  // SDL is called only on a change. If the call fails, mouseHeld keeps its old value and the next
  // pump tries again.
  if (hold != d->mouseHeld && SDL_SetRelativeMouseMode(hold ? SDL_TRUE : SDL_FALSE) == 0) d->mouseHeld = hold;
  ShowNewestFrame(d);
}

void PlatDesktop_Close() {
  Desktop* d = g_desk;
  if (!d) return;
  // The callbacks go first, so that the platform layer stops handing over work before the objects
  // behind it are destroyed.
  PlatSys_SetMessageBoxPresenter(nullptr);
  PlatInputScript_SetSink(nullptr);
  PlatPad_SetVibrationSink(nullptr);
  gpu::SetPresentSink(nullptr);
  PlatAudio_SetOutputSink(nullptr);
  if (d->mouseHeld) SDL_SetRelativeMouseMode(SDL_FALSE);
  if (d->audio) SDL_CloseAudioDevice(d->audio);
  for (uint32_t u = 0; u < kPlatPadCount; ++u) {
    // The controller opened on a virtual device is closed before the device itself is detached.
    if (d->pads[u]) SDL_GameControllerClose(d->pads[u]);
    VirtualPad(d, u, false);
  }
  // Released in reverse order of creation, since the texture belongs to the renderer and the
  // renderer to the window.
  if (d->texture) SDL_DestroyTexture(d->texture);
  SDL_DestroyRenderer(d->renderer);
  SDL_DestroyWindow(d->window);
  g_desk = nullptr;
  delete d;
  SDL_Quit();
}

uint32_t PlatDesktop_FramesShown() { return g_desk ? g_desk->framesShown : 0; }

// Counts sound accepted into the queue, whether or not it has been played: 96000 frames at 48000
// Hz give 2.0. Dropped blocks are not included.
double PlatDesktop_SoundSeconds() {
  Desktop* d = g_desk;
  return d && d->audioRate ? double(d->soundFramesQueued) / d->audioRate : 0.0;
}

void PlatDesktop_WindowSize(int32_t* width, int32_t* height) {
  int w = 0, h = 0;
  if (g_desk) SDL_GetWindowSize(g_desk->window, &w, &h);
  *width = w;
  *height = h;
}

const char* PlatDesktop_VideoDriver() {
  const char* v = g_desk ? SDL_GetCurrentVideoDriver() : nullptr;
  return v ? v : "";
}
const char* PlatDesktop_SoundDriver() { return g_desk ? g_desk->soundDriver : ""; }

// Reads the window's picture, bars included, at the renderer's size and not the frame's. On
// success the caller owns the buffer and frees it with delete[]; on failure the outputs are left
// untouched.
bool PlatDesktop_ReadShownPixels(uint8_t** rgba, uint32_t* width, uint32_t* height) {
  Desktop* d = g_desk;
  if (!d || !d->framesShown || !d->renderer) return false;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(d->renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  // Drawn afresh because the back buffer's content is undefined after a present. Nothing is
  // presented here, so the window does not change.
  DrawShown(d);
  uint8_t* pixels = new uint8_t[size_t(w) * h * 4];
  if (SDL_RenderReadPixels(d->renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, pixels, w * 4) != 0) {
    delete[] pixels;
    return false;
  }
  *rgba = pixels;
  *width = uint32_t(w);
  *height = uint32_t(h);
  return true;
}

#else  // no desktop in this build

// Without SDL2 the same functions exist with neutral answers, so callers need no conditional code
// of their own.
bool PlatDesktop_Available() { return false; }
// Always fails and gives the reason, if the caller passed a buffer for it.
bool PlatDesktop_Open(const char*, int32_t, int32_t, char* why, uint32_t whySize) {
  if (why && whySize) std::snprintf(why, whySize, "this build has no desktop window (SDL2 was not found)");
  return false;
}
bool PlatDesktop_IsOpen() { return false; }
void PlatDesktop_Pump() {}
void PlatDesktop_Close() {}
uint32_t PlatDesktop_FramesShown() { return 0; }
double PlatDesktop_SoundSeconds() { return 0.0; }
void PlatDesktop_WindowSize(int32_t* width, int32_t* height) { *width = *height = 0; }
const char* PlatDesktop_VideoDriver() { return ""; }
const char* PlatDesktop_SoundDriver() { return ""; }
bool PlatDesktop_ReadShownPixels(uint8_t**, uint32_t*, uint32_t*) { return false; }

#endif
