/*
 * Plays flip-book animations in a menu: the loader fills a table of textured frames and a set of
 * timed sequences, and the element draws one frame at a time. Value messages, packed by
 * MenuAnimImage_Command and unpacked by OnValue, choose the sequence, mode and loop count. Update
 * turns elapsed time into whole steps that move position as the mode asks, and Draw submits the
 * frame at position as one quad. A frame is accepted only if an attached child image uses its
 * texture, so children must come before frames.
 */
#include "gui/widgets/menu_anim_image.h"

#include <cmath>

#include "app/console.h"
#include "gui/elements/menu_drawn.h"
#include "gui/elements/menu_image.h"
#include "gui/elements/menu_record.h"
#include "gui/elements/menu_update.h"
#include "gui/manager/gui_menu.h"
#include "render/core/draw2d/quad_renderer.h"
#include "resources/textures/texture_streaming.h"

namespace {

// A non-null frames array marks a slot as in use. The range check also turns away the -1 that
// AddSequence returns when all slots are taken.
bool FlipSequenceTaken(const MenuAnimImage* b, int32_t slot) {
  return slot >= 0 && slot < int32_t(kMenuAnimImageSequences) && b->sequences[slot].frames != nullptr;
}

// One step of the current sequence (of `count` frames, count > 0).
void FlipStep(MenuAnimImage* b, int64_t count) {
  int64_t p = int64_t(b->position);
  switch (b->mode) {
    case kAnimOnce:
      p += b->step;
      // Going forward, the stop comes on the step past the end: with 4 frames position goes 2, 3,
      // then 4 is pulled back to 3. Going backward it comes on reaching 0.
      if (b->step > 0 && p >= count) {
        p = count - 1;
        b->mode = kAnimStopped;
      } else if (b->step < 0 && p <= 0) {
        p = 0;
        b->mode = kAnimStopped;
      }
      break;
    case kAnimLoop: {
      if (b->loopsLeft == 0) return;
      p += b->step;
      if (p >= 0 && p < count) break;
      const bool forward = p >= count;
      // A count of -1 loops without end. With 2 loops of 3 frames the positions run 0, 1, 2, 0, 1,
      // 2, and the next step stops on 2 instead of wrapping.
      if (b->loopsLeft != -1 && --b->loopsLeft == 0) {
        b->mode = kAnimStopped;
        p = forward ? count - 1 : 0;
      } else {
        p = forward ? 0 : count - 1;
      }
      break;
    }
    case kAnimBounce: {
      if (b->loopsLeft == 0) return;
      p += int64_t(b->step) * b->bounceDirection;
      if (p >= count - 1) p = count - 1;
      if (p <= 0) p = 0;
      bool cycle = false;
      if (p == count - 1 && b->bounceDirection * b->step > 0) {
        b->bounceDirection = int16_t(-b->bounceDirection);
        // A loop counts once per round trip: with step 1 on the return to frame 0, with step -1 on
        // the return to the last frame.
        cycle = b->step == -1;
      } else if (p == 0 && b->bounceDirection * b->step < 0) {
        b->bounceDirection = int16_t(-b->bounceDirection);
        cycle = b->step == 1;
      }
      if (cycle && b->loopsLeft != -1 && --b->loopsLeft == 0) b->mode = kAnimStopped;
      break;
    }
    default:
      return;
  }
  b->position = uint32_t(p < 0 ? 0 : p);
}

}  // namespace

MenuAnimImage::~MenuAnimImage() {
  for (AnimSequence& s : sequences) delete[] s.frames;
}

uint32_t MenuAnimImage_AddFrame(MenuAnimImage* b, int32_t slot, float uMin, float vMin, float uMax, float vMax,
                                const float rect[4]) {
  if (b->frameCount >= kMenuAnimImageFrames || b->childCount == 0) return 0xFFFF;
  bool bound = false;
  for (uint32_t i = 0; i < b->childCount && !bound; ++i) {
    const MenuElement* c = b->children[i];
    bound = c && c->typeId == 1001 && static_cast<const MenuImage*>(c)->textureSlot == slot;
  }
  if (!bound) return 0xFFFF;
  AnimFrame& f = b->frames[b->frameCount];
  f.textureSlot = slot;
  f.x = rect[0], f.y = rect[1], f.w = rect[2], f.h = rect[3];
  f.uMin = uMin, f.vMin = vMin, f.uMax = uMax, f.vMax = vMax;
  return b->frameCount++;
}

// Takes the first unused slot, which stays taken until the element is destroyed; -1 means none is
// left.
int32_t MenuAnimImage_AddSequence(MenuAnimImage* b, uint32_t capacity, float rate) {
  for (uint32_t i = 0; i < kMenuAnimImageSequences; ++i) {
    AnimSequence& s = b->sequences[i];
    if (s.frames) continue;
    s.capacity = uint16_t(capacity > 0xFFFF ? 0xFFFF : capacity);
    s.count = 0;
    s.frames = new uint32_t[s.capacity ? s.capacity : 1];
    s.rate = rate;
    return int32_t(i);
  }
  return -1;
}

bool MenuAnimImage_AddChild(MenuAnimImage* b, MenuElement* child) {
  if (!child || child->typeId != 1001) return false;
  return MenuElement_AddChild(b, child);
}

bool MenuAnimImage::OnValue(const MenuMessage& m) {
  if (m.senderType != 2007 || m.sender == elementId) return true;
  // For example, 0xFFFF0103 means slot 3, mode 1 and -1 loops.
  const int32_t slot = int32_t(m.value & 0xFF);
  const int16_t wantMode = int16_t((m.value >> 8) & 0xFF);
  const int16_t loops = int16_t(m.value >> 16);
  if (m.param == 1 || m.param == 2) {
    if (!FlipSequenceTaken(this, slot)) return true;
    if (m.param == 2) {
      step = -1;
      position = frameCount ? frameCount - 1 : 0;
    }
    loopsTotal = loopsLeft = loops;
    mode = wantMode;
    bounceDirection = 1;
    sequence = int16_t(slot);
    MenuWidget_Trace("played", this, uint32_t(slot) | (uint32_t(uint16_t(wantMode)) << 8));
  } else if (m.param == 3) {
    mode = kAnimStopped;
    // Position and sequence are kept, so Draw goes on showing the frame it stopped on.
    loopsTotal = loopsLeft = 0;
    MenuWidget_Trace("stopped", this, position);
  }
  return true;
}

void MenuAnimImage_Advance(MenuAnimImage* b, float dt) {
  if (!(b->speed > 0) || !FlipSequenceTaken(b, b->sequence)) return;
  const AnimSequence& s = b->sequences[b->sequence];
  // A rate that is not a positive number freezes the sequence as a speed of
  // 0 does: its frame time would never be used up.
  const float rate = s.rate * b->speed;
  if (!(rate > 0) || !std::isfinite(rate) || s.count == 0) return;
  const float frameTime = 1.0f / rate;
  if (!(frameTime > 0)) return;
  b->elapsed += dt;
  if (!(b->elapsed > frameTime)) return;
  // One update steps at most one pass over the frames beyond what its time
  // asks; the time past that is dropped.
  double steps = std::floor(double(b->elapsed) / double(frameTime));
  if (steps < 1) steps = 1;
  // With 4 frames, a 3 s pause at 10 frames a second asks for 30 steps but gets 5.
  const double cap = double(s.count) + 1;
  if (steps > cap) {
    steps = cap;
    b->elapsed = 0;
  } else {
    b->elapsed = float(double(b->elapsed) - steps * double(frameTime));
    if (b->elapsed < 0) b->elapsed = 0;
  }
  for (uint32_t i = 0; i < uint32_t(steps); ++i) FlipStep(b, s.count);
}

void MenuAnimImage::Update(float dt) {
  MenuWidget::Update(dt);
  MenuAnimImage_Advance(this, dt);
}

void MenuAnimImage::Draw(uint32_t, uint32_t, const RadialSector*) {
  if (!FlipSequenceTaken(this, sequence) || position >= frameCount) return;
  if (flags & kMenuElementNotDrawn) return;
  const AnimFrame& f = frames[position];
  // The frame's offset is relative to the element's rect. Right and bottom build on the shifted
  // corner, so the half-unit shift moves the quad without resizing it.
  const float left = rect[0] + f.x - 0.5f, top = rect[1] + f.y - 0.5f;
  const float right = left + f.w, bottom = top + f.h;
  RenderQuad q = RenderQuad_Rect(left, top, right, bottom, MenuColour_Pack(colour), f.textureSlot, int32_t(blendMode));
  q.u[0] = f.uMin, q.v[0] = f.vMin;
  q.u[1] = f.uMax, q.v[1] = f.vMin;
  q.u[2] = f.uMax, q.v[2] = f.vMax;
  q.u[3] = f.uMin, q.v[3] = f.vMax;
  QuadRenderer_AddQuad(q);
}

bool MenuAnimImage_Load(ChunkReader* s, MenuAnimImage* b, uint32_t) {
  // Only images may be its children: others are read (records carry no
  // length) and dropped.
  for (uint32_t i = 0; i < b->childCount;) {
    MenuElement* c = b->children[i];
    if (c && c->typeId == 1001) {
      ++i;
      continue;
    }
    Console_PrintfNarrow("GUIMenu: animated image %x takes only images; child type %u dropped", b->elementId,
                         c ? unsigned(c->typeId) : 0u);
    // The next child slides into place i, which is why i does not advance here.
    for (uint32_t k = i + 1; k < b->childCount; ++k) b->children[k - 1] = b->children[k];
    --b->childCount;
    delete c;
  }
  MenuRecordReader r{s};
  // Checking the count against the bytes left refuses a damaged record before the loop starts: 370
  // bytes allow at most 10 frames.
  const uint32_t frameRecords = r.U32();
  // A frame record takes at least 37 bytes (hash, string end, 8 floats).
  if (!r.ok || frameRecords > r.Left() / 37)
    return r.Fail("GUIMenu: animated image %x: %u frame records do not fit", b->elementId, frameRecords);
  for (uint32_t i = 0; i < frameRecords; ++i) {
    const uint32_t hash = r.U32();
    char name[256];
    r.Str(name, sizeof name);
    float rect[4], uv[4];
    for (float& v : rect) v = r.F32();
    for (float& v : uv) v = r.F32();
    if (!r.ok) return r.Fail("GUIMenu: animated image %x: frame %u ends early", b->elementId, i);
    const int32_t slot = hash ? TextureStreaming_FindSlot(hash) : -1;
    // The whole record has been read by now, so a frame refused here does not upset the reading of
    // the next.
    MenuAnimImage_AddFrame(b, slot, uv[0], uv[1], uv[2], uv[3], rect);
  }
  const uint32_t sequenceRecords = r.U32();
  // A sequence record takes at least 8 bytes: a float rate and two 16-bit numbers.
  if (!r.ok || sequenceRecords > r.Left() / 8)
    return r.Fail("GUIMenu: animated image %x: %u sequence records do not fit", b->elementId, sequenceRecords);
  for (uint32_t i = 0; i < sequenceRecords; ++i) {
    const float rate = r.F32();
    uint16_t capacity = 0, count = 0;
    r.Take(&capacity, 2);
    r.Take(&count, 2);
    if (!r.ok || uint32_t(count) * 4u > r.Left())
      return r.Fail("GUIMenu: animated image %x: sequence %u ends early", b->elementId, i);
    const int32_t slot = MenuAnimImage_AddSequence(b, capacity, rate);
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t frame = r.U32();
      // The numbers are read even when no slot was free or the sequence is full, because the next
      // record starts after them.
      if (slot < 0) continue;
      AnimSequence& seq = b->sequences[slot];
      if (seq.count < seq.capacity) seq.frames[seq.count++] = frame;
    }
  }
  if (!r.ok) return r.Fail("GUIMenu: animated image %x ends early", b->elementId);
  return true;
}

bool MenuAnimImage_Command(uint32_t bookId, uint16_t command, uint32_t sequence, uint32_t mode, int16_t loops) {
  // Sequence and mode keep only their low 8 bits, so sequence 256 becomes 0. Going through
  // uint16_t keeps a negative loop count within the top half: -1 becomes 0xFFFF0000. The 2007 sent
  // below is the sender type OnValue insists on.
  const uint32_t value = (sequence & 0xFFu) | ((mode & 0xFFu) << 8) | (uint32_t(uint16_t(loops)) << 16);
  return GUIMenu_SendMessage(bookId, 0, kMenuMessageValue | (uint32_t(command) << 16), 2007, value);
}
