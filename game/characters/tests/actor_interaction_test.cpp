// The player body's interaction search over a pickup table: the nearest
// pickup in reach, a crate that stays the best, a full group's notice, a
// prone use at a corpse, a claimed corpse, message 32880 naming the own
// body, and a crate's take event.
#include <cstring>
#include <vector>

#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_entities_plane_probes.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_entities_contacts.h"
#include "game/entities/base/services/game_entities_damage.h"
#include "animation/services/game_entities_phys_objects.h"
#include "game/characters/services/game_entities_pickups.h"
#include "game/characters/services/game_entities_traps.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/characters/services/game_entities_squads.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "animation/services/game_weapons_hands.h"
#include "game/flow/services/game_weapons_module.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "animation/services/game_weapons_holders.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_pickups.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "game/characters/services/game_weapons_sights.h"
#include "game/characters/services/game_weapons_item_bodies.h"
#include "game/characters/services/game_weapons_projectiles.h"
#include "game/characters/actor/actor_interaction.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "network/base/net_message.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "tools/testsupport/player_seams.h"

namespace {
// The query takes no account of the two vectors it is given and offers each pickup in insertion
// order, so reach and distance have to be judged by the code under test from the views themselves.
struct PickupTable : public GameEntitiesPickups {
  // Writes at most max ids and returns how many were written; pickups beyond that are dropped
  // without a sign to the caller.
  uint32_t InteractionTree_Query(const Vec3&, const Vec3&, uint32_t* ids, uint32_t max) override {
    uint32_t n = 0;
    for (const PickupSearchView& p : pickups)
      if (n < max) ids[n++] = p.guid;
    return n;
  }
  // Hands out a copy, so changes the caller makes to *out don't reach the table. For an unknown id
  // it returns false and leaves *out untouched.
  bool Pickup_View(uint32_t id, PickupSearchView* out) override {
    for (const PickupSearchView& p : pickups)
      if (p.guid == id) return *out = p, true;
    return false;
  }
  // A claim is only noted. The pickup stays in the table, and a later query offers it again.
  void Pickup_Claim(uint32_t id, uint32_t, bool, float) override { claimed.push_back(id); }
  bool Pickup_TakeEventReached(uint32_t) override { return takeEvent; }
  // The returned reference points into the vector, so it holds only until the next Add, which may
  // reallocate. A test that wants to change flags or kind must do so before adding another pickup.
  // Each pickup starts with the same definition, 0x777, and a box reaching 0.1 from its position
  // on each axis.
  PickupSearchView& Add(uint32_t guid, uint32_t kind, Vec3 at) {
    PickupSearchView& p = pickups.emplace_back();
    p.guid = guid;
    p.kind = kind;
    p.definition = 0x777;
    p.position = at;
    p.boundsMin = Vec3{-0.1f, -0.1f, -0.1f};
    p.boundsMax = Vec3{0.1f, 0.1f, 0.1f};
    return p;
  }
  std::vector<PickupSearchView> pickups;
  std::vector<uint32_t> claimed;
  bool takeEvent = false;
};
// One object serves four interfaces, so SetUp installs it four times. Tests drive it through use
// and read back what the body asked for in requests.
struct InteractionPlayer : public GamePlayerLocal,
                           public GamePlayerControllers,
                           public GamePlayerBodyControl,
                           public GamePlayerContextMove {
  // The result is an opaque non-null pointer with no PlayerController behind it. It may be passed
  // back to Controller_ActionValue, which ignores it, but must not be read through.
  PlayerController* LocalPlayer_Controller() override { return reinterpret_cast<PlayerController*>(this); }
  // Must match the GUID that SetUp gives body_; the bodies 9951 and 9952 made in the tests
  // therefore count as somebody else's.
  bool IsLocalPlayerEntity(uint32_t id) override { return id == 9950; }
  // Slots other than 50 read 0, so raising use can't trigger a different action by accident.
  float Controller_ActionValue(PlayerController*, uint32_t slot) override { return slot == 50 ? use : 0.0f; }
  void ContextMove_SetRequest(Actor*, uint32_t action, const Vec3&) override { requests.push_back(action); }
  bool ContextMove_Commit(Actor*, bool) override { return ++commits, true; }
  float use = 0.0f;
  std::vector<uint32_t> requests;
  int commits = 0;
};
// The holder has the group and finds an item for whatever it is asked; a take can be refused here
// only through canAdd or barred.
struct InteractionWeapons : public GameWeaponsModule, public GameWeaponsPickups {
  bool WeaponHolder_HasGroup(WeaponHolder*, uint32_t) override { return true; }
  uint32_t WeaponSlot_FindItemByDefKey(WeaponHolder*, uint32_t, uint32_t) override { return 1; }
  bool WeaponSlot_CanAdd(WeaponHolder*, uint32_t, uint32_t, uint32_t) override { return canAdd; }
  // Records the count as it is at the call and leaves it unchanged, so count must not be null.
  void WeaponSlot_Add(WeaponHolder*, uint32_t, uint32_t, int32_t* count, uint32_t, uint32_t) override {
    added.push_back(*count);
  }
  // With barred at 0 a definition such as 0x777 is allowed; setting barred to 0x777 refuses just
  // that key.
  bool WeaponDef_IsAllowed(uint32_t key) override { return key != barred; }
  bool canAdd = true;
  uint32_t barred = 0;
  std::vector<int32_t> added;
};
struct InteractionHud : public HudAnswers {
  void ShowWeaponNotice(int32_t count, uint32_t, uint32_t prompt) override { notices.push_back({count, prompt}); }
  void ShowWeaponPrompt(uint32_t weapon) override { prompts.push_back(weapon); }
  std::vector<std::pair<int32_t, uint32_t>> notices;
  std::vector<uint32_t> prompts;
};
// Looking up a definition counts as playing it: the hash is recorded first, then null is returned,
// so no sound definition is needed.
struct InteractionAudio : public AudioAnswers {
  const AudioSoundDefinition* FindDefinition(uint32_t hash) override {
    played.push_back(hash);
    return nullptr;
  }
  std::vector<uint32_t> played;
};
// A take goes to the body's own Character (the host entity of its GUID),
// which relays it to the bodies.
struct PickupMessages : public NetDeliveryHooks {
  bool DeliverToEntity(NetMessage* m) override {
    // The length check comes before the four-byte copy, and a message whose destination differs
    // from its target isn't counted as a take.
    if (m->type == kGameMsgPickupTaken && m->payloadLength >= 4 && m->destination == m->target) {
      uint32_t id;
      std::memcpy(&id, m->payload, 4);
      taken.push_back(id);
    }
    return true;
  }
  // Takes sent this way are counted apart from delivered ones, which lets a test prove that a take
  // went through DeliverToEntity alone.
  bool SendMessage(NetMessage* m) override {
    if (m->type == kGameMsgPickupTaken) ++takenLocally;
    if (m->type == kGameMsgCorpseClaim) ++claims;
    return true;
  }
  std::vector<uint32_t> taken;
  int takenLocally = 0;
  int claims = 0;
};

// The services are given the addresses of fixture members, so TearDown has to install null while
// those members still exist; they are destroyed only after it returns.
class ActorInteractionTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    GameEntitiesPickups_Install(&table_);
    GamePlayerLocal_Install(&player_);
    GamePlayerControllers_Install(&player_);
    GamePlayerBodyControl_Install(&player_);
    GamePlayerContextMove_Install(&player_);
    GameWeaponsModule_Install(&weapons_);
    GameWeaponsPickups_Install(&weapons_);
    HudAnswers_Install(&hud_);
    AudioAnswers_Install(&audio_);
    NetDeliveryHooks_Install(&messages_);
    body_ = Keep(new Actor(9950));
    body_->flags |= kActorFlagPlayerControlled;
    body_->health = 100.0f;
    // The address of an int serves as a non-null holder. This works because InteractionWeapons
    // never looks at the holder it receives.
    body_->weaponHolder = reinterpret_cast<WeaponHolder*>(&holderTag_);
  }
  void TearDown() override {
    // Cleared ahead of the base TearDown, so that nothing there can meet a pointer that isn't a
    // real WeaponHolder.
    body_->weaponHolder = nullptr;
    GameEntitiesPlaneProbes_Install(nullptr);
    GameEntitiesGhosts_Install(nullptr);
    GameEntitiesPlayerInfo_Install(nullptr);
    GameEntitiesPlayerTeams_Install(nullptr);
    GameEntitiesNetPlayers_Install(nullptr);
    GameEntitiesContacts_Install(nullptr);
    GameEntitiesDamage_Install(nullptr);
    GameEntitiesPhysObjects_Install(nullptr);
    GameEntitiesPickups_Install(nullptr);
    GameEntitiesTraps_Install(nullptr);
    GameEntitiesAreas_Install(nullptr);
    GameEntitiesSquads_Install(nullptr);
    PlayerSeams_Reset();
    GameWeaponsHands_Install(nullptr);
    GameWeaponsModule_Install(nullptr);
    GameWeaponsDamageRecords_Install(nullptr);
    GameWeaponsHolders_Install(nullptr);
    GameWeaponsSlots_Install(nullptr);
    GameWeaponsPickups_Install(nullptr);
    GameWeaponsItemState_Install(nullptr);
    GameWeaponsItemControl_Install(nullptr);
    GameWeaponsSights_Install(nullptr);
    GameWeaponsItemBodies_Install(nullptr);
    GameWeaponsProjectiles_Install(nullptr);
    HudAnswers_Install(nullptr);
    AudioAnswers_Install(nullptr);
    CharactersTest::TearDown();
  }
  // Box A's centre from a body at the origin facing +z: (0.1, -0.55, 0.6).
  static Vec3 InReach(float dz) { return Vec3{0.1f, -0.55f, 0.6f + dz}; }
  PickupTable table_;
  InteractionPlayer player_;
  InteractionWeapons weapons_;
  InteractionHud hud_;
  InteractionAudio audio_;
  PickupMessages messages_;
  int holderTag_ = 0;
  Actor* body_ = nullptr;
};
}  // namespace

// The pickup 0.3 from the centre is added before the one at 0.1, so taking the first entry of the
// table would fail the test.
TEST_F(ActorInteractionTest, TheNearestPickupInReachIsTaken) {
  table_.Add(101, 1, InReach(0.3f));
  table_.Add(102, 1, InReach(0.1f));
  table_.Add(103, 1, Vec3{5, 0, 5});  // out of reach
  Actor_UpdateInteraction(body_);
  EXPECT_EQ(messages_.taken, std::vector<uint32_t>{102});
  EXPECT_EQ(messages_.takenLocally, 0);  // the bodies hear it from the Character
  EXPECT_EQ(table_.claimed, std::vector<uint32_t>{102});
  EXPECT_FLOAT_EQ(body_->interactionTimer, 1.0f);
}

// Three calls walk through the crate's states: without the use action nothing starts, with it the
// pickup becomes active, and the take event then completes it.
TEST_F(ActorInteractionTest, ACrateStaysTheBestAndOpensWithTheUseAction) {
  // Kind 4 wins although it lies 0.3 off the centre and the kind 1 pickup lies exactly on it.
  table_.Add(201, 4, InReach(0.3f));
  table_.Add(202, 1, InReach(0.0f));
  Actor_UpdateInteraction(body_);
  EXPECT_TRUE(messages_.taken.empty());  // the nearer weapon is not taken
  EXPECT_EQ(body_->pickupActive, 0);
  player_.use = 1.0f;
  Actor_UpdateInteraction(body_);
  EXPECT_EQ(body_->pickupActive, 1);
  // Actor_UpdatePickup receives only the body, so the crate's id has to be kept here until the
  // take event arrives.
  EXPECT_EQ(body_->pickupId, 201u);
  EXPECT_EQ(player_.requests, std::vector<uint32_t>{33});
  // The take event gives the crate's weapon with 99999 and announces it.
  table_.takeEvent = true;
  Actor_UpdatePickup(body_);
  EXPECT_EQ(body_->pickupActive, 0);
  EXPECT_EQ(weapons_.added, std::vector<int32_t>{99999});
  // One entry after all three calls shows that the crate was reported once, and the nearer weapon
  // 202 not at all.
  EXPECT_EQ(messages_.taken, std::vector<uint32_t>{201});
}

TEST_F(ActorInteractionTest, AFullGroupShowsItsNoticeAndLeavesThePickup) {
  weapons_.canAdd = false;
  table_.Add(301, 1, InReach(0.0f));
  Actor_UpdateInteraction(body_);
  EXPECT_TRUE(messages_.taken.empty());
  // An assertion rather than an expectation, because the next line indexes the first notice.
  ASSERT_FALSE(hud_.notices.empty());
  EXPECT_EQ(hud_.notices[0].second, 64u);
}

// Ammunition without its weapon (flag bit 3) is taken with the use action,
// but not when the game bars the weapon its key names: then nothing is
// taken and no use prompt is offered.
TEST_F(ActorInteractionTest, AmmunitionForABarredWeaponIsLeft) {
  // The use action stays on for both calls, so the barred key is the only thing that differs
  // between the refusal and the take.
  player_.use = 1.0f;
  PickupSearchView& p = table_.Add(401, 2, InReach(0.0f));
  p.flags |= 0x8u;
  // p is still valid here, as nothing was added to the table after it.
  weapons_.barred = p.definition;
  EXPECT_FALSE(Actor_TryPickup(body_, p, false));
  EXPECT_TRUE(messages_.taken.empty());
  EXPECT_TRUE(hud_.prompts.empty());
  weapons_.barred = 0;
  EXPECT_TRUE(Actor_TryPickup(body_, p, false));
  EXPECT_EQ(messages_.taken, std::vector<uint32_t>{401});
}

// The pickup table stays empty, so whatever the search finds comes from the corpse set. The use
// action is held through all four updates.
TEST_F(ActorInteractionTest, CorpsesProneUseAndClaims) {
  Actor* corpse = Keep(new Actor(9951));
  corpse->flags |= kActorFlagAIBody;
  corpse->SetTransform(Vec3{0.1f, 0.0f, 0.6f}, Matrix3_Identity());
  // Without this entry the later checks would fail for want of a corpse, so the test stops here if
  // the insertion is refused.
  ASSERT_TRUE(EntitySet_InsertRuntimeUnique(CorpseSet(), corpse));
  player_.use = 1.0f;
  body_->stance = 1;  // prone: stand first, search on a later frame
  Actor_UpdateInteraction(body_);
  EXPECT_EQ(body_->pickedUp, 1);
  // The search is already active and has its target while the body is prone; only the claim waits
  // until it stands.
  EXPECT_EQ(body_->searchActive, 1);
  EXPECT_EQ(body_->searchTargetId, 9951u);
  EXPECT_EQ(messages_.claims, 0);
  // Standing, with the search active: the claim is posted.
  body_->pickedUp = 0;
  // The test sets the standing stance and clears pickedUp by hand, since no stand-up move runs
  // here.
  body_->stance = 2;
  Actor_UpdateInteraction(body_);
  EXPECT_EQ(messages_.claims, 1);
  // Claimed by another body: the attempt ends.
  corpse->claimId = 9999;
  Actor_UpdateInteraction(body_);
  EXPECT_EQ(body_->searchActive, 0);
  // A claimed corpse is not offered.
  Actor_UpdateInteraction(body_);
  // The update before this began with no active search and the use action on, so a claimed corpse
  // that was still offered would have started a new one.
  EXPECT_EQ(body_->searchActive, 0);
}

// The first four payload bytes carry the GUID that the message names; the other four stay zero.
TEST_F(ActorInteractionTest, APickupMessageNamingTheOwnBodyPlaysOnlyItsPickupSound) {
  Actor* other = Keep(new Actor(9952));
  other->pickupSound = 0xABCD;
  uint8_t payload[8] = {};
  const uint32_t own = 9952;
  std::memcpy(payload, &own, 4);
  Actor_HandlePickupMessage(other, Msg(kGameMsgPickupTaken, 9952, payload, 8));
  EXPECT_EQ(audio_.played, std::vector<uint32_t>{0xABCDu});
  // The player's own body ignores its own GUID.
  const uint32_t mine = 9950;
  std::memcpy(payload, &mine, 4);
  // Emptied so that the check below sees only what the second message plays.
  audio_.played.clear();
  Actor_HandlePickupMessage(body_, Msg(kGameMsgPickupTaken, 9950, payload, 8));
  EXPECT_TRUE(audio_.played.empty());
  // This list was not cleared in between, so it shows that neither message gave a weapon.
  EXPECT_TRUE(weapons_.added.empty());
}
