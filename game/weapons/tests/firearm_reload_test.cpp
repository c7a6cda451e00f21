// Reloading firearms held by bodies: what a reload loads from the reserve
// for players, AI owners and pistols with infinite ammunition, which
// firearms may reload, the player's trigger and reload input, and the
// reload's end that sends the ammunition state.
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "app/input/input_context.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "game/player/controller/player_controller.h"
#include "game/weapons/firing/firearm_ammo.h"
#include "game/weapons/tests/firearm_test_support.h"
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
#include "game/weapons/services/game_weapons_combat.h"
#include "game/characters/services/game_weapons_projectiles.h"
#include "tools/testsupport/player_seams.h"

namespace {
// Ids of the three firearms that SetUp defines, each with a clip of 5. kFive and kFiveAuto draw on
// kAmmoId and the pistol on kAmmoBId.
constexpr uint32_t kFive = 0x2201u, kFivePistol = 0x2202u, kFiveAuto = 0x2203u;
// Attribute keys a definition sets to true. The first only asks for single-round loading: kFive
// carries it in every test here, yet loads several rounds at once while the server setting is off.
constexpr uint32_t kAskSingleRound = 0xC1447763u, kFullAutoKey = 0x1C3963E8u;

// Server answers that a table row can switch. The fields are read at each call, so changing one
// takes effect on the next reload without installing the object again.
class ReloadRules : public GameMultiplayerAnswers {
 public:
  bool ServerSettings_SingleBulletReload() override { return singleRound; }
  bool ServerSettings_InfinitePistolAmmo() override { return infinitePistol; }
  bool singleRound = false, infinitePistol = false;
};

// The local player's controller with its own action values.
class LocalPlayer : public GamePlayerLocal, public GamePlayerControllers {
 public:
  PlayerController* LocalPlayer_Controller() override { return &pc; }
  // Only the body whose id was last written to bodyId counts as the local player's, so a test must
  // set it again for each new body.
  bool IsLocalPlayerEntity(uint32_t id) override { return id == bodyId; }
  PlayerController pc;
  uint32_t bodyId = 0;
};

// Fixture for one armed body at a time. Armed builds the body, its holder and its firearm, Ready
// draws the firearm, and the tests then look at the clip, the reserve and the messages kept by the
// delivery recorder.
class FirearmReloadTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    // The sender accepts each message and keeps nothing; what was sent is read from the delivery
    // recorder installed next.
    ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
    NetDeliveryHooks_Install(&delivery);
    // One service object is installed behind each of these interfaces. Every install needs its
    // matching null in TearDown, or a later test would find the service still in place.
    GameWeaponsHands_Install(Weapons_Service());
    GameWeaponsModule_Install(Weapons_Service());
    GameWeaponsDamageRecords_Install(Weapons_Service());
    GameWeaponsHolders_Install(Weapons_Service());
    GameWeaponsSlots_Install(Weapons_Service());
    GameWeaponsPickups_Install(Weapons_Service());
    GameWeaponsItemState_Install(Weapons_Service());
    GameWeaponsItemControl_Install(Weapons_Service());
    GameWeaponsSights_Install(Weapons_Service());
    GameWeaponsItemBodies_Install(Weapons_Service());
    GameWeaponsCombat_Install(Weapons_Service());
    GameWeaponsProjectiles_Install(Weapons_Service());
    WeaponActorOps_Install(&body);
    GameMultiplayerAnswers_Install(&settings);
    // A fixed frame of 0.1 makes the number of Step calls decide how much time passes.
    WeaponItems_SetFrameDelta(0.1f);
    ItemsTest_LoadDefinitions({FirearmBlueprints(
        {FirearmDef(kFive, 1, kAmmoId, 5, {AttribWriterEntry::Make(kAskSingleRound, AttribWriterValue::Bool(true))}),
         FirearmDef(kFivePistol, 2, kAmmoBId, 5),
         FirearmDef(kFiveAuto, 1, kAmmoId, 5, {AttribWriterEntry::Make(kFullAutoKey, AttribWriterValue::Bool(true))})})});
  }
  void TearDown() override {
    Blueprints_ReleaseAll();
    WeaponItems_SetFrameDelta(-1.0f);
    // A test's own player service lives on its stack: the bodies freed below
    // must not ask it.
    PlayerSeams_Reset();
    // The bodies go while the services, the settings and the recorders are still installed, so
    // whatever their destruction calls still finds them. The nulls follow only afterwards.
    CharactersTest::TearDown();
    GameMultiplayerAnswers_Install(nullptr);
    WeaponActorOps_Install(nullptr);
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
    GameWeaponsCombat_Install(nullptr);
    GameWeaponsProjectiles_Install(nullptr);
    NetDeliveryHooks_Install(nullptr);
    NetGame_End();
  }
  // A body (player or AI by its flag) holding the weapon with the clip and
  // reserve given.
  Firearm* Armed(uint32_t actorFlag, uint32_t weapon, int32_t clip, uint32_t reserve) {
    // Each call takes a new id, so the rows of a table get separate bodies and holders, and no
    // reserve carries over from the row before.
    Actor* a = Keep(new Actor(nextId++));
    a->flags |= actorFlag;
    Actor_CreateWeaponHolder(a);
    WeaponSlot* s = WeaponSlot_Create(a->weaponHolder, kWeaponGroupWeapon, 0, true);
    Firearm* f = Weapon_Create(weapon, s);
    // Callers check for null before they use the firearm.
    if (!f) return nullptr;
    // Creating a firearm fills its clip from the blueprint, so the wanted count has to be written
    // after Weapon_Create.
    f->clipRounds = clip;
    // The reserve belongs to the holder's definition table and is found by ammunition type; the
    // firearm itself stores only its clip. Without an entry the reserve is left unset.
    if (WeaponDef* d = WeaponDefTable_Get(a->weaponHolder->definitions, f->props.ammoType)) d->ammo = reserve;
    return f;
  }
  // Finds the same entry Armed wrote to. The firearm must sit in a slot of a holder, and the
  // result is null when the table has no entry for its ammunition.
  static WeaponDef* ReserveOf(Firearm* f) {
    return WeaponDefTable_Get(f->slot->holder->definitions, f->props.ammoType);
  }
  // The firearm drawn and ready (state 3) on a holder with authority.
  static void Ready(Firearm* f) {
    WeaponHolder_SetAuthority(f->slot->holder, true);
    // The request is only accepted here; the two steps that follow carry the item to state 3, from
    // which the tests ask for a reload or feed input.
    ASSERT_TRUE(WeaponItem_GetState(f, false));
    f->Step();
    f->Step();
    ASSERT_EQ(WeaponItem_S(f), 3u);
  }
  // These are members and not locals of the tests, so they outlive the bodies that the base
  // TearDown frees.
  RecordingBody body;
  ReloadRules settings;
  RecordingDelivery delivery;
  // Starts well above 0, so no body made here matches a LocalPlayer whose bodyId was not set yet.
  uint32_t nextId = 9301;
};

// With 2 of 5 rounds in the clip a reload wants 3. A reserve of 10 gives all three and keeps 7; a
// reserve of 1 gives a player one round, so the clip ends at 3. An AI owner gets the full 5 from
// that same single round, and its reserve stops at 0.
TEST_F(FirearmReloadTest, AReloadTakesWhatTheClipLacksFromTheReserveUnlessTheOwnerNeverRunsDry) {
  const struct {
    const char* what;
    uint32_t owner, weapon;
    int32_t clip;
    uint32_t reserve;
    bool singleRound, infinitePistol, unlimited;
    int32_t clipAfter;
    uint32_t reserveAfter;
  } rows[] = {
      {"a player with one round left in the reserve", kActorFlagPlayerBody, kFive, 2, 1, false, false, false, 3, 0},
      {"an AI rifleman", kActorFlagAIBody, kFive, 2, 1, false, false, false, 5, 0},
      {"a player with plenty", kActorFlagPlayerBody, kFive, 2, 10, false, false, false, 5, 7},
      {"single rounds when the server allows them", kActorFlagPlayerBody, kFive, 2, 10, true, false, false, 3, 9},
      {"a pistol with infinite ammunition", kActorFlagPlayerBody, kFivePistol, 1, 0, false, true, false, 5, 0},
      {"a pistol without it", kActorFlagPlayerBody, kFivePistol, 1, 0, false, false, false, 1, 0},
      {"an unlimited reserve keeps its count", kActorFlagPlayerBody, kFive, 0, 0, false, false, true, 5, 0},
  };
  for (const auto& r : rows) {
    // Both rules are written for each row, so a setting from the row before cannot leak into this
    // one.
    settings.singleRound = r.singleRound;
    settings.infinitePistol = r.infinitePistol;
    Firearm* f = Armed(r.owner, r.weapon, r.clip, r.reserve);
    ASSERT_NE(f, nullptr) << r.what;
    WeaponDef* d = ReserveOf(f);
    ASSERT_NE(d, nullptr);
    // Set on the entry of this row's own holder, after arming and before the reload reads it.
    d->unlimited = r.unlimited ? 1 : 0;
    // Used by the unlimited row only, which compares maxAmmo before and after; the other rows
    // compare ammo.
    const uint32_t maxBefore = d->maxAmmo;
    // The return value tells whether rounds were loaded. Only the pistol with an empty reserve and
    // no infinite ammunition expects false, as its clip stays at 1.
    EXPECT_EQ(Firearm_Reload(f), r.clipAfter != r.clip) << r.what;
    EXPECT_EQ(f->clipRounds, r.clipAfter) << r.what;
    EXPECT_EQ(r.unlimited ? d->maxAmmo : d->ammo, r.unlimited ? maxBefore : r.reserveAfter) << r.what;
  }
}

// Two conditions are told apart: room in the clip, and a source of rounds. The full rows fail the
// first even with 10 in reserve or infinite ammunition; the player with none fails the second.
TEST_F(FirearmReloadTest, OnlyAClipThatIsNotFullWithRoundsToComeMayReload) {
  // On for all rows, yet the player's kFive with an empty reserve still may not reload: the
  // setting reaches the pistol and not the rifle.
  settings.infinitePistol = true;
  const struct {
    const char* what;
    uint32_t owner, weapon;
    int32_t clip;
    uint32_t reserve;
    bool can;
  } rows[] = {
      {"full", kActorFlagPlayerBody, kFive, 5, 10, false},
      {"a round in the reserve", kActorFlagPlayerBody, kFive, 2, 1, true},
      {"a player with none", kActorFlagPlayerBody, kFive, 2, 0, false},
      {"an AI with none", kActorFlagAIBody, kFive, 2, 0, true},
      {"an infinite pistol", kActorFlagPlayerBody, kFivePistol, 2, 0, true},
      {"a full infinite pistol", kActorFlagPlayerBody, kFivePistol, 5, 0, false},
  };
  for (const auto& r : rows) {
    Firearm* f = Armed(r.owner, r.weapon, r.clip, r.reserve);
    ASSERT_NE(f, nullptr);
    // Ready is not called here, so the answer does not depend on the firearm being drawn.
    EXPECT_EQ(f->CanReload(), r.can) << r.what;
  }
}

// Follows a whole reload: the request starts the sub-action, the steps run it to its end, the clip
// fills from the reserve, and the new ammunition state goes out as a message.
TEST_F(FirearmReloadTest, TheEndOfAReloadLoadsTheClipAndSendsItsStateUnderTheWeaponSlot) {
  Firearm* f = Armed(kActorFlagAIBody, kFive, 1, 20);
  ASSERT_NE(f, nullptr);
  Ready(f);
  ASSERT_TRUE(WeaponItem_RequestAction(f, kFirearmSubReload, 0));
  // Stops as soon as the clip is full. The limit of six steps turns a reload that never ends into
  // a failed check below instead of an endless loop.
  for (int i = 0; i < 6 && f->clipRounds != 5; ++i) f->Step();
  EXPECT_EQ(f->clipRounds, 5);
  // The clip lacked 4 of its 5 rounds, so 20 becomes 16.
  EXPECT_EQ(ReserveOf(f)->ammo, 16u);
  const SentMessage* sent = nullptr;
  // Later matches overwrite earlier ones, so the checks read the last message of this type.
  for (const SentMessage& m : delivery.sent)
    if (m.type == kMsgItemFire) sent = &m;
  ASSERT_NE(sent, nullptr);
  // Three words of 32 bits: the slot's id, the weapon's id and the packed ammunition.
  ASSERT_EQ(sent->payload.size(), 12u);
  EXPECT_EQ(sent->Word(0), kWeaponGroupWeapon) << "the holder routes by the slot's id";
  EXPECT_EQ(sent->Word(1), kFive);
  // The reserve fills the low ten bits and the clip starts at bit 10, so 16 and 5 pack to 16 +
  // 5120 = 5136.
  EXPECT_EQ(sent->Word(2), 16u | (5u << 10));
  EXPECT_EQ(sent->target, f->slot->holder->ownerId);
}

// Input values go into the context, the controller points to that context, and UpdatePlayerInput
// turns them into a sub-state. A reload wins over a press: the reload row has both inputs at 1 and
// starts kFirearmSubReload.
TEST_F(FirearmReloadTest, ThePlayersTriggerAndReloadInputStartFiringOrAReload) {
  LocalPlayer local;
  // One object answers both questions, whose body is local and which controller drives it, so both
  // interfaces have to be installed.
  GamePlayerLocal_Install(&local);
  GamePlayerControllers_Install(&local);
  InputContext context;
  // Makes room for the action values, so it has to come before any row writes to context.values.
  ASSERT_TRUE(InputContext_AllocActions(&context, kPlayerActionCount));
  local.pc.currentContext = &context;
  local.pc.blockAllTimer = 0.0f;
  const struct {
    const char* what;
    uint32_t weapon;
    int32_t clip;
    float reload, held, pressed;
    bool blockPress, heldBack;
    uint32_t subState;
  } rows[] = {
      {"a semi-automatic fires on a press", kFive, 3, 0, 0, 1, false, false, kFirearmSubSingleFire},
      {"and not while only held", kFive, 3, 0, 1, 0, false, false, 0},
      {"a full-automatic fires while held", kFiveAuto, 3, 0, 1, 0, false, false, kFirearmSubAutoFire},
      {"but not with an empty clip", kFiveAuto, 0, 0, 1, 0, false, false, 0},
      {"a blocked press fires nothing", kFive, 3, 0, 0, 1, true, false, 0},
      {"the controller holds the trigger back", kFiveAuto, 3, 0, 1, 1, false, true, 0},
      {"the reload input reloads", kFive, 2, 1, 0, 1, false, false, kFirearmSubReload},
      {"but not a full clip", kFive, 5, 1, 0, 0, false, false, 0},
  };
  for (const auto& r : rows) {
    // A reserve of 10 in every row leaves the clip and the input to decide whether a reload
    // starts.
    Firearm* f = Armed(kActorFlagPlayerBody, r.weapon, r.clip, 10);
    ASSERT_NE(f, nullptr);
    Ready(f);
    local.bodyId = f->slot->holder->ownerId;
    context.values[kActReload] = r.reload;
    // Held and pressed are separate actions. The full-automatic fires on the held value, the
    // semi-automatic on the pressed one.
    context.values[kActFire] = r.held;
    context.values[kActWeaponAlt] = r.pressed;
    // The block and the flags are written in both directions, so a blocked row does not affect the
    // next.
    local.pc.actionBlocked[kActWeaponAlt] = r.blockPress ? 1 : 0;
    local.pc.flags = r.heldBack ? kFirearmInputHeldBack : 0;
    f->UpdatePlayerInput(f->slot->holder->actor);
    // The sub-state is the low four bits of the word; the mask keeps the other bits out of the
    // comparison. 0 means that nothing started.
    EXPECT_EQ(f->secondWord & 0xFu, r.subState) << r.what;
    EXPECT_EQ(f->autoReloadPending, r.subState == kFirearmSubReload ? 1 : 0) << r.what;
    // The held trigger is recorded even when nothing fires, as with the semi-automatic or the
    // empty clip. Only the controller's hold-back flag clears it.
    EXPECT_EQ(f->triggerHeld, r.held > 0 && !r.heldBack ? 1 : 0) << r.what;
  }
  // The context is declared after the player and so is destroyed first; without this the
  // controller would still point to it while being destroyed itself.
  local.pc.currentContext = nullptr;
  // The bodies are torn down after this frame is gone: they must not ask it.
  PlayerSeams_Reset();
}
}  // namespace
