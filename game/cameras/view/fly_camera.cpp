// The fly camera's frame, its console names, its input bindings and its
// slot file.
#include "game/cameras/view/fly_camera.h"

#include <cmath>
#include <cstring>

#include "animation/services/engine_entity_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "app/input/input_context.h"
#include "app/user_files.h"
#include "foundation/math/quat.h"
#include "foundation/text/text_format.h"
#include "foundation/text/text_parse.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "platform/fs.h"
#include "resources/res_file.h"

namespace {

// About 85 degrees in radians. Stopping short of straight up or down keeps yaw and roll from
// turning about the same axis.
constexpr float kFlyCamPitchLimit = 1.4835298f;
// Compared with a quaternion dot product, which is the cosine of half the angle between two
// rotations, so turns below roughly 0.16 degrees count as no change.
constexpr float kFlyCamSameOrientation = 0.999999f;
constexpr float kFlyCamUnbounded = 3.4028235e38f;
// Longer lines are still read to their end, but the characters past this count are dropped.
constexpr uint32_t kFlyCamLineKept = 1022;
constexpr uint32_t kFlyCamFileLimit = 1u << 20;

// Action numbers.
enum : uint32_t {
  // These numbers index the context's values array and are shared by the keyboard and pad
  // contexts. They must stay below kFlyCamActionCount, which sizes both contexts and the copy
  // FlyCam_Update takes.
  kFlyForward = 0,
  kFlyRight = 1,
  kFlyDown = 2,
  kFlyRoll = 3,
  kFlyPitch = 4,
  kFlyYaw = 5,
  kFlyFast = 6,
  kFlyFaster = 7,
  kFlySlow = 8,
  kFlyResetRoll = 9,
  kFlyToggleInvert = 10,
  kFlyPreviewModifier = 11,
  kFlyPreviewNext = 12,
  kFlyPreviewPrevious = 13,
  kFlyPreviewFlag = 14,
};

struct FlyCamState {
  FlyCamSettings settings;
  FlyCamSlot slots[kFlyCamSlotCount];
  InputContext keyboard;  // its parent is the pad context
  // The pad context is created once; later calls of FlyCam_BindInputs clear and refill it.
  bool padMade = false;
  bool activated = false;
  // Set by the load command and consumed by the next FlyCam_Update, so the camera moves only
  // inside the update.
  bool loadRequested = false;
  bool on = false;
  // Velocities carried from frame to frame while useAccel is on, in the order forward, right,
  // down.
  float smoothMove[3] = {};
  // The same for roll, pitch and yaw.
  float smoothTurn[3] = {};
};

// Built on the first call, so g_slotsAtStart can use it during static initialisation without
// depending on the order of other globals.
FlyCamState& State() {
  static FlyCamState state;
  return state;
}

void ResetSlot(FlyCamSlot* s) {
  s->position = Vec3{0, 0, 0};
  s->orientation = Matrix3_Identity();
}

// Gives each slot a valid rotation before the slot file is read, so a slot the file does not
// mention loads as the origin with no rotation.
struct SlotsAtStart {
  SlotsAtStart() {
    for (FlyCamSlot& s : State().slots) ResetSlot(&s);
  }
} g_slotsAtStart;

// A new view orientation only when it turns the view at all.
void SetViewOrientation(const Quat& q) {
  // The absolute value matters because q and -q describe the same rotation and would otherwise
  // compare as far apart.
  if (std::fabs(Quat_Dot(q, Camera_Current()->quat)) >= kFlyCamSameOrientation) return;
  Matrix3 m;
  Quat_ToMatrix3(q, &m);
  Camera_SetOrientation(m);
  Camera_SetChanged();
}

// t is not clamped: a value above 1 goes past b.
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// Moves value toward target by at most step.
float Approach(float value, float target, float step) {
  // The bound stops the value at the target instead of swinging around it: from 4.9 toward 5 with
  // a step of 0.4 gives 5, not 5.3.
  if (target > value) return std::fmin(value + step, target);
  return std::fmax(value - step, target);
}

// ---- console names.

bool LoadCommand(bool helpRequested) {
  if (helpRequested) {
    Console_Print(u"Load camera pos&rot from CurrentIndex slot");
    return true;
  }
  // Only sets the flag; the index is read when the update runs, so a change of CurrentIndex in
  // between decides which slot is loaded.
  FlyCam_RequestLoad();
  return true;
}

bool SaveCommand(bool helpRequested) {
  if (helpRequested) {
    Console_Print(u"Save camera pos&rot to CurrentIndex slot");
    return true;
  }
  FlyCam_SaveCurrent();
  return true;
}

void RegisterFloat(const char16_t* name, float* storage, float max) {
  Console_RegisterVariable(name, kConsoleVarFloat, ConsoleVarDesc_Float(storage, 0.0f, max));
}

void RegisterNames() {
  // The first name stands for the whole set, so a repeated FlyCam_Init does not register anything
  // twice.
  if (Console_FindVariable(u"Camera.FlyCam.CurrentIndex")) return;
  // Listed, and reached from the console window's typed lines as well.
  ConsoleScope scope(kConsoleDefaultContextMask | 1);
  FlyCamSettings& s = State().settings;
  // The range given here is 0 to 9. FlyCam_Settings also hands out the field for direct writing,
  // which is why loading and saving check the index again.
  Console_RegisterVariable(u"Camera.FlyCam.CurrentIndex", kConsoleVarInt,
                           ConsoleVarDesc_Int(&s.currentIndex, 0, int32_t(kFlyCamSlotCount) - 1));
  RegisterFloat(u"Camera.FlyCam.Behaviour.DeadZone", &s.deadZone, 0.3f);
  Console_RegisterVariable(u"Camera.FlyCam.Behaviour.InvertY", kConsoleVarBool, ConsoleVarDesc_Bool(&s.invertY));
  Console_RegisterVariable(u"Camera.FlyCam.Behaviour.UseAccel", kConsoleVarBool, ConsoleVarDesc_Bool(&s.useAccel));
  RegisterFloat(u"Camera.FlyCam.Behaviour.Turn.Normal", &s.turnNormal, kFlyCamUnbounded);
  RegisterFloat(u"Camera.FlyCam.Behaviour.Turn.Slow", &s.turnSlow, kFlyCamUnbounded);
  RegisterFloat(u"Camera.FlyCam.Behaviour.Turn.Accel", &s.turnAccel, kFlyCamUnbounded);
  RegisterFloat(u"Camera.FlyCam.Behaviour.Move.Fast", &s.moveFast, kFlyCamUnbounded);
  RegisterFloat(u"Camera.FlyCam.Behaviour.Move.Normal", &s.moveNormal, kFlyCamUnbounded);
  RegisterFloat(u"Camera.FlyCam.Behaviour.Move.Slow", &s.moveSlow, kFlyCamUnbounded);
  RegisterFloat(u"Camera.FlyCam.Behaviour.Move.Accel", &s.moveAccel, kFlyCamUnbounded);
  Console_RegisterNewCommand(u"Camera.FlyCam.LoadPosRot",
                             ConsoleCommand_InitNoArg(new ConsoleCommand, u"Camera.FlyCam.LoadPosRot", &LoadCommand));
  Console_RegisterNewCommand(u"Camera.FlyCam.SavePosRot",
                             ConsoleCommand_InitNoArg(new ConsoleCommand, u"Camera.FlyCam.SavePosRot", &SaveCommand));
}

// ---- the slot file's lines.

// A number of the file; digits beyond a float's range are no number.
bool ParseNumber(const char* token, float* out) {
  float v;
  // Parsed into a local first, so *out is untouched when the token is refused.
  if (!String_ParseFloat(token, &v) || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// One line's tokens; *orientation keeps the previous accepted line's values.
void ParseLine(char* line, float orientation[9]) {
  // One index, three position numbers and nine rotation numbers.
  const char* tokens[13] = {};
  uint32_t count = 0;
  char* p = line;
  // Cuts the line in place by writing a terminator over each space. Exactly one space is expected
  // between tokens, since two in a row yield an empty token; text after the thirteenth token is
  // ignored.
  while (count < 13) {
    tokens[count++] = p;
    char* space = std::strchr(p, ' ');
    if (!space) break;
    *space = 0;
    p = space + 1;
  }
  int32_t index = -1;
  if (!Orvex_StringUtil::GetIntValue(tokens[0], &index) || index < 0 || index >= int32_t(kFlyCamSlotCount)) return;
  float position[3];
  for (uint32_t i = 0; i < 3; ++i) {
    // A missing or bad position number drops the whole line before the slot or the carried
    // orientation has changed.
    if (1 + i >= count || !ParseNumber(tokens[1 + i], &position[i])) return;
  }
  for (uint32_t i = 0; i < 9; ++i) {
    float v;
    // Each rotation number falls back on its own: after a full line, "2 1.0 0.0 3.0" moves slot 2
    // and gives it the rotation of the line before.
    if (4 + i < count && ParseNumber(tokens[4 + i], &v)) orientation[i] = v;
  }
  FlyCamSlot& slot = State().slots[index];
  // A later line with the same index replaces the earlier one.
  slot.position = Vec3{position[0], position[1], position[2]};
  for (uint32_t r = 0; r < 3; ++r) {
    // Row by row: row 1, column 2 comes from orientation[5], which is token 9 of the line.
    for (uint32_t c = 0; c < 3; ++c) slot.orientation.m[r][c] = orientation[r * 3 + c];
  }
}

}  // namespace

FlyCamSettings* FlyCam_Settings() { return &State().settings; }

FlyCamSlot* FlyCam_Slot(uint32_t index) { return index < kFlyCamSlotCount ? &State().slots[index] : nullptr; }

void FlyCam_ResetSlots() {
  FlyCamState& s = State();
  for (FlyCamSlot& slot : s.slots) ResetSlot(&slot);
  s.loadRequested = false;
  for (uint32_t i = 0; i < 3; ++i) s.smoothMove[i] = s.smoothTurn[i] = 0.0f;
}

InputContext* FlyCam_Context() { return &State().keyboard; }

// Only records the state. FlyCam_Update does not look at it, so the caller has to test
// FlyCam_IsActive.
void FlyCam_SetActive(bool on) { State().on = on; }
bool FlyCam_IsActive() { return State().on; }
void FlyCam_RequestLoad() { State().loadRequested = true; }

// ---- start-up.

void FlyCam_Init() {
  FlyCamState& s = State();
  // Has to come before FlyCam_BindInputs, which clears and fills these actions.
  InputContext_AllocActions(&s.keyboard, kFlyCamActionCount);
  FlyCam_LoadSlots();
  RegisterNames();
  FlyCam_BindInputs();
  if (!s.activated) {
    InputContext_ActivateChain(&s.keyboard);
    s.activated = true;
  }
}

void FlyCam_BindInputs() {
  FlyCamState& s = State();
  InputContext* k = &s.keyboard;
  k->deviceSlot = 0;
  // Clearing first lets the bindings be made again without piling up duplicates.
  for (uint32_t a = 0; a < kFlyCamActionCount; ++a) InputContext_ClearAction(k, a);
  InputContext_AddAxis(k, kFlyForward, 87, 83, false, 1.0f);  // W / S
  InputContext_AddAxis(k, kFlyRight, 68, 65, false, 1.0f);    // D / A
  InputContext_AddAxis(k, kFlyDown, 40, 38, false, 1.0f);     // Down / Up
  InputContext_AddAxis(k, kFlyRoll, 39, 37, false, 1.0f);     // Right / Left
  InputContext_AddAxis(k, kFlyPitch, 265, 266, false, 2.0f);  // mouse up / down
  InputContext_AddAxis(k, kFlyYaw, 268, 267, false, 2.0f);    // mouse right / left
  InputContext_AddButton(k, kFlyFast, 160, kHoldLevel);       // Left Shift
  InputContext_AddChord(k, 160, 162);                         // with Left Control
  InputContext_AddButton(k, kFlySlow, 164, kHoldLevel);       // Left Alt
  InputContext_AddButton(k, kFlyResetRoll, 82, kHoldPressed);
  InputContext_AddButton(k, kFlyToggleInvert, 89, kHoldPressed);
  // Left Control is also half of the chord above, so while a preview object is found, holding it
  // gives the frame to the preview keys instead of to movement.
  for (uint32_t code : {162u, 14u}) InputContext_AddButton(k, kFlyPreviewModifier, code, kHoldLevel);
  for (uint32_t code : {46u, 1u, 7u, 6u}) InputContext_AddButton(k, kFlyPreviewNext, code, kHoldPressed);
  for (uint32_t code : {44u, 2u}) InputContext_AddButton(k, kFlyPreviewPrevious, code, kHoldPressed);
  for (uint32_t code : {47u, 0u, 5u}) InputContext_AddButton(k, kFlyPreviewFlag, code, kHoldPressed);
  if (!s.padMade) {
    InputContext* pad = InputContext_Create(1);
    // The keyboard bindings are already complete at this point, and padMade stays false, so the
    // next call tries to create the pad context again.
    if (!pad) return;
    InputContext_AllocActions(pad, kFlyCamActionCount);
    k->parent = pad;
    s.padMade = true;
  }
  InputContext* pad = k->parent;
  for (uint32_t a = 0; a < kFlyCamActionCount; ++a) InputContext_ClearAction(pad, a);
  InputContext_AddAxis(pad, kFlyForward, 16, 17, false, 1.0f);
  InputContext_AddAxis(pad, kFlyRight, 19, 18, false, 1.0f);
  InputContext_AddAxis(pad, kFlyDown, 0, 3, false, 1.0f);
  InputContext_AddAxis(pad, kFlyRoll, 1, 2, false, 1.0f);
  InputContext_AddAxis(pad, kFlyPitch, 20, 21, false, 1.0f);
  InputContext_AddAxis(pad, kFlyYaw, 23, 22, false, 1.0f);
  for (uint32_t code : {10u, 13u}) InputContext_AddButton(pad, kFlyFast, code, kHoldLevel);
  InputContext_AddChord(pad, 10, 13);
  for (uint32_t code : {11u, 14u}) InputContext_AddButton(pad, kFlySlow, code, kHoldLevel);
  for (uint32_t code : {12u, 15u}) InputContext_AddButton(pad, kFlyResetRoll, code, kHoldPressed);
  InputContext_AddButton(pad, kFlyToggleInvert, 9, kHoldPressed);
}

// ---- the frame.

void FlyCam_Update() {
  FlyCamState& s = State();
  const FlyCamSettings& set = s.settings;
  InputContext* k = &s.keyboard;
  // A pending slot load, even while something else holds the input.
  if (s.loadRequested) {
    // With an index out of range the view stays where it is, and the request is still cleared
    // below.
    if (set.currentIndex >= 0 && set.currentIndex < int32_t(kFlyCamSlotCount)) {
      const FlyCamSlot& slot = s.slots[set.currentIndex];
      Camera_SetPosition(slot.position, false);
      Quat q;
      Matrix3_ToQuat(&q, slot.orientation);
      SetViewOrientation(q);
    }
    s.loadRequested = false;
  }
  InputContext* top = InputContext_StackTop();
  // Another context on top of the stack owns the input, so the camera holds still. An empty stack
  // does not block it.
  if (top && top != k) return;
  if (!k->values) return;
  float v[kFlyCamActionCount];
  // Copied so that the whole frame works from one set of values, whatever InputContext_Evaluate
  // does to the context later on.
  std::memcpy(v, k->values, sizeof v);
  // The preview object's keys.
  if (v[kFlyPreviewModifier] != 0.0f) {
    EngineEntityService* entities = EngineEntityService_Get();
    // Without a preview object the modifier has no effect and the frame goes on to normal
    // movement.
    if (void* preview = entities->AnimPreview_FindNearest()) {
      // At most one action per frame; next wins over previous, and previous over the flag.
      if (v[kFlyPreviewNext] != 0.0f) {
        entities->AnimPreview_Next(preview);
      } else if (v[kFlyPreviewPrevious] != 0.0f) {
        entities->AnimPreview_Previous(preview);
      } else if (v[kFlyPreviewFlag] != 0.0f) {
        entities->AnimPreview_ToggleFlag(preview);
      }
      // This path returns early, so it needs its own evaluation; without it the next frame would
      // not get the one the normal path makes.
      InputContext_Evaluate(k);
      return;
    }
  }
  const float dt = FrameClock_Get().frameDelta;
  // Faster wins over fast, and fast over slow. With the default settings, faster at 0.5 gives 30,
  // fast at 0.5 gives 12.5 and slow at 1 gives 0.5.
  float moveSpeed = set.moveNormal;
  if (v[kFlyFaster] != 0.0f) {
    moveSpeed = v[kFlyFaster] < 1.0f ? Lerp(set.moveFast, set.moveFast * 2.0f, v[kFlyFaster]) : set.moveFast * 2.0f;
  } else if (v[kFlyFast] != 0.0f) {
    moveSpeed = Lerp(set.moveNormal, set.moveFast, v[kFlyFast]);
  } else if (v[kFlySlow] != 0.0f) {
    moveSpeed = Math_LerpClamped(set.moveNormal, set.moveSlow, v[kFlySlow]);
  }
  // Only the slow action affects turning, and it does so even when a fast action has decided the
  // movement speed. Half pressed, the defaults give 1.25.
  const float turnSpeed = v[kFlySlow] != 0.0f ? Lerp(set.turnNormal, set.turnSlow, v[kFlySlow]) : set.turnNormal;
  // These are speeds per second; the frame time is applied after smoothing. The order of both
  // arrays must match smoothMove and smoothTurn.
  float move[3] = {v[kFlyForward] * moveSpeed, v[kFlyRight] * moveSpeed, v[kFlyDown] * moveSpeed};
  float turn[3] = {v[kFlyRoll] * turnSpeed, v[kFlyPitch] * turnSpeed, v[kFlyYaw] * turnSpeed};
  InputContext_Evaluate(k);
  if (set.useAccel) {
    for (uint32_t i = 0; i < 3; ++i) {
      // The acceleration limits the change of speed per second: at 20, going from rest to 5 takes
      // a quarter of a second. Zero means no smoothing, because a step of zero would leave the
      // speed stuck.
      s.smoothMove[i] = set.moveAccel > 0.0f ? Approach(s.smoothMove[i], move[i], dt * set.moveAccel) : move[i];
      s.smoothTurn[i] = set.turnAccel > 0.0f ? Approach(s.smoothTurn[i], turn[i], dt * set.turnAccel) : turn[i];
      move[i] = s.smoothMove[i];
      turn[i] = s.smoothTurn[i];
    }
  }
  const Camera* cam = Camera_Current();
  // Movement in the camera's axes: right, screen-down, forward.
  const Vec3 step = Quat_Rotated(cam->quat, Vec3{move[1] * dt, move[2] * dt, move[0] * dt});
  const Vec3 position = Vec3_Add(cam->position, step);
  Vec3 angles = cam->euler;
  angles.x += (set.invertY ? -turn[1] : turn[1]) * dt;
  // Clamped after the input is added, so pushing against the limit builds up no excess that would
  // have to be undone.
  angles.x = std::fmin(std::fmax(angles.x, -kFlyCamPitchLimit), kFlyCamPitchLimit);
  angles.y += turn[2] * dt;
  // Resetting sets the roll to zero and ignores any roll input of the same frame.
  angles.z = v[kFlyResetRoll] != 0.0f ? 0.0f : angles.z + turn[0] * dt;
  Quat q;
  Quat_FromEuler(&q, angles);
  // The pitch above has already used the old setting, so the toggle takes effect from the next
  // frame.
  if (v[kFlyToggleInvert] != 0.0f) s.settings.invertY = !s.settings.invertY;
  Camera_SetPosition(position, false);
  SetViewOrientation(q);
}

// ---- the slots and their file.

void FlyCam_SaveCurrent() {
  FlyCamState& s = State();
  const Camera* cam = Camera_Current();
  // An index out of range stores no view, but the file is still rewritten from the slots as they
  // are.
  if (s.settings.currentIndex >= 0 && s.settings.currentIndex < int32_t(kFlyCamSlotCount)) {
    FlyCamSlot& slot = s.slots[s.settings.currentIndex];
    Quat q;
    Matrix3_ToQuat(&q, cam->orientation);
    Quat_ToMatrix3(q, &slot.orientation);
    slot.position = cam->position;
  }
  FlyCam_SaveSlots();
}

void FlyCam_FormatSlots(std::string* out) {
  out->clear();
  char line[512];
  for (uint32_t i = 0; i < kFlyCamSlotCount; ++i) {
    const FlyCamSlot& slot = State().slots[i];
    // Four decimals are kept, so a position read back can differ from the saved one by up to
    // 0.00005 per axis, besides float rounding.
    String_Format(line, "%d %.4f %.4f %.4f", sizeof line, 1, int32_t(i), slot.position.x, slot.position.y,
                  slot.position.z);
    out->append(line);
    for (uint32_t r = 0; r < 3; ++r) {
      for (uint32_t c = 0; c < 3; ++c) {
        // The leading space gives the single separator that ParseLine splits on, with none left at
        // the end of the line.
        String_Format(line, " %.4f", sizeof line, 1, slot.orientation.m[r][c]);
        out->append(line);
      }
    }
    out->append("\r\n");
  }
}

bool FlyCam_SaveSlots() {
  char host[kPlatFsMaxHostPath];
  if (!PlatFs_ResolveDataPath(kFlyCamSlotFile, host, sizeof host, false)) return false;
  std::string text;
  FlyCam_FormatSlots(&text);
  return HostFile_WriteWhole(host, uint32_t(text.size()), text.data());
}

void FlyCam_ParseSlots(const uint8_t* data, size_t size) {
  // Lives outside the loop because ParseLine carries rotation numbers from one line to the next.
  float orientation[9] = {};
  char line[kFlyCamLineKept + 1];
  size_t at = 0;
  while (at < size) {
    uint32_t kept = 0;
    while (at < size) {
      const uint8_t c = data[at++];
      // A zero byte ends a line just as a newline does.
      if (c == '\n' || c == 0) break;
      if (c == '\r') continue;
      if (kept < kFlyCamLineKept) line[kept++] = char(c);
    }
    // An empty line ends the reading: slots listed below it keep what they had. A line that
    // ParseLine refuses does not stop the rest.
    if (kept == 0) return;
    line[kept] = 0;
    ParseLine(line, orientation);
  }
}

void FlyCam_LoadSlots() {
  const int32_t slot = ResFile_Open(kFlyCamSlotFile, false);
  if (slot < 0) return;
  const uint64_t size = ResFile_Size(slot);
  // Checked before the buffer is allocated and before the size is narrowed to 32 bits for the
  // read.
  if (size > kFlyCamFileLimit) {
    Console_PrintfNarrow("\"%s\" is larger than %u bytes: not read", kFlyCamSlotFile, kFlyCamFileLimit);
    ResFile_Close(slot, nullptr);
    return;
  }
  std::string bytes(size_t(size), '\0');
  // An empty file skips the read and parses nothing; after a failed read the parser is not called,
  // so the slots stay as they were.
  if (size == 0 || ResFile_Read(slot, bytes.data(), uint32_t(size))) {
    FlyCam_ParseSlots(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  ResFile_Close(slot, nullptr);
}
