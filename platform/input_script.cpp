/*
 * Turns a text of timed input events into a list ordered by frame and plays it back as frames go
 * by. Loading splits each line into words, checks the frame number and has ParseEvent fill an
 * InputEvent; the new list replaces the held one only once the whole text has parsed. Feeding
 * moves a cursor along the list and passes each due event to Apply, which offers it to the sink,
 * if one is set, and otherwise calls the window, raw input or pad functions itself. Events, cursor
 * and pad states share the global g_script with no lock, so calls must not overlap between
 * threads.
 */
#include "platform/input_script.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pad.h"
#include "platform/window.h"

namespace {

// The values equal those of PlatInputKind, so Apply can copy a kind into the sink's event
// unconverted.
enum InputEventKind : uint8_t {
  kEventKey = kPlatInputKey,
  kEventChar = kPlatInputChar,
  kEventMouseMove = kPlatInputMouseMove,
  kEventMouseButton = kPlatInputMouseButton,
  kEventMouseWheel = kPlatInputMouseWheel,
  kEventPadConnect = kPlatInputPadConnect,
  kEventPadButton = kPlatInputPadButton,
  kEventPadStick = kPlatInputPadStick,
  kEventPadTrigger = kPlatInputPadTrigger,
  kEventClose = kPlatInputClose,
  kEventResize = kPlatInputResize,
  kEventMouseAt = kPlatInputMouseAt,
};

// One parsed line. Which fields count depends on kind, and the rest stay zero. Stick and trigger
// events hold the pad in index and the side in down (0 left, 1 right), since index is already
// taken by the pad number.
struct InputEvent {
  uint32_t frame;
  uint8_t kind;
  uint8_t index;  // pad user, mouse button, stick or trigger side (0 left, 1 right)
  uint8_t down;   // pressed / connected
  uint32_t code;  // virtual key, character, pad button bits
  int32_t x, y;   // motion, wheel delta, raw stick values, trigger 0..255
};

// Everything that Load and Clear replace together. Events before next have been fed. The pads
// array remembers each pad's full state, because one script line changes just one part of it while
// the pad layer is given the whole.
struct ScriptState {
  std::vector<InputEvent> events;
  size_t next = 0;
  PlatPadState pads[kPlatPadCount] = {};
  bool padConnected[kPlatPadCount] = {};
};
ScriptState g_script;

// Keeps a frame number within 31 bits, so the cast to the event's uint32_t loses nothing.
constexpr int64_t kMaxFrame = 2147483647;
constexpr int64_t kMaxMotion = 65536;

// The words of one line, at most as many as the longest event has.
constexpr uint32_t kMaxWords = 8;
// One slot more than kMaxWords, so a line with too many words still counts as too long instead of
// passing as a shorter valid one. Slots past count are empty strings.
struct Words {
  std::string w[kMaxWords + 1];
  uint32_t count = 0;
};

void SplitWords(const std::string& line, Words* out) {
  size_t at = 0;
  // Stops once nine words are stored; the rest of the line is dropped, and no event form accepts
  // nine.
  while (at < line.size() && out->count <= kMaxWords) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    // Blanks at the end of a line would otherwise add an empty last word.
    if (at >= line.size()) break;
    size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    out->w[out->count++] = line.substr(at, end - at);
    at = end;
  }
}

// A decimal or "0x" hexadecimal integer with an optional sign, inside
// [low, high].
bool ParseInt(const std::string& s, int64_t low, int64_t high, int64_t* out) {
  // On failure out keeps its old value. The sign comes before the prefix, so "-0x10" gives -16,
  // while "-" and "0x" alone fail for want of a digit.
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  uint32_t base = 10;
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int64_t d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return false;
    v = v * base + d;
    // Checked after each digit, so v is at most 2^40 before the next multiplication, and 2^40 * 16
    // + 15 is far inside int64_t. A long run of digits is refused before it can overflow.
    if (v > (int64_t(1) << 40)) return false;  // far past every range here
  }
  if (negative) v = -v;
  if (v < low || v > high) return false;
  *out = v;
  return true;
}

// A decimal fraction ("1", "-0.5", ".25") inside [low, high]; no exponent,
// no locale.
bool ParseFraction(const std::string& s, double low, double high, double* out) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  double v = 0.0, scale = 1.0;
  bool digits = false, point = false;
  // Reads at most 24 characters, sign and point included; a longer word leaves i short of the end
  // and is refused below.
  for (; i < s.size() && i < 24; ++i) {
    const char c = s[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (point) {
        // Each digit after the point weighs a tenth of the one before: ".25" adds 2 * 0.1, then 5
        // * 0.01.
        scale *= 0.1;
        v += (c - '0') * scale;
      } else {
        v = v * 10.0 + (c - '0');
      }
    } else {
      return false;
    }
  }
  // At least one digit is required, on either side of the point: "1." passes, "." and "-" do not.
  if (!digits || i < s.size()) return false;
  if (negative) v = -v;
  if (v < low || v > high) return false;
  *out = v;
  return true;
}

// The two halves scale differently because int16_t reaches one further below zero: -1 gives -32768
// and 1 gives 32767. The cast truncates toward zero, so half is added away from zero first to
// round: 0.5 gives 16383.5, then 16384.
int32_t StickRaw(double v) {
  const double raw = v < 0.0 ? v * 32768.0 : v * 32767.0;
  return int32_t(raw < 0.0 ? raw - 0.5 : raw + 0.5);
}

// A word of the line as a message shows it: quoted, cut to 32 characters,
// control bytes shown as "?" so a script cannot drive the terminal.
std::string Quote(const std::string& word) {
  std::string q = "\"";
  // The cast to uint8_t matters where char is signed: bytes from 0x80 up would be negative there
  // and all turn into "?".
  for (size_t i = 0; i < word.size() && i < 32; ++i) q += (uint8_t(word[i]) < 0x20 || word[i] == 0x7F) ? '?' : word[i];
  if (word.size() > 32) q += "...";
  return q + "\"";
}

bool ParseDownUp(const std::string& s, uint8_t* down) {
  if (s == "down") *down = 1;
  else if (s == "up") *down = 0;
  else return false;
  return true;
}

bool ParseSide(const std::string& s, uint8_t* side) {
  if (s == "left") *side = 0;
  else if (s == "right") *side = 1;
  else return false;
  return true;
}

// Parses the words after the frame number into e; false with the reason.
bool ParseEvent(const Words& w, InputEvent* e, std::string* why) {
  // The caller guarantees at least two words, so the event name in w[1] is present. Each branch
  // checks the word count before it reads further words, and e may be partly filled when the
  // answer is false.
  const uint32_t n = w.count;
  auto fail = [&](const std::string& text) {
    *why = text;
    return false;
  };
  // Demands the exact count, frame number included, and otherwise puts the expected form into the
  // message.
  auto words = [&](uint32_t wanted, const char* form) {
    if (n == wanted) return true;
    *why = std::string(n < wanted ? "too few words: " : "too many words: ") + form;
    return false;
  };
  int64_t v = 0;
  const std::string& what = w.w[1];
  if (what == "key") {
    if (!words(4, "FRAME key down|up CODE")) return false;
    e->kind = kEventKey;
    if (!ParseDownUp(w.w[2], &e->down)) return fail("expected down or up, not " + Quote(w.w[2]));
    if (!ParseInt(w.w[3], 1, 255, &v)) return fail("key codes run from 1 to 255, not " + Quote(w.w[3]));
    e->code = uint32_t(v);
    return true;
  }
  if (what == "char") {
    if (!words(3, "FRAME char C")) return false;
    e->kind = kEventChar;
    const std::string& c = w.w[2];
    // A single visible character is taken as itself, so "5" is the digit 0x35 and not code 5,
    // which is written "0x5". Space and "#" need their codes, 0x20 and 0x23, because splitting and
    // comment removal take them away first.
    if (c.size() == 1 && c[0] > 0x20 && c[0] < 0x7F) {
      e->code = uint8_t(c[0]);
      return true;
    }
    if (!ParseInt(c, 1, 0xFFFF, &v))
      return fail("a character is one visible character or a code from 1 to 0xFFFF, not " + Quote(c));
    e->code = uint32_t(v);
    return true;
  }
  if (what == "mouse") {
    if (n < 3) return fail("too few words: FRAME mouse move|button|wheel ...");
    if (w.w[2] == "move") {
      if (!words(5, "FRAME mouse move DX DY")) return false;
      e->kind = kEventMouseMove;
      int64_t y = 0;
      if (!ParseInt(w.w[3], -kMaxMotion, kMaxMotion, &v) || !ParseInt(w.w[4], -kMaxMotion, kMaxMotion, &y))
        return fail("mouse motion runs from -65536 to 65536");
      e->x = int32_t(v);
      e->y = int32_t(y);
      return true;
    }
    if (w.w[2] == "at") {
      if (!words(5, "FRAME mouse at X Y")) return false;
      e->kind = kEventMouseAt;
      int64_t y = 0;
      if (!ParseInt(w.w[3], 0, kMaxMotion, &v) || !ParseInt(w.w[4], 0, kMaxMotion, &y))
        return fail("a cursor position runs from 0 to 65536");
      e->x = int32_t(v);
      e->y = int32_t(y);
      return true;
    }
    if (w.w[2] == "button") {
      if (!words(5, "FRAME mouse button left|right|middle|x1|x2 down|up")) return false;
      e->kind = kEventMouseButton;
      static const char* const kButtons[5] = {"left", "right", "middle", "x1", "x2"};
      // 5 is one past the last button and marks a name that was not found.
      e->index = 5;
      for (uint8_t b = 0; b < 5; ++b)
        if (w.w[3] == kButtons[b]) e->index = b;
      if (e->index == 5) return fail("unknown mouse button " + Quote(w.w[3]));
      if (!ParseDownUp(w.w[4], &e->down)) return fail("expected down or up, not " + Quote(w.w[4]));
      return true;
    }
    if (w.w[2] == "wheel") {
      if (!words(4, "FRAME mouse wheel DELTA")) return false;
      e->kind = kEventMouseWheel;
      if (!ParseInt(w.w[3], -32768, 32767, &v)) return fail("a wheel delta runs from -32768 to 32767");
      e->x = int32_t(v);
      return true;
    }
    return fail("unknown mouse event " + Quote(w.w[2]));
  }
  if (what == "pad") {
    if (n < 4) return fail("too few words: FRAME pad N connect|disconnect|button|stick|trigger ...");
    if (!ParseInt(w.w[2], 0, kPlatPadCount - 1, &v)) return fail("pads are numbered 0 to 3, not " + Quote(w.w[2]));
    e->index = uint8_t(v);
    const std::string& action = w.w[3];
    if (action == "connect" || action == "disconnect") {
      if (!words(4, "FRAME pad N connect|disconnect")) return false;
      e->kind = kEventPadConnect;
      // Connect and disconnect share one kind; down tells them apart.
      e->down = action == "connect";
      return true;
    }
    if (action == "button") {
      if (!words(6, "FRAME pad N button BITS down|up")) return false;
      e->kind = kEventPadButton;
      // The bits are a mask, so one line may press or release several buttons: 0x3000 covers
      // 0x1000 and 0x2000.
      if (!ParseInt(w.w[4], 1, 0xFFFF, &v)) return fail("pad button bits run from 1 to 0xFFFF, not " + Quote(w.w[4]));
      e->code = uint32_t(v);
      if (!ParseDownUp(w.w[5], &e->down)) return fail("expected down or up, not " + Quote(w.w[5]));
      return true;
    }
    uint8_t side = 0;
    if (action == "stick") {
      if (!words(7, "FRAME pad N stick left|right X Y")) return false;
      e->kind = kEventPadStick;
      if (!ParseSide(w.w[4], &side)) return fail("expected left or right, not " + Quote(w.w[4]));
      double x = 0.0, y = 0.0;
      if (!ParseFraction(w.w[5], -1.0, 1.0, &x) || !ParseFraction(w.w[6], -1.0, 1.0, &y))
        return fail("stick positions run from -1 to 1");
      e->down = side;
      e->x = StickRaw(x);
      e->y = StickRaw(y);
      return true;
    }
    if (action == "trigger") {
      if (!words(6, "FRAME pad N trigger left|right V")) return false;
      e->kind = kEventPadTrigger;
      if (!ParseSide(w.w[4], &side)) return fail("expected left or right, not " + Quote(w.w[4]));
      double t = 0.0;
      if (!ParseFraction(w.w[5], 0.0, 1.0, &t)) return fail("a trigger runs from 0 to 1, not " + Quote(w.w[5]));
      e->down = side;
      // Rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5, cut to 255.
      e->x = int32_t(t * 255.0 + 0.5);
      return true;
    }
    return fail("unknown pad event " + Quote(action));
  }
  if (what == "close") {
    if (!words(2, "FRAME close")) return false;
    e->kind = kEventClose;
    return true;
  }
  if (what == "resize") {
    // The user drags the window's frame to a client size.
    if (!words(4, "FRAME resize WIDTH HEIGHT")) return false;
    int64_t h = 0;
    if (!ParseInt(w.w[2], 1, 16384, &v) || !ParseInt(w.w[3], 1, 16384, &h))
      return fail("a client size runs from 1 to 16384");
    e->kind = kEventResize;
    e->x = int32_t(v);
    e->y = int32_t(h);
    return true;
  }
  return fail("unknown event " + Quote(what));
}

// Both connection records are set before the device change goes out, so a probe it sets off finds
// the new state. The remembered buttons, sticks and triggers are left as they are, even on a
// disconnect.
void ConnectPad(uint32_t user, bool on) {
  g_script.padConnected[user] = on;
  PlatPad_SetConnected(user, on);
  // Plugging a pad in or out reaches the program as a device change, which
  // makes the input layer probe its pads again.
  PlatWindow_InjectDeviceChange();
}

// Kept outside ScriptState so that Load and Clear leave the sink in place.
PlatInputScriptSink g_sink = nullptr;

// e refers into g_script.events, so a sink must not call Load or Clear while it handles an event:
// both replace that list. An event the sink takes ends here; any other goes on to the direct calls
// below.
void Apply(const InputEvent& e) {
  if (g_sink) {
    // The pad member starts zeroed and is filled just for button, stick and trigger events; a
    // connect event carries it empty.
    PlatInputEvent out{e.kind, e.index, e.down, e.code, e.x, e.y, {}};
    if (e.kind == kEventPadButton || e.kind == kEventPadStick || e.kind == kEventPadTrigger) {
      // The sink sees the pad's whole state after the event.
      PlatPadState s = g_script.pads[e.index];
      if (e.kind == kEventPadButton) s.buttons = e.down ? uint16_t(s.buttons | e.code) : uint16_t(s.buttons & ~e.code);
      else if (e.kind == kEventPadStick) {
        (e.down ? s.thumbRX : s.thumbLX) = int16_t(e.x);
        (e.down ? s.thumbRY : s.thumbLY) = int16_t(e.y);
      } else (e.down ? s.rightTrigger : s.leftTrigger) = uint8_t(e.x);
      out.pad = s;
      // The change is made on a copy and stored only when the sink takes the event. If it
      // declines, the direct path applies the same change to the stored state.
      if (g_sink(out)) {
        g_script.pads[e.index] = s;
        return;
      }
    } else if (g_sink(out)) {
      return;
    }
  }
  PlatRawMouse mouse{};
  switch (e.kind) {
    case kEventKey:
      PlatWindow_InjectKey(e.code, e.down != 0);
      return;
    case kEventChar:
      PlatWindow_InjectChar(uint16_t(e.code));
      return;
    case kEventMouseMove:
      mouse.x = e.x;
      mouse.y = e.y;
      PlatRawInput_InjectMouse(mouse, true);
      return;
    case kEventMouseButton:
      // Each button owns two neighbouring bits, press then release: left down is 1, left up 2,
      // right down 4, and x2 up is 1 << 9 = 0x200.
      mouse.buttonFlags = uint16_t(1u << (2 * e.index + (e.down ? 0 : 1)));
      PlatRawInput_InjectMouse(mouse, true);
      return;
    case kEventMouseWheel:
      mouse.buttonFlags = kPlatRawWheel;
      mouse.wheelDelta = int16_t(e.x);
      PlatRawInput_InjectMouse(mouse, true);
      return;
    case kEventPadConnect:
      ConnectPad(e.index, e.down != 0);
      return;
    case kEventClose:
      PlatWindow_InjectClose();
      return;
    case kEventResize:
      PlatWindow_InjectDrag(e.x, e.y);
      return;
    case kEventMouseAt:
      PlatWindow_InjectCursorAt(e.x, e.y);
      return;
    default:
      break;
  }
  // Pad input: a pad that sends input is plugged in.
  if (!g_script.padConnected[e.index]) ConnectPad(e.index, true);
  // A reference, so the change lasts: with 0x1000 held, pressing 0x2000 makes 0x3000, and
  // releasing 0x1000 then leaves 0x2000.
  PlatPadState& s = g_script.pads[e.index];
  if (e.kind == kEventPadButton) {
    s.buttons = e.down ? uint16_t(s.buttons | e.code) : uint16_t(s.buttons & ~e.code);
  } else if (e.kind == kEventPadStick) {
    (e.down ? s.thumbRX : s.thumbLX) = int16_t(e.x);
    (e.down ? s.thumbRY : s.thumbLY) = int16_t(e.y);
  } else if (e.kind == kEventPadTrigger) {
    (e.down ? s.rightTrigger : s.leftTrigger) = uint8_t(e.x);
  }
  PlatPad_SetInput(e.index, s);
}

}  // namespace

bool PlatInputScript_Load(const char* text, uint64_t size, char* why, uint32_t whySize) {
  if (why && whySize) why[0] = 0;
  // Collected apart from g_script, so a bad line leaves the held script and its progress
  // untouched.
  std::vector<InputEvent> events;
  uint64_t at = 0;
  uint32_t number = 0;
  int64_t lastFrame = 0;
  std::string reason;
  while (at < size && reason.empty()) {
    // Blank and comment lines count too, so the number in a message matches the one an editor
    // shows.
    ++number;
    uint64_t end = at;
    while (end < size && text[end] != '\n') ++end;
    uint64_t length = end - at;
    if (length > 0 && text[at + length - 1] == '\r') --length;
    // Measured before the comment is cut off, so a long comment can make a line too long.
    if (length > kPlatInputScriptMaxLine) {
      reason = "longer than " + std::to_string(kPlatInputScriptMaxLine) + " characters";
      break;
    }
    std::string line(text + at, size_t(length));
    // Skips the line end. After a last line without one, at becomes size + 1, which also ends the
    // loop.
    at = end + 1;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    // Looked for after the comment is removed, so a NUL inside a comment is accepted.
    if (line.find('\0') != std::string::npos) {
      reason = "holds a NUL byte";
      break;
    }
    Words w;
    SplitWords(line, &w);
    if (w.count == 0) continue;
    int64_t frame = 0;
    if (!ParseInt(w.w[0], 1, kMaxFrame, &frame)) {
      reason = "a line starts with its frame number, from 1 to 2147483647, not " + Quote(w.w[0]);
      break;
    }
    // Equal frames are allowed and keep their order in the text. Feed depends on this ordering, as
    // it stops at the first event that is not yet due.
    if (frame < lastFrame) {
      reason = "frame " + std::to_string(frame) + " comes after frame " + std::to_string(lastFrame);
      break;
    }
    if (w.count < 2) {
      reason = "frame " + std::to_string(frame) + " names no event";
      break;
    }
    InputEvent e{};
    e.frame = uint32_t(frame);
    if (!ParseEvent(w, &e, &reason)) break;
    lastFrame = frame;
    events.push_back(e);
  }
  if (!reason.empty()) {
    // A message longer than whySize is cut and still ends with a NUL.
    if (why && whySize) std::snprintf(why, whySize, "line %u: %s", number, reason.c_str());
    return false;
  }
  // Must come before the move, since it empties g_script. It also sets the cursor back to the
  // first event. A text without events gets here too and leaves an empty script.
  PlatInputScript_Clear();
  g_script.events = std::move(events);
  return true;
}

// Events of skipped frames are caught up: after frame 5, a call with 8 feeds those of 6, 7 and 8.
// A lower frame number than before feeds nothing again, as the cursor only moves forward. The
// cursor advances before Apply runs, so the event being applied already counts as fed.
void PlatInputScript_Feed(uint32_t frame) {
  while (g_script.next < g_script.events.size() && g_script.events[g_script.next].frame <= frame)
    Apply(g_script.events[g_script.next++]);
}

uint32_t PlatInputScript_EventCount() { return uint32_t(g_script.events.size()); }
uint32_t PlatInputScript_EventsFed() { return uint32_t(g_script.next); }

// Resets just the records kept here; the pad layer is not called, so no disconnect is sent.
void PlatInputScript_Clear() { g_script = ScriptState(); }

// Takes effect from the next event applied; a null sink restores direct feeding.
void PlatInputScript_SetSink(PlatInputScriptSink sink) { g_sink = sink; }
