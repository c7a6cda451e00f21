/*
 * Moves a fraction from 0 to 1 along a track by keys or pointer and maps it onto the range of a
 * console variable. The variable is the master copy: Update pulls it before anything else, so code
 * that changes the value must write it back at once or the change is lost on the next frame. Keys
 * or a press on the track make the slider Active, and only then do left and right move it;
 * LeaveActive is the common way out, with a last write and the held sound stopped. A held sound is
 * tracked by its voice number, where -1 means none, and every path that ends the hold has to go
 * through StopVoice.
 */
#include "gui/widgets/menu_slider.h"

#include <cmath>
#include <initializer_list>

#include "app/console_registry.h"
#include "gui/elements/menu_layout.h"
#include "gui/elements/menu_path.h"
#include "gui/elements/menu_record.h"
#include "gui/elements/menu_update.h"
#include "gui/manager/gui_menu.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_device_voices.h"
#include "resources/services/audio_voices.h"

namespace {

bool TrackContains(const MenuSlider* s, const MenuInput& in) {
  return s->track && s->track->ContainsPoint(in.pointerX, in.pointerY);
}

void StopVoice(MenuSlider* s) {
  if (s->voice >= 0) AudioVoices_Get()->StopVoice(&s->voice, -1.0f, 1);
  // Reset whatever the audio side did with the number, as the rest of the code reads 0 or more as
  // a voice still held.
  s->voice = -1;
}

void LeaveActive(MenuSlider* s) {
  const uint32_t was = s->state;
  // The state is changed before the notification, which still needs the old one, hence the copy
  // above.
  s->state = kWidgetFocused;
  MenuWidget_ChangeState(s, was, kWidgetFocused);
  MenuSlider_WriteVariable(s);
  StopVoice(s);
  s->dragging = false;
}

// Delivered straight to the widget, with itself as sender and target, instead of through
// GUIMenu_SendMessage.
void BlurSelf(MenuWidget* w) {
  MenuMessage lost;
  lost.kind = kMenuMessageBlur;
  lost.target = lost.sender = w->elementId;
  w->DeliverMessage(lost);
}

}  // namespace

// A held voice must not outlive the slider, since nothing else here knows its number.
MenuSlider::~MenuSlider() { StopVoice(this); }

uint32_t MenuSlider_StepsFromSize(float size) {
  // Written as a negated comparison so that NaN is caught along with zero and negative sizes; all
  // give 0, meaning no fixed steps.
  if (!(size > 0) || !std::isfinite(size)) return 0;
  // A size of 0.1 gives 10 steps and 0.3 gives 3. The cap comes before the cast because a tiny
  // size would exceed what the integer can hold.
  const float n = std::round(1.0f / size);
  return n > 65536.0f ? 65536u : uint32_t(n);
}

float MenuSlider_StepSize(const MenuSlider* s) {
  // With fewer than two steps the knob moves by the frame time, about 0.016 at 60 frames a second.
  // With 10 steps it moves by 0.1, but on an integer range of 0..4 that is raised to 0.25 below.
  const float size = s->steps >= 2 ? 1.0f / float(s->steps) : s->frameTime;
  // On an integer setting a step moves by one whole number at least, or
  // the rounded write would pull the knob back where it was.
  const float span = s->rangeMax - s->rangeMin;
  if (s->variable.varType == kConsoleVarInt && span >= 1.0f && size < 1.0f / span) return 1.0f / span;
  return size;
}

// Takes a step in the variable's units: 0.25 over 0..1 gives 4 steps. A step of zero or less, one
// wider than the range, or a count of a million or more gives 0, which is continuous movement.
void MenuSlider_SetStep(MenuSlider* s, float step) {
  const float count = step > 0 ? (s->rangeMax - s->rangeMin) / step : 0.0f;
  s->steps = (std::isfinite(count) && count >= 1.0f && count < 1e6f) ? uint32_t(count + 0.5f) : 0;
}

void MenuSlider_PullVariable(MenuSlider* s) {
  if (!s->variable.name[0]) return;
  VarRef_Refresh(&s->variable);
  // If the name resolves to nothing, the current number counts as 0 and the last known range stays
  // in use.
  const ConsoleVariable* v = s->variable.variable;
  float current = 0;
  if (v && v->desc.storage && v->type == kConsoleVarFloat) {
    current = *static_cast<const float*>(v->desc.storage);
    s->rangeMin = v->desc.min.f;
    s->rangeMax = v->desc.max.f;
  } else if (v && v->desc.storage && v->type == kConsoleVarInt) {
    // An integer setting slides over its own range of whole numbers.
    current = float(*static_cast<const int32_t*>(v->desc.storage));
    s->rangeMin = float(v->desc.min.i);
    s->rangeMax = float(v->desc.max.i);
  } else if (v && v->desc.storage) {
    // Another type reads as 0, its limits taken as they are stored.
    s->rangeMin = v->desc.min.f;
    s->rangeMax = v->desc.max.f;
  }
  // An empty (or unusable) range maps every value to 0 rather than NaN.
  const float span = s->rangeMax - s->rangeMin;
  // The inverse of the mapping in WriteVariable: 50 in 0..200 gives 0.25. The result is not
  // clamped, so a variable outside its limits gives a fraction outside 0..1.
  const float f = (current - s->rangeMin) / span;
  s->value = (span != 0 && std::isfinite(f)) ? f : 0.0f;
}

void MenuSlider_WriteVariable(MenuSlider* s) {
  if (!s->variable.name[0]) return;
  VarRef_Refresh(&s->variable);
  const float target = s->rangeMin + (s->rangeMax - s->rangeMin) * s->value;
  const ConsoleVariable* v = s->variable.variable;
  if (v && v->type == kConsoleVarInt) {
    // The nearest whole number, kept inside the variable's own range.
    const double whole = std::round(std::fmin(std::fmax(double(target), double(v->desc.min.i)), double(v->desc.max.i)));
    // The clamp works in double, which holds every int32_t exactly. In float 2147483647 would
    // round up to 2147483648 and overflow this cast.
    Console_SetIntVariable(s->variable.name, int32_t(whole));
  } else {
    Console_SetFloatVariable(s->variable.name, target);
  }
  MenuWidget_Trace("wrote", s, uint32_t(int32_t(s->value * 100.0f)));
}

void MenuSlider_SetFromPointer(MenuSlider* s, float x, float y) {
  if (!s->track) return;
  s->value = MenuPath_ProjectPoint(s->track, x, y, true);
  // Written immediately, because the next Update would otherwise pull the old number over the new
  // position.
  MenuSlider_WriteVariable(s);
}

void MenuSlider_PlaySound(MenuSlider* s) {
  if (s->soundHash == 0) return;
  AudioVoices* audio = AudioVoices_Get();
  const AudioSoundDefinition* def = audio->FindDefinition(s->soundHash);
  if (!def) return;
  // At the listener, owned by no one (999).
  if (s->options & kSliderHeldVoice) {
    // One held voice at a time: repeated calls while it exists change nothing.
    if (s->voice >= 0) return;
    audio->PlayUnplaced(def, &s->voice, 1.0f, 999);
    if (s->voice >= 0 && (s->options & kSliderVolumeFollows))
      AudioDeviceVoices_Get()->SetVoiceVolume(s->voice, s->value, false);
    return;
  }
  int32_t shot = -1;
  audio->PlayUnplaced(def, &shot, 1.0f, 999);
  if (shot >= 0 && (s->options & kSliderVolumeFollows)) AudioDeviceVoices_Get()->SetVoiceVolume(shot, s->value, false);
  // The one-shot's number lives in a local, so the voice is detached to play out by itself. The
  // volume has to be set before that, while the number is still valid.
  if (shot >= 0) audio->DetachVoice(&shot);
}

// True on the first held call, then after the delay, then at each interval. With 0.5 and 0.1 that
// means 0, 0.5 and 0.6 seconds, give or take a frame, and overshoot is carried into the next
// interval.
bool MenuSlider_Repeat(MenuSlider* s, bool held) {
  if (!held) {
    s->repeatCount = 0;
    s->repeatTimer = 0;
    return false;
  }
  if (s->repeatCount == 0) {
    s->repeatCount = 1;
    s->repeatTimer = s->repeatDelay;
    return true;
  }
  s->repeatTimer -= s->frameTime;
  if (s->repeatTimer < 0) {
    s->repeatTimer += s->repeatInterval;
    return true;
  }
  return false;
}

void MenuSlider::Update(float dt) {
  MenuSlider_PullVariable(this);
  MenuElement_Update(this, dt);
  frameTime = dt;
  if (state == kWidgetPressed) {
    MenuWidget_SetState(this, kWidgetFocused);
  } else if (state == kWidgetFocusing) {
    // Staying active skips the accept, except during a drag.
    MenuWidget_SetState(this, (options & kSliderStaysActive) && !dragging ? kWidgetActive : kWidgetFocused);
  } else if (state == kWidgetUnfocusing) {
    MenuWidget_SetState(this, kWidgetNormal);
  } else if (state == kWidgetActive && voice >= 0 && (options & kSliderVolumeFollows) && (options & kSliderHeldVoice) &&
             !AudioVoices_Get()->VoiceLooped(voice)) {
    // A held sound that does not loop would fall silent in the middle of the hold. While it plays,
    // its volume follows the knob; once it has ended it is started again.
    if (AudioVoices_Get()->VoicePlaying(voice)) {
      AudioDeviceVoices_Get()->SetVoiceVolume(voice, value, false);
    } else {
      StopVoice(this);
      MenuSlider_PlaySound(this);
    }
  }
  for (uint32_t i = 0; i < childCount; ++i)
    if (children[i]) children[i]->Update(dt);
  if (track) {
    track->position = value;
    // The track is laid out again in its own rectangle after its position changes. A copy is
    // passed so that the layout does not read the rectangle it is writing.
    const float r[4] = {track->rect[0], track->rect[1], track->rect[2], track->rect[3]};
    MenuElement_LayoutScreenRect(track, r);
  }
  // Compared with last frame's value, so a change made to the variable from elsewhere is reported
  // as well. The number goes out in hundredths.
  if (value != lastValue && (flags & 0x80))
    GUIMenu_SendMessage(kMenuMessageToHook, elementId, kMenuMessageValue, 2003, uint32_t(int32_t(value * 100.0f)));
  lastValue = value;
}

uint32_t MenuSlider::HandleInput(const MenuInput& in) {
  const uint32_t f = in.flags;
  if (state != kWidgetActive) {
    uint32_t result = MenuWidget_Navigate(this, f);
    const uint32_t keys = f & (kMenuInputAccept | kMenuInputLeft | kMenuInputRight);
    // The key that activates the slider does not move it: this branch returns before the step
    // code, and movement starts with the next call.
    if (keys) {
      if (state == kWidgetDisabled) return result;
      result |= keys;
      dragging = false;
    } else if (in.pointerEvent && (f & kMenuInputPointerPressed) && TrackContains(this, in)) {
      result |= kMenuInputPointerPressed;
      dragging = true;
      MenuSlider_SetFromPointer(this, in.pointerX, in.pointerY);
    } else {
      return result;
    }
    const uint32_t was = state;
    state = kWidgetActive;
    MenuWidget_ChangeState(this, was, kWidgetActive);
    GUIMenu_PlaySound(1);
    if (options & kSliderHeldVoice) MenuSlider_PlaySound(this);
    return result;
  }
  bool leave = false;
  uint32_t result = 0;
  // A slider that stays active never passes through the activating branch again, so a new drag has
  // to be started here.
  if (in.pointerEvent && (f & kMenuInputPointerPressed) && (options & kSliderStaysActive) && TrackContains(this, in)) {
    result = kMenuInputPointerPressed;
    dragging = true;
  }
  if (dragging) {
    // The value follows only while the pointer is over the track. Outside it with the button still
    // down, the drag is kept but the knob waits, and returning to the track resumes it.
    if (in.pointerEvent && (f & kMenuInputPointerHeld) && TrackContains(this, in)) {
      MenuSlider_SetFromPointer(this, in.pointerX, in.pointerY);
      return result;
    }
    if (f & (kMenuInputPointerPressed | kMenuInputPointerHeld)) return result;
    if (options & kSliderStaysActive) {
      dragging = false;
      return result;
    }
    // Releasing the pointer ends the activity that the press began.
    leave = true;
  } else {
    const uint32_t left = f & 0x20004, right = f & 0x40008;
    if (left) result |= 0x20004;
    if (right) result |= 0x40008;
    if (MenuSlider_Repeat(this, left || right)) {
      const float step = MenuSlider_StepSize(this);
      bool hitEnd = false;
      if (left) {
        // Left wins when both directions are held.
        value -= step;
        // Running past an end is clamped and noted, so holding a key against the end makes no more
        // step sounds.
        if (value < 0) value = 0, hitEnd = true;
      } else {
        value += step;
        if (value > 1) value = 1, hitEnd = true;
      }
      MenuSlider_WriteVariable(this);
      // Continuous movement is silent here, as a sound per frame would pile up, and a held voice
      // is already playing.
      if (steps >= 2 && !hitEnd && !(options & kSliderHeldVoice)) MenuSlider_PlaySound(this);
    } else if ((f & (kMenuInputAccept | kMenuInputBack)) && !(options & kSliderStaysActive)) {
      leave = true;
      if (f & kMenuInputAccept) {
        result |= kMenuInputAccept;
        GUIMenu_PlaySound(1);
      } else {
        result |= kMenuInputBack;
        GUIMenu_PlaySound(2);
      }
    }
    if (options & kSliderStaysActive) {
      // An active slider does not go through MenuWidget_Navigate, so the up and down links are
      // followed here. Up is tried first and the loop ends after one direction; a link that is
      // missing or leads back to the slider only plays the refusal sound.
      for (uint32_t bit : {kMenuInputUp, kMenuInputDown}) {
        if (!(f & bit)) continue;
        const uint32_t target = MenuWidget_ResolveLink(this, bit == kMenuInputUp ? kLinkUp : kLinkDown);
        result |= bit;
        if (target != 0 && target != elementId) {
          GUIMenu_SendMessage(target, elementId, kMenuMessageFocus, 0, 0);
          BlurSelf(this);
          GUIMenu_PlaySound(0);
        } else {
          GUIMenu_PlaySound(4);
        }
        break;
      }
    }
  }
  if (leave) LeaveActive(this);
  return result;
}

bool MenuSlider::OnReset(const MenuMessage& m) {
  MenuWidget::OnReset(m);
  MenuSlider_PullVariable(this);
  GUIMenu_SendMessage(kMenuMessageToHook, elementId, kMenuMessageQuery, 2003, 0);
  return true;
}

bool MenuSlider::OnClosing(const MenuMessage&) {
  if (flags & 0x40) {
    GUIMenu_SendMessage(kMenuMessageToHook, elementId, kMenuMessageValue, 2003, uint32_t(int32_t(value * 100.0f)));
    // Written on closing only under this flag; the sound is stopped in either case.
    MenuSlider_WriteVariable(this);
  }
  StopVoice(this);
  return true;
}

bool MenuSlider::OnValue(const MenuMessage& m) {
  if (m.sender == elementId) return false;
  if (m.senderType != 2003) return true;
  // The number comes in hundredths, 25 for 0.25, and needs the write after it to survive the next
  // pull.
  value = float(m.value) * 0.01f;
  MenuSlider_WriteVariable(this);
  return true;
}

bool MenuSlider::OnQuery(const MenuMessage& m) {
  if (m.sender == elementId) return false;
  GUIMenu_SendMessage(m.sender, elementId, kMenuMessageValue, 2003, uint32_t(int32_t(value * 100.0f)));
  return true;
}

bool MenuSlider::OnFocus(const MenuMessage&) {
  MenuWidget_SetState(this, kWidgetFocusing);
  return true;
}

bool MenuSlider::OnBlur(const MenuMessage&) {
  // Tested before the state changes below, since a voice is held only while Active.
  if (state == kWidgetActive) StopVoice(this);
  dragging = false;
  MenuWidget_SetState(this, kWidgetUnfocusing);
  return true;
}

bool MenuSlider_Load(ChunkReader* s, MenuSlider* slider, uint32_t v) {
  MenuRecordReader r{s};
  const uint32_t trackId = r.U32();
  // Versions up to 2 store a step size, which is converted to a count; version 3 stores the count
  // itself. The variable follows from version 2 on.
  if (v >= 1 && v <= 3) {
    if (v <= 2) slider->steps = MenuSlider_StepsFromSize(r.F32());
    else slider->steps = r.U32();
    slider->soundHash = r.U32();
    slider->options = r.U32();
    if (v >= 2 && r.ok && !VarRef_Read(s, &slider->variable)) return r.Fail("GUIMenu: slider %x variable", slider->elementId);
  }
  if (!r.ok) return r.Fail("GUIMenu: slider %x ends early", slider->elementId);
  // Only direct children of the path type qualify, so they must be attached before loading.
  // Without a match the track stays null and the slider works by keys alone.
  for (uint32_t i = 0; i < slider->childCount; ++i) {
    MenuElement* c = slider->children[i];
    if (c && c->elementId == trackId && c->typeId == 1003) {
      slider->track = static_cast<MenuPath*>(c);
      break;
    }
  }
  return true;
}

namespace {
// Copies the settings but not the running state: value, drag and voice stay the slider's own, as
// two sliders holding one voice number would stop each other's sound.
void CopySliderFields(MenuSlider* s, const MenuSlider* src) {
  s->soundHash = src->soundHash;
  s->options = src->options;
  s->steps = src->steps;
  s->variable = src->variable;
  s->rangeMin = src->rangeMin;
  s->rangeMax = src->rangeMax;
  s->repeatDelay = src->repeatDelay;
  s->repeatInterval = src->repeatInterval;
  // The source's track belongs to its own tree, so the corresponding child here is used, and only
  // if it is a path.
  MenuElement* track = MenuWidget_CounterpartChild(s, src, src->track);
  s->track = (track && track->typeId == 1003) ? static_cast<MenuPath*>(track) : nullptr;
}
}  // namespace

void MenuSlider::CopyFrom(const MenuElement* other) {
  if (!other || other == this) return;
  // Runs first, because the track is then looked for among this slider's children. A source of
  // another type gives only these common widget settings.
  MenuWidget::CopyFrom(other);
  if (other->typeId == 2003) CopySliderFields(this, static_cast<const MenuSlider*>(other));
}

void MenuSlider::CopyAspect(const MenuElement* other, uint32_t group) {
  if (!other || other == this) return;
  MenuWidget::CopyAspect(other, group);
  if (group == 5 && other->typeId == 2003) CopySliderFields(this, static_cast<const MenuSlider*>(other));
}

bool MenuSlider::RemoveChild(MenuElement* child) {
  const bool removed = MenuWidget::RemoveChild(child);
  // Update and the pointer code test track for null, so clearing it is enough to take the track
  // out of use.
  if (removed && track && child == static_cast<MenuElement*>(track)) track = nullptr;
  return removed;
}
