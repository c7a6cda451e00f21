// Hit reactions, actions, overlays, item poses and idle variations of the
// character controller.
#include <cmath>

#include "animation/character/anim_set_entry.h"
#include "animation/character/char_anim_ctrl.h"
#include "animation/character/group_fade_link.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_characters_hit_reactions.h"
#include "animation/services/game_weapons_hands.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/random.h"
#include "resources/blueprint.h"

namespace {
constexpr uint32_t kReactHitReactionTable = 0xAA552ABC;
constexpr uint32_t kReactPlayerMove = 0x7DA488E7;
constexpr uint32_t kReactPlayerSet = 0x1E98C000;
constexpr uint32_t kReactMarkerNoFlinch = 0x1000;
// The regions are name hashes that ReactGetBool and ReactGetFloat extend with a suffix, so
// changing one changes every property key built from it.
constexpr uint32_t kReactRegionTorso = 110548467;
constexpr uint32_t kReactRegionHead = 3198432;
constexpr uint32_t kReactRegionLegs = 3317797;
constexpr uint32_t kReactRegionArms = 3002775;
constexpr uint32_t kReactIdleSetKey = 0xA8D34B0F;
constexpr uint32_t kReactIdleCountKey = 1615381909;
constexpr uint32_t kReactSightSetKey = 1672225410;
constexpr uint32_t kReactSightSetName = 0xB039C7AD;

// The game-wide centred-pose base value (read only here).
float g_reactCentredPoseBase = 0.0f;

// The blueprint tables by name: a table is the blueprint named by the
// table's hash, its records the property sets keyed by record id.
const AttribSet* ReactTableFind(uint32_t table, uint32_t id) { return Blueprint_FindProperty(table, id); }

// The controller keeps ids, not pointers, and looks them up at each use. A clip that has left the
// model, an id of 0 and a missing model all read as null.
AnimInstance* ReactInstance(ModelInstance* m, uint32_t id) {
  return m && id ? AnimSet_FindInstance(&m->animSet, id) : nullptr;
}

AnimBlendNode* ReactNode(ModelInstance* m, uint32_t id) {
  return m && id ? AnimSet_FindBlendNode(&m->animSet, id) : nullptr;
}

// The key is the region's hash continued over the suffix, as if region name and suffix had been
// hashed as one string. A property that is absent gives def.
bool ReactGetBool(const AttribSet* set, uint32_t region, const char* suffix, bool def) {
  return AttribSet_GetBool(set, NameHash_Continue(region, suffix), def);
}
float ReactGetFloat(const AttribSet* set, uint32_t region, const char* suffix, float def) {
  return AttribSet_GetFloat(set, NameHash_Continue(region, suffix), def);
}

uint32_t ReactPlayScaled(CharAnimCtrl* c, uint32_t hash, float weight, AnimBlendNode* group, uint32_t flags,
                         uint32_t sortKey, float fadeIn) {
  // Leaves before the link is allocated, so an empty pick from the hit reaction set creates
  // nothing.
  if (!hash) return 0;
  ScaledFadeLink* link = new ScaledFadeLink();
  BlendLink_SetFadeTimes(link, fadeIn, 0.3f);
  link->weightScale = weight;
  return CharAnimCtrl_PlayByHash(c, flags, sortKey, hash, link, group, -1.0f);
}

// Draws x and z until Vec3_Normalize reports a length above zero. The 64 tries bound the loop, and
// the +X fallback means callers get a unit direction in any case.
Vec3 ReactRandomHorizontal() {
  for (int guard = 0; guard < 64; ++guard) {
    Vec3 d{CharAnimCtrl_RandomUnit() * 2.0f - 1.0f, 0.0f, CharAnimCtrl_RandomUnit() * 2.0f - 1.0f};
    if (Vec3_Normalize(&d) > 0.0f) return d;
  }
  return Vec3{1, 0, 0};
}

// Both switches off gives a plain FadeLink, both on a PlayingFadeLink, and a mix needs a
// GroupFadeLink to carry the two bytes. CharAnimCtrl_PlayAction, for example, passes 0 and 1 and
// gets a GroupFadeLink.
FadeLink* ReactOverlayLink(uint8_t playOnFadeIn, uint8_t needTimeLeft, float fadeIn, float fadeOut) {
  FadeLink* link = nullptr;
  if (!playOnFadeIn && !needTimeLeft) {
    link = new FadeLink();
  } else if (playOnFadeIn && needTimeLeft) {
    link = new PlayingFadeLink();
  } else {
    GroupFadeLink* g = new GroupFadeLink();
    g->playOnFadeIn = playOnFadeIn;
    g->needTimeLeft = needTimeLeft;
    link = g;
  }
  BlendLink_SetFadeTimes(link, fadeIn, fadeOut);
  link->flags |= kLinkLayerBlend;
  // Goes together with the pause in CharAnimCtrl_PlayOverlay: a clip that does not play during the
  // fade-in is paused there, and its link carries this bit.
  if (!playOnFadeIn) link->stageWord |= kFadePlayOnIn;
  return link;
}
}  // namespace

// The tests run in order and whatever they leave over is an arm: 6 to 8, 12 to 14, 21 to 25, 27 to
// 29 and 40 to 61. Parts outside 0 to 77 give region 0.
uint32_t HitPart_GetRegion(int32_t part) {
  if (part < 0 || part > 77) return 0;
  if ((part >= 0 && part <= 5) || part == 11 || (part >= 30 && part <= 32) || (part >= 35 && part <= 39))
    return kReactRegionTorso;
  if (part == 9 || part == 10 || part == 26 || part >= 64) return kReactRegionHead;
  if ((part >= 15 && part <= 20) || part == 33 || part == 34 || part == 62 || part == 63) return kReactRegionLegs;
  return kReactRegionArms;
}

int32_t HitPart_GetGroup(int32_t part) {
  static constexpr uint8_t kGroups[78] = {
      12, 11, 12, 9, 9, 6, 6, 7, 7, 8, 8, 4, 4, 5, 5, 2, 2, 3, 0, 0, 1, 7, 5, 7, 7, 6, 8, 5, 5, 4, 9, 9, 11, 12, 12, 12,
      12, 12, 12, 12, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 7, 3, 1, 8, 8, 8, 8, 8, 8, 8, 8,
      8, 8, 8, 8, 8, 8};
  // Answers 13, one above the highest group in the table, for a part the table has no entry for.
  if (part < 0 || part > 77) return 13;
  return kGroups[part];
}

// Adds a blend node that starts at weight 0 and returns its id, with the node itself in outNode.
// outNode is cleared first, so it is null whenever the answer is 0. The caller stores the id, and
// later hits find the same group through it.
uint32_t CharAnimCtrl_MakeFlinchGroup(CharAnimCtrlBase* c, uint32_t nodeId, AnimBlendNode** outNode, uint32_t sortKey) {
  if (outNode) *outNode = nullptr;
  if (!c->model) return 0;
  GroupFadeLink* link = new GroupFadeLink();
  BlendLink_SetFadeTimes(link, 0.1f, 0.1f);
  link->fadeWeight = 0.0f;
  link->playOnFadeIn = 1;
  link->needTimeLeft = 1;
  link->keepAlive = 1;
  AnimBlendNode* node = AnimSet_AddBlendNode(&c->model->animSet, nodeId, 0x40003, sortKey, link, nullptr, c->model);
  if (!node) return 0;
  BlendLink* settled = new BlendLink();
  settled->flags |= kLinkLayerBlend;
  const uint32_t id = CharAnimCtrl_PlayByHash(c, 13, 0x6000, kCharSettledAnim, settled, node, 0.0f);
  // The settled clip is marked finished as soon as it starts, so the new group holds a clip before
  // the first flinch is added. CharAnimCtrl_PlayInActionGroup sets its group up the same way.
  if (AnimInstance* a = ReactInstance(c->model, id)) a->SetPending(kPlayFinished);
  if (outNode) *outNode = node;
  return node->id;
}

// Plays a flinch per affected body part, each in its own additive group except the head, and then
// a whole-body reaction picked apart from them. The hit reaction table, by the cell's clip flags
// and the region hit, decides which parts answer and how strongly.
void CharAnimCtrl_HitReaction(CharAnimCtrl* c, int32_t hitPart, float strength, const Vec3& hitDir, bool forceTorso,
                              bool fatal, bool allowLegs) {
  const AnimSetEntry* entry = c->GetCurrentCellEntry();
  if (!c->model || !entry) return;
  ModelInstance* m = c->model;
  // Sampled before any group is made below, since making one would let this same hit pass for a
  // repeated one.
  const bool hadArms = ReactNode(m, c->armsFlinchId) != nullptr;
  const bool hadLegs = ReactNode(m, c->legsFlinchId) != nullptr;
  const bool hadTorso = ReactNode(m, c->torsoFlinchId) != nullptr;
  const bool player = GameCharactersBodyState_Get()->Actor_IsPlayerControlled(c->owner);
  const AttribSet* set = ReactTableFind(kReactHitReactionTable, entry->GetClipFlags());
  // While the player is in this one move, its own record replaces the one chosen by the cell's
  // clip flags.
  if (player && GameCharactersBodyMoves_Get()->Actor_HasCurrentMove(c->owner) &&
      GameCharactersBodyMoves_Get()->Actor_CurrentMoveId(c->owner) == kReactPlayerMove)
    set = ReactTableFind(kReactHitReactionTable, kReactPlayerSet);
  // The marker, like a missing record, ends the whole reaction: no flinch, no body reaction and no
  // flinch count, even for a fatal hit.
  if (AnimSet_CollectMarkers(&m->animSet) & kReactMarkerNoFlinch) return;
  if (!set) return;
  const bool repeated = hadArms || hadLegs || hadTorso;
  float weight = strength;
  AnimBlendNode* layer = ReactNode(m, c->reactionLayerId);
  // Applies to characters not controlled by the player while their reaction layer still runs, and
  // multiplies with the repeat scale below: strength 1 on a repeated hit comes to 0.15 * 0.3 =
  // 0.045 before the region's WeightModifier.
  if (layer && !layer->IsFinished() && !player) weight *= 0.15f;
  const uint32_t region = HitPart_GetRegion(hitPart);
  const float r1 = CharAnimCtrl_RandomUnit();
  const bool arms = ReactGetBool(set, region, ".PlayArmsReaction", false) && !forceTorso;
  // UseHitDirection is the chance of a directional pick: with 0.7, a draw of 0.5 follows the hit
  // and a draw of 0.9 picks at random. The draws are made for all four parts, whether or not the
  // part plays.
  const bool armsRandom = r1 > ReactGetFloat(set, region, ".ArmsUseHitDirection", 0.0f);
  const float r2 = CharAnimCtrl_RandomUnit();
  const bool legs = ReactGetBool(set, region, ".PlayLegsReaction", false) && !forceTorso &&
                    !GameCharactersBodyMoves_Get()->Actor_UsesMoveRequest(c->owner) && allowLegs;
  const bool legsRandom = r2 > ReactGetFloat(set, region, ".LegsUseHitDirection", 0.0f);
  const float r3 = CharAnimCtrl_RandomUnit();
  // forceTorso turns the arms, legs and head off, plays the torso whatever the table says, and
  // makes it follow the hit direction.
  const bool torso = ReactGetBool(set, region, ".PlayTorsoReaction", false) || forceTorso;
  const bool torsoRandom = r3 > ReactGetFloat(set, region, ".TorsoUseHitDirection", 0.0f) && !forceTorso;
  const float r4 = CharAnimCtrl_RandomUnit();
  const bool head = ReactGetBool(set, region, ".PlayHeadReaction", false) && !forceTorso;
  const bool headRandom = r4 > ReactGetFloat(set, region, ".HeadUseHitDirection", 0.0f);
  weight *= ReactGetFloat(set, region, ".WeightModifier", 1.0f);
  // Drawn once per hit, so the parts that pick at random share one direction.
  const Vec3 randomDir = ReactRandomHorizontal();
  const float repeatScale = (repeated && !player) ? 0.3f : 1.0f;

  // Arms, torso and head: one random pick or a directional pair.
  auto playPart = [&](int32_t part, bool random, const Vec3& dir, AnimBlendNode* group) {
    HitReactionPick pick;
    if (random) {
      pick.primary = GameCharactersHitReactions_Get()->HitReactionSet_PickRandom(c->owner, part, randomDir, false);
      pick.primaryWeight = 1.0f;
      pick.secondaryWeight = 0.0f;
    } else {
      // The pair splits the weight between two clips. With pick weights 0.75 and 0.25, a weight of
      // 0.8 and a repeated hit on a character that is not the player, they play at 0.18 and 0.06.
      pick = GameCharactersHitReactions_Get()->HitReactionSet_PickDirectional(c->owner, part, dir);
    }
    const float w1 = pick.primaryWeight * weight * repeatScale;
    const float w2 = pick.secondaryWeight * weight * repeatScale;
    ReactPlayScaled(c, pick.primary, w1, group, 0x8000D, 384, 0.1f);
    ReactPlayScaled(c, pick.secondary, w2, group, 0x8000D, 384, 0.1f);
  };

  if (arms) {
    AnimBlendNode* g = ReactNode(m, c->armsFlinchId);
    if (!g) c->armsFlinchId = CharAnimCtrl_MakeFlinchGroup(c, kCharArmsFlinchGroup, &g, 384);
    if (g) playPart(6, armsRandom, hitDir, g);
  }
  // The legs ignore strength and repeat scale and play at weight 1. A player at speed level 2 or
  // more gets a pick along the move direction; the other cases use the random or the hit
  // direction.
  if (legs) {
    AnimBlendNode* g = ReactNode(m, c->legsFlinchId);
    if (!g) c->legsFlinchId = CharAnimCtrl_MakeFlinchGroup(c, kCharLegsFlinchGroup, &g, 512);
    const int32_t level = GameCharactersBodyState_Get()->Actor_GetSpeedLevel(c->owner);
    uint32_t hash = 0;
    if (legsRandom) {
      hash = GameCharactersHitReactions_Get()->HitReactionSet_PickRandom(c->owner, 15, randomDir, false);
    } else if (player && level > 1) {
      Vec3 along{0, 0, 0};
      GameCharactersBodyMoves_Get()->Actor_MoveDirection(c->owner, &along);
      Vec3_Normalize(&along);
      hash = GameCharactersHitReactions_Get()->HitReactionSet_PickAlongMove(c->owner, 15, along);
    } else {
      hash = GameCharactersHitReactions_Get()->HitReactionSet_PickRandom(c->owner, 15, hitDir, true);
    }
    // A legs group left from an earlier hit keeps its clip and gets no second one. For the player,
    // level 1 fades in over 0.1 and higher levels over 0.3.
    if (g && !hadLegs && hash) {
      if (player && level > 0) ReactPlayScaled(c, hash, 1.0f, g, 0x1C8000D, 512, level == 1 ? 0.1f : 0.3f);
      else ReactPlayScaled(c, hash, 1.0f, g, 0x8000D, 512, 0.1f);
    }
  }
  if (torso) {
    AnimBlendNode* g = ReactNode(m, c->torsoFlinchId);
    if (!g) c->torsoFlinchId = CharAnimCtrl_MakeFlinchGroup(c, kCharTorsoFlinchGroup, &g, 384);
    const int32_t group = GameCharactersHitReactions_Get()->HitPart_GetGroup(hitPart);
    // Hits in groups 10 to 12 turn the direction round before the pick; the other groups use it as
    // it came.
    const Vec3 d = (group >= 10 && group <= 12) ? Vec3_Neg(hitDir) : hitDir;
    if (g) playPart(4, torsoRandom, d, g);
  }
  if (head) {
    // The head shares the torso's group. Looking it up again by id finds the one the torso block
    // may just have made, so both flinches end up in the same node.
    AnimBlendNode* g = ReactNode(m, c->torsoFlinchId);
    if (!g) c->torsoFlinchId = CharAnimCtrl_MakeFlinchGroup(c, kCharTorsoFlinchGroup, &g, 384);
    if (g) playPart(10, headRandom, hitDir, g);
  }
  const uint32_t body = GameCharactersHitReactions_Get()->HitReactionSet_PickBodyReaction(c->owner, fatal);
  PlayingFadeLink* link = new PlayingFadeLink();
  uint32_t flags = 0;
  if (fatal) {
    BlendLink_SetFadeTimes(link, 0.1f, 0.0f);
    flags = 0x9000D;
  } else {
    BlendLink_SetFadeTimes(link, 0.1f, 0.1f);
    flags = 0x80007;
    // Counted, and the cooldown restarted, for a non-fatal hit even when no body clip was picked
    // for it.
    c->flinchCount += 1;
    c->flinchCooldown = c->flinchCooldownTime;
  }
  if (body) {
    // The old body reaction must be asked to stop here, because the next lines overwrite the only
    // id it is stored under.
    CharAnimCtrl_RequestStop(ReactInstance(m, c->reactionAnimId));
    link->stageWord |= kFadePlayOnIn;
    link->flags |= kLinkLayerBlend;
    c->reactionAnimId = CharAnimCtrl_PlayByHash(c, flags, 384, body, link, nullptr, -1.0f);
  } else {
    // Without a clip the link is never handed to CharAnimCtrl_PlayByHash, so it is freed here.
    delete link;
  }
  GameWeaponsHands* w = GameWeaponsHands_Get();
  if (player && !fatal && w->Item_InHand(c->owner) && CharAnimCtrl_IsAimedKind(w->Item_KindCode(c->owner)))
    w->Weapon_HitNotice(c->owner);
}

// ---- Overlays and actions ------------------------------------------------------------

uint32_t CharAnimCtrl_PlayOverlay(CharAnimCtrl* c, uint32_t animA, uint32_t animB, float fadeIn, float fadeOut,
                                  bool onReactionLayer, bool newGroup, uint8_t playOnFadeIn, uint8_t needTimeLeft,
                                  uint32_t* secondId, uint32_t playFlags, float startTime) {
  if (secondId) *secondId = 0;
  ModelInstance* m = c->model;
  if (!m) return 0;
  AnimBlendNode* group = nullptr;
  const uint32_t grid = GameWeaponsHands_Get()->Item_GridId(c->owner);
  if (onReactionLayer) {
    group = ReactNode(m, c->reactionLayerId);
  } else {
    AnimBlendNode* existing = ReactNode(m, c->overlayGroupId);
    // The group is shared only by overlays of the same item grid that start at the beginning. A
    // clip resumed at 0.4, say, gets a new group, as does a changed grid or a caller asking for
    // one.
    if (existing && startTime <= 0.0f && !newGroup && c->overlayGroupGrid == grid) {
      group = existing;
    } else {
      AnimBlendNode* weapon = ReactNode(m, c->weaponGroupId);
      if (!weapon) return 0;
      GroupFadeLink* link = new GroupFadeLink();
      BlendLink_SetFadeTimes(link, startTime > 0.0f ? 0.1f : fadeIn, fadeOut);
      link->fadeWeight = 0.0f;
      link->playOnFadeIn = playOnFadeIn;
      link->needTimeLeft = needTimeLeft;
      link->keepAlive = 0;
      if (!playOnFadeIn) link->stageWord |= kFadePlayOnIn;
      // The new group outranks the one before (first free id from the fixed one).
      group = AnimSet_AddBlendNode(&m->animSet, kCharOverlayGroup, existing ? 7u : 3u, 0x10000,
                                   link, weapon, m);
      if (!group) return 0;
      c->overlayGroupId = group->id;
      c->overlayGroupGrid = grid;
    }
  }
  if (!group) return 0;
  if (group->inLink && group->inLink->IsFadeLink()) {
    FadeLink* in = static_cast<FadeLink*>(group->inLink);
    // Only a GroupFadeLink has the two switches, so the type is checked before the cast; other
    // fade links take the times and the stage bit.
    if (in->TypeId() == kLinkGroupFade) {
      GroupFadeLink* g = static_cast<GroupFadeLink*>(in);
      g->playOnFadeIn = playOnFadeIn;
      g->needTimeLeft = needTimeLeft;
    }
    BlendLink_SetFadeTimes(in, fadeIn, fadeOut);
    // Set or cleared explicitly, because a reused group's link may still carry the bit from the
    // overlay before.
    if (playOnFadeIn) in->stageWord &= ~kFadePlayOnIn;
    else in->stageWord |= kFadePlayOnIn;
  }
  uint32_t idA = 0;
  if (animA) {
    idA = CharAnimCtrl_PlayByHash(c, playFlags, 0x10000, animA, ReactOverlayLink(playOnFadeIn, needTimeLeft, fadeIn, fadeOut),
                                  group, startTime);
    if (!playOnFadeIn) AnimInstance_Pause(ReactInstance(m, idA));
  }
  if (animB) {
    const uint32_t idB = CharAnimCtrl_PlayByHash(c, playFlags | 0x80000, 0x10000, animB,
                                                 ReactOverlayLink(playOnFadeIn, needTimeLeft, fadeIn, fadeOut), group,
                                                 startTime);
    if (!playOnFadeIn) AnimInstance_Pause(ReactInstance(m, idB));
    if (secondId) *secondId = idB;
  }
  return idA;
}

// True means the character could take the action, not that a clip started: it is also the answer
// for a zero animA or onReactionLayer. False comes from a missing model, no health or a frozen
// controller, and leaves actionAnimA unchanged.
bool CharAnimCtrl_PlayAction(CharAnimCtrl* c, uint32_t animA, uint32_t animB, bool onReactionLayer, float startTime) {
  if (!c->model || GameCharactersBodies_Get()->Actor_Health(c->owner) <= 0.0f || c->frozen) return false;
  c->actionAnimA = 0;
  if (!onReactionLayer && animA)
    c->actionAnimA = CharAnimCtrl_PlayOverlay(c, animA, animB, 0.1f, 0.1f, false, false, 0, 1, nullptr, 13, startTime);
  return true;
}

namespace {
// Shared by the A and B slots. Normally both clips go through the overlay group; with a linked
// controller animA plays alone, without a group, and only there does needTimeLeft matter. The slot
// is cleared before animA is tested, so a zero animA empties it and answers false.
bool ReactPlayActionAB(CharAnimCtrl* c, uint32_t animA, uint32_t animB, uint32_t* target, bool needTimeLeft) {
  if (!c->model || GameCharactersBodies_Get()->Actor_Health(c->owner) <= 0.0f || c->frozen) return false;
  *target = 0;
  if (!animA) return false;
  if (!GameCharactersBodyItems_Get()->Actor_HasLinkedController(c->owner)) {
    *target = CharAnimCtrl_PlayOverlay(c, animA, animB, 0.1f, 0.1f, false, false, 0, 1, nullptr, 0x8000D, 0.0f);
  } else {
    GroupFadeLink* link = new GroupFadeLink();
    BlendLink_SetFadeTimes(link, 0.1f, 0.2f);
    link->needTimeLeft = needTimeLeft ? 1 : 0;
    *target = CharAnimCtrl_PlayByHash(c, 0x8000D, 384, animA, link, nullptr, -1.0f);
  }
  return true;
}
}  // namespace

bool CharAnimCtrl_PlayActionA(CharAnimCtrl* c, uint32_t animA, uint32_t animB) {
  return ReactPlayActionAB(c, animA, animB, &c->actionAnimA, false);
}

bool CharAnimCtrl_PlayActionB(CharAnimCtrl* c, uint32_t animA, uint32_t animB) {
  return ReactPlayActionAB(c, animA, animB, &c->actionAnimB, true);
}

// Makes the action group on first use and reuses it while it is in the model. animA is played
// without a test for 0, so callers pass a real clip; animB is optional, blends as a layer at full
// scale and reports its id through secondId.
uint32_t CharAnimCtrl_PlayInActionGroup(CharAnimCtrl* c, uint32_t animA, uint32_t animB, float fadeOut,
                                        uint32_t* secondId, uint32_t playFlags) {
  if (secondId) *secondId = 0;
  if (!c->model) return 0;
  AnimBlendNode* group = ReactNode(c->model, c->actionGroupId);
  if (!group) {
    GroupFadeLink* link = new GroupFadeLink();
    link->fadeWeight = 0.0f;
    group = AnimSet_AddBlendNode(&c->model->animSet, kCharActionGroup, 0x40003, 12800, link, nullptr, c->model);
    if (!group) return 0;
    c->actionGroupId = group->id;
    BlendLink* settled = new BlendLink();
    settled->flags |= kLinkLayerBlend;
    const uint32_t id = CharAnimCtrl_PlayByHash(c, 13, 0x6000, kCharSettledAnim, settled, group, 0.0f);
    if (AnimInstance* a = ReactInstance(c->model, id)) a->SetPending(kPlayFinished);
  }
  PlayingFadeLink* la = new PlayingFadeLink();
  BlendLink_SetFadeTimes(la, 0.1f, fadeOut);
  const uint32_t idA = CharAnimCtrl_PlayByHash(c, playFlags, 12800, animA, la, group, -1.0f);
  if (animB) {
    ScaledFadeLink* lb = new ScaledFadeLink();
    BlendLink_SetFadeTimes(lb, 0.1f, fadeOut);
    lb->weightScale = 1.0f;
    lb->flags |= kLinkLayerBlend;
    const uint32_t idB = CharAnimCtrl_PlayByHash(c, playFlags | 0x80000, 12800, animB, lb, group, -1.0f);
    if (secondId) *secondId = idB;
  }
  return idA;
}

// Asks the clips to stop and shortens the group's own fade-out to 0.1, keeping its fade-in.
// overlayGroupId stays, so a following CharAnimCtrl_PlayOverlay can still take the group up again
// while it exists.
void CharAnimCtrl_StopOverlayGroup(CharAnimCtrl* c) {
  AnimBlendNode* group = ReactNode(c->model, c->overlayGroupId);
  if (!group) return;
  // The next sibling hangs on the child's out link, so the walk ends at a child without one.
  for (AnimNode* n = group->firstChild; n; n = n->outLink ? n->outLink->next : nullptr)
    if (n->IsA(kAnimNodeInstance)) CharAnimCtrl_RequestStop(static_cast<AnimInstance*>(n));
  if (group->inLink && group->inLink->IsFadeLink()) {
    FadeLink* in = static_cast<FadeLink*>(group->inLink);
    BlendLink_SetFadeTimes(in, in->fadeInTime, 0.1f);
  }
}

void CharAnimCtrl_EndItemAnim(CharAnimCtrl* c, uint32_t id, bool now) {
  AnimInstance* a = ReactInstance(c->model, id);
  if (!a) return;
  a->flags &= ~kNodeLoop;
  const bool busy = GameWeaponsHands_Get()->Weapon_IsBusy(c->owner);
  // With now set and the weapon idle, bit 2 is set in any case. Otherwise it is set only if
  // neither 2 nor 8 is there: a clip with just bit 8 keeps its flags while the weapon is busy,
  // though now still requests its stop.
  if ((now && !busy) || !(a->flags & (2u | 8u))) a->flags |= 2u;
  if (now) CharAnimCtrl_RequestStop(a);
}

// Zero hashes are skipped, and the answer is the id of the last clip that really started, so a
// failed second clip leaves the first one's id. constant uses a plain link; otherwise the clips
// fade in over 0.1 and have no fade-out.
uint32_t CharAnimCtrl_PlayFullBodyPair(CharAnimCtrl* c, uint32_t animA, uint32_t animB, bool constant) {
  uint32_t last = 0;
  const uint32_t hashes[2] = {animA, animB};
  for (uint32_t h : hashes) {
    if (!h) continue;
    BlendLink* link = nullptr;
    if (constant) {
      link = new BlendLink();
    } else {
      PlayingFadeLink* f = new PlayingFadeLink();
      BlendLink_SetFadeTimes(f, 0.1f, 0.0f);
      link = f;
    }
    const uint32_t id = CharAnimCtrl_PlayByHash(c, 0x9000D, 256, h, link, nullptr, -1.0f);
    if (id) last = id;
  }
  return last;
}

void CharAnimCtrl_PlayIdlePair(CharAnimCtrl* c, uint32_t animA, uint32_t animB) {
  CharAnimCtrl_PlayByHash(c, 0x80007, 0, animA, new BlendLink(), nullptr, -1.0f);
  CharAnimCtrl_PlayByHash(c, 0x80007, 0, animB, new BlendLink(), nullptr, -1.0f);
}

void CharAnimCtrl::PlayCellOverlays(const AnimSetEntry* entry, AnimBlendNode* parent, bool noPose) {
  if (!entry || !model) return;
  if (GameCharactersBodyItems_Get()->Actor_CarryState(owner) != 0 ||
      GameCharactersBodyItems_Get()->Actor_VehicleId(owner) != 999 ||
      GameCharactersBodyItems_Get()->Actor_IsAttached(owner))
    return;
  // During a move the cell's clips play only if the move's descriptor has flag 0x400.
  if (GameCharactersBodyMoves_Get()->Actor_HasCurrentMove(owner) &&
      !(GameCharactersBodyMoves_Get()->Actor_MoveDescriptorFlags(owner) & 0x400))
    return;
  if (const uint32_t hold = entry->GetHoldingAnim()) {
    const uint32_t id = CharAnimCtrl_PlayByHash(this, 0x8000D, 0x28000, hold, new BlendLink(), parent, 0.0f);
    if (AnimInstance* a = ReactInstance(model, id))
      if (!(a->windowStart > 0.0f)) a->windowEnd = 0.0f;
  }
  if (noPose) return;
  if (const uint32_t pose = entry->GetItemPoseAnim()) {
    const float lo = entry->GetPoseMin(), hi = entry->GetPoseMax();
    // variety places the character within the cell's pose range: with 0.2 to 0.6 and a variety of
    // 0.5 the clip starts at 0.4, and its window is closed there. CharAnimCtrl_UpdateItemPose
    // later moves the time through itemAnimId.
    const float phase = lo + (hi - lo) * variety;
    itemAnimId = CharAnimCtrl_PlayByHash(this, 0x8000D, 0x28000, pose, new BlendLink(), parent, phase);
    if (AnimInstance* a = ReactInstance(model, itemAnimId))
      if (!(phase < a->windowStart)) a->windowEnd = phase;
  }
}

// ---- Per-frame pieces --------------------------------------------------------------

void CharAnimCtrl_UpdateItemPose(CharAnimCtrl* c, float dt) {
  if (!GameCharactersBodyMoves_Get()->Actor_UsesMoveRequest(c->owner)) return;
  const AnimSetEntry* entry = c->GetCurrentCellEntry();
  if (!entry) return;
  float lo = entry->GetPoseMin(), hi = entry->GetPoseMax();
  bool easing = true;
  GameWeaponsHands* w = GameWeaponsHands_Get();
  if (GameCharactersGestures_Get()->Gesture_WantsCentredAim(c->owner)) {
    lo = g_reactCentredPoseBase;
    hi = 0.5f;
  } else if (w->Item_InHand(c->owner) && CharAnimCtrl_IsAimedKind(w->Item_KindCode(c->owner)) &&
             w->Weapon_Mode(c->owner) != 1) {
    // An aimed item in any mode but 1 skips the ease: the clock is put at its end and the pose
    // jumps to its target.
    c->itemBlend = 0.5f;
    easing = false;
  }
  const float target = lo + (hi - lo) * c->variety;
  AnimInstance* a = ReactInstance(c->model, c->itemAnimId);
  if (!a) {
    // The clock runs on without a clip, so a pose clip that starts late has less of the ease left
    // or none.
    if (c->itemBlend < 0.5f) c->itemBlend += dt;
    return;
  }
  if (a->time == target) return;
  float value = target;
  if (easing && c->itemBlend < 0.5f) {
    const float span = 0.5f - c->itemBlend;
    // Covers the share of the remaining way that dt is of the remaining time. At itemBlend 0.3 and
    // dt 0.1, 0.2 is left and k is 0.5; the next step has 0.1 left, k is 1 and the target is
    // reached. The larger of span and dt below the line keeps k from passing 1.
    const float k = dt / (span > dt ? span : dt);
    value = a->time + (target - a->time) * k;
    c->itemBlend += dt;
  }
  // Clip time runs from 0 to 1 here; a pose range that leads outside it leaves the clip where it
  // is.
  if (value >= 0.0f && value <= 1.0f) {
    a->time = value;
    AnimInstance_UpdatePhase(a, false);
  }
}

void CharAnimCtrl_UpdateWeaponPose(CharAnimCtrl* c, int32_t previousPosture) {
  const bool changed = c->lastPoseSightPosture != previousPosture;
  // Stored before the other tests, so a change that arrives without an overlay group or item in
  // hand is used up and not made good later.
  c->lastPoseSightPosture = previousPosture;
  GameWeaponsHands* w = GameWeaponsHands_Get();
  AnimBlendNode* group = ReactNode(c->model, c->overlayGroupId);
  if (!changed || !group || !w->Item_InHand(c->owner)) return;
  AnimNode* first = group->firstChild;
  if (!first || first->IsFinished()) return;
  // A clip that is finished, or about to be, is left to end and not exchanged for the new
  // posture's.
  if (first->IsA(kAnimNodeInstance) && static_cast<AnimInstance*>(first)->PendingState() == kPlayFinished) return;
  float phase = 0.0f;
  uint32_t wanted = 0;
  const bool busy = w->Weapon_IsBusy(c->owner);
  int32_t kind = 0;
  // A busy weapon names its own action clip and phase. Otherwise the sight kind chooses a key in
  // the sight set, and kind 19 leaves the running clip alone.
  if (busy) {
    wanted = w->Weapon_ActionAnim(c->owner, &phase);
  } else {
    kind = w->Sight_Kind(c->owner);
    uint32_t key = 0;
    switch (kind) {
      case 3: key = 0x5BA71648; break;
      case 4: key = 0x5C8D4F2D; break;
      case 6: key = 0x94F8AA40; break;
      case 5: key = 0xEB0D023A; break;
      case 9: key = 0xA0ACD2C5; break;
      case 10: key = 0x976BEC1F; break;
      case 11: key = 0xD99918C4; break;
      case 19: return;
      default: key = 0; break;
    }
    // Two steps: the character's blueprint names the sight record, and that record maps the key to
    // a clip. Only kinds 6 and 10 ask the weapon's own sight animation when this finds nothing.
    const AttribSet* sights = Blueprint_FindProperty(
        kReactSightSetKey,
        AttribSet_GetHash(Blueprint_FindProperty(GameCharactersAnimSets_Get()->Actor_BlueprintKey(c->owner),
                                                 GameCharactersAnimSets_Get()->Actor_NameKey(c->owner)),
                          kReactSightSetName, 0));
    if (key && sights) wanted = AttribSet_GetHash(sights, key, 0);
    if (!wanted && kind == 6) wanted = w->Sight_Animation(c->owner, 4);
    if (!wanted && kind == 10) wanted = w->Sight_Animation(c->owner, 9);
  }
  const AnimInstance* running = first->IsA(kAnimNodeInstance) ? static_cast<AnimInstance*>(first) : nullptr;
  if (running && running->clipHash == wanted) return;
  // The replacement picks up where the old clip was: one at 0.4 goes on from 0.4 in the new
  // posture. An action clip falls back on the weapon's phase when the old time is 0.
  const float oldTime = running ? running->time : 0.0f;
  // Must come before the new clip starts, as it stops the instances it finds in the overlay group.
  CharAnimCtrl_StopOverlayGroup(c);
  if (busy) CharAnimCtrl_PlayAction(c, wanted, 0, false, oldTime > 0.0f ? oldTime : phase);
  else w->Sight_PlayAnimation(c->owner, kind, oldTime);
}

void CharAnimCtrl_UpdateIdle(CharAnimCtrl* c, float dt) {
  if (GameCharactersBodies_Get()->Actor_Health(c->owner) <= 0.0f ||
      GameCharactersBodyState_Get()->Actor_IdleSuppressed(c->owner) || c->frozen || !c->model)
    return;
  int32_t mode = GameCharactersBodyState_Get()->Actor_GetBehaviourLevel(c->owner);
  if (GameCharactersBodyState_Get()->Actor_FlagBits(c->owner) & (1u << 27)) {
    // With bit 27 set, mode 2 is entered once and held until its clip has finished or gone, then
    // mode 3 stays. Once the bit clears, the behaviour level decides again.
    if (c->idleMode == 2) {
      AnimInstance* a = ReactInstance(c->model, c->idleAnimId);
      mode = (!a || a->IsFinished()) ? 3 : 2;
    } else if (c->idleMode != 3) {
      mode = 2;
    } else {
      mode = 3;
    }
  }
  c->idleTimer -= dt;
  // A changed mode picks a new clip at once. An unchanged one waits for the timer, except mode 2,
  // whose clip is never replaced by the timer.
  if (!((c->idleTimer <= 0.0f && mode != 2) || mode != c->idleMode)) return;
  const AttribSet* bp = Blueprint_FindProperty(GameCharactersAnimSets_Get()->Actor_BlueprintKey(c->owner),
                                               GameCharactersAnimSets_Get()->Actor_NameKey(c->owner));
  const uint32_t setKey = AttribSet_GetHash(bp, kReactIdleSetKey, 0);
  uint32_t modeKey = 0xD0CA6F27, base = 0x357D9E28;
  if (mode == 1) {
    modeKey = 133626717;
    base = 0xDE8E1E32;
  } else if (mode == 2) {
    modeKey = 0xE98C4E0A;
    base = 0x3E6E3065;
  } else if (mode == 3) {
    modeKey = 1147132932;
    base = 0xCF45282B;
  }
  const AttribSet* idle = setKey ? Blueprint_FindProperty(setKey, modeKey) : nullptr;
  const int32_t count = idle ? AttribSet_GetInt(idle, kReactIdleCountKey, 0) : 0;
  uint32_t key = base;
  // Variations sit under consecutive keys from base: a count of 3 picks base, base + 1 or base +
  // 2. With a count of 1 or less the base key is used, which also avoids a modulo by zero.
  if (count > 1) key += (Random_Next() >> 1) % uint32_t(count);
  const uint32_t anim = idle ? AttribSet_GetHash(idle, key, 0) : 0;
  if (!anim) {
    // The mode is noted although nothing plays, so the missing clip does not count as a mode
    // change on each update. The timer is not restarted.
    c->idleMode = mode;
    return;
  }
  AnimBlendNode* group = ReactNode(c->model, c->idleGroupId);
  FadeLink* link = new FadeLink();
  BlendLink_SetFadeTimes(link, 0.2f, 0.0f);
  link->stageWord |= kFadePlayOnIn;
  c->idleAnimId = CharAnimCtrl_PlayByHash(c, mode == 2 ? 13 : 0x1000D, 0x6000, anim, link, group, -1.0f);
  c->idleTimer = 10.0f;
  c->idleMode = mode;
}
