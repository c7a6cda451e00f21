/*
 * Turns damage, partner state, mode events and low health into what the HUD shows, mostly by
 * setting bools and values in Hud_Vars. Damage directions are stored in the HudObject, while the
 * notice queue, the partner alarm and the last health result are globals of this module. The add
 * and post functions record an event, and the update and step functions then age it by the game
 * clock's step. Notices are accepted only after HudNoticeQueue_Create, and only the head of the
 * queue advances.
 */
#include "hud/core/hud_feedback.h"

#include <cmath>
#include <cstdlib>

#include "animation/services/camera_service.h"
#include "app/console.h"
#include "foundation/math/matrix3.h"
#include "foundation/time/clock.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/flow/player_queries.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/gui_service.h"
#include "game/player/controller/player_controller.h"
#include "entity/objects/game_object.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_fsfx_presets.h"
#include "entity/engine_classes/objectives/objective_marker.h"
#include "game/entities/objects/pickup.h"
#include "game/entities/players/player_info.h"
#include "hud/core/hud_object.h"
#include "hud/core/hud_readouts.h"
#include "hud/core/hud_vars.h"
#include "hud/pages/in_game_pages.h"
#include "resources/blueprint.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_voices.h"

namespace {

constexpr uint32_t kNoEntity = kEntityGuidNone;

// Heap array owned by the queue. The count stays within the capacity, and a capacity of 0 means
// the queue has not been created.
HudNoticeEntry* g_notices = nullptr;
uint32_t g_noticeCount = 0, g_noticeCapacity = 0;
HudHealthEffectState g_health;
HudCoopAlarm g_alarm;

// The sound's voice (-1 none); the loop keeps its handle.
int32_t PlayVoice(uint32_t hash) {
  AudioVoices* audio = AudioVoices_Get();
  int32_t handle = -1;
  if (hash != 0)
    if (const AudioSoundDefinition* d = audio->FindDefinition(hash)) audio->PlayUnplaced(d, &handle, 1.0f, 999);
  return handle;
}

// A null actor gives a default-constructed state, so callers can pass a partner without a body and
// need no check of their own.
HudCoopActorState CoopStateOf(Actor* a) {
  HudCoopActorState s;
  if (!a) return s;
  s.present = true;
  s.dead = Actor_Health(a) <= 0.0f;
  s.downed = HudActor_IsDowned(a);
  s.reviving = a->reviverId != kEntityGuidNone;
  s.bleedoutLeft = a->downedTimeLeft;
  s.reviveLeft = a->reviveTimeA;
  s.reviveDuration = a->reviveTimeB;
  return s;
}

// The handle is dropped on return, so a sound started here cannot be stopped later; PlayVoice is
// the variant for that.
void PlaySound(uint32_t hash) {
  AudioVoices* audio = AudioVoices_Get();
  int32_t handle = -1;
  if (const AudioSoundDefinition* d = audio->FindDefinition(hash)) audio->PlayUnplaced(d, &handle, 1.0f, kNoEntity);
}

// Kinds 6 and 7 share one flag. Any kind outside 1..7 gives null, and such a notice runs through
// its states without raising anything.
bool* NoticeFlag(uint32_t kind) {
  HudVars& v = Hud_Vars();
  switch (kind) {
    case 1: return &v.displayDMLeaderChanged;
    case 2: return &v.axisHaveTakenTheLead;
    case 3: return &v.alliesHaveTakenTheLead;
    case 4: return &v.displayDMShotLeaderChanged;
    case 5: return &v.flagStatusChanged;
    case 6:
    case 7: return &v.dogTagStatusChanged;
    default: return nullptr;
  }
}

bool Push(const HudNoticeEntry& e) { return HudNoticeQueue_InsertAt(g_noticeCount, e); }

}  // namespace

// ---- damage directions

float HudDamageIndicator_ComputeAngle(HudObject* hud, uint32_t sourceId, uint32_t targetId) {
  if (!hud || sourceId == kNoEntity || targetId == kNoEntity) return 0.0f;
  Actor* target = ActorRegistry_Find(targetId);
  GameObject* source = GameObject_FindByGuid(sourceId);
  if (target && source) {
    const Matrix3 facing = target->GetOrientation();
    Matrix3 m;
    Matrix3_FromDirection(&m, Vec3{facing.m[0][2], facing.m[1][2], facing.m[2][2]});
    Vec3 d = Vec3_Sub(source->GetPosition(), target->GetPosition());
    // Height is dropped before normalizing, so an attacker on a roof and one in the street below
    // it give the same angle.
    d.y = 0.0f;
    const float len = std::sqrt(d.x * d.x + d.z * d.z);
    if (len > 0.0f) d = Vec3{d.x / len, 0.0f, d.z / len};
    hud->damageDirection = Vec3{d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0],
                                d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
                                d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2]};
  }
  // Direction (1, 0, 0) in the target's frame gives angle 0, (0, 0, 1) gives atan2(-1, 0) = -1.57,
  // and (0, 0, -1) gives 1.57.
  float right = hud->damageDirection.x, back = -hud->damageDirection.z;
  const float len = std::sqrt(right * right + back * back);
  if (len != 0.0f) right /= len, back /= len;
  return std::atan2(back, right);
}

void HudDamageIndicator_Add(HudObject* hud, uint32_t sourceId) {
  if (!hud || !hud->actor || !ActorRegistry_Find(hud->playerId)) return;
  HudVars& v = Hud_Vars();
  // Damage the player did to himself raises the hit flag but gets no direction entry.
  if (sourceId == hud->playerId) {
    v.isPlayerHit = true;
    return;
  }
  // A source already listed only has its time restored, so one attacker holds one entry however
  // often it hits.
  for (uint32_t i = 0; i < hud->damageDirectionCount; ++i)
    if (hud->damageDirections[i].sourceId == sourceId) {
      hud->damageDirections[i].secondsLeft = hud->damageDirectionLifetime;
      return;
    }
  // Both the array's own capacity and the limit of 16 bound the list. With no room, or with a
  // source that no longer exists, the hit flag is still raised but no direction is kept.
  if (GameObject_FindByGuid(sourceId) && hud->damageDirections &&
      hud->damageDirectionCount < hud->damageDirectionCapacity && hud->damageDirectionCount < kHudDamageDirections) {
    const float angle = HudDamageIndicator_ComputeAngle(hud, sourceId, hud->playerId);
    hud->damageDirections[hud->damageDirectionCount++] = {sourceId, angle, hud->damageDirectionLifetime};
    v.isPlayerHitScope = true;
    Console_PrintfNarrow("HUD: hit by %u from %.2f rad", sourceId, double(angle));
  }
  v.isPlayerHit = true;
}

void HudDamageIndicator_Update() {
  HudVars& v = Hud_Vars();
  HudObject* hud = Hud_Current();
  // HudDamageIndicator_Add raises isPlayerHitScope with each new entry and the end of this
  // function lowers it once none is left, so it saves the walk while the list is empty.
  if (!v.isPlayerHitScope || !hud) return;
  const float dt = GameClock_Step();
  uint32_t kept = 0;
  for (uint32_t i = 0; i < hud->damageDirectionCount; ++i) {
    HudDamageDirection e = hud->damageDirections[i];
    // Time is tested before the step is taken off. An entry with 0.01 s left and a step of 0.016 s
    // is kept once more at -0.006 and dropped by the next update.
    if (e.secondsLeft <= 0.0f) continue;
    e.secondsLeft -= dt;
    // Recomputed each update, so the mark follows the player's turning and the attacker's
    // movement.
    e.angle = HudDamageIndicator_ComputeAngle(hud, e.sourceId, hud->playerId);
    // Entries are packed in place; kept never passes i, so no unread entry is overwritten.
    hud->damageDirections[kept++] = e;
  }
  hud->damageDirectionCount = kept;
  if (kept == 0) v.isPlayerHitScope = false;
}

// ---- the co-op read-outs

const HudCoopAlarm& HudCoop_Alarm() { return g_alarm; }
void HudCoop_ResetAlarm() { g_alarm = HudCoopAlarm(); }

void HudCoop_UpdateIncapacitation(HudObject* hud) {
  if (!hud) return;
  const HudCoopActorState local = CoopStateOf(hud->actor);
  Actor* partnerBody = nullptr;
  if (PlayerInfo* p = PlayerInfo_FindById(Game_GetPartnerPlayerId())) partnerBody = ActorRegistry_Find(p->playerId);
  const HudCoopActorState partner = CoopStateOf(partnerBody);
  const uint32_t* sounds = Hud_State().tuning.incapSounds;
  AudioVoices* audio = AudioVoices_Get();
  // The alarm acts on changes only: running keeps the start sound from repeating each frame while
  // the partner stays down, and the end sound plays once when the downed state is over.
  if (partner.downed && !g_alarm.running) {
    PlayVoice(sounds[0]);
    if (g_alarm.loopVoice < 0) g_alarm.loopVoice = PlayVoice(sounds[1]);
    g_alarm.running = true;
    g_alarm.ended = false;
  } else if (g_alarm.running && !partner.downed && !g_alarm.ended) {
    PlayVoice(sounds[2]);
    if (g_alarm.loopVoice >= 0) audio->StopVoice(&g_alarm.loopVoice, -1.0f, 1);
    g_alarm.loopVoice = -1;
    g_alarm.ended = true;
    g_alarm.running = false;
  }
  // Death silences the loop but leaves running set, so a body that is dead and still counted as
  // downed does not start the alarm anew.
  if (partner.dead && g_alarm.loopVoice >= 0) {
    audio->StopVoice(&g_alarm.loopVoice, -1.0f, 1);
    g_alarm.loopVoice = -1;
  }
  const HudCoopReadout r = HudCoop_Readout(local, partner);
  HudVars& v = Hud_Vars();
  v.displayBleedoutTimer = r.bleedout;
  v.displayResusitationProgress = r.revive;
  // Progress and seconds are written only while their read-out is shown; otherwise the last values
  // stay.
  if (r.revive) v.resuscitationProgress = r.progress;
  if (r.bleedout) HudReadouts_State().bleedoutSeconds = r.bleedoutSeconds;
}

// ---- the mode notice queue

void HudNoticeQueue_Create() {
  // A second call finds the capacity reached and keeps the queue as it is. If the allocation
  // fails, the old storage also stays in use.
  if (g_noticeCapacity >= kHudNoticeCapacity) return;
  HudNoticeEntry* grown = static_cast<HudNoticeEntry*>(std::calloc(kHudNoticeCapacity, sizeof(HudNoticeEntry)));
  if (!grown) return;
  for (uint32_t i = 0; i < g_noticeCount; ++i) grown[i] = g_notices[i];
  std::free(g_notices);
  g_notices = grown;
  g_noticeCapacity = kHudNoticeCapacity;
}

void HudNoticeQueue_Destroy() {
  std::free(g_notices);
  g_notices = nullptr;
  g_noticeCount = g_noticeCapacity = 0;
}

uint32_t HudNoticeQueue_Count() { return g_noticeCount; }
uint32_t HudNoticeQueue_Capacity() { return g_noticeCapacity; }
// The pointer names a slot and not a notice: an insertion or a removal may shift another notice
// into it, and HudNoticeQueue_Destroy frees it.
HudNoticeEntry* HudNoticeQueue_At(uint32_t index) { return index < g_noticeCount ? &g_notices[index] : nullptr; }

bool HudNoticeQueue_InsertAt(uint32_t index, const HudNoticeEntry& notice) {
  if (g_noticeCount >= g_noticeCapacity || index > g_noticeCount) return false;
  // Moves from the back so nothing is overwritten: with three notices and index 1, slot 2 goes to
  // 3, slot 1 to 2, and then slot 1 is written. An index equal to the count appends.
  for (uint32_t i = g_noticeCount; i > index; --i) g_notices[i] = g_notices[i - 1];
  g_notices[index] = notice;
  ++g_noticeCount;
  return true;
}

// State changes are requested in one call and carried out at the start of the next, where the flag
// is switched and the timer restarted. A notice posted with request 1 appears for 1 s, raises its
// flag on entering state 2 and lowers it on entering state 3.
void HudNoticeEntry_Update(HudNoticeEntry* e) {
  if (!e) return;
  if (e->requestedState != e->state) {
    if (bool* flag = NoticeFlag(e->kind)) {
      if (e->requestedState == 2) *flag = true;
      if (e->requestedState == 3) *flag = false;
    }
    e->state = e->requestedState;
    e->timer = 0.0f;
  }
  const float dt = GameClock_Step();
  if (e->state == 1) {
    e->timer += dt;
    if (e->timer >= 1.0f) e->requestedState = 2;
  } else if (e->state == 2) {
    e->timer += dt;
    // The limit is chosen anew each step. A head shown for 4 s with nothing waiting goes on to 5
    // s, but finishes at the next step if another notice arrives.
    if (e->timer > (g_noticeCount > 1 ? 3.0f : 5.0f)) e->requestedState = 3;
  }
}

void HudNoticeQueue_Step() {
  if (g_noticeCount == 0) return;
  HudNoticeEntry_Update(&g_notices[0]);
  // Waiting notices are not timed until they reach the head. A finished head is removed in the
  // step that finished it, and its follower starts with the next step.
  if (g_notices[0].state != 3) return;
  for (uint32_t i = 1; i < g_noticeCount; ++i) g_notices[i - 1] = g_notices[i];
  --g_noticeCount;
}

void HudNotice_PostZoneStatus(uint32_t zoneId) {
  if (g_noticeCapacity == 0) return;
  // A zone notice still anywhere in the queue blocks another one, along with its sound.
  for (uint32_t i = 0; i < g_noticeCount; ++i)
    if (g_notices[i].type == 3) return;
  HudNoticeEntry e;
  e.subjectId = kNoEntity;
  e.secondId = zoneId;
  e.kind = 7;
  e.requestedState = 1;
  e.type = 3;
  Push(e);
  PlaySound(kHudZoneNoticeSound);
}

void HudNotice_PostDogTag(bool first, bool second, uint32_t playerId) {
  if (g_noticeCapacity == 0) return;
  HudNoticeEntry e;
  e.subjectId = playerId;
  e.kind = 6;
  e.requestedState = 1;
  // The first flag wins when both are set. The second posts variant 2 and plays no sound; with
  // neither set nothing is queued.
  if (first) {
    Push(e);
    PlaySound(kHudDogTagSound);
  } else if (second) {
    e.variant = 2;
    Push(e);
  }
}

// ---- the health effect

const HudHealthEffectState& HudHealthEffect_State() { return g_health; }

float HudHealthEffect_Strength(float ratio, float threshold, float nearStrength, float farStrength) {
  // -1 means off, and HudHealthEffect_Update tests for that sign. Writing the test as a negated
  // comparison also turns a NaN ratio into off.
  if (!(ratio <= threshold) || threshold <= 0.0f) return -1.0f;
  // Blends from nearStrength at the threshold to farStrength at zero health. With threshold 0.5,
  // strengths 0.2 and 1.0 and a ratio of 0.25, t is 0.5 and the result 0.6.
  const float t = 1.0f - ratio / threshold;
  if (t <= 0.0f) return nearStrength;
  if (t >= 1.0f || nearStrength == farStrength) return t >= 1.0f ? farStrength : nearStrength;
  return (1.0f - t) * nearStrength + t * farStrength;
}

void HudHealthEffect_Update(HudObject* hud) {
  if (!hud) return;
  Actor* a = hud->actor;
  const bool shot = CameraService_Get()->BulletCam_ShotRunning();
  const bool cutscene = CameraService_Get()->Cutscene_Playing() || Cutscene_CameraCutsceneCount() > 0;
  // The weight fades the preset mix and is separate from the strength: bullet camera, cutscene,
  // open scope or raised binoculars set it to 0.
  float weight = shot || cutscene ? 0.0f : 1.0f;
  GuiService* gui = GuiService_Get();
  if (weight > 0.0f && a) {
    if (PlayerController* pc = Actor_GetControllerIfPlayer(hud->playerId)) {
      const bool scoped = GamePlayerControllers_Get()->Controller_ViewMode(pc) == 3 &&
                          gui->GUIMenu_IsPageOpen(InGamePageTable[2]);
      const bool binoculars = pc->binocularToggle && gui->GUIMenu_IsPageOpen(InGamePageTable[6]);
      if (scoped || binoculars) weight = 0.0f;
    }
  }
  g_health.weight = weight;
  const AttribSet* tuning = Blueprint_FindProperty(kHudPageId, 0x94FD5E8Fu);
  if (Hud_Vars().displayFSFXForHealth && a) {
    // A cutscene switches the effect off outright. During a bullet camera shot neither branch
    // runs, so the effect keeps its last strength while the weight of 0 applies.
    if (cutscene) {
      g_health.on = false;
      FSFXPreset_DeactivateFromAttribs(tuning);
    } else if (!shot) {
      const float ratio = Actor_HealthRatio(a);
      const float strength =
          HudHealthEffect_Strength(ratio, hud->healthEffect[0], hud->healthEffect[2], hud->healthEffect[4]);
      g_health.on = strength >= 0.0f;
      g_health.strength = g_health.on ? strength : 0.0f;
      if (g_health.on) FSFXPreset_ActivateFromAttribs(tuning, strength);
      else FSFXPreset_DeactivateFromAttribs(tuning);
    }
  }
  RenderEffectsFsfxPresets* fx = RenderEffectsFsfxPresets_Get();
  if (Hud_State().effectPreset != 0 && fx->FSFXPresetMix_Exists()) fx->FSFXPresetMix_Activate(Hud_State().effectPreset, weight, 0.0f);
}

// ---- the marker slot

uint32_t HudObjectiveMarker_GetElementSlot(uint32_t type, const HudMarkerChoice& c) {
  const bool info = Hud_State().infoShown != 0;
  if (type == 0) {
    if (c.markerChoice && c.hasTargets) return info && c.isChosen ? 29 : 89;
    return info ? 27 : 28;
  }
  // Type 0 has returned by now, so the upper bound is enough: type 1 gives slot 32 and type 11
  // gives slot 42.
  if (type <= 11) return type + 31;
  return 89;
}

// ---- the lookups

CorvanePickupObject* HudFlag_FindById(uint32_t id) {
  return id == kNoEntity ? nullptr : CorvanePickupObjectRegistry_Find(id);
}

ObjectiveMarker* HudObjectiveMarker_Find(uint32_t markerId) {
  return markerId == kNoEntity ? nullptr : ObjectiveMarker_FindByGuid(markerId);
}
