/*
 * Plays sound definitions as trees of pooled nodes, in which a leaf drives one device voice and a
 * branch holds nodes for its children. SoundNode_Init builds a node from a child and, for a
 * sample, sets up the voice and starts it or leaves it waiting for its delay. SoundNode_Update
 * then runs each active node through delay, fade-in, playing and fade-out. When a source ends,
 * SoundNode_Free releases what it held and SoundNode_Next starts the following child or a repeat
 * on the same node. Levels combine the voice, the node and the category from the mixer.
 */
#include "audio/voices/sound_node.h"

#include <algorithm>
#include <new>

#include "audio/core/sound_system.h"
#include "audio/device/audio_device.h"
#include "audio/voices/sound_mix.h"
#include "audio/voices/sound_voice.h"
#include "foundation/time/clock.h"
#include "resources/services/audio_service.h"

namespace {

SoundNode* g_soundNodes = nullptr;
SoundNode* g_freeSoundNodes = nullptr;
uint32_t g_soundNodesInUse = 0;

bool IsModulatedContainer(const SoundDef* d) { return d && d->kind == 5; }

const SoundCategory* NodeCategory(const SoundNode* node) {
  return static_cast<const SoundCategory*>(node->params.category);
}

// Delays, fades and modulation run on game time unless the category ignores
// the pause.
float NodeStepTime(const SoundNode* node) {
  const FrameClock& clock = FrameClock_Get();
  return SoundCategory_IgnoresPause(NodeCategory(node)) ? clock.frameDelta : clock.gameDelta;
}
float NodeRealTime() { return FrameClock_Get().frameDelta; }

// Null without a voice or while the device is lost, so callers have to test the result.
DeviceVoice* NodeDevice(const SoundNode* node) {
  if (node->deviceVoice == -1 || AudioDevice_Lost()) return nullptr;
  return AudioDevice_GetVoice(node->deviceVoice);
}

// A voice lists at most eight leaves; the list is not extended beyond that.
void AddVoiceLeaf(SoundNode* node) {
  SoundVoice* v = node->voice;
  if (v && v->leafCount < 8) v->leaves[v->leafCount++] = node;
}

void RemoveVoiceLeaf(SoundNode* node) {
  SoundVoice* v = node->voice;
  if (!v) return;
  for (uint32_t i = 0; i < v->leafCount; ++i) {
    if (v->leaves[i] != node) continue;
    // The last leaf fills the gap, so the order of the leaves is not kept.
    v->leaves[i] = v->leaves[--v->leafCount];
    v->leaves[v->leafCount] = nullptr;
    return;
  }
}

// The level a node's device voice gets, with the fade's share in states 1
// and 3.
float NodeDeviceLevel(const SoundNode* node, float current) {
  const SoundVoice* v = node->voice;
  float level = (v ? v->fadeLevel * v->volume : 1.0f) * current * SoundNode_CategoryVolume(node);
  if ((node->state == kSoundNodeFadingIn || node->state == kSoundNodeFadingOut))
    level *= node->fadeLength > 0.0f ? std::clamp(node->fadeProgress / node->fadeLength, 0.0f, 1.0f) : 1.0f;
  return level;
}

// The node has to be freed first: this does not stop a device voice or release sub-nodes.
void ReturnNodeToPool(SoundNode* node) {
  delete node->modulation;
  node->modulation = nullptr;
  node->container = nullptr;
  node->nextFree = g_freeSoundNodes;
  g_freeSoundNodes = node;
  if (g_soundNodesInUse) --g_soundNodesInUse;
}

}  // namespace

void SoundNodePool_Init() {
  if (g_soundNodes) return;
  g_soundNodes = new (std::nothrow) SoundNode[kSoundNodePoolSize];
  if (!g_soundNodes) return;
  g_freeSoundNodes = nullptr;
  // Built from the end, so that the first node taken is the first of the array.
  for (uint32_t i = kSoundNodePoolSize; i-- > 0;) {
    g_soundNodes[i].nextFree = g_freeSoundNodes;
    g_freeSoundNodes = &g_soundNodes[i];
  }
  g_soundNodesInUse = 0;
}

void SoundNodePool_Shutdown() {
  if (!g_soundNodes) return;
  for (uint32_t i = 0; i < kSoundNodePoolSize; ++i) delete g_soundNodes[i].modulation;
  delete[] g_soundNodes;
  g_soundNodes = g_freeSoundNodes = nullptr;
  g_soundNodesInUse = 0;
}

uint32_t SoundNodePool_InUse() { return g_soundNodesInUse; }

// Null when the pool is used up. The node is cleared here rather than on its return, so released
// nodes may hold old values.
SoundNode* SoundNode_Take() {
  SoundNode* n = g_freeSoundNodes;
  if (!n) return nullptr;
  g_freeSoundNodes = n->nextFree;
  ++g_soundNodesInUse;
  SoundNode_Reset(n);
  return n;
}

void SoundNode_Release(SoundNode* node) {
  if (!node) return;
  SoundNode_Free(node);
  ReturnNodeToPool(node);
}

// Returns false both when the list has no gap and when the pool is empty.
bool SoundNode_TakeFirst(SoundNode** list) {
  for (uint32_t i = 0; i < kSoundNodeChildren; ++i) {
    if (list[i]) continue;
    list[i] = SoundNode_Take();
    return list[i] != nullptr;
  }
  return false;
}

void SoundNode_Reset(SoundNode* node) {
  SoundNode* link = node->nextFree;
  // Deleted before the assignment below, which would otherwise overwrite the one pointer to it.
  // The free-list link is carried across the assignment for the same reason.
  delete node->modulation;
  *node = SoundNode();
  node->nextFree = link;
  float d[3];
  Random_UnitVector(d, Sound_Random());
  node->randomDirection = Vec3{d[0], d[1], d[2]};
}

float SoundNode_CategoryVolume(const SoundNode* node) {
  return SoundCategory_Level(static_cast<const SoundCategory*>(node->params.category));
}

void SoundNode_SetupModulation(SoundNode* node, const SoundParams& p, const SoundSample* sample) {
  if (!node->modulation) node->modulation = new (std::nothrow) SoundModulation;
  SoundModulation* m = node->modulation;
  if (!m) return;
  *m = SoundModulation();
  m->currentVolume = m->targetVolume = p.volume;
  m->currentPitch = m->targetPitch = p.pitch;
  m->baseVolume = sample->volume;
  m->basePitch = sample->pitch;
}

// Leaves deviceVoice untouched when it cannot get a voice, which SoundNode_Init takes as failure.
// Otherwise it configures the voice fully before starting it, or before the node begins to wait
// for its delay.
void SoundNode_CreateSource(SoundNode* node, const SoundSample* sample, bool loop, const SoundParams& p) {
  const SoundDef* c = node->container;
  if (!c || AudioDevice_Lost()) return;
  const bool useFilter = c->twoD == 0;
  // Streamed samples wait for the stream voices; resident waves play.
  const int32_t handle = sample->streamed ? -1 : AudioDevice_CreateVoice(sample->waveId, useFilter, loop, c->effectChain);
  DeviceVoice* dv = handle == -1 ? nullptr : AudioDevice_GetVoice(handle);
  if (!dv) return;
  node->deviceVoice = handle;
  node->flags = loop ? node->flags | kSoundNodeLoops : node->flags & ~kSoundNodeLoops;
  node->delayLeft = p.delay;
  node->currentVolume = p.volume;
  node->currentPitch = p.pitch;
  SoundVoice* v = node->voice;
  dv->volume = (v ? v->fadeLevel * v->volume : 1.0f) * p.volume * SoundNode_CategoryVolume(node);
  dv->frequencyRatio = (v ? v->pitch : 1.0f) * p.pitch;
  const uint32_t f = p.flags;
  const SoundCategory* category = static_cast<const SoundCategory*>(p.category);
  dv->followsTimeScale = !SoundCategory_IgnoresPause(category);
  // These three are chosen while the voice is not yet playing. Each needs its bit in the flags and
  // the consent of the category and its ancestors; muffling and obstruction also need the filter,
  // which 2D sounds lack.
  if (!dv->IsPlaying()) {
    dv->doppler = ((f >> 3) & 1) && SoundCategory_AllowsDoppler(category);
    dv->distanceMuffling = useFilter && ((f >> 2) & 1) && SoundCategory_AllowsMuffling(category);
    dv->obstructionTests = useFilter && ((f >> 1) & 1) && SoundCategory_AllowsObstruction(category);
  }
  dv->duckSource = ((f >> 6) & 1) && SoundMix_TopDucks();
  // Without a category both send products are 0.
  dv->reverbSend = ((f >> 4) & 1) ? SoundCategory_ReverbSend(category) : 0.0f;
  dv->environmentSend = ((f >> 5) & 1) ? SoundCategory_EnvironmentSend(category) : 0.0f;
  // This bit works in reverse: set, it turns the area source off. Flags of 0x18, bits 3 and 4,
  // thus ask for Doppler and the reverb send and leave the area source on.
  dv->areaSource = !((f >> 7) & 1);
  if (const PhononRecord* ph = v ? static_cast<const PhononRecord*>(v->phonon) : nullptr) {
    // A placed emitter's voice: its place, shape and zone are the phonon's.
    node->flags |= kSoundNodePositioned;
    DeviceVoice_SetPosition(dv, Vec3{ph->position[0], ph->position[1], ph->position[2]});
    if (ph->flags & kPhononBox) {
      dv->shape = 2;
      dv->innerExtents = Vec3{ph->innerExtents[0], ph->innerExtents[1], ph->innerExtents[2]};
      dv->outerExtents = Vec3{ph->outerExtents[0], ph->outerExtents[1], ph->outerExtents[2]};
      const Quat q{ph->orientation[0], ph->orientation[1], ph->orientation[2], ph->orientation[3]};
      // The conjugate of a unit rotation is its inverse; a box without orientation gets the
      // identity.
      dv->boxRotation = (ph->flags & kPhononOriented) ? Quat_Conjugate(q) : Quat{0, 0, 0, 1};
    } else {
      dv->shape = 1;
      dv->minDistance = ph->minDistance;
      dv->maxDistance = ph->maxDistance;
    }
    if (ph->flags & kPhononZone) {
      dv->zone = static_cast<const Volume*>(ph->volume);
      dv->zoneFalloff = ph->zoneFalloff;
      dv->zoneInverted = (ph->flags & kPhononZoneInverted) != 0;
    }
  } else if (v && v->hasPosition) {
    node->flags |= kSoundNodePositioned;
    DeviceVoice_SetPosition(dv, v->position);
    dv->shape = 1;
    dv->minDistance = c->minDistance;
    dv->maxDistance = c->maxDistance3D;
  }
  dv->positional = (node->flags & kSoundNodePositioned) != 0;
  if (dv->positional) {
    dv->distanceCurve = p.curve;
    dv->curveRange = c->maxDistance3D;
  }
  dv->positionMode = c->twoD ? 1 : 0;
  if (c->twoD) {
    Voice_SetRearFill(dv, c->twoDOption == 1, dv->IsPlaying());
  } else {
    dv->panMode = c->panMode;
    // Maps 0..1 to -1..1: a panX of 0.75 becomes 0.5.
    if (c->panMode == 1) Voice_SetPanDirection(dv, c->panX * 2.0f - 1.0f, c->panY * 2.0f - 1.0f);
    // The direction was drawn when the node was taken, so repeats on the same node come from the
    // same side.
    if (c->panMode == 2) dv->listenerOffset = node->randomDirection;
  }
  dv->placed = true;
  if (node->delayLeft != 0.0f) node->state = kSoundNodeDelaying;
  else SoundNode_Begin(node);
}

// Prepares a node for one child of the container. A sample makes the node a leaf with a voice; a
// nested definition makes it a branch whose sub-nodes are set up by recursion. The sub array has
// to be empty, which SoundNode_Free sees to before SoundNode_Next comes here.
void SoundNode_Init(SoundNode* node, const SoundChild* child, bool first, SoundDef* container, SoundVoice* voice) {
  if (!node || !child || !container) return;
  node->container = container;
  node->voice = voice;
  // Drawn once: the flag survives later children and repeats, so the duration covers the whole run
  // of the node.
  if (!(node->flags & kSoundNodeDuration) && container->durationMax != 0.0f) {
    node->durationLeft = Sound_RandomRange(container->durationMin, container->durationMax);
    node->flags |= kSoundNodeDuration;
  }
  // A time limit of the previous sample must not carry over to this one.
  node->flags &= ~kSoundNodePlayTime;
  if (first) {
    // Kept before the container's parameters are applied, so that a repeat can start from the
    // original values.
    node->saved = node->params;
    SoundDef_ApplyParams(container, &node->params);
    // Makes a distant sound start later: a voice 680 units from the listener gets 2 added to its
    // delay.
    if ((container->flags & kSoundDefDistanceDelay) && voice && voice->hasPosition && Sound_IsListenerValid(0))
      node->params.delay += Vec3_Length(Vec3_Sub(Sound_ListenerPosition(), voice->position)) / 340.0f;
  }
  if (const SoundSample* s = child->sample) {
    // The sample's parameters go into a copy, so they do not leak into the next child of a
    // sequence.
    SoundParams copy = node->params;
    SoundSample_ApplyParams(s, &copy);
    if (s->maxPlayTime > 0.0f) {
      node->playTimeLeft = s->maxPlayTime;
      node->flags |= kSoundNodePlayTime;
    }
    if (IsModulatedContainer(container)) SoundNode_SetupModulation(node, copy, s);
    SoundNode_CreateSource(node, s, s->looping, copy);
    if (node->deviceVoice != -1) {
      node->flags |= kSoundNodeActive;
      AddVoiceLeaf(node);
    } else {
      node->flags &= ~kSoundNodeActive;
    }
    return;
  }
  SoundDef* c = child->def;
  if (!c) return;
  if (c->kind == 0 || c->kind == 5) {
    uint32_t slot = 0;
    for (uint32_t i = 0; i < std::min(c->childCount, kSoundNodeChildren); ++i) {
      SoundNode* sub = SoundNode_Take();
      if (!sub) continue;
      // The slot advances when a node was obtained, so sub[0] is filled if there is a sub-node at
      // all. SoundNode_IsSourcePlaying tells branches from leaves by that entry.
      node->sub[slot++] = sub;
      sub->childIndex = i;
      SoundNode_Init(sub, &c->children[i], true, c, voice);
    }
  } else if (SoundNode_TakeFirst(node->sub)) {
    SoundNode* sub = node->sub[0];
    sub->params = node->params;
    SoundNode_Init(sub, SoundDef_SelectChild(c), true, c, voice);
  }
  node->flags |= kSoundNodeActive;
  node->state = kSoundNodePlaying;
}

void SoundNode_Begin(SoundNode* node) {
  // A node that played to its end is stopped with a fadeLength of 0, so its next child starts at
  // full level. A node coming from a delay, or stopped after a fade-out with a length, takes the
  // container's fade-in again.
  if (!(node->state == kSoundNodeStopped && node->fadeLength == 0.0f)) {
    node->fadeLength = node->container ? node->container->fadeIn : 0.0f;
    node->fadeProgress = 0.0f;
    node->state = node->fadeLength > 0.0f ? kSoundNodeFadingIn : kSoundNodePlaying;
  } else {
    node->state = kSoundNodePlaying;
  }
  DeviceVoice* dv = NodeDevice(node);
  if (!dv) return;
  // The voice was set up at full level; without this it would sound for a moment before the
  // fade-in's first step.
  if (node->state != kSoundNodePlaying) dv->volume = 0.0f;
  dv->Start();
}

// A branch plays while one of its sub-nodes is active. A looping leaf with a voice counts as
// playing without asking the device, so a lost device does not end it, whereas a one-shot then
// counts as finished.
bool SoundNode_IsSourcePlaying(SoundNode* node) {
  if (node->sub[0]) {
    for (SoundNode* s : node->sub)
      if (s && (s->flags & kSoundNodeActive)) return true;
    return false;
  }
  if (node->deviceVoice == -1) return false;
  if (node->flags & kSoundNodeLoops) return true;
  DeviceVoice* dv = NodeDevice(node);
  return dv && dv->IsPlaying();
}

// Starts from the present level to avoid a jump. At 0.5 of a fade-in of 2 the level is 0.25; with
// a fadeOut of 4 the progress becomes 1, which is again a quarter and leaves 1 second to run. A
// delaying node or a fadeOut of 0 gives no progress and ends at once.
void SoundNode_BeginFadeOut(SoundNode* node) {
  if (node->state == kSoundNodeFadingOut) return;
  float level = 1.0f;
  if (node->state == kSoundNodeDelaying) level = 0.0f;
  else if (node->state == kSoundNodeFadingIn) level = node->fadeLength > 0.0f ? node->fadeProgress / node->fadeLength : 1.0f;
  node->state = kSoundNodeFadingOut;
  node->fadeLength = node->container ? node->container->fadeOut : 0.0f;
  node->fadeProgress = node->fadeLength * level;
  if (node->fadeProgress <= 0.0f) {
    SoundNode_Free(node);
    SoundNode_Next(node);
  }
}

// Releases sub-nodes and voice but keeps container, childIndex, saved parameters and duration,
// which SoundNode_Next needs. The node itself stays with its holder.
void SoundNode_Free(SoundNode* node) {
  for (SoundNode*& s : node->sub) {
    if (!s) continue;
    SoundNode_Free(s);
    ReturnNodeToPool(s);
    s = nullptr;
  }
  if (node->deviceVoice != -1) {
    if (!AudioDevice_Lost()) AudioDevice_StopVoice(node->deviceVoice);
    node->deviceVoice = -1;
  }
  RemoveVoiceLeaf(node);
  node->flags &= ~kSoundNodeActive;
  node->state = kSoundNodeStopped;
}

void SoundNode_Next(SoundNode* node) {
  SoundDef* c = node->container;
  if (!c) return;
  // A duration that has run out rules out further children and repeats.
  if ((node->flags & kSoundNodeDuration) && node->durationLeft <= 0.0f) return;
  // Kind 1 plays its children one after another on the same node; first is false, so the
  // container's parameters are not applied a second time.
  if (c->kind == 1 && node->childIndex + 1 < c->childCount) {
    ++node->childIndex;
    SoundNode_Init(node, &c->children[node->childIndex], false, c, node->voice);
    return;
  }
  if (!(c->flags & kSoundDefLoop)) return;
  // Undoes the container's parameters, since SoundNode_Init applies them again for the repeat.
  node->params = node->saved;
  if (c->kind == 0 || c->kind == 5) {
    // In these kinds each child has its own node, so a node repeats its own child.
    if (node->childIndex < c->childCount) SoundNode_Init(node, &c->children[node->childIndex], true, c, node->voice);
  } else {
    node->childIndex = 0;
    SoundNode_Init(node, SoundDef_SelectChild(c), true, c, node->voice);
  }
}

namespace {

// One wandering value of a modulated sample; true when it changed.
bool ModulationWander(float dt, bool refresh, float* current, float* target, float* timer, float* rate, float lo, float hi,
            float saved, float base, const float* ranges, int glide) {
  // Decided before the step, so the step that lands on the target is still reported.
  bool changed = refresh || *current != *target;
  *timer -= dt;
  // The timer spans one glide and the rest after it. With an interval of 2 and a drawn share of
  // 0.5 the glide takes 1 second, so going from 0.4 to 0.6 needs a rate of 0.2, and the value then
  // holds for the other second.
  if (*timer < 0.0f) {
    *current = *target;
    *target = Sound_RandomRange(lo, hi) * saved * base;
    *timer = Sound_RandomRange(ranges[0], ranges[1]);
    const float g = Sound_RandomRange(ranges[glide], ranges[glide + 1]) * *timer;
    if (g > 0.0f) {
      *rate = (*target - *current) / g;
    } else {
      *current = *target;
      changed = true;
    }
  } else if (*current != *target) {
    *current += dt * *rate;
    // Stops at the target in either direction, as a long frame could step past it.
    if ((*rate >= 0.0f && *current > *target) || (*rate < 0.0f && *current < *target)) *current = *target;
  }
  return changed;
}

}  // namespace

// Does nothing for branches, which have no voice. Modulated nodes move their values in each call,
// even while the device is lost; others are touched just on a refresh.
void SoundNode_ApplyVolume(SoundNode* node, bool refresh) {
  if (node->deviceVoice == -1) return;
  DeviceVoice* dv = NodeDevice(node);
  const SoundDef* c = node->container;
  if (IsModulatedContainer(c)) {
    SoundModulation* m = node->modulation;
    if (!m || !c->modulation) {
      SoundNode_Free(node);
      return;
    }
    const float dt = NodeStepTime(node);
    const bool volume = ModulationWander(dt, refresh, &m->currentVolume, &m->targetVolume, &m->volumeTimer, &m->volumeRate,
                               c->volumeMin, c->volumeMax, node->saved.volume, m->baseVolume, c->modulation, 2);
    node->currentVolume = m->currentVolume;
    const bool pitch = ModulationWander(dt, refresh, &m->currentPitch, &m->targetPitch, &m->pitchTimer, &m->pitchRate,
                              c->pitchMin, c->pitchMax, node->saved.pitch, m->basePitch, c->modulation, 4);
    node->currentPitch = m->currentPitch;
    if (!dv) return;
    if (volume) dv->volume = NodeDeviceLevel(node, node->currentVolume);
    if (pitch) dv->frequencyRatio = (node->voice ? node->voice->pitch : 1.0f) * node->currentPitch;
    return;
  }
  if (!refresh || !dv) return;
  dv->volume = NodeDeviceLevel(node, node->currentVolume);
  const SoundCategory* category = NodeCategory(node);
  const uint32_t f = node->params.flags;
  dv->followsTimeScale = !SoundCategory_IgnoresPause(category);
  dv->reverbSend = ((f >> 4) & 1) ? SoundCategory_ReverbSend(category) : 0.0f;
  dv->environmentSend = ((f >> 5) & 1) ? SoundCategory_EnvironmentSend(category) : 0.0f;
}

bool SoundNode_Update(SoundNode* node, bool refresh) {
  // Sub-nodes go first, so that the check for a playing source below sees their state of this
  // frame.
  for (SoundNode* s : node->sub)
    if (s) SoundNode_Update(s, refresh);
  if (!(node->flags & kSoundNodeActive)) return false;
  // Duration and play time run on the frame's time, while delay and fades use the step below,
  // which follows the category's pause rule.
  const float dt = NodeRealTime();
  if (node->flags & kSoundNodeDuration) {
    node->durationLeft -= dt;
    if (node->durationLeft <= 0.0f) SoundNode_BeginFadeOut(node);
  }
  const float step = NodeStepTime(node);
  bool common = false;
  switch (node->state) {
    case kSoundNodeDelaying:
      node->delayLeft -= step;
      if (node->delayLeft > 0.0f) break;
      node->delayLeft = 0.0f;
      // The mixer's levels may have changed during the delay, so they are brought up to date
      // before the start.
      SoundNode_ApplyVolume(node, true);
      SoundNode_Begin(node);
      break;
    case kSoundNodeFadingIn:
      node->fadeProgress += step;
      if (node->fadeProgress >= node->fadeLength) {
        node->state = kSoundNodePlaying;
        node->fadeLength = node->fadeProgress = 0.0f;
      }
      // The level changes with each step; this also brings the full level to the device in the
      // frame in which the fade ends.
      refresh = true;
      common = true;
      break;
    case kSoundNodePlaying: common = true; break;
    case kSoundNodeFadingOut:
      node->fadeProgress -= step;
      if (node->fadeProgress > 0.0f) {
        SoundNode_ApplyVolume(node, true);
      } else {
        SoundNode_Free(node);
        SoundNode_Next(node);
      }
      break;
    default: node->flags &= ~kSoundNodeActive; break;
  }
  if (common) {
    bool expired = false;
    if (node->flags & kSoundNodePlayTime) {
      node->playTimeLeft -= dt;
      expired = node->playTimeLeft <= 0.0f;
    }
    if (SoundNode_IsSourcePlaying(node)) {
      if (expired) SoundNode_BeginFadeOut(node);
      else SoundNode_ApplyVolume(node, refresh);
    } else if (expired) {
      SoundNode_BeginFadeOut(node);
    } else {
      SoundNode_Free(node);
      SoundNode_Next(node);
    }
  }
  // May still be true after a source ended, when SoundNode_Next has started another child.
  return (node->flags & kSoundNodeActive) != 0;
}
