// The end-to-end runs' hooks: a lethal hit or one of a given amount on a
// Character, the search of its corpse and a body set down at a place of the
// level.
#include "game/characters/character/character_test_hooks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "animation/services/camera_service.h"
#include "animation/character/char_anim_ctrl.h"
#include "animation/character/look_aim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "game/flow/services/damage_record.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "animation/services/camera_service.h"
#include "animation/services/game_player_local.h"
#include "entity/core/entity_set.h"
#include "entity/objects/physical/physical_object.h"
#include "foundation/math/matrix3.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/flow/game_message_kinds.h"
#include "network/base/net_message.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_damage.h"
#include "game/characters/actor/actor_messages.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_damage.h"
#include "game/characters/character/corpse_loot.h"
#include "game/flow/services/ai_service.h"
#include "entity/objects/services/object_model.h"
#include "foundation/streams/attrib_set.h"
#include "resources/blueprint.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_decals.h"

namespace {
// A decimal id of at most 9 digits; false for anything else.
bool ParseId(const char*& p, uint32_t* out) {
  while (*p == ' ') ++p;
  uint32_t v = 0, digits = 0;
  while (*p >= '0' && *p <= '9' && digits < 9) v = v * 10 + uint32_t(*p++ - '0'), ++digits;
  if (!digits || (*p != ' ' && *p != '\0')) return false;
  *out = v;
  return true;
}

bool KillCharacter(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Kills a Character and its body with a lethal hit: Corvane.Test.KillCharacter <id>");
    return true;
  }
  uint32_t id = 0;
  if (noArgument || !value || !ParseId(value, &id)) {
    Console_PrintfNarrow("Corvane.Test.KillCharacter: give the Character's id");
    return false;
  }
  Character* c = CharacterRegistry_Find(id);
  if (!c) {
    Console_PrintfNarrow("Corvane.Test.KillCharacter: no Character %u", id);
    return false;
  }
  // The hit lands whatever the level made of the soldier's damage switch.
  c->localFlags |= kPhysLocalDamageable;
  DamageRecord r;
  r.header[0] = 0;
  r.header[1] = kEntityGuidNone;
  r.header[2] = id;
  DamageRecord_SetAmount(&r, c->GetHealth() + 1.0f);
  DamageRecord_SetDirection(&r, Vec3{0, 0, 1});
  DamageRecord_SetHitPoint(&r, c->GetWorldPosition());
  DamageRecord_SetHitPart(&r, -1);
  // The Character's own damage step: the death reaches the body through
  // its sync and the hit's message, as a bullet's would.
  c->ApplyDamageRecord(r, false, 0);
  Actor* body = Character_FindBody(c);
  Console_PrintfNarrow("Corvane.Test.KillCharacter: character %u health %.1f, body %s", id, double(c->GetHealth()),
                       body ? (Actor_IsDead(body) ? "dead" : "alive") : "missing");
  return true;
}

bool SearchCorpse(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Searches a corpse as the interaction search would: Corvane.Test.SearchCorpse <searcher> <corpse>");
    return true;
  }
  uint32_t searcherId = 0, corpseId = 0;
  if (noArgument || !value || !ParseId(value, &searcherId) || !ParseId(value, &corpseId)) {
    Console_PrintfNarrow("Corvane.Test.SearchCorpse: give the searcher's and the corpse's ids");
    return false;
  }
  Actor* searcher = ActorRegistry_Find(searcherId);
  Actor* corpse = ActorRegistry_Find(corpseId);
  if (!searcher || !corpse || searcher == corpse) {
    Console_PrintfNarrow("Corvane.Test.SearchCorpse: no such bodies");
    return false;
  }
  // What the interaction search offers: a dead body, unsearched and unclaimed.
  if (!Actor_IsDead(corpse) || (corpse->flags & kActorFlagSearched) || corpse->claimId != kEntityGuidNone) {
    Console_PrintfNarrow("Corvane.Test.SearchCorpse: corpse %u not offered (%s)", corpseId,
                         !Actor_IsDead(corpse) ? "alive" : (corpse->flags & kActorFlagSearched) ? "searched" : "claimed");
    return true;
  }
  searcher->searchTargetId = corpseId;
  searcher->searchActive = 1;
  Actor_SearchCorpse(searcher);
  Console_PrintfNarrow("Corvane.Test.SearchCorpse: corpse %u searched by %u (%s)", corpseId, searcherId,
                       (corpse->flags & kActorFlagSearched) ? "marked" : "unmarked");
  return true;
}
// A decimal number with an optional sign and fraction, at most 9 digits
// each side; false for anything else.
bool ParseNumber(const char*& p, float* out) {
  while (*p == ' ') ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  uint32_t whole = 0, digits = 0;
  while (*p >= '0' && *p <= '9' && digits < 9) whole = whole * 10 + uint32_t(*p++ - '0'), ++digits;
  float v = float(whole), scale = 0.1f;
  if (*p == '.') {
    ++p;
    for (uint32_t n = 0; *p >= '0' && *p <= '9' && n < 9; ++n, scale *= 0.1f) v += float(*p++ - '0') * scale;
  }
  if (!digits || (*p != ' ' && *p != '\0')) return false;
  *out = negative ? -v : v;
  return true;
}

// A hit on a Character by another one: the amount of health, from the
// attacker's place towards the Character, through the Character's own
// damage step as a bullet's record would go (the body hears of it through
// its hit message).
bool HitCharacter(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Hits a Character from another one: Corvane.Test.HitCharacter <id> <attacker> <amount>");
    return true;
  }
  uint32_t id = 0, attacker = 0;
  float amount = 0;
  if (noArgument || !value || !ParseId(value, &id) || !ParseId(value, &attacker) || !ParseNumber(value, &amount) ||
      !(amount > 0.0f && amount <= 10000.0f)) {
    Console_PrintfNarrow("Corvane.Test.HitCharacter: give the Character's id, the attacker's id and an amount (0-10000]");
    return false;
  }
  return CharacterTestHooks_Hit(id, attacker, amount);
}

// Puts a Character and its body at a point facing along the yaw (degrees
// from +z towards +x), as a teleport would.
bool PlaceCharacter(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow(
        "Places a Character and its body: Corvane.Test.PlaceCharacter <id>|local <x> <y> <z> [<yaw> [view]]");
    return true;
  }
  uint32_t id = 0;
  float x = 0, y = 0, z = 0, yaw = 0;
  // "local" names the local player's body (a LAN client learns its id from
  // the host).
  bool local = false;
  if (!noArgument && value) {
    while (*value == ' ') ++value;
    local = std::strncmp(value, "local", 5) == 0 && (value[5] == ' ' || value[5] == '\0');
    if (local) {
      value += 5;
      id = GamePlayerLocal_Get()->LocalPlayer_BodyId();
    }
  }
  // The yaw may be left out: the Character then faces +z. "view" after it
  // turns the view of the local player's body with it too.
  bool placed = !noArgument && value && (local || ParseId(value, &id)) && ParseNumber(value, &x) &&
                ParseNumber(value, &y) && ParseNumber(value, &z);
  bool view = false;
  if (placed) {
    while (*value == ' ') ++value;
    if (*value) placed = ParseNumber(value, &yaw);
    while (placed && *value == ' ') ++value;
    if (placed && *value) {
      view = std::strcmp(value, "view") == 0;
      placed = view;
    }
  }
  if (!placed) {
    Console_PrintfNarrow("Corvane.Test.PlaceCharacter: give the Character's id, a point and a yaw (optional)");
    return false;
  }
  Character* c = CharacterRegistry_Find(id);
  // A network client keeps only the body of a player's soldier (its own
  // among them): that body is set down.
  Actor* bodyOnly = c ? nullptr : ActorRegistry_Find(id);
  if (!c && !bodyOnly) {
    Console_PrintfNarrow("Corvane.Test.PlaceCharacter: no Character %u", id);
    return false;
  }
  const float a = yaw * 0.017453292f;
  // Columns: right, up, forward.
  Matrix3 rotation = Matrix3_Identity();
  Matrix3_SetColumn(&rotation, 0, Vec3{std::cos(a), 0.0f, -std::sin(a)});
  Matrix3_SetColumn(&rotation, 2, Vec3{std::sin(a), 0.0f, std::cos(a)});
  const Vec3 point{x, y, z};
  const Vec3 forward{std::sin(a), 0.0f, std::cos(a)};
  if (bodyOnly) {
    // A client's own body turns its view with it, as after a teleport (its
    // interaction search looks along the view): where the view stood before
    // depends on when the host's word that the body is this machine's came.
    Actor_SetTransform(bodyOnly, point, rotation);
    CameraService_Get()->PlayerCamera_SetAim(bodyOnly, forward);
    Console_PrintfNarrow("Corvane.Test.PlaceCharacter: body %u at (%.2f %.2f %.2f) yaw %.0f", id, double(x), double(y),
                         double(z), double(yaw));
    return true;
  }
  c->SetTransform(point, rotation, true);
  c->facing = forward;
  if (Actor* body = Character_FindBody(c)) {
    Actor_SetTransform(body, point, rotation);
    // Named as the local player's ("local"), or with "view", the local
    // player's view turns with his body as on a client: else it keeps the
    // facing of the start point he was given.
    if (local || (view && body->guid == GamePlayerLocal_Get()->LocalPlayer_BodyId()))
      CameraService_Get()->PlayerCamera_SetAim(body, forward);
  }
  Console_PrintfNarrow("Corvane.Test.PlaceCharacter: character %u at (%.2f %.2f %.2f) yaw %.0f", id, double(x),
                       double(y), double(z), double(yaw));
  return true;
}

// Posts a sound stimulus of a kind (2: gunfire) and loudness at a
// Character's place, as its firing would.
bool MakeNoise(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Makes a noise at a Character: Corvane.Test.MakeNoise <id> <kind> <loudness>");
    return true;
  }
  uint32_t id = 0, kind = 0;
  float loudness = 0;
  if (noArgument || !value || !ParseId(value, &id) || !ParseId(value, &kind) || !ParseNumber(value, &loudness) ||
      !(loudness > 0.0f && loudness <= 1000.0f)) {
    Console_PrintfNarrow("Corvane.Test.MakeNoise: give the Character's id, a stimulus kind and a loudness (0-1000]");
    return false;
  }
  Character* c = CharacterRegistry_Find(id);
  if (!c) {
    Console_PrintfNarrow("Corvane.Test.MakeNoise: no Character %u", id);
    return false;
  }
  const Vec3 at = c->GetWorldPosition();
  AiService_Get()->AIStimulus_Post(id, at, kind, loudness);
  Console_PrintfNarrow("Corvane.Test.MakeNoise: kind %u loudness %.1f at (%.2f %.2f %.2f) from %u", kind,
                       double(loudness), double(at.x), double(at.y), double(at.z), id);
  return true;
}

// Every Character by id, one line each: team, squad, position, health,
// alive or dead and who controls it.
bool ListCharacters(bool help) {
  if (help) {
    Console_PrintfNarrow("Lists every Character: Corvane.Test.ListCharacters");
    return true;
  }
  EntitySetListWalk walk(CharacterRegistry(), true);
  uint32_t count = 0;
  while (void* m = walk.Next()) {
    Character* c = static_cast<Character*>(static_cast<Entity*>(m));
    const Vec3 p = c->GetWorldPosition();
    Console_PrintfNarrow("Corvane.Test.ListCharacters: character %u team 0x%08x squad %u at (%.2f %.2f %.2f) health %.1f %s %s",
                         c->guid, Character_GetTeam(c), c->squadId, double(p.x), double(p.y), double(p.z),
                         double(c->GetHealth()), c->IsAlive() ? "alive" : "dead",
                         c->IsPlayerControlled() ? "player" : c->behaviour ? "brain" : "none");
    // Where its body stands: where it is drawn and hit.
    if (Actor* body = Character_FindBody(c)) {
      const Vec3 b = body->GetPosition();
      Console_PrintfNarrow("Corvane.Test.ListCharacters: character %u body at (%.2f %.2f %.2f)", c->guid, double(b.x),
                           double(b.y), double(b.z));
    }
    ++count;
  }
  // The bodies without a Character (a network client's copies of the
  // host's soldiers), where they are drawn and hit.
  EntitySetListWalk bodies(ActorRegistry(), true);
  while (void* m = bodies.Next()) {
    Actor* a = static_cast<Actor*>(static_cast<GameObject*>(static_cast<RuntimeObject*>(m)));
    if (CharacterRegistry_Find(a->guid)) continue;
    const Vec3 b = a->GetPosition();
    Console_PrintfNarrow("Corvane.Test.ListCharacters: body %u alone at (%.2f %.2f %.2f) health %.1f %s", a->guid,
                         double(b.x), double(b.y), double(b.z), double(a->GetHealth()),
                         Actor_IsDead(a) ? "dead" : "alive");
  }
  Console_PrintfNarrow("Corvane.Test.ListCharacters: %u characters", count);
  return true;
}

// Leaves the blood decal a hit from the front gives on a Character's body,
// at chest height: the blood-decal blueprint's set placed on the body's
// model as the damage code places it.
bool WoundCharacter(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Leaves a wound on a Character's body: Corvane.Test.WoundCharacter <id>");
    return true;
  }
  uint32_t id = 0;
  if (noArgument || !value || !ParseId(value, &id)) {
    Console_PrintfNarrow("Corvane.Test.WoundCharacter: give the Character's id");
    return false;
  }
  Character* c = CharacterRegistry_Find(id);
  Actor* body = c ? Character_FindBody(c) : nullptr;
  ObjectModel* model = body ? body->GetModelInstance() : nullptr;
  const AttribSet* entry = Blueprint_FindProperty(kBloodDecalBlueprint, kBloodDecalBlueprint);
  const uint32_t set = entry ? AttribSet_GetHash(entry, kBloodDecalSet, 0) : 0;
  if (!model || !set) {
    Console_PrintfNarrow("Corvane.Test.WoundCharacter: no body model or no blood decal for %u", id);
    return false;
  }
  RenderEffectsDecals* fx = RenderEffectsDecals_Get();
  DecalRequest r;
  r.set = set;
  r.position = Vec3_Sub(Vec3_Add(body->GetPosition(), Vec3{0.0f, -1.2f, 0.0f}), fx->Decal_Origin());
  r.direction = Vec3{-c->facing.x, 0.0f, -c->facing.z};
  if (Vec3_LengthSq(r.direction) == 0.0f) r.direction = Vec3{0.0f, 0.0f, -1.0f};
  const bool placed = fx->Decal_PlaceOnModel(r, model);
  Console_PrintfNarrow("Corvane.Test.WoundCharacter: %u %s", id, placed ? "wounded" : "refused");
  return placed;
}

// Gives a living Character its full health and a second (or the seconds
// given, up to an hour) in which damage is ignored, as after a revive (the
// frame benchmark keeps the player in the battle this way; a run that
// watches a player's walk keeps him so through it):
// Corvane.Test.KeepAlive <id> [seconds].
bool KeepAlive(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Keeps a living Character alive for a second: Corvane.Test.KeepAlive <id> [seconds]");
    return true;
  }
  uint32_t id = 0, seconds = 1;
  if (noArgument || !value || !ParseId(value, &id)) {
    Console_PrintfNarrow("Corvane.Test.KeepAlive: give the Character's id");
    return false;
  }
  while (*value == ' ') ++value;
  if (*value && (!ParseId(value, &seconds) || seconds < 1 || seconds > 3600 || value[std::strspn(value, " ")])) {
    Console_PrintfNarrow("Corvane.Test.KeepAlive: give 1 to 3600 seconds after the id");
    return false;
  }
  Character* c = CharacterRegistry_Find(id);
  if (!c || !c->IsAlive() || c->health <= 0.0f) {
    Console_PrintfNarrow("Corvane.Test.KeepAlive: no living Character %u", id);
    return false;
  }
  c->health = c->maxHealth;
  c->reviveDelay = std::fmax(c->reviveDelay, float(seconds));
  return true;
}

// Hands a Character's body message 32888 with the name hash of a clip, as
// the level's scripts do: its gesture player plays that clip on the body
// (Corvane.Test.BodyClip <id> <clip name>).
bool BodyClip(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Plays a clip on a Character's body: Corvane.Test.BodyClip <id> <clip name>");
    return true;
  }
  uint32_t id = 0;
  const char* p = value;
  if (noArgument || !p || !ParseId(p, &id) || *p != ' ') {
    Console_PrintfNarrow("Corvane.Test.BodyClip: give the Character's id and a clip name");
    return false;
  }
  while (*p == ' ') ++p;
  Character* c = CharacterRegistry_Find(id);
  Actor* body = c ? Character_FindBody(c) : nullptr;
  if (!*p || !body) {
    Console_PrintfNarrow("Corvane.Test.BodyClip: no clip name or no body for %u", id);
    return false;
  }
  uint32_t key = NameHash_Compute(p);
  NetMessage m{};
  m.type = kGameMsgFacialAnim;
  m.target = m.destination = body->guid;
  m.payload = &key;
  m.payloadLength = sizeof(key);
  m.sender = kNetMachineLocal;
  m.time = GameClock_Time();
  Console_PrintfNarrow("Corvane.Test.BodyClip: body %u clip %s (%08x)", body->guid, p, key);
  return Actor_HandleMessage(body, &m);
}

// The layers at the root of a body's model, lowest first, one line each:
// a node with its sort key, its weight and its clips, or a clip with its
// sort key, weight and phase ("held" once it has finished)
// (Corvane.Test.BodyLayers <id>).
const char* LayerClipName(const AnimInstance* a) {
  return a->clip ? String_Text(&a->clip->name) : "?";
}

// The clips beneath a node, depth first, each with its phase.
void LayerClips(const AnimBlendNode* node, char* out, size_t size, size_t* used, int depth) {
  if (depth > 8) return;
  for (const AnimNode* k = node->firstChild; k && *used + 1 < size; k = k->outLink ? k->outLink->next : nullptr) {
    if (!k->IsA(kAnimNodeInstance)) {
      LayerClips(static_cast<const AnimBlendNode*>(k), out, size, used, depth + 1);
      continue;
    }
    const AnimInstance* a = static_cast<const AnimInstance*>(k);
    const int w = std::snprintf(out + *used, size - *used, " %s %.2f%s", LayerClipName(a), double(a->time),
                                a->IsFinished() ? " held" : "");
    if (w < 0) return;
    *used += size_t(w) < size - *used ? size_t(w) : size - *used - 1;
  }
}

bool BodyLayers(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Lists the layers of a Character's body: Corvane.Test.BodyLayers <id>");
    return true;
  }
  uint32_t id = 0;
  const char* p = value;
  Character* c = !noArgument && p && ParseId(p, &id) ? CharacterRegistry_Find(id) : nullptr;
  Actor* body = c ? Character_FindBody(c) : nullptr;
  ModelInstance* model = body && body->animController ? body->animController->model : nullptr;
  if (!model || !model->animSet.root) {
    Console_PrintfNarrow("Corvane.Test.BodyLayers: no animated body for %u", id);
    return false;
  }
  const uint32_t state = body->animController->stateNodeId;
  for (const AnimNode* n = model->animSet.root->firstChild; n; n = n->outLink ? n->outLink->next : nullptr) {
    const float weight = n->inLink ? n->inLink->Weight() : 1.0f;
    if (n->IsA(kAnimNodeInstance)) {
      const AnimInstance* a = static_cast<const AnimInstance*>(n);
      Console_PrintfNarrow("Corvane.Test.BodyLayers: body %u clip %s sort %x weight %.2f phase %.2f%s", body->guid,
                           LayerClipName(a), n->sortKey, double(weight), double(a->time),
                           a->IsFinished() ? " held" : "");
      continue;
    }
    char clips[320];
    size_t used = 0;
    clips[0] = 0;
    LayerClips(static_cast<const AnimBlendNode*>(n), clips, sizeof clips, &used, 0);
    Console_PrintfNarrow("Corvane.Test.BodyLayers: body %u node %08x%s sort %x weight %.2f clips%s", body->guid, n->id,
                         n->id == state ? " (move state)" : "", n->sortKey, double(weight), clips);
  }
  return true;
}

// Where a Character's body faces: the yaw of its forward axis in degrees
// about the up axis (0 along +z, 90 along +x), whatever its stance, and the
// clip of the turn on the spot its look plays, if any
// (Corvane.Test.BodyFacing <id>).
bool BodyFacing(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Prints where a Character's body faces: Corvane.Test.BodyFacing <id>");
    return true;
  }
  uint32_t id = 0;
  const char* p = value;
  Character* c = !noArgument && p && ParseId(p, &id) ? CharacterRegistry_Find(id) : nullptr;
  Actor* body = c ? Character_FindBody(c) : nullptr;
  if (!body) {
    Console_PrintfNarrow("Corvane.Test.BodyFacing: no body for %u", id);
    return false;
  }
  const Vec3 f = Matrix3_Column(body->GetOrientation(), 2);
  const double yaw = std::atan2(double(f.x), double(f.z)) * 57.29577951308232;
  const char* turn = "none";
  if (CharAnimCtrl* ctrl = body->animController)
    if (ctrl->lookAim && ctrl->lookAim->turnAnimId && ctrl->model)
      if (const AnimInstance* a = AnimSet_FindInstance(&ctrl->model->animSet, ctrl->lookAim->turnAnimId))
        turn = LayerClipName(a);
  Console_PrintfNarrow("Corvane.Test.BodyFacing: body %u yaw %.1f turn %s", body->guid, yaw, turn);
  return true;
}
}  // namespace

void CharacterTestHooks_Register() {
  Console_RegisterNewCommand(u"Corvane.Test.BodyFacing",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"Corvane.Test.BodyFacing", &BodyFacing));
  Console_RegisterNewCommand(u"Corvane.Test.BodyLayers",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"Corvane.Test.BodyLayers", &BodyLayers));
  Console_RegisterNewCommand(u"Corvane.Test.PlaceCharacter", ConsoleCommand_InitStringArg(
                                                                 new ConsoleCommand, u"Corvane.Test.PlaceCharacter",
                                                                 &PlaceCharacter));
  Console_RegisterNewCommand(u"Corvane.Test.ListCharacters",
                             ConsoleCommand_InitNoArg(new ConsoleCommand, u"Corvane.Test.ListCharacters", &ListCharacters));
  Console_RegisterNewCommand(u"Corvane.Test.KillCharacter", ConsoleCommand_InitStringArg(
                                                                new ConsoleCommand, u"Corvane.Test.KillCharacter",
                                                                &KillCharacter));
  Console_RegisterNewCommand(u"Corvane.Test.HitCharacter", ConsoleCommand_InitStringArg(
                                                               new ConsoleCommand, u"Corvane.Test.HitCharacter",
                                                               &HitCharacter));
  Console_RegisterNewCommand(u"Corvane.Test.WoundCharacter",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"Corvane.Test.WoundCharacter",
                                                          &WoundCharacter));
  Console_RegisterNewCommand(u"Corvane.Test.BodyClip",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"Corvane.Test.BodyClip", &BodyClip));
  Console_RegisterNewCommand(u"Corvane.Test.KeepAlive",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"Corvane.Test.KeepAlive",
                                                          &KeepAlive));
  Console_RegisterNewCommand(u"Corvane.Test.MakeNoise", ConsoleCommand_InitStringArg(
                                                            new ConsoleCommand, u"Corvane.Test.MakeNoise", &MakeNoise));
  Console_RegisterNewCommand(u"Corvane.Test.SearchCorpse", ConsoleCommand_InitStringArg(
                                                               new ConsoleCommand, u"Corvane.Test.SearchCorpse",
                                                               &SearchCorpse));
}

// A hit of the amount on Character id from the attacker's place, through
// the Character's own damage step as a bullet's record would go (the body
// hears of it through its hit message).
bool CharacterTestHooks_Hit(uint32_t id, uint32_t attacker, float amount) {
  Character* c = CharacterRegistry_Find(id);
  Character* from = CharacterRegistry_Find(attacker);
  if (!c || !from || c == from) {
    Console_PrintfNarrow("Corvane.Test.HitCharacter: no Characters %u and %u", id, attacker);
    return false;
  }
  const Vec3 at = c->GetWorldPosition();
  Vec3 direction = Vec3_Sub(at, from->GetWorldPosition());
  const float length = Vec3_Length(direction);
  direction = length > 0.0f ? Vec3_Scale(direction, 1.0f / length) : Vec3{0, 0, 1};
  DamageRecord r;
  r.header[0] = attacker;
  r.header[1] = kEntityGuidNone;
  r.header[2] = id;
  DamageRecord_SetAmount(&r, amount);
  DamageRecord_SetDirection(&r, direction);
  DamageRecord_SetHitPoint(&r, at);
  DamageRecord_SetHitPart(&r, -1);
  const bool applied = c->ApplyDamageRecord(r, false, 0);
  Console_PrintfNarrow("Corvane.Test.HitCharacter: character %u health %.1f after %.1f from %u%s", id,
                       double(c->GetHealth()), double(amount), attacker, applied ? "" : " (refused)");
  return applied;
}
