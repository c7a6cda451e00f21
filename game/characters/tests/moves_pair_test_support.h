// Shared by the paired-move tests: two or three writer-made Actors with
// their move sets and models, the grab and placement sets, the default
// animation table with the carry, drop, stealth-kill and revive keys, and
// requests to the bodies' handlers.
#pragma once
#include <cstdio>
#include <cstring>
#include <vector>

#include "animation/moves/root_blends.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "game/characters/actor/actor.h"
#include "game/characters/moves/actor_move_set.h"
#include "game/characters/moves/actor_moves.h"
#include "game/characters/moves/ai_moves.h"
#include "game/characters/moves/carry_moves.h"
#include "game/characters/moves/interaction_moves.h"
#include "game/characters/moves/stealth_moves.h"
#include "game/characters/tests/moves_test_support.h"
#include "resources/blueprint.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

// Sets up in memory what a move between two bodies needs: SetUp registers the clips and loads the
// sets that refer to them by hash, before a test creates its bodies. A test then hands a body a
// request through HandleMessage, steps the controllers with Update, and moves a running clip
// forward between updates to reach a later part of the move. The fixture owns the bodies and
// models made through it and ends running moves before deleting their Actors. A derived fixture
// that overrides SetUp or TearDown has to call these versions too.
constexpr uint32_t kCarrier = 500, kBody = 501, kSecondCarrier = 502;

class MovesPairTest : public MovesModelTestBase {
 protected:
  void SetUp() override {
    MovesModelTestBase::SetUp();
    ActorSets_Init();
    for (const char* clip : {"grab", "grabbed", "pickup", "pickedup", "carried", "drop", "drop_other", "dropped_a",
                             "dropped_b"})
      AddClip(clip, 1.0f);
    // Shorter than the 1.0 of the other clips, so under ShortSet the grabbed body's clip is done
    // while the carrier's grab clip still has 0.6 to run.
    AddClip("grabbed_short", 0.4f);
    for (const char* clip : {"revive_start", "revive_loop", "revive_end", "kill", "killed_a", "killed_b", "mount",
                             "dismount", "cover_low", "shot1", "shot2", "shot3", "shot5", "duck", "front_pos",
                             "front_neg", "back_pos", "back_neg"})
      AddClip(clip, 1.0f);
    // The search event spans 0.5 to 0.6 of the clip: playing from 0.1 to 0.2 stays short of it,
    // and playing from 0.45 to 0.55 crosses its start.
    AddClip("search", 1.0f, {AnimMarkerDesc{kAnimEventSearch, 0.5f, 0.6f, 6}});
    AddSets();
  }
  void TearDown() override {
    for (Actor* a : actors_) {
      // The move is ended while its own Actor still exists. A body whose move set is already gone
      // has no controller and is only deleted.
      if (a->moveController) MoveManager_StopCurrent(a->moveController);
      delete a;
    }
    // Controllers hold plain pointers to these models, so the models go after the Actors.
    for (ModelInstance* m : models_) delete m;
    Blueprints_ReleaseAll();
    MovesModelTestBase::TearDown();
  }
  // A dead body (health 0) reads the default animation table.
  Actor* MakeActor(EntityGuid guid) {
    Actor* a = new Actor(guid);
    actors_.push_back(a);
    EXPECT_TRUE(Actor_BuildMoveSet(a));
    models_.push_back(ModelInstance_Construct(Hash("soldier")));
    // The controller exists only after the build above, so the model is attached here. It stays
    // owned by models_.
    a->moveController->model = models_.back();
    return a;
  }
  // Two grab sets (which are placement sets too), the second with a short
  // grabbed animation, and the default animation table.
  static void AddSets() {
    BlueprintWriterBlueprint set;
    set.key = kMovePlacementClass;
    for (const auto& [setKey, grabbedAnim] :
         {std::pair{Hash("GrabSet"), Hash("grabbed")}, std::pair{Hash("ShortSet"), Hash("grabbed_short")}}) {
      BlueprintWriterProperty& p = set.properties.emplace_back();
      // The property and the set inside it carry the same key.
      p.key = p.set.key = setKey;
      for (const auto& [key, anim] : {std::pair{kGrabSetGrabAnim, "grab"}, std::pair{kGrabSetPickupAnim, "pickup"},
                                      std::pair{kGrabSetPickedupAnim, "pickedup"}})
        p.set.entries.push_back(AttribWriterEntry::Make(key, AttribWriterValue::Hash(Hash(anim))));
      // Added outside the loop because grabbedAnim is already a hash, while the loop hashes clip
      // names. It is the one value in which the two sets differ.
      p.set.entries.push_back(AttribWriterEntry::Make(kGrabSetGrabbedAnim, AttribWriterValue::Hash(grabbedAnim)));
      p.set.entries.push_back(AttribWriterEntry::Make(kGrabSetOffsetX, AttribWriterValue::Float(1.0f)));
    }
    BlueprintWriterBlueprint table;
    table.key = kMoveAnimTableClass;
    BlueprintWriterProperty& t = table.properties.emplace_back();
    t.key = t.set.key = kMoveAnimTableDefault;
    // OtherKill leads to the same clip as kStealthKillerKey, so the killer's animation does not
    // tell the two keys apart. The victim's two keys lead to different clips, killed_a and
    // killed_b.
    for (const auto& [key, anim] : {std::pair{kCarriedAnimKey, "carried"}, std::pair{kDropAnimKey, "drop"},
                                    std::pair{Hash("OtherDrop"), "drop_other"},
                                    std::pair{kDroppedAfterDropKey, "dropped_a"},
                                    std::pair{kDroppedOtherKey, "dropped_b"},
                                    std::pair{kReviveStartAnimKey, "revive_start"},
                                    std::pair{kReviveLoopAnimKey, "revive_loop"},
                                    std::pair{kReviveEndAnimKey, "revive_end"}, std::pair{kStealthKillerKey, "kill"},
                                    std::pair{Hash("OtherKill"), "kill"},
                                    std::pair{kStealthVictimForKillerKey, "killed_a"},
                                    std::pair{kStealthVictimOtherKey, "killed_b"},
                                    std::pair{kSearchCorpseAnimKey, "search"}, std::pair{kMountAnimKey, "mount"},
                                    std::pair{kDismountAnimKey, "dismount"}})
      t.set.entries.push_back(AttribWriterEntry::Make(key, AttribWriterValue::Hash(Hash(anim))));
    BlueprintWriterProperty& low = table.properties.emplace_back();
    low.key = low.set.key = kAICoverLowSet;
    low.set.entries.push_back(AttribWriterEntry::Make(kAICoverLowAnim, AttribWriterValue::Hash(Hash("cover_low"))));
    // Shot reactions numbered 1 to 3 and 5; the grenade reaction's variant
    // and its four dodges.
    BlueprintWriterProperty& shot = table.properties.emplace_back();
    shot.key = shot.set.key = kReactionSets[kReactionShot];
    // With 4 left out, a lookup of that variant finds no entry although 5 has one.
    for (const uint32_t i : {1u, 2u, 3u, 5u}) {
      char name[16];
      // The result has to match a clip name added in SetUp: 5 gives "shot5".
      std::snprintf(name, sizeof name, "shot%u", i);
      shot.set.entries.push_back(AttribWriterEntry::Make(ReactionVariant_Key(i), AttribWriterValue::Hash(Hash(name))));
    }
    BlueprintWriterProperty& grenade = table.properties.emplace_back();
    grenade.key = grenade.set.key = kReactionSets[kReactionGrenade];
    for (const auto& [key, anim] : {std::pair{ReactionVariant_Key(1), "duck"}, std::pair{kGrenadeFrontPos, "front_pos"},
                                    std::pair{kGrenadeFrontNeg, "front_neg"}, std::pair{kGrenadeBackPos, "back_pos"},
                                    std::pair{kGrenadeBackNeg, "back_neg"}})
      grenade.set.entries.push_back(AttribWriterEntry::Make(key, AttribWriterValue::Hash(Hash(anim))));
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, {set, table});
    // A failure returns from AddSets alone and SetUp carries on, but googletest then skips the
    // test body because the failure is fatal.
    ASSERT_TRUE(LoadBuilt(b, &Blueprint_HandleChunk));
  }
  NetMessage* Request(EntityGuid to, const char* id, EntityGuid partner, uint32_t animKey = 0,
                      uint32_t setKey = Hash("GrabSet")) {
    GameMoveRequest r;
    GameMoveRequest_Init(&r);
    // The id is the one the move is registered under, which can differ from its name: the grab is
    // asked for as Corvane_GrabBody, while GetName answers Corvane_Move_GrabBody.
    r.head.moveId = Hash(id);
    r.position = Vec3{2, 0, 3};
    r.direction = Vec3{0, 0, 1};
    r.animKey = animKey;
    r.animSetKey = setKey;
    r.partnerId = partner;
    return Message(kMoveMsgStart, to, &r, sizeof r);
  }
  static const char* Current(const Actor* a) {
    const EngineMove* m = a->moveController->current;
    // GetName is not const, hence the cast. "none" gives string comparisons a readable value when
    // no move is running.
    return m ? const_cast<EngineMove*>(m)->GetName() : "none";
  }
  // Neither the null case nor the type is checked, so a move has to be running before the result
  // is used.
  static GameMove* Now(const Actor* a) { return static_cast<GameMove*>(a->moveController->current); }
  static void SetPhase(const Actor* a, float phase) {
    AnimInstance* inst = GameMoveAnim_GetInstance(Now(a)->moveAnim);
    ASSERT_NE(inst, nullptr) << Current(a);
    // Only the time is written, not the phase fields. Phase 0.6 of a clip lasting 1.0 gives 0.6,
    // and of one lasting 0.4 gives 0.24. The instance has to exist already, so tests call Update
    // once after the request.
    inst->time = phase * inst->duration;
  }
  void Grab(Actor* carrier, Actor* body) {
    // Only the carrier is sent a request; the body is named as its partner. A refusal leaves Grab
    // before either controller is updated.
    ASSERT_TRUE(carrier->HandleMessage(Request(carrier->guid, "Corvane_GrabBody", body->guid)));
    carrier->moveController->Update();
    body->moveController->Update();
  }

  std::vector<Actor*> actors_;
  std::vector<ModelInstance*> models_;
};

