/*
 * Turns entries of the local player's hit log into score records for the HUD, and trades those
 * records with other players in adversarial games. HudShotScore_Reset picks the mode and must run
 * first, because in mode 0 pushes and updates show nothing new. Mode 1 scans the log on each
 * update and shows a pushed record at once; mode 2 evaluates entries by key, queues the records
 * and sends them to the victim and the assisting player. Incoming messages fill the death record
 * or join the same queue. All of it shares one global state, and HudShotScore_Shutdown frees the
 * queue and returns to mode 0.
 */
#include "hud/shotscore/shot_score.h"

#include <cmath>
#include <cstring>

#include "animation/services/game_player_local.h"
#include "app/console.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/text/text_format.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/entities/base/game_entity_body.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "game/flow/levels/game_type.h"
#include "game/weapons/firing/firearm_properties.h"
#include "hud/callbacks/hud_callbacks.h"
#include "hud/core/hud_object.h"
#include "hud/core/hud_vars.h"
#include "hud/markers/hud_marker.h"
#include "network/base/net_bits.h"
#include "network/base/net_message.h"
#include "resources/text/text_table.h"

namespace {

constexpr uint32_t Ss_kNobody = kEntityGuidNone;
constexpr uint32_t Ss_kBodyShotScoreFlag = 0x200u;

// current is the record on display, candidate the one HudShotScore_Evaluate is filling, and death
// the last one received from a victim message. The queue array is owned here, from the first
// adversarial reset until shutdown; only its first queueCount elements are live.
struct Ss_ShotScoreState {
  uint32_t mode = 0;
  ShotScoreSettings settings;
  ShotScoreRecord current, candidate, death;
  ShotScoreRecord* queue = nullptr;
  uint32_t queueCount = 0;
  float holdTimer = 0;
};
Ss_ShotScoreState Ss_g_ss;
ShotScoreWorld Ss_g_world;

uint32_t Ss_LocalCharacterId() { return GamePlayerLocal_Get()->LocalPlayerEntityId(); }

// Without a local actor or a body for the guid, found stays false and the caller drops the hit. A
// body that has no Actor is still found, but keeps the default controller id.
ShotScoreVictim Ss_GameVictim(uint32_t guid) {
  ShotScoreVictim v;
  Actor* local = ActorRegistry_Find(Ss_LocalCharacterId());
  GameEntityBody* body = GameEntityBodyRegistry_Find(guid);
  if (!local || !body) return v;
  v.found = true;
  v.localCharacter = guid == local->guid;
  v.shotScoreFlag = (body->bodyFlags & Ss_kBodyShotScoreFlag) != 0;
  if (Actor* a = ActorRegistry_Find(guid)) {
    v.actor = true;
    v.downed = a->stance == 3;
    v.aiControlled = !Actor_IsPlayerControlled(a);
    v.controllerId = a->playerId;
  }
  if (HudMarker* m = MarkerRegistry_Find(guid)) v.tagger = m->owner;
  return v;
}
bool Ss_GamePlayerKnown(uint32_t id) { return id != Ss_kNobody && PlayerInfo_FindById(id) != nullptr; }
uint32_t Ss_GameLocalController() {
  Actor* a = ActorRegistry_Find(Ss_LocalCharacterId());
  return a ? a->playerId : Ss_kNobody;
}
float Ss_GamePopupTimer() {
  const HudObject* hud = Hud_Current();
  return hud ? hud->rewardPopupTimer : 0.0f;
}
void Ss_GameSend(uint32_t type, uint32_t receiver, uint32_t shooter, const uint8_t* payload, uint32_t bytes) {
  NetMessage* m = NetMessage_Alloc(type, bytes, 0, payload);
  if (!m) return;
  m->destination = receiver;
  m->target = shooter;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
}

// Each of these wrappers prefers the hook installed by HudShotScore_SetWorld and falls back to the
// game's own lookup when that one hook is null, so a world may replace only some of them.
ShotScoreVictim Ss_VictimOf(uint32_t guid) { return Ss_g_world.victim ? Ss_g_world.victim(guid) : Ss_GameVictim(guid); }
bool Ss_PlayerKnown(uint32_t id) { return Ss_g_world.playerKnown ? Ss_g_world.playerKnown(id) : Ss_GamePlayerKnown(id); }
uint32_t Ss_LocalController() { return Ss_g_world.localController ? Ss_g_world.localController() : Ss_GameLocalController(); }
float Ss_PopupTimer() { return Ss_g_world.popupTimer ? Ss_g_world.popupTimer() : Ss_GamePopupTimer(); }
void Ss_Send(uint32_t type, uint32_t receiver, uint32_t shooter, const uint8_t* payload, uint32_t bytes) {
  if (Ss_g_world.send) Ss_g_world.send(type, receiver, shooter, payload, bytes);
  else Ss_GameSend(type, receiver, shooter, payload, bytes);
}

bool Ss_PopupUp() { return Ss_PopupTimer() > 0.0f; }

void Ss_ClearRecord(ShotScoreRecord* r) { *r = ShotScoreRecord{}; }

// The console bools the records raise, and the callbacks' record.
void Ss_ShowFlags(bool death) {
  HudVars& v = Hud_Vars();
  if (death) {
    v.displayShotScore = v.displayShotScoreForLocalPlayerTagAssist = false;
    v.displayShotScoreForLocalPlayerDeath = true;
  }
  // The tagger follows the death flag, so the flags have to be settled before this copy. The
  // killer fields are taken from the death record even when the current record is the one shown.
  HudShotScoreRecord& r = HudShotScore_Record();
  r.victimId = Ss_g_ss.current.victim;
  r.score = Ss_g_ss.current.score;
  r.killerId = Ss_g_ss.death.shooter;
  r.killerScore = Ss_g_ss.death.score;
  r.taggerId = v.displayShotScoreForLocalPlayerDeath ? Ss_g_ss.death.assist : Ss_g_ss.current.assist;
}

void Ss_ScanLog(PlayerHitEntry* log, uint32_t writeIndex, float dt) {
  if (Ss_g_ss.current.timer > 0.0f) Ss_g_ss.current.timer -= dt;
  if (!log) return;
  // Walks the ring from the newest entry back. With 8 entries and writeIndex 0 the first index is
  // (0 + 8 - 1 - 0) & 7 = 7. The mask works only while kPlayerHitEntries is a power of two.
  for (uint32_t i = 0; i < kPlayerHitEntries; ++i) {
    PlayerHitEntry* e = &log[(writeIndex + kPlayerHitEntries - 1 - i) & (kPlayerHitEntries - 1)];
    // The d mark is set only once an entry qualifies, so one whose amount is still below the
    // minimum is looked at again on the next update and can qualify later.
    if (e->key != 0 && !e->d) HudShotScore_Evaluate(e);
  }
}

// Only the first live record ages; those behind it wait with their full time. With timers 0, 5, 5
// and a step of 0.1, the first is removed, the second drops to 4.9 and is copied to current, the
// third stays at 5, and two remain.
void Ss_UpdateQueue(float dt) {
  // While a death is being held nothing in the queue ages or is removed. The update that brings
  // the timer to zero also returns, so the queue resumes on the one after.
  if (Ss_g_ss.holdTimer > 0.0f) {
    Ss_g_ss.holdTimer -= dt;
    return;
  }
  uint32_t kept = 0;
  bool shown = false;
  for (uint32_t i = 0; i < Ss_g_ss.queueCount; ++i) {
    ShotScoreRecord& r = Ss_g_ss.queue[i];
    if (!shown && r.timer <= 0.0f) {
      // current is a copy, so removing the queue element alone would leave it in place. The key
      // check keeps a different record from being wiped.
      if (r.key == Ss_g_ss.current.key) Ss_ClearRecord(&Ss_g_ss.current);
      continue;  // removed
    }
    if (!shown) {
      r.timer -= dt;
      Ss_g_ss.current = r;
      shown = true;
    }
    Ss_g_ss.queue[kept++] = r;
  }
  Ss_g_ss.queueCount = kept;
}

// Leaves writeIndex untouched when there is no log, so the caller has to initialize it.
PlayerHitEntry* Ss_LocalLog(uint32_t* writeIndex) {
  PlayerInfo* info = PlayerInfo_FindById(Ss_LocalCharacterId());
  if (!info || !info->record || !info->record->hits) return nullptr;
  *writeIndex = info->record->hits->writeIndex;
  return info->record->hits->entries;
}

// ---- the payload

void Ss_WriteRecord(BitWriter* w, const ShotScoreRecord& r, uint32_t second, float bonusThreshold) {
  // The field order and widths here are the message format: HudShotScore_Decode must read the same
  // sequence, and its check pass repeats the same sizes.
  NetBits_WriteOptionalId(r.shooter, w);
  NetBits_WriteOptionalId(second, w);
  // Score x 100 in 16 bits: saturated, never wrapped.
  const float hundredths = r.score * 100.0f;
  // A score of 12.5 travels as 1250 and one of 700 as 65535, which reads back as about 655.35. The
  // negated comparison also sends NaN to 0, since a plain "less than or equal" test would let it
  // through to the cast.
  const uint32_t score = !(hundredths > 0.0f) ? 0u : hundredths >= 65535.0f ? 65535u : uint32_t(hundredths);
  BitWriter_WriteBits(w, score, 16);
  // A distance that isn't finite is sent as 0, because the decoder refuses the whole message
  // otherwise.
  BitWriter_WritePackedFloat(w, std::isfinite(r.distance) ? r.distance : 0.0f);
  BitWriter_WriteBits(w, r.count > 15 ? 15u : r.count, 4);
  BitWriter_WriteBits(w, r.bonusIndex > 15 ? 15u : r.bonusIndex, 4);
  BitWriter_WriteBits(w, r.kind > 15 ? 15u : r.kind, 4);
  BitWriter_WriteBits(w, r.bonusValue >= bonusThreshold ? 1u : 0u, 1);
  for (uint8_t flag : {r.kind9, r.kind8, r.kind7, r.vehicle, r.downed, r.flagA}) BitWriter_WriteBits(w, flag ? 1u : 0u, 1);
}

ShotScoreRecord Ss_FromPayload(const ShotScorePayload& p) {
  ShotScoreRecord r;
  r.shooter = p.shooter;
  r.score = float(p.score100) * 0.01f;
  r.timer = kShotScoreDisplayTime;
  r.distance = p.distance;
  // Only one bit tells whether the bonus was reached, so the receiver puts its own threshold here,
  // which makes the later "at least the threshold" test succeed.
  r.bonusValue = p.bonus ? Ss_g_ss.settings.bonusThreshold : 0.0f;
  r.bonusIndex = p.bonusIndex;
  r.count = p.count;
  r.kind = p.kind;
  r.kind9 = p.kind9, r.kind8 = p.kind8, r.kind7 = p.kind7;
  r.vehicle = p.vehicle, r.downed = p.downed, r.flagA = p.flagA;
  return r;
}

// A message's payload read whole, its ids naming player records.
bool Ss_ReadMessage(const NetMessage* m, ShotScorePayload* p) {
  if (!m || !m->payload || m->payloadLength == 0) return false;
  if (!HudShotScore_Decode(static_cast<const uint8_t*>(m->payload), m->payloadLength, p)) {
    Console_PrintfNarrow("Shot score: message %u from machine %u dropped (cut or garbled)", m->type, m->sender);
    return false;
  }
  // The shooter must be a known player, while the second id may be nobody: a victim message
  // without an assisting player is valid.
  if (!Ss_PlayerKnown(p->shooter) || (p->second != Ss_kNobody && !Ss_PlayerKnown(p->second))) {
    Console_PrintfNarrow("Shot score: message %u from machine %u dropped (no such player)", m->type, m->sender);
    return false;
  }
  return true;
}

// ---- the texts

const char16_t* Ss_Text(uint32_t key) { return TextTable_Find(kShotScoreTextTable, key); }

struct Ss_TextOut {
  char16_t* out;
  uint32_t size, used;
  // One element is reserved for the terminator, so with size 4 "Climb" becomes "Cli". Longer text
  // is cut silently, and a null text, such as a key not found, adds nothing. The size must be at
  // least 1.
  void Add(const char16_t* t) {
    if (!t) return;
    while (*t && used + 1 < size) out[used++] = *t++;
    out[used] = 0;
  }
  void Word(uint32_t key) {
    Add(u" ");
    Add(Ss_Text(key));
  }
};

}  // namespace

void HudShotScore_SetWorld(const ShotScoreWorld* world) { Ss_g_world = world ? *world : ShotScoreWorld{}; }
uint32_t HudShotScore_Mode() { return Ss_g_ss.mode; }
ShotScoreSettings& HudShotScore_Settings() { return Ss_g_ss.settings; }
ShotScoreRecord& HudShotScore_Current() { return Ss_g_ss.current; }
ShotScoreRecord& HudShotScore_Candidate() { return Ss_g_ss.candidate; }
ShotScoreRecord& HudShotScore_DeathRecord() { return Ss_g_ss.death; }
uint32_t HudShotScore_QueueCount() { return Ss_g_ss.queueCount; }
// The pointer reaches into the live queue. The next update can move another record into that slot,
// and shutdown frees it.
const ShotScoreRecord* HudShotScore_QueueAt(uint32_t i) { return i < Ss_g_ss.queueCount ? &Ss_g_ss.queue[i] : nullptr; }
float HudShotScore_HoldTimer() { return Ss_g_ss.holdTimer; }
float& HudShotScore_DeathTimer() { return Ss_g_ss.death.timer; }

// A step that is zero, negative or NaN becomes 5. In the default rounding mode ties go to the even
// multiple: with step 5, 12.5 gives 2.5, then 2, then 10, while 17.5 gives 3.5, then 4, then 20.
float HudShotScore_Round(float score, float step) {
  if (!(step > 0.0f)) step = 5.0f;
  return std::nearbyint(score / step) * std::trunc(step);
}

void HudShotScore_Reset() {
  const HudTuning& t = Hud_State().tuning;
  ShotScoreSettings& s = Ss_g_ss.settings;
  s.adversarial = !GameType_IsSinglePlayer() && GameType_IsAdversarial();
  // Adversarial games use a minimum of 0, so small hits count there; the tuned minimum applies to
  // the others.
  s.minimum = s.adversarial ? 0.0f : t.shotScoreMinimum;
  s.distanceThreshold = t.shotScoreDistance;
  s.bonusThreshold = t.shotScoreBonus;
  s.step = ScoringSettings_Get().scoreStep;
  if (s.adversarial) {
    Ss_g_ss.mode = 2;
    // A queue left from an earlier reset is kept with its records; only shutdown empties it.
    if (!Ss_g_ss.queue) Ss_g_ss.queue = new ShotScoreRecord[kShotScoreQueueCapacity];
  } else {
    Ss_g_ss.mode = 1;
    Ss_ClearRecord(&Ss_g_ss.current);
    Ss_ClearRecord(&Ss_g_ss.candidate);
  }
}

void HudShotScore_Shutdown() {
  delete[] Ss_g_ss.queue;
  Ss_g_ss.queue = nullptr;
  Ss_g_ss.queueCount = 0;
  Ss_g_ss.holdTimer = 0.0f;
  Ss_ClearRecord(&Ss_g_ss.current);
  Ss_ClearRecord(&Ss_g_ss.candidate);
  Ss_ClearRecord(&Ss_g_ss.death);
  // With mode 0 a later push is ignored, so nothing touches the freed queue until a reset
  // allocates it again.
  Ss_g_ss.mode = 0;
}

void HudShotScore_UpdateWith(const PlayerHitEntry* log, uint32_t writeIndex, bool alive, float dt) {
  // Returning before the flags are cleared keeps the death display raised by
  // HudShotScore_OnVictimMessage while the player is dead. The timers stand still for that time
  // too.
  if (!alive) return;
  HudVars& v = Hud_Vars();
  v.displayShotScore = v.displayShotScoreForLocalPlayerDeath = v.displayShotScoreForLocalPlayerTagAssist = false;
  if (Ss_g_ss.mode == 1) Ss_ScanLog(const_cast<PlayerHitEntry*>(log), writeIndex, dt);
  else if (Ss_g_ss.mode == 2) Ss_UpdateQueue(dt);
  // Runs after the mode's own step, so a record that has just expired or been removed is no longer
  // shown. Received records raise the assist flag instead of the normal one.
  if (Ss_g_ss.current.timer > 0.0f) {
    if (Ss_g_ss.current.received) v.displayShotScoreForLocalPlayerTagAssist = true;
    else v.displayShotScore = true;
  }
  if (Ss_g_ss.death.timer > 0.0f) Ss_g_ss.death.timer -= dt;
  Ss_ShowFlags(false);
}

void HudShotScore_Update() {
  Actor* a = ActorRegistry_Find(Ss_LocalCharacterId());
  uint32_t writeIndex = 0;
  PlayerHitEntry* log = Ss_LocalLog(&writeIndex);
  HudShotScore_UpdateWith(log, writeIndex, a && a->GetHealth() > 0.0f, GameClock_Step());
}

void HudShotScore_EvaluateByKey(uint32_t key, uint32_t playerId) {
  PlayerInfo* info = PlayerInfo_FindById(Ss_LocalCharacterId());
  if (!info || info->playerId != playerId || !info->record || !info->record->hits) return;
  PlayerHitHistory* h = info->record->hits;
  for (uint32_t i = 0; i < kPlayerHitEntries; ++i) {
    PlayerHitEntry* e = &h->entries[(h->writeIndex + kPlayerHitEntries - 1 - i) & (kPlayerHitEntries - 1)];
    // The walk goes from newest to oldest, so an unused entry means there is nothing older to
    // find.
    if (e->key == 0) return;
    if (e->key != key || e->d) continue;
    // Has to happen before the evaluation, which copies b into the record's count and treats b ==
    // 0 on a downed actor as its own case. Since b is then 1, evaluating the same entry again
    // doesn't raise a a second time.
    if (Ss_g_ss.mode == 2 && e->b == 0 && e->firstKind <= 4 && !e->g && e->subjectId != Ss_kNobody) {
      e->a += 1;
      e->b = 1;
    }
    HudShotScore_Evaluate(e);
    return;
  }
}

void HudShotScore_Evaluate(PlayerHitEntry* e) {
  const ShotScoreSettings& s = Ss_g_ss.settings;
  const ShotScoreVictim v = Ss_VictimOf(e->subjectId);
  if (!v.found) return;
  const bool downedKill = v.actor && v.downed && e->b == 0;
  // The minimum is waived for entries with b above 1, the subject flag or c.
  const bool qualifies = e->amount >= s.minimum || e->b > 1 || e->subjectFlag || e->c;
  const bool visible = s.adversarial || (v.aiControlled && v.shotScoreFlag) || e->subjectFlag;
  if (!qualifies || !visible || v.localCharacter) return;
  // Marked before the rounding and popup checks below, so an entry they refuse is used up and not
  // tried again on a later update.
  e->d = 1;
  // A reference to the shared candidate: HudShotScore_PushRounded takes no record and pushes this
  // one, so the branches below set their fields before calling it.
  ShotScoreRecord& c = Ss_g_ss.candidate;
  Ss_ClearRecord(&c);
  c.key = e->key;
  c.shooter = Ss_LocalController();
  c.victim = v.controllerId;
  c.distance = e->maximum;
  c.assist = v.tagger != Ss_kNobody && Ss_PlayerKnown(v.tagger) ? v.tagger : Ss_kNobody;
  c.count = uint32_t(e->b < 0 ? 0 : e->b);
  // A rounded score pushed without the minimum check (flag A) or with it.
  auto rounded = [&](bool checkMinimum) {
    // The minimum is tested against the rounded score. With step 5 and minimum 12, an amount of 12
    // passes the first test but rounds to 10 and is refused here.
    const float r = HudShotScore_Round(e->amount, s.step);
    if ((checkMinimum && r < s.minimum) || Ss_PopupUp()) return false;
    c.score = r;
    return true;
  };
  // The first matching branch wins, so an entry with the subject flag is shown as a vehicle even
  // if it also has a merged kind.
  if (e->subjectFlag) {
    c.vehicle = 1;
    HudShotScore_PushRounded(e->amount);
  } else if (e->mergedKind != kPlayerHitKindNone) {
    c.kind = uint32_t(e->mergedKind);
    HudShotScore_PushRounded(e->amount);
  } else if (e->c) {
    if (!rounded(false)) return;
    c.flagA = 1;
    HudShotScore_Push(c);
  } else if (e->f) {
    c.bonusIndex = 1;
    HudShotScore_PushRounded(e->amount);
  } else if (downedKill) {
    if (!rounded(true)) return;
    c.downed = 1;
    HudShotScore_Push(c);
  } else if (e->firstKind == 5) {
    c.kind = 5;
    HudShotScore_PushRounded(e->amount);
  } else if (e->firstKind >= 7 && e->firstKind <= 9) {
    if (e->firstKind == 7 && e->b == 0) return;
    if (!rounded(true)) return;
    if (e->firstKind == 7) c.kind7 = 1;
    else if (e->firstKind == 8) c.kind8 = 1;
    else c.kind9 = 1;
    HudShotScore_Push(c);
  } else {
    HudShotScore_PushRounded(e->amount);
  }
}

// Precondition: the candidate's other fields are already filled. Nothing is pushed while the
// reward popup is up.
void HudShotScore_PushRounded(float score) {
  const float r = HudShotScore_Round(score, Ss_g_ss.settings.step);
  if (r < Ss_g_ss.settings.minimum || Ss_PopupUp()) return;
  Ss_g_ss.candidate.score = r;
  HudShotScore_Push(Ss_g_ss.candidate);
}

void HudShotScore_Push(const ShotScoreRecord& record) {
  // The timer is set on a copy, leaving the caller's record as it was.
  ShotScoreRecord r = record;
  r.timer = kShotScoreDisplayTime;
  if (Ss_g_ss.mode == 1) {
    Ss_g_ss.current = r;
  } else if (Ss_g_ss.mode == 2) {
    // When the queue is full the record isn't shown locally, but it is still sent to the peers.
    if (Ss_g_ss.queue && Ss_g_ss.queueCount < kShotScoreQueueCapacity) Ss_g_ss.queue[Ss_g_ss.queueCount++] = r;
    // Received records aren't sent on, otherwise an assist message would produce further messages.
    if (!r.received) HudShotScore_SendToPeers(r);
  }
}

void HudShotScore_SendToPeers(const ShotScoreRecord& r) {
  const ShotScoreSettings& s = Ss_g_ss.settings;
  if (!s.adversarial || r.score < s.minimum) return;
  uint8_t buffer[kShotScoreBufferBytes];
  // Each receiver already knows its own id, so the second id names the other party: the assisting
  // player for the victim, the victim for the assisting player. An encoded size of 0 means the
  // record didn't fit, and nothing is sent.
  if (Ss_PlayerKnown(r.victim) && r.victim != r.shooter)
    if (const uint32_t n = HudShotScore_Encode(r, r.assist, s.bonusThreshold, buffer, sizeof buffer))
      Ss_Send(kShotScoreVictimMessage, r.victim, r.shooter, buffer, n);
  if (r.assist != Ss_kNobody && r.shooter != Ss_kNobody && r.assist != r.shooter && Ss_PlayerKnown(r.assist))
    if (const uint32_t n = HudShotScore_Encode(r, r.victim, s.bonusThreshold, buffer, sizeof buffer))
      Ss_Send(kShotScoreAssistMessage, r.assist, r.shooter, buffer, n);
}

uint32_t HudShotScore_Encode(const ShotScoreRecord& r, uint32_t second, float bonusThreshold, uint8_t* buffer,
                             uint32_t capacity) {
  std::memset(buffer, 0, capacity);
  BitWriter w;
  BitWriter_Init(&w, buffer, capacity, false);
  Ss_WriteRecord(&w, r, second, bonusThreshold);
  return w.overflow ? 0u : BitWriter_BytesUsed(&w);
}

bool HudShotScore_Decode(const uint8_t* payload, uint32_t bytes, ShotScorePayload* out) {
  if (!payload || bytes == 0 || bytes > kShotScoreBufferBytes) return false;
  BitReader r;
  BitReader_Init(&r, payload, bytes * 8);
  ShotScorePayload p;
  p.shooter = NetBits_ReadOptionalId(&r);
  p.second = NetBits_ReadOptionalId(&r);
  p.score100 = BitReader_ReadBits(&r, 16);
  BitReader_ReadPackedFloat(&r, &p.distance);
  p.count = BitReader_ReadBits(&r, 4);
  p.bonusIndex = BitReader_ReadBits(&r, 4);
  p.kind = BitReader_ReadBits(&r, 4);
  p.bonus = uint8_t(BitReader_ReadBits(&r, 1));
  // The order must match the flag list in Ss_WriteRecord; a swap would still pass the size check
  // below and only mix up the flags.
  uint8_t* flags[6] = {&p.kind9, &p.kind8, &p.kind7, &p.vehicle, &p.downed, &p.flagA};
  for (uint8_t* f : flags) *f = uint8_t(BitReader_ReadBits(&r, 1));
  const uint32_t consumed = r.bitPosition;
  // A read that ran out answered zeros without moving: what was read is
  // whole only when writing it again takes exactly the bits consumed, and
  // the payload has no byte beyond them.
  uint8_t check[kShotScoreBufferBytes];
  std::memset(check, 0, sizeof check);
  BitWriter w;
  BitWriter_Init(&w, check, sizeof check, false);
  NetBits_WriteOptionalId(p.shooter, &w);
  NetBits_WriteOptionalId(p.second, &w);
  BitWriter_WriteBits(&w, p.score100, 16);
  BitWriter_WritePackedFloat(&w, p.distance);
  BitWriter_WriteBits(&w, 0, 4 + 4 + 4 + 1 + 6);
  // The byte count must be exact: 41 consumed bits need 6 bytes, so a payload of 5 or 7 is
  // refused. out is written only after all the checks pass.
  if (w.overflow || w.bitPosition != consumed || (consumed + 7) / 8 != bytes) return false;
  if (!std::isfinite(p.distance)) return false;
  *out = p;
  return true;
}

void HudShotScore_OnVictimMessage(const NetMessage* m) {
  if (Ss_LocalController() == Ss_kNobody) return;
  ShotScorePayload p;
  if (!Ss_ReadMessage(m, &p)) return;
  ShotScoreRecord d = Ss_FromPayload(p);
  d.victim = Ss_LocalController();
  d.assist = p.second;
  Ss_g_ss.death = d;
  Ss_g_ss.holdTimer = kShotScoreHoldTime;
  Ss_ShowFlags(true);
  // A displayed record with less than 4 seconds left is ended. Its queue element is zeroed as
  // well, because the update would otherwise copy it back into current after the hold.
  if (Ss_g_ss.current.timer > 0.0f && Ss_g_ss.current.timer < 4.0f) {
    Ss_g_ss.current.timer = 0.0f;
    for (uint32_t i = 0; i < Ss_g_ss.queueCount; ++i)
      if (Ss_g_ss.queue[i].key == Ss_g_ss.current.key) Ss_g_ss.queue[i].timer = 0.0f;
  }
}

void HudShotScore_OnAssistMessage(const NetMessage* m) {
  const uint32_t local = Ss_LocalController();
  if (local == Ss_kNobody) return;
  ShotScorePayload p;
  if (!Ss_ReadMessage(m, &p)) return;
  ShotScoreRecord r = Ss_FromPayload(p);
  // Received records have no key from the local log, so they share this one. Any match by key
  // therefore covers all the received records in the queue.
  r.key = 0xFFFFFFFFu;
  r.victim = p.second;
  r.assist = local;
  r.received = 1;
  HudShotScore_Push(r);
}

void HudShotScore_FormatText(char16_t* out, uint32_t size, const ShotScoreRecord& r) {
  if (!out || size == 0) return;
  out[0] = 0;
  Ss_TextOut t{out, size, 0};
  const uint32_t kindKey = r.kind == 7 ? 0x077E1437u : 0x3AFA425Bu;
  // For counts of 2 and up the text is the formatted count plus at most one kind word; distance
  // and bonus are left out.
  if (r.count >= 2) {
    if (const char16_t* format = Ss_Text(0xE1E2FAFAu)) {
      char16_t count[64];
      String_FormatWide(count, format, 64, 1, r.count);
      t.Add(count);
    }
    if (r.kind7) t.Word(0x91AD3F52u);
    else if (r.kind9) t.Word(0x983AAB13u);
    else if (r.kind8) t.Word(0xDE58C959u);
    else if (r.kind != 0) t.Word(kindKey);
    else if (r.vehicle) t.Word(0xE3F33834u);
    else if (r.downed) t.Word(0x88902BBFu);
    return;
  }
  if (r.kind7) {
    t.Add(Ss_Text(0x91AD3F52u));
  } else if (r.kind9) {
    t.Add(Ss_Text(0x983AAB13u));
  } else if (r.kind8 || r.kind != 0 || r.downed || r.flagA) {
    if (r.kind8) t.Add(Ss_Text(0xDE58C959u));
    else if (r.kind == 0 && r.downed) t.Add(Ss_Text(0x88902BBFu));
    else if (r.kind != 0) t.Add(Ss_Text(kindKey));
    else t.Add(Ss_Text(0x5A7FEDBDu));
  } else {
    const ShotScoreSettings& s = Ss_g_ss.settings;
    const uint32_t type = GameType_Current();
    if (r.distance >= s.distanceThreshold && type != 4 && type != 7) {
      char16_t distance[10];
      // A distance of 42.37 gives "42.4m". The buffer holds 9 characters and the terminator.
      String_FormatWide(distance, u"%3.1fm", 10, 1, double(r.distance));
      t.Add(distance);
    }
    const bool bonus = r.bonusValue >= s.bonusThreshold;
    static const uint32_t kIndexKeys[4] = {0x7BF00814u, 0x02D85C58u, 0x077E1437u, 0x4066F280u};
    if (r.bonusIndex != 0) {
      if (bonus) t.Word(0xE6BD2F5Fu);
      // A decoded index can be as high as 15, but there are only four keys; higher values add no
      // word.
      if (r.bonusIndex <= 4) t.Word(kIndexKeys[r.bonusIndex - 1]);
    } else {
      if (bonus) t.Word(0x845C47D9u);
      if (r.vehicle) t.Word(0xE3F33834u);
      else if (bonus) t.Word(0x6D023434u);
    }
  }
}
