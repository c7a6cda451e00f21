/*
 * Chooses a voice line for a situation and plays it on a Character. The say-line node's Start
 * evaluates the line kind and hands it to AIActorVoice_SayKind, which asks AIActorVoice_LineOf for
 * a hash and a code. Some kinds have one fixed line; the others depend on the brain's alert level,
 * stimulus or target. Character_SayLine then uses the hash to find the sound in the dialogue set
 * and keeps the code as the last line.
 */
#include "ai/actors/tasks/say_line.h"

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "animation/services/camera_service.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "game/characters/character/character_ai_flags.h"
#include "game/characters/character/character_dialogue.h"
#include "resources/blueprint.h"

void Character_SayLine(Character* c, uint32_t lineCode, uint32_t lineHash, bool loud) {
  if (!c) return;
  // The death line passes the bullet-camera, silenced and health checks below, but the cutscene
  // and player checks still hold for it. A line refused by a check leaves lastDialogueLine as it
  // was.
  const bool death = lineCode == kSayLineDeathCode;
  CameraService* cameras = CameraService_Get();
  if (cameras->Cutscene_Playing()) return;
  if (!death && cameras->BulletCam_ShotRunning()) return;
  if (Character_IsPlayerControlled(c)) return;
  if (!death && (c->silenced || c->health <= 0.0f)) return;
  if (c->dialogueSetKey != 0) {
    if (const AttribSet* set = Blueprint_FindProperty(kDialogueCategory, c->dialogueSetKey)) {
      const uint32_t sound = AttribSet_GetHash(set, lineHash, 0);
      if (sound != 0) {
        PhysicalObject_PlaySoundEvent(c, sound, loud);
        // Set only when a sound was posted, so a death without a matching sound does not count as
        // announced.
        if (death) c->deathAnnounced = 1;
      }
    }
  }
  c->lastDialogueLine = lineCode;
}

namespace {
struct FixedLine {
  uint32_t kind, hash, code;
};
// Kinds whose line does not depend on the situation. Kind and code are separate numbers: kind 16
// gives code 38, which is kSayLineDeathCode and so brings the death exemptions in
// Character_SayLine.
const FixedLine kFixedLines[] = {
    {4, 0x6927231Fu, 26},  {5, 0x45F018A6u, 27},  {6, 0x576B2805u, 28},  {7, 0xC0CAB0CBu, 29},
    {8, 0x7B479558u, 30},  {9, 0x43B90B9Au, 31},  {11, 0x86ED3EFDu, 33}, {12, 0x8AF040EEu, 34},
    {13, 0x5CD0DC77u, 35}, {14, 0x367DEDA8u, 36}, {15, 0xF52186A5u, 37}, {16, 0xAE67E885u, 38},
    {19, 0xD8327146u, 43}, {20, 0x0D2661E6u, 44}, {21, 0xA8503C9Du, 45},
};

// The Character an id names, and whether it is the player.
Character* Named(uint32_t id) { return id == kEntityGuidNone ? nullptr : CharacterRegistry_Find(id); }
bool IsPlayer(const Character* c) { return c && Character_IsPlayerControlled(c); }

// Lines by alert level 0, 1 and 3 (hash 0: none at that level).
bool ByAlert(uint32_t alert, const uint32_t hashes[3], const uint32_t codes[3], uint32_t* hash, uint32_t* code) {
  // Alert level 3 takes the third entry; level 2 and levels above 3 have no line. Only a zero hash
  // marks a missing line, since 0 is also a valid code.
  const int i = alert == 0 ? 0 : alert == 1 ? 1 : alert == 3 ? 2 : -1;
  if (i < 0 || hashes[i] == 0) return false;
  *hash = hashes[i];
  *code = codes[i];
  return true;
}
// Returns true so that a caller can fill both outputs and report success in one return statement.
bool Set(uint32_t h, uint32_t c, uint32_t* hash, uint32_t* code) {
  *hash = h;
  *code = c;
  return true;
}

// Kinds 0 and 1 need their own stimulus kinds and the player as source; kind 2 takes the heard and
// seen ones from anybody. A source that is not a registered Character gives no line.
bool StimulusLine(AIActorBrain* b, uint32_t kind, uint32_t* hash, uint32_t* code) {
  const AIPerceptionMemory& m = b->stimulus;
  Character* source = Named(m.sourceId);
  if (!source) return false;
  const uint32_t alert = b->alertLevel;
  const bool player = IsPlayer(source);
  const uint32_t k = m.kind;
  if (kind == 0 || kind == 1) {
    const bool matches = kind == 0 ? (k == 1 || k == 0x10000) : k == 0x10001;
    if (!matches || !player) return false;
    static const uint32_t h0[3] = {0xDAD6EEA3u, 0x74F0B3D1u, 0xB4B82B93u}, c0[3] = {0, 1, 2};
    static const uint32_t h1[3] = {0x9409DE4Eu, 0x6A416A7Cu, 0x3E6F133Eu}, c1[3] = {3, 4, 5};
    return kind == 0 ? ByAlert(alert, h0, c0, hash, code) : ByAlert(alert, h1, c1, hash, code);
  }
  const bool heard = k == 0x10002 || k == 0x10003;
  const bool seen = k == 2 || k == 3;
  if (!heard && !seen) return false;
  if (!player) {
    // Having been alerted before goes ahead of the alert level. For a source other than the
    // player, heard and seen share the same lines.
    if (b->wasAlerted) return Set(0x9756F11Au, 23, hash, code);
    static const uint32_t h[3] = {0xA125F436u, 0xC0D52A48u, 0}, c[3] = {21, 22, 0};
    return ByAlert(alert, h, c, hash, code);
  }
  if (heard) {
    if (b->wasAlerted) return Set(0xD9F9E72Eu, 8, hash, code);
    static const uint32_t h[3] = {0xF9726C92u, 0x742F9E40u, 0}, c[3] = {6, 7, 0};
    return ByAlert(alert, h, c, hash, code);
  }
  // A seen player is judged by alert level alone, without wasAlerted. Example: kind 2 with
  // stimulus kind 3 at alert level 1 gives code 10, and at level 3 there is no line.
  static const uint32_t h[3] = {0x31E1DCC1u, 0xDB00BD53u, 0}, c[3] = {9, 10, 0};
  return ByAlert(alert, h, c, hash, code);
}

bool TargetDistanceLine(AIActorBrain* b, uint32_t* hash, uint32_t* code) {
  AIPerceptionMemory t;
  if (!b->CurrentTargetMemory(&t) || t.state != 0) return false;
  Character* target = Named(t.sourceId);
  if (!target) return false;
  const uint32_t alert = b->alertLevel;
  if (!IsPlayer(target)) {
    if (Character_HasMarkerFlag(target)) return false;
    static const uint32_t h[3] = {0xF8426518u, 0x816A2BC6u, 0}, c[3] = {24, 25, 0};
    return ByAlert(alert, h, c, hash, code);
  }
  if (!b->character) return false;
  // Distances are compared squared, so the bands end at 10 and 50 units. A player 30 units away
  // gives 900, the middle band, and at alert level 1 code 16. At exactly 10 units the middle band
  // already applies.
  const float d2 = Vec3_DistanceSq(PhysicalObject_GetPosition(target), PhysicalObject_GetPosition(b->character));
  if (d2 < 100.0f) {
    if (b->wasAlerted) return Set(0x6FD82BDDu, 13, hash, code);
    static const uint32_t h[3] = {0x79A72EF9u, 0x9956650Bu, 0x244F9C09u}, c[3] = {11, 12, 14};
    return ByAlert(alert, h, c, hash, code);
  }
  if (d2 < 2500.0f) {
    static const uint32_t h[3] = {0x67056157u, 0xF46E2105u, 0x9E131247u}, c[3] = {15, 16, 17};
    return ByAlert(alert, h, c, hash, code);
  }
  // Beyond the middle band, alert level 3 has a line only through wasAlerted.
  if (b->wasAlerted) return Set(0xD20F1CC2u, 20, hash, code);
  static const uint32_t h[3] = {0x67054626u, 0xF46E05D4u, 0}, c[3] = {18, 19, 0};
  return ByAlert(alert, h, c, hash, code);
}

// Kinds 17 and 18: the player, or an unmarked (or no) target.
bool TargetKindLine(AIActorBrain* b, uint32_t kind, uint32_t* hash, uint32_t* code) {
  AIPerceptionMemory t;
  // Unlike the distance line, this accepts a target memory in any state, and no target at all is
  // answered like an unmarked one.
  Character* target = b->CurrentTargetMemory(&t) ? Named(t.sourceId) : nullptr;
  if (IsPlayer(target)) return kind == 17 ? Set(0xB1A984CBu, 39, hash, code) : Set(0xBBC3DC07u, 41, hash, code);
  if (target && Character_HasMarkerFlag(target)) return false;
  return kind == 17 ? Set(0xF192C165u, 40, hash, code) : Set(0xAB2D812Au, 42, hash, code);
}
}  // namespace

bool AIActorVoice_LineOf(AIActorBrain* b, uint32_t kind, uint32_t* hash, uint32_t* code) {
  // The table is searched first, so the switch sees only the kinds that are not in it. When the
  // result is false, the outputs are left untouched.
  for (const FixedLine& f : kFixedLines)
    if (f.kind == kind) return Set(f.hash, f.code, hash, code);
  switch (kind) {
    case 0:
    case 1:
    case 2: return StimulusLine(b, kind, hash, code);
    case 3: return TargetDistanceLine(b, hash, code);
    case 10: return b->alertLevel == 1 ? Set(0xE4522842u, 46, hash, code) : Set(0xB1F8D913u, 32, hash, code);
    case 17:
    case 18: return TargetKindLine(b, kind, hash, code);
    default: return false;
  }
}

void AIActorVoice_SayKind(AIActorBrain* b, uint32_t kind) {
  uint32_t hash = 0, code = 0;
  if (!b || !AIActorVoice_LineOf(b, kind, &hash, &code)) return;
  Character_SayLine(b->character, code, hash, kind == 15 || kind == 16);
}

bool BTSayLineNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  // The version word is read only to step over it. No line kind is read here, as Start evaluates
  // it from the definition.
  in.U32();
  const uint32_t bound = in.U32();
  if (!in.ok) return false;
  return bound != 0 || BTNode_LoadBound(this, reader);
}

bool BTSayLineNode::Start() {
  BTNode::Start();
  // Without a 1029 definition the node says the lineKind it already holds and succeeds. With one,
  // success depends on the parameter giving a tagged integer.
  bool result = true;
  BTDefNode* d = GetDefinition();
  if (d->IsA(1029)) {
    result = false;
    VariantPtr v{nullptr};
    if (BTParam_Evaluate(&static_cast<BTSayLineDef*>(d)->line, this, &v, nullptr) && v.value &&
        v.value->TypeId() == kVariantType_TaggedInt) {
      // The tag is the tagged value's first word.
      lineKind = uint32_t(static_cast<const VariantTaggedInt*>(v.value)->payload.value);
      result = true;
    }
    // Released only after the tag has been taken out of the value.
    VariantPtr_Release(&v);
  }
  AIActorVoice_SayKind(Brain(), lineKind);
  // Saying a line takes no time for the tree: the node is finished within Start, marked failed
  // when no kind could be evaluated.
  Finish(!result);
  return result;
}
