// The five binding types, bindings made from descriptions and from the
// `controlmapping` blueprint, and their stream form.
#include <algorithm>
#include <cmath>
#include <new>

#include "app/input/input_context.h"
#include "app/input/input_device.h"
#include "foundation/containers/array.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/curve.h"
#include "foundation/text/name_hash.h"

namespace {
// Both lookups may be null. Without the first no binding can be loaded from a blueprint; without
// the second an axis skips its curve.
InputFindPropertyFn g_bindingFindProperty = nullptr;
InputFindCurveFn g_bindingFindCurve = nullptr;

// A binding with no context has no device, and its device threshold then reads 0.
const InputDevice* BindingDevice(const InputBinding* b) {
  return b->context ? Input_Device(b->context->deviceSlot) : nullptr;
}

float BindingValue(const InputBinding* b, uint32_t control) {
  if (control == kBindingNoControl) return 0.0f;
  return InputDevice_GetValue(BindingDevice(b), control);
}

float BindingThreshold(const InputBinding* b, uint32_t control) {
  const InputDevice* d = BindingDevice(b);
  return d && control != kBindingNoControl ? d->GetThreshold(control) : 0.0f;
}

// (value - threshold) / (1 - threshold); 0 when the threshold leaves no range.
float BindingMagnitude(const InputBinding* b, uint32_t control) {
  // With a threshold of 0.25, a value of 0.625 gives 0.5. A value under the threshold gives a
  // negative result, so the tap and charge bindings test for above 0 and treat the rest as
  // released.
  float t = (b->flags & kBindingSkipDeviceThreshold) ? 0.0f : BindingThreshold(b, control);
  if (!(t < 1.0f)) return 0.0f;
  return (BindingValue(b, control) - t) / (1.0f - t);
}

void BindingArm(InputBinding* b, bool arm) {
  if (arm) b->flags |= kBindingArmed;
  else b->flags &= ~kBindingArmed;
}

uint32_t BindingBlueprintKey() {
  static const uint32_t key = NameHash_Compute("controlmapping");
  return key;
}
uint32_t BindingMapBlueprintKey() {
  static const uint32_t key = NameHash_Compute("controlmap");
  return key;
}

// ---- stream words ------------------------------------------------------------

bool BindingReadWord(ChunkReader* s, uint32_t* out) { return s && s->Read(4, out) == 4; }
bool BindingReadFloat(ChunkReader* s, float* out) { return s && s->Read(4, out) == 4; }
bool BindingWriteWord(ChunkReader* s, uint32_t v) { return s && s->Write(4, &v) == 4; }
bool BindingWriteFloat(ChunkReader* s, float v) { return s && s->Write(4, &v) == 4; }

// The base fields of the stream form: version 1, weight, flags.
struct BindingBase {
  float weight = 1.0f;
  uint32_t flags = 0;
  // The fields are set only after all three words have been read, and flag bits outside the three
  // known ones are dropped.
  bool Read(ChunkReader* s) {
    uint32_t version = 0, f = 0;
    float w = 0;
    if (!BindingReadWord(s, &version) || version != 1 || !BindingReadFloat(s, &w) || !BindingReadWord(s, &f))
      return false;
    weight = w;
    flags = f & (kBindingArmed | kBindingKeepWhileInactive | kBindingSkipDeviceThreshold);
    return true;
  }
};
}  // namespace

// ---- base --------------------------------------------------------------------

InputBinding::~InputBinding() {
  // The rest of the chain, without recursion over long lists.
  while (next) {
    // Each node is unhooked before its deletion, so its own destructor finds no chain to walk and
    // the depth of calls stays constant.
    InputBinding* n = next;
    next = n->next;
    n->next = nullptr;
    delete n;
  }
}

bool InputBinding::Write(ChunkReader* s) const {
  // The leading 1 is the base version that BindingBase::Read insists on. Derived bindings write
  // their own version word before this block, and must read in the same order.
  return BindingWriteWord(s, 1) && BindingWriteFloat(s, weight) && BindingWriteWord(s, flags);
}

bool InputBinding::Read(ChunkReader* s) {
  // Reading into a temporary keeps the binding's old weight and flags when the stream fails.
  BindingBase base;
  if (!base.Read(s)) return false;
  weight = base.weight;
  flags = base.flags;
  return true;
}

// ---- button ------------------------------------------------------------------

void ButtonBinding::Reset() {
  BindingArm(this, false);
  previousRaw = currentRaw = 0.0f;
}

// Scales this call's raw value and the previous one to the same range and derives the output from
// the pair, so a press or a release is an edge between two calls. Each call shifts the current
// value into the previous one; a second call in the same frame would therefore lose the edge.
void ButtonBinding::Evaluate(bool active, float* out) {
  previousRaw = currentRaw;
  // A disarmed binding that keeps its state while inactive does not sample the control. Both raw
  // values are then equal, so no press or release edge appears.
  if (Armed() || !(flags & kBindingKeepWhileInactive)) currentRaw = BindingValue(this, control);
  float low = minThreshold;
  // The stricter of the binding's and the device's threshold applies.
  if (!(flags & kBindingSkipDeviceThreshold)) low = std::max(low, BindingThreshold(this, control));
  const float high = maxThreshold > 0.0f ? maxThreshold : 1.0f;
  float c = 0.0f, p = 0.0f;
  if (high - low > 0.0f) {  // thresholds that meet leave no range: the control reads released
    // With low at 0.25 and a maximum of 0.75, a raw value of 0.5 gives 0.5, while a raw value of 1
    // gives 1.5 and is turned into 0 below. Without a maximum the range ends at 1.
    c = (currentRaw - low) / (high - low);
    p = (previousRaw - low) / (high - low);
    if (maxThreshold > 0.0f) {
      if (c > 1.0f) c = 0.0f;  // beyond the maximum the control reads as released
      if (p > 1.0f) p = 0.0f;
    }
  }
  // The activation level matters only for starting. With a level of 0.5 and a low threshold of
  // 0.2, a raw value of 0.3 does nothing from rest, but keeps a level hold going once it has
  // produced output.
  if (currentRaw < activationLevel && lastOutput <= 0.0f) c = 0.0f;
  float o = 0.0f;
  switch (holdType) {
    case kHoldLevel: o = c > 0.0f ? c : 0.0f; break;
    // Gives 1 at rest and less the further the control is pressed: c of 0.25 gives 0.75.
    case kHoldInverted: o = c > 0.0f ? 1.0f - c : 1.0f; break;
    case kHoldPressed: o = (c > 0.0f && p <= 0.0f) ? 1.0f : 0.0f; break;
    case kHoldReleased: o = (p > 0.0f && c <= 0.0f) ? 1.0f : 0.0f; break;
    default: o = 0.0f; break;
  }
  lastOutput = o;
  // These types arm directly with the active state. An inverted binding gives 1 at rest, so
  // waiting for an output of 0, as the last branch does, would leave it disarmed while nobody
  // touches the control.
  if (holdType == kHoldInverted || holdType == kHoldReleased) {
    BindingArm(this, active);
  } else if (!active) {
    BindingArm(this, false);
  } else if (!Armed() && (o <= 0.0f || (flags & kBindingKeepWhileInactive))) {
    // A binding that keeps its state arms at once instead, because its raw value is not refreshed
    // while disarmed and could stay frozen above 0.
    BindingArm(this, true);  // a control held on activation counts once released
  }
  *out = o;
}

bool ButtonBinding::Write(ChunkReader* s) const {
  return BindingWriteWord(s, 2) && InputBinding::Write(s) && BindingWriteWord(s, control) &&
         BindingWriteWord(s, holdType) && BindingWriteFloat(s, activationLevel) && BindingWriteFloat(s, minThreshold) &&
         BindingWriteFloat(s, maxThreshold);
}

bool ButtonBinding::Read(ChunkReader* s) {
  uint32_t version = 0, c = 0, h = 0;
  float act = 0, mn = 0, mx = 0;
  if (!BindingReadWord(s, &version) || version < 1 || version > 2) return false;
  BindingBase base;
  if (!base.Read(s) || !BindingReadWord(s, &c) || !BindingReadWord(s, &h)) return false;
  // Version 1 streams carry no activation level; it stays 0, which never holds back a non-negative
  // raw value.
  if (version >= 2 && !BindingReadFloat(s, &act)) return false;
  if (!BindingReadFloat(s, &mn) || !BindingReadFloat(s, &mx)) return false;
  // Nothing is assigned before the last field has been read, so a stream that ends early leaves
  // the binding unchanged.
  weight = base.weight;
  flags = base.flags;
  control = c;
  holdType = h;
  activationLevel = act;
  minThreshold = mn;
  maxThreshold = mx;
  return true;
}

// ---- tap ---------------------------------------------------------------------

void TapBinding::Reset() {
  BindingArm(this, false);
  state = 0;
  tapCount = 0;
}

// A state machine over one control: 0 is idle, 1 is pressed, 2 is released after a short press,
// and timer measures the time in the present state. With two taps required, the first press sets
// tapCount to 1, a short release leads to state 2, and a press within maxGap raises the count to 2
// and lets the hold type give its output.
void TapBinding::Evaluate(bool active, float* out) {
  const float m = BindingMagnitude(this, control);
  const float dt = Input_FrameTime();
  if (active) {
    // The state is still the one left by the previous call. A press already being tracked (state
    // 1) delays arming until it has ended.
    if (!Armed() && (state == 0 || state == 2)) BindingArm(this, true);
  } else {
    BindingArm(this, false);
  }
  float o = 0.0f;
  // Leaving before the state machine freezes state, count and timer, so a tap sequence is not aged
  // while the binding is inactive.
  if (!Armed() && (flags & kBindingKeepWhileInactive)) {
    *out = 0.0f;
    return;
  }
  const bool pressOut = holdType == kHoldLevel || holdType == kHoldPressed;
  const bool releaseOut = holdType == kHoldInverted || holdType == kHoldReleased;
  if (state == 0) {
    if (m > 0.0f) {
      // Starting at dt rather than 0 counts the frame in which the change was seen.
      timer = dt;
      state = 1;
      tapCount = 1;
      o = (requiredTaps <= 1 && pressOut) ? 1.0f : 0.0f;
    }
  } else if (state == 1) {
    if (m > 0.0f) {
      timer += dt;
      o = (tapCount >= requiredTaps && holdType == kHoldLevel) ? 1.0f : 0.0f;
    } else if (timer <= maxPressTime) {
      timer = dt;
      state = 2;
      o = (tapCount >= requiredTaps && releaseOut) ? 1.0f : 0.0f;
    } else {
      // A press longer than maxPressTime is no tap. Going back to idle makes the next press start
      // again with a count of 1.
      state = 0;
    }
  } else {
    if (m <= 0.0f) {
      // This state has no time-out: the gap is judged only when the next press comes. An inverted
      // hold type thus keeps giving 1 after a full sequence for as long as the control stays up.
      timer += dt;
      o = (tapCount >= requiredTaps && holdType == kHoldInverted) ? 1.0f : 0.0f;
    } else {
      // A finished sequence also starts over. With two taps required, a quick third press counts
      // as the first of a new pair.
      if (timer <= maxGap && tapCount < requiredTaps) tapCount++;
      else tapCount = 1;
      timer = dt;
      state = 1;
      o = (tapCount >= requiredTaps && pressOut) ? 1.0f : 0.0f;
    }
  }
  *out = o;
}

bool TapBinding::Write(ChunkReader* s) const {
  return BindingWriteWord(s, 1) && InputBinding::Write(s) && BindingWriteWord(s, control) &&
         BindingWriteWord(s, requiredTaps) && BindingWriteWord(s, holdType) && BindingWriteFloat(s, maxPressTime) &&
         BindingWriteFloat(s, maxGap);
}

bool TapBinding::Read(ChunkReader* s) {
  uint32_t version = 0, c = 0, taps = 0, h = 0;
  float press = 0, gap = 0;
  BindingBase base;
  if (!BindingReadWord(s, &version) || version != 1 || !base.Read(s) || !BindingReadWord(s, &c) ||
      !BindingReadWord(s, &taps) || !BindingReadWord(s, &h) || !BindingReadFloat(s, &press) ||
      !BindingReadFloat(s, &gap))
    return false;
  weight = base.weight;
  flags = base.flags;
  control = c;
  // A stored count of 0 becomes 1, the same lower limit that BindingFromSet applies.
  requiredTaps = std::max(taps, 1u);
  holdType = h;
  maxPressTime = press;
  maxGap = gap;
  return true;
}

// ---- charge ------------------------------------------------------------------

void ChargeBinding::Reset() {
  BindingArm(this, false);
  output = 0.0f;
  timer = 0.0f;
}

// Builds up output while the control is held. Modes 0 and 2 stay at 0 until chargeTime has passed
// and then jump to 1 or to the magnitude; modes 1 and 3 ramp up to those same values. With a
// charge time of 0.5, a timer of 0.25 and a magnitude of 0.8, modes 0 to 3 give 0, 0.5, 0 and 0.4.
void ChargeBinding::Evaluate(bool active, float* out) {
  const float m = BindingMagnitude(this, control);
  const float dt = Input_FrameTime();
  // Kept from the previous call, so that the pressed type can tell the frame in which output first
  // appears.
  const float before = output;
  if (Armed() || !(flags & kBindingKeepWhileInactive)) {
    if (m > 0.0f) {
      timer += dt;
      if (timer >= chargeTime) {  // a charge time of 0 or less is reached at once
        output = (rampMode == 0 || rampMode == 1) ? 1.0f : (rampMode == 2 || rampMode == 3) ? m : 0.0f;
      } else {
        float part = timer / chargeTime;  // chargeTime > timer >= 0 here
        output = rampMode == 1 ? part : rampMode == 3 ? m * part : 0.0f;
      }
    } else {
      timer = 0.0f;
      // The released type keeps its charge through the release so that the switch below can report
      // it once and clear it. In modes 0 and 2 an early release reports 0, since no output had
      // built up.
      if (holdType != kHoldReleased) output = 0.0f;
    }
  }
  if (active) {
    // A control already held on activation does not arm the binding until it has been let go.
    if (!Armed() && m <= 0.0f) BindingArm(this, true);
  } else {
    BindingArm(this, false);
  }
  float r = 0.0f;
  switch (holdType) {
    case kHoldLevel: r = output; break;
    case kHoldInverted:
      // Gives 1 at rest and 0 during a press, whatever charge has built up.
      if (m <= 0.0f) output = r = 1.0f;
      break;
    // Passes output on only in the frame where it leaves 0; later frames of the same press read 0.
    case kHoldPressed: r = (m > 0.0f && before > 0.0f) ? 0.0f : output; break;
    case kHoldReleased:
      if (m <= 0.0f) {
        r = output;
        output = 0.0f;
      }
      break;
    default: break;
  }
  *out = r;
}

bool ChargeBinding::Write(ChunkReader* s) const {
  // The stream holds the present output along with the settings, but not the timer.
  return BindingWriteWord(s, 1) && InputBinding::Write(s) && BindingWriteWord(s, control) &&
         BindingWriteFloat(s, chargeTime) && BindingWriteFloat(s, output) && BindingWriteWord(s, holdType) &&
         BindingWriteWord(s, rampMode);
}

bool ChargeBinding::Read(ChunkReader* s) {
  uint32_t version = 0, c = 0, h = 0, ramp = 0;
  float ct = 0, o = 0;
  BindingBase base;
  if (!BindingReadWord(s, &version) || version != 1 || !base.Read(s) || !BindingReadWord(s, &c) ||
      !BindingReadFloat(s, &ct) || !BindingReadFloat(s, &o) || !BindingReadWord(s, &h) || !BindingReadWord(s, &ramp))
    return false;
  weight = base.weight;
  flags = base.flags;
  control = c;
  chargeTime = ct;
  output = o;
  holdType = h;
  rampMode = ramp;
  return true;
}

// ---- axis --------------------------------------------------------------------

AxisBinding::AxisBinding()
    : rotationTime(&rotationTimeValue), riseTime(&riseTimeValue), fallTime(&fallTimeValue), exponent(&exponentValue) {}

void AxisBinding::Reset() {
  BindingArm(this, false);
  lastOutput = 0.0f;
}

// Joins the controls into a vector, applies the activation level and the dead zone, shapes the
// length with the exponent, smooths it over time and scales it by a curve. Direction and magnitude
// are kept apart until the end, where the output is the direction's first component times the
// magnitude.
void AxisBinding::Evaluate(bool active, float* out) {
  BindingArm(this, active);
  if (!active && (flags & kBindingKeepWhileInactive)) {
    *out = lastOutput;
    return;
  }
  const float dt = Input_FrameTime();
  float e = 0.0f;
  const bool hasPos = positiveControl != kBindingNoControl, hasNeg = negativeControl != kBindingNoControl;
  // Opposite controls form one signed value, so pressing both fully gives 0.
  if (hasPos && hasNeg) e = BindingValue(this, positiveControl) - BindingValue(this, negativeControl);
  else if (hasPos) e = BindingValue(this, positiveControl);
  else if (hasNeg) e = -BindingValue(this, negativeControl);
  float f = 0.0f;
  if (radial && hasPos && context) f = Input_GetPartnerAxisValue(context->deviceSlot, positiveControl);
  // For a radial axis at 0.6 with its partner at 0.8, h is 1 and the direction is (0.6, 0.8).
  // Activation level and dead zone thus act on the distance from the centre; without a partner, h
  // is just the absolute value of e.
  const float h = std::sqrt(e * e + f * f);
  float dir[2] = {e, f};
  if (h != 0.0f) {
    dir[0] = e / h;
    dir[1] = f / h;
  }
  // outputMagnitude still holds the previous call's result. Once the axis gives output, the
  // activation level no longer applies and the dead zone alone decides when the input stops.
  const float o = (h >= activationLevel || outputMagnitude > 0.0f) ? h : 0.0f;
  float t = deadZone;
  if (!(flags & kBindingSkipDeviceThreshold))
    t = std::max(t, BindingThreshold(this, dir[0] >= 0.0f ? positiveControl : negativeControl));
  // With a dead zone of 0.2, an input of 0.6 gives 0.5, so the output starts at 0 at the edge
  // instead of jumping.
  float v = t < 1.0f ? std::max((o - t) / (1.0f - t), 0.0f) : 0.0f;  // a dead zone of 1 or more leaves nothing
  // A zero direction marks the absence of input. The smoothing below then keeps the old direction,
  // and the output fades out along it.
  if (v == 0.0f) dir[0] = dir[1] = 0.0f;
  if (*exponent != 1.0f && v > 0.0f) v = std::pow(v, *exponent);  // 0 stays 0 for any exponent

  // The times are read through pointers, which the constructor aims at the binding's own value
  // fields.
  if (*riseTime > 0.0f || *fallTime > 0.0f) {
    // An input pointing against the stored direction is written as the opposite direction with a
    // negative magnitude, so a reversal runs through 0. Going from (1, 0) to (-1, 0) at full push
    // keeps (1, 0) and aims for -1.
    if (dir[0] * direction[0] + dir[1] * direction[1] < 0.0f) {
      dir[0] = -dir[0];
      dir[1] = -dir[1];
      v = -v;
    }
    // Each rate is the share of the remaining distance covered in this call. With dt of 0.1 and a
    // rise time of 0.4 the share is 0.25, and a target of 1 is approached as 0.25, then 0.4375.
    // The minimum prevents a long frame from overshooting.
    const float rise = *riseTime > 0.0f ? std::min(dt / *riseTime, 1.0f) : 1.0f;
    // A negative fall time uses the rise rate, while a fall time of exactly 0 drops at once.
    float fall = rise;
    if (*fallTime > 0.0f) fall = std::min(dt / *fallTime, 1.0f);
    else if (*fallTime == 0.0f) fall = 1.0f;
    // A reversal counts as growing: from 1 towards -1, v is below the smoothed value, so the rise
    // rate applies.
    const bool growing = (v > 0.0f && v > smoothedMagnitude) || (v < 0.0f && v < smoothedMagnitude);
    const float rate = growing ? rise : fall;
    // The proportional steps would only creep towards the target; the snap ends the approach.
    if (std::fabs(smoothedMagnitude - v) < 0.01f) smoothedMagnitude = v;
    else smoothedMagnitude += (v - smoothedMagnitude) * rate;
    const float oldLen = direction[0] * direction[0] + direction[1] * direction[1];
    const float newLen = dir[0] * dir[0] + dir[1] * dir[1];
    // Turning needs both an old and a new direction. From rest the new direction is taken over at
    // once.
    if (oldLen >= 0.01f && newLen > 0.01f && *rotationTime > 0.0f) {
      const float kPi = 3.14159265358979f;
      // The first component is passed as the sine part, so the sin and cos that rebuild the
      // direction below must keep this order.
      const float a0 = std::atan2(direction[0], direction[1]);
      const float a1 = std::atan2(dir[0], dir[1]);
      // Brings the difference into the range from -pi to pi, so the turn takes the shorter way:
      // from 170 to -170 degrees it is 20, not -340. fmod keeps the sign of its argument, hence
      // the correction for negative results.
      float d = std::fmod(a1 - a0 + kPi, 2.0f * kPi);
      if (d < 0.0f) d += 2.0f * kPi;
      d -= kPi;
      if (v < 0.0f) d = -d;
      float a = std::fabs(d) < 0.01f ? a0 + d : a0 + d * std::min(dt / *rotationTime, 1.0f);
      direction[0] = std::sin(a);
      direction[1] = std::cos(a);
    } else if (newLen > 0.01f) {
      direction[0] = dir[0];
      direction[1] = dir[1];
    }
    // Once the magnitude has crossed 0, its sign moves into the direction. The next call's
    // comparison of directions relies on a stored magnitude that is not negative.
    if (smoothedMagnitude < 0.0f) {
      smoothedMagnitude = -smoothedMagnitude;
      direction[0] = -direction[0];
      direction[1] = -direction[1];
    }
  } else {
    direction[0] = dir[0];
    direction[1] = dir[1];
    smoothedMagnitude = v;
  }

  float mag = smoothedMagnitude;
  if (curveDuration > 0.0f && curveKey != 0) {
    // The curve runs on the time spent above curveThreshold: 0.5 s into a duration of 2 s it is
    // read at 0.25, and past the duration it stays at its end. Dropping to the threshold starts it
    // over. The test uses the magnitude before the curve scales it.
    if (mag > curveThreshold) {
      curveTimer += dt;
      // A curve the blueprint lacks leaves the magnitude as it is.
      const Curve* curve = g_bindingFindCurve ? g_bindingFindCurve(BindingBlueprintKey(), curveKey) : nullptr;
      if (curve) mag *= Curve_Evaluate(curve, std::min(curveTimer / curveDuration, 1.0f));
    } else {
      curveTimer = 0.0f;
    }
  }
  outputMagnitude = mag;
  // Only this axis's share is given out; the partner's part served the length and the direction.
  lastOutput = direction[0] * mag;
  *out = lastOutput;
}

// ---- combination ---------------------------------------------------------------

CombinationBinding::~CombinationBinding() {
  // The combination owns both parts, so they must not be deleted or chained elsewhere.
  delete first;
  delete second;
}

void CombinationBinding::Reset() {
  if (first) first->Reset();
  if (second) second->Reset();
  BindingArm(this, false);
  lastOutput = 0.0f;
}

void CombinationBinding::Evaluate(bool active, float* out) {
  BindingArm(this, active);
  if (!active && (flags & kBindingKeepWhileInactive)) {
    *out = lastOutput;
    return;
  }
  float o = 0.0f;
  if (first && second) {
    float a = 0.0f, b = 0.0f;
    // Both parts are evaluated on each active call, even if the first gives 0, because their edges
    // and timers advance only inside Evaluate.
    first->Evaluate(active, &a);
    second->Evaluate(active, &b);
    a *= first->weight;
    b *= second->weight;
    // The product gives output only when both parts do: 1 and 0 make 0. Mode 1 adds instead, so
    // opposite parts cancel and equal ones stop at 1 or -1.
    o = mode == 1 ? std::clamp(a + b, -1.0f, 1.0f) : a * b;
  }
  lastOutput = o;
  *out = o;
}

void CombinationBinding::SetContext(InputContext* c) {
  context = c;
  // The parts find their device through their own context pointers, so they need the same context.
  if (first) first->SetContext(c);
  if (second) second->SetContext(c);
}

// ---- descriptions --------------------------------------------------------------

InputBinding* InputBinding_Create(const InputBindingDesc& d) {
  const uint32_t keep = d.keepWhileInactive ? kBindingKeepWhileInactive : 0;
  // Only buttons, charges and axes can be made from a description; other types give null. The
  // caller owns the result until it hands it to a context.
  switch (d.type) {
    case kBindingButton: {
      ButtonBinding* b = new (std::nothrow) ButtonBinding();
      if (!b) return nullptr;
      b->weight = d.weight;
      b->flags = keep;
      b->control = d.control;
      b->holdType = d.holdType;
      b->activationLevel = d.activationLevel;
      b->minThreshold = d.minThreshold;
      b->maxThreshold = d.maxThreshold;
      return b;
    }
    case kBindingCharge: {
      ChargeBinding* b = new (std::nothrow) ChargeBinding();
      if (!b) return nullptr;
      b->weight = d.weight;
      b->flags = keep;
      b->control = d.control;
      b->chargeTime = d.chargeTime;
      b->holdType = d.holdType;
      b->rampMode = d.rampMode;
      return b;
    }
    case kBindingAxis: {
      AxisBinding* b = new (std::nothrow) AxisBinding();
      if (!b) return nullptr;
      b->weight = d.weight;
      b->flags = keep;
      b->positiveControl = d.control;
      b->negativeControl = d.negativeControl;
      b->radial = d.radial ? 1 : 0;
      // Set through the value fields, which the binding's pointers already refer to.
      b->riseTimeValue = d.riseTime;
      b->fallTimeValue = d.fallTime;
      b->rotationTimeValue = d.rotationTime;
      b->exponentValue = d.exponent;
      b->activationLevel = d.activationLevel;
      // An axis takes its dead zone from the minimum threshold, as it does when loaded from a
      // blueprint.
      b->deadZone = d.minThreshold;
      b->curveThreshold = d.curveThreshold;
      b->curveDuration = d.curveDuration;
      b->curveKey = d.curveKey;
      return b;
    }
    default:
      return nullptr;
  }
}

void InputContext_AddButton(InputContext* context, uint32_t action, uint32_t control, uint32_t holdType) {
  InputBindingDesc d;
  d.type = kBindingButton;
  d.control = control;
  d.holdType = holdType;
  if (InputBinding* b = InputBinding_Create(d)) InputContext_AddBinding(context, action, b);
}

void InputContext_AddAxis(InputContext* context, uint32_t action, uint32_t positive, uint32_t negative, bool radial,
                          float weight) {
  InputBindingDesc d;
  d.type = kBindingAxis;
  d.control = positive;
  d.negativeControl = negative;
  d.radial = radial;
  d.weight = weight;
  if (InputBinding* b = InputBinding_Create(d)) InputContext_AddBinding(context, action, b);
}

void InputContext_AddHoldBinding(InputContext* context, uint32_t control) {
  InputBindingDesc d;
  d.type = kBindingCharge;
  d.control = control;
  d.chargeTime = 0.5f;
  if (InputBinding* b = InputBinding_Create(d)) InputContext_AddBinding(context, 30, b);
}

void InputContext_AddChord(InputContext* context, uint32_t controlA, uint32_t controlB) {
  CombinationBinding* c = new (std::nothrow) CombinationBinding();
  if (!c) return;
  InputBindingDesc d;
  d.type = kBindingButton;
  d.control = controlA;
  // The fields are copied into the new binding, so the description can be reused for the second
  // control. If either creation fails, that part stays null and the chord reads 0.
  c->first = InputBinding_Create(d);
  d.control = controlB;
  c->second = InputBinding_Create(d);
  c->mode = 0;
  InputContext_AddBinding(context, 7, c);
}

void InputContext_SetControl(InputContext* context, uint32_t action, uint32_t control, bool negative) {
  if (!context || action >= context->actionCount || !context->bindings) return;
  // Only the first binding in the action's chain is changed; any others behind it keep their
  // controls.
  InputBinding* b = context->bindings[action];
  if (!b) return;
  if (b->GetType() == kBindingAxis) {
    AxisBinding* a = static_cast<AxisBinding*>(b);
    if (negative) a->negativeControl = control;
    else a->positiveControl = control;
  } else {
    b->SetControl(control);
  }
}

uint32_t InputContext_GetControl(const InputContext* context, const InputBinding* binding) {
  // Follows the first part of nested combinations down to a binding with a control of its own; an
  // axis answers with its positive control. If none turns up within the depth bound, the answer is
  // the device's control count, or 0 without a device.
  for (uint32_t depth = 0; binding && depth <= kBindingMaxDepth; ++depth) {
    if (binding->GetType() == kBindingAxis) return static_cast<const AxisBinding*>(binding)->positiveControl;
    if (!binding->IsCombination()) return binding->GetControl();
    binding = static_cast<const CombinationBinding*>(binding)->first;
  }
  const InputDevice* d = context ? Input_Device(context->deviceSlot) : nullptr;
  return d ? d->controlCount : 0;
}

// ---- blueprints --------------------------------------------------------------

void InputBlueprints_SetLookups(InputFindPropertyFn findProperty, InputFindCurveFn findCurve) {
  g_bindingFindProperty = findProperty;
  g_bindingFindCurve = findCurve;
}

const AttribSet* InputBlueprints_FindProperty(uint32_t blueprintKey, uint32_t propertyKey) {
  return g_bindingFindProperty ? g_bindingFindProperty(blueprintKey, propertyKey) : nullptr;
}

namespace {
InputBinding* BindingFromSet(InputContext* context, const AttribSet* s, uint32_t depth) {
  if (!s) return nullptr;
  static const NameHash kType = NameHash_Compute("mappingtype");
  static const NameHash kHold = NameHash_Compute("holdtype");
  static const NameHash kScale = NameHash_Compute("scale");
  static const NameHash kActivate = NameHash_Compute("minactivatethreshold");
  static const NameHash kMin = NameHash_Compute("minthreshold");
  static const NameHash kMax = NameHash_Compute("maxthreshold");
  const int32_t type = AttribSet_GetInt(s, kType, 0);
  const uint32_t keep = AttribSet_GetBool(s, 0xC2402066u, false) ? kBindingKeepWhileInactive : 0;
  const float weight = AttribSet_GetFloat(s, kScale, 1.0f);
  InputBinding* result = nullptr;
  switch (type) {
    case kBindingButton: {
      ButtonBinding* b = new (std::nothrow) ButtonBinding();
      if (!b) return nullptr;
      b->control = uint32_t(AttribSet_GetInt(s, 0x00AFED57u, 0));
      b->holdType = uint32_t(AttribSet_GetInt(s, kHold, 0));
      b->activationLevel = AttribSet_GetFloat(s, kActivate, 0.0f);
      b->minThreshold = AttribSet_GetFloat(s, kMin, 0.0f);
      b->maxThreshold = AttribSet_GetFloat(s, kMax, 0.0f);
      result = b;
      break;
    }
    case kBindingTap: {
      TapBinding* b = new (std::nothrow) TapBinding();
      if (!b) return nullptr;
      b->control = uint32_t(AttribSet_GetInt(s, 0x00AFED57u, 0));
      b->holdType = uint32_t(AttribSet_GetInt(s, kHold, 0));
      int32_t taps = AttribSet_GetInt(s, 0xF108CDAFu, 1);
      // The test comes before the cast, since a negative number would turn into a huge unsigned
      // count.
      b->requiredTaps = taps < 1 ? 1u : uint32_t(taps);
      b->maxPressTime = AttribSet_GetFloat(s, 0xDA82041Au, 0.25f);
      b->maxGap = AttribSet_GetFloat(s, 0x9B293F1Eu, 1.0f);
      result = b;
      break;
    }
    case kBindingCharge: {
      ChargeBinding* b = new (std::nothrow) ChargeBinding();
      if (!b) return nullptr;
      b->control = uint32_t(AttribSet_GetInt(s, 0x00AFED57u, 0));
      b->holdType = uint32_t(AttribSet_GetInt(s, kHold, 0));
      b->chargeTime = AttribSet_GetFloat(s, 0xF510CE73u, 0.0f);
      b->rampMode = uint32_t(AttribSet_GetInt(s, 0x74E348DFu, 0));
      result = b;
      break;
    }
    case kBindingAxis: {
      AxisBinding* b = new (std::nothrow) AxisBinding();
      if (!b) return nullptr;
      b->positiveControl = uint32_t(AttribSet_GetInt(s, 0xBA0BCAF9u, -1));
      b->negativeControl = uint32_t(AttribSet_GetInt(s, 0xD3255F3Du, -1));
      b->radial = AttribSet_GetBool(s, 0x72E1B931u, false) ? 1 : 0;
      b->activationLevel = AttribSet_GetFloat(s, kActivate, 0.0f);
      b->deadZone = AttribSet_GetFloat(s, kMin, 0.0f);
      b->riseTimeValue = AttribSet_GetFloat(s, 0xCFBFCFBBu, 0.0f);
      b->fallTimeValue = AttribSet_GetFloat(s, 0x5A40637Au, 0.0f);
      b->rotationTimeValue = AttribSet_GetFloat(s, 0xF119E315u, 0.0f);
      b->exponentValue = AttribSet_GetFloat(s, 0xFB330A5Cu, 1.0f);
      b->curveThreshold = AttribSet_GetFloat(s, 0xFBB7315Eu, 0.0f);
      b->curveDuration = AttribSet_GetFloat(s, 0xC5E81641u, 0.0f);
      b->curveKey = AttribSet_GetHash(s, 0x41707FC1u, 0);
      result = b;
      break;
    }
    case kBindingCombination: {
      CombinationBinding* b = new (std::nothrow) CombinationBinding();
      if (!b) return nullptr;
      b->mode = uint32_t(AttribSet_GetInt(s, 0xFD3E5F9Au, 0));
      // Sub-binding keys that lead back to this set stop at the depth bound
      // (the sub-binding is then missing and the combination reads 0).
      if (depth < kBindingMaxDepth && g_bindingFindProperty) {
        uint32_t a = AttribSet_GetHash(s, 0xAA4A563Eu, 0), c = AttribSet_GetHash(s, 0xAA4A563Fu, 0);
        // Each part is built by this same function one level deeper. A key whose set is not found
        // leaves its part null, and the combination then reads 0.
        b->first = BindingFromSet(context, g_bindingFindProperty(BindingBlueprintKey(), a), depth + 1);
        b->second = BindingFromSet(context, g_bindingFindProperty(BindingBlueprintKey(), c), depth + 1);
      }
      b->SetContext(context);
      return b;  // always weight 1.0 and flags 0
    }
    default:
      return nullptr;
  }
  // Reached by the four plain types only. The context is needed before the first Evaluate, as the
  // device is found through it.
  result->weight = weight;
  result->flags = keep;
  result->SetContext(context);
  return result;
}

void LoadBindingByKey(InputContext* context, uint32_t action, uint32_t bindingKey) {
  if (bindingKey == 0 || !g_bindingFindProperty) return;
  InputBinding* b = BindingFromSet(context, g_bindingFindProperty(BindingBlueprintKey(), bindingKey), 0);
  if (b) InputContext_AddBinding(context, action, b);
}

void LoadActionFromMap(InputContext* context, uint32_t action, const AttribSet* map, uint32_t actionName) {
  if (!map || actionName == 0) return;
  // The binding key is a name hash; an int holding the same bits is taken
  // too, as the numbered list below takes both.
  uint32_t key = AttribSet_GetHash(map, actionName, 0);
  if (key == 0) key = uint32_t(AttribSet_GetInt(map, actionName, 0));
  // The single key is loaded first and the numbered list after it, each adding to the same action,
  // so one action can carry several bindings. Entries of 0 are skipped by LoadBindingByKey.
  LoadBindingByKey(context, action, key);
  Array<int32_t> more;
  Attrib_ReadNumberedIntList(map, actionName, 0, &more);
  for (uint32_t i = 0; i < more.count; ++i) LoadBindingByKey(context, action, uint32_t(more.items[i]));
}
}  // namespace

InputBinding* InputBinding_CreateFromBlueprint(InputContext* context, const AttribSet* set) {
  return BindingFromSet(context, set, 0);
}

void InputContext_LoadFromBlueprint(InputContext* context, uint32_t contextMapKey, const uint32_t* actionNames) {
  if (!context || !actionNames || contextMapKey == 0 || !g_bindingFindProperty) return;
  const AttribSet* map = g_bindingFindProperty(BindingMapBlueprintKey(), contextMapKey);
  if (!map) return;
  // Names are matched to actions by position, so actionNames must hold at least actionCount
  // entries. A name of 0 leaves its action without bindings from this map.
  for (uint32_t i = 0; i < context->actionCount; ++i) LoadActionFromMap(context, i, map, actionNames[i]);
}

void InputContext_LoadActionFromBlueprint(InputContext* context, uint32_t action, uint32_t contextMapKey,
                                          uint32_t actionName) {
  if (!context || contextMapKey == 0 || !g_bindingFindProperty) return;
  // The lookup may find no map; LoadActionFromMap takes null as nothing to add.
  LoadActionFromMap(context, action, g_bindingFindProperty(BindingMapBlueprintKey(), contextMapKey), actionName);
}
