// The bodies' answers to the weapons: the actor's lookup in a weapon's
// animation table, the presentation's character animations found through
// the weapon entry's `ActorAnims` table, the owner body's bones standing in
// for a weapon without a model, the locality the sounds choose by, and
// overlays, the firing start's layered stop and the special-state switch on
// a body with a real animation controller.
#include <gtest/gtest.h>

#include "animation/character/char_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_characters_hit_reactions.h"
#include "animation/services/game_characters_look_aim.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor_view_answers.h"
#include "game/characters/actor/actor_voice.h"
#include "game/characters/moves/actor_move_set.h"
#include "game/characters/tests/moves_test_support.h"
#include "game/flow/services/game_characters_level_steps.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/weapons/game_weapon_hosts.h"
#include "game/weapons/game_weapons.h"
#include "game/weapons/items/weapon_base.h"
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

namespace {

// These ids only have to agree between the blueprints built in SetUp and the lookups in the tests.
// The misses use 0x9999 as a key and 0x9998 as a table that SetUp never loads.
constexpr uint32_t kAnimRifle = 0x2601u;
constexpr uint32_t kRifleAnims = 0x2602u;
constexpr uint32_t kShootKey = 0xA0ACD2C5u;  // the shot's character animation key
// The shot's clips by name (a real controller plays them by their hash).
const uint32_t kShootAnim = NameHash_Compute("hosts_shoot"), kShootDelta = NameHash_Compute("hosts_shoot_delta");

// The owner body's bones: one bone answers.
class BodyBones : public WeaponActorOps {
 public:
  // Any bone but 0x77 is refused with the outputs untouched, so a caller that reads y as 2 got its
  // answer from here.
  bool BoneTransform(Actor*, uint32_t bone, Vec3* position, Matrix3* rotation) override {
    if (bone != 0x77u) return false;
    *position = Vec3{1, 2, 3};
    *rotation = Matrix3_Identity();
    return true;
  }
};

// Gives each test one actor that holds one firearm, with the firearm's animation table loaded
// beside it. The actor has no animation controller at this level; the derived fixture adds one.
class WeaponHostsTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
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
    // An animation table is a blueprint property whose entries map an animation key to a clip's
    // name hash. The delta clip sits in the same table under the shot's key continued with
    // ".Delta", so the second key can be derived from the first.
    BlueprintWriterBlueprint anims;
    anims.key = kWeaponAnimTableClass;
    anims.name = "AnimSets";
    BlueprintWriterProperty& p = anims.properties.emplace_back();
    p.key = p.set.key = kRifleAnims;
    p.set.entries = {AttribWriterEntry::Make(kShootKey, AttribWriterValue::Hash(kShootAnim)),
                     AttribWriterEntry::Make(NameHash_Continue(kShootKey, ".Delta"), AttribWriterValue::Hash(kShootDelta))};
    // The firearm's `ActorAnims` entry holds the table's key, which is the link the presentation
    // follows. Both blueprints go into one load, so the reference and its target exist together.
    ItemsTest_LoadDefinitions(
        {FirearmBlueprints({FirearmDef(kAnimRifle, 1, kAmmoId, 30,
                                       {AttribWriterEntry::Make(NameHash_Compute("ActorAnims"),
                                                                AttribWriterValue::Hash(kRifleAnims))})}),
         anims});
    actor = Keep(new Actor(9401));
    Actor_CreateWeaponHolder(actor);
    // gtest skips the test body after a fatal failure in SetUp, so the tests can use the actor and
    // the rifle without checking them for null again.
    ASSERT_NE(actor->weaponHolder, nullptr);
    WeaponSlot* slot = WeaponSlot_Create(actor->weaponHolder, kWeaponGroupWeapon, 0, true);
    int32_t n = 30;
    ASSERT_TRUE(slot->GiveNewItem(kAnimRifle, &n, false));
    // The item is fetched back from the slot by its id, and the fixture keeps just a raw pointer
    // to it. A null from either the search or the cast stops at the assertion below.
    rifle = Firearm_Cast(WeaponSlot_FindItemByStoredId(slot, kAnimRifle));
    ASSERT_NE(rifle, nullptr);
  }
  // The blueprints and the base fixture go first, while the weapon services are still installed.
  // Every install is then withdrawn so the next test starts without them. SetUp installs no actor
  // ops, but the tests do, which is why they are withdrawn here too.
  void TearDown() override {
    Blueprints_ReleaseAll();
    CharactersTest::TearDown();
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
  }
  Actor* actor = nullptr;
  Firearm* rifle = nullptr;
};

TEST_F(WeaponHostsTest, TheActorFindsAnimationsInTheWeaponsTable) {
  GameWeaponActorOps* ops = Weapons_ActorOps();
  // A lookup names the class, the table and the key. A miss on the table or on the key answers 0,
  // so 0 stands for no animation.
  EXPECT_EQ(ops->AnimLookup(actor, kWeaponAnimTableClass, kRifleAnims, kShootKey), kShootAnim);
  EXPECT_EQ(ops->AnimLookup(actor, kWeaponAnimTableClass, kRifleAnims, 0x9999u), 0u) << "no such key";
  EXPECT_EQ(ops->AnimLookup(actor, kWeaponAnimTableClass, 0x9998u, kShootKey), 0u) << "no such table";
  EXPECT_FALSE(ops->HasAnimController(actor));

  // The presentation's key goes through the weapon entry's `ActorAnims`.
  GameWeaponFxHost* host = Weapons_FxHost();
  // SetUp leaves the actor ops out, so the test installs the real ones before it asks the
  // presentation to resolve a key.
  WeaponActorOps_Install(ops);
  EXPECT_EQ(host->ResolveCharAnim(rifle, kShootKey), kShootAnim);
  EXPECT_EQ(host->ResolveCharAnim(rifle, NameHash_Continue(kShootKey, ".Delta")), kShootDelta);
  // No controller on the body: nothing plays, nothing is playing.
  uint32_t keys[2] = {7, 7};
  EXPECT_FALSE(host->PlayCharAnim(rifle, kShootAnim, kShootDelta, 0.05f, 0.1f, true, true, 0.0f, keys));
  // No start ever returned 7, so it serves as a handle that cannot be playing.
  EXPECT_FALSE(host->CharAnimPlaying(rifle, 7));
}

// The three bone queries cover a bone the body has, one it lacks and bone 0. The rest asks the
// presentation about a null model, where each call has to give a neutral answer.
TEST_F(WeaponHostsTest, AWeaponWithoutItsModelTakesTheOwnerBodysBones) {
  BodyBones bones;
  WeaponActorOps_Install(&bones);
  GameWeaponFxHost* host = Weapons_FxHost();
  EXPECT_EQ(rifle->GetWeaponModel(), nullptr) << "the body has no model child for the weapon";
  // Starting at zero matters: the y of 2 checked below can then come only from BodyBones.
  Vec3 at{0, 0, 0};
  Matrix3 rot;
  ASSERT_TRUE(host->BoneTransform(rifle, rifle->GetWeaponModel(), 0x77u, &at, &rot));
  EXPECT_EQ(at.y, 2.0f);
  EXPECT_FALSE(host->BoneTransform(rifle, nullptr, 0x78u, &at, &rot));
  EXPECT_FALSE(host->BoneTransform(rifle, nullptr, 0, &at, &rot));
  EXPECT_EQ(host->PlayModelAnim(nullptr, kShootAnim, 0.1f, true), 0u);
  // Both words start at 5, so a call that wrote nothing would leave 5 | 5 = 5 and fail the check.
  // Zero proves that both words were cleared.
  uint32_t words[2] = {5, 5};
  host->ModelAnimEvents(rifle, nullptr, words);
  EXPECT_EQ(words[0] | words[1], 0u) << "no model: no animation events";
  EXPECT_EQ(host->AnimLength(kShootAnim), 0.0f) << "an animation the table does not hold";
  // Without the local player manager no body is local.
  EXPECT_FALSE(host->UsedLocally(rifle));
  EXPECT_FALSE(host->OwnerBodyLocal(rifle));
}

// A body whose blueprint names a loaded skeleton, so it gets a working
// animation controller, with the shot's two clips loaded.
class WeaponHostsAnimatedTest : public WeaponHostsTest {
 protected:
  // Order matters here. The base makes the actor, then the skeleton, the clips and the body
  // blueprint are loaded, and only then is the controller created, because it has to find its
  // model through the actor's blueprint ids.
  void SetUp() override {
    WeaponHostsTest::SetUp();
    CharactersActorAnswers_Install(&view);
    ModelTables_ClearAll();
    MovesModelTestBase::AddSkeleton("hosts_body", 3);
    MovesModelTestBase::AddClip("hosts_shoot", 1.0f);
    MovesModelTestBase::AddClip("hosts_shoot_delta", 1.0f);
    MovesModelTestBase::AddClip("hosts_flinch", 1.0f);
    // The body's entry maps the model key to the hash of "hosts_body", the name the skeleton was
    // added under above. The actor is pointed at this same category and entry below.
    BlueprintWriterBlueprint bodies;
    bodies.key = kActorBlueprintCategory;
    BlueprintWriterProperty& p = bodies.properties.emplace_back();
    p.key = p.set.key = NameHash_Compute("hosts_soldier");
    p.set.entries.push_back(AttribWriterEntry::Make(kBodySkinKey, AttribWriterValue::Hash(NameHash_Compute("hosts_body"))));
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, {bodies});
    ASSERT_TRUE(LoadBuilt(b, &Blueprint_HandleChunk));
    // The controller's creation is handed nothing but the actor, so the flag and both blueprint
    // ids have to be in place before the call.
    actor->flags |= kActorFlagAIBody;
    actor->blueprintKey = kActorBlueprintCategory;
    actor->blueprintEntry = NameHash_Compute("hosts_soldier");
    Actor_CreateAnimController(actor);
    ASSERT_NE(actor->animController, nullptr);
    // Set() goes through both the controller and its model without a check, so both are asserted
    // here.
    ASSERT_NE(actor->animController->model, nullptr);
    WeaponActorOps_Install(Weapons_ActorOps());
  }
  // The view is a member of the fixture, so its install is withdrawn before the fixture is
  // destroyed. The model tables are cleared last, which keeps the skeleton and clips loaded while
  // the base fixture tears down.
  void TearDown() override {
    CharactersActorAnswers_Install(nullptr);
    WeaponHostsTest::TearDown();
    ModelTables_ClearAll();
  }
  // The set that holds the playing instances. Tests use it to look up the instance behind a handle
  // the presentation returned.
  AnimSet* Set() { return &actor->animController->model->animSet; }
  static constexpr uint32_t kBodySkinKey = 0xAC705D67u;  // the body's model key
  // The characters' answers, with the body alive (the controller stops
  // nothing on a dead one).
  struct LivingView : CharactersActorAnswers {
    float Actor_Health(Actor*) override { return 100.0f; }
  } view;
};

TEST_F(WeaponHostsAnimatedTest, TheShotPlaysAsAnOverlayWithItsDeltaAndStops) {
  GameWeaponFxHost* host = Weapons_FxHost();
  const uint32_t anim = host->ResolveCharAnim(rifle, kShootKey);
  ASSERT_EQ(anim, kShootAnim);
  uint32_t keys[2] = {};
  // With a delta clip given, one call starts two animations and returns a handle for each. The
  // keys start at zero, so a nonzero value shows that the call filled it in.
  ASSERT_TRUE(host->PlayCharAnim(rifle, anim, kShootDelta, 0.05f, 0.1f, true, false, 0.0f, keys));
  ASSERT_NE(keys[0], 0u);
  ASSERT_NE(keys[1], 0u) << "the delta plays as the second animation";
  AnimInstance* shot = AnimSet_FindInstance(Set(), keys[0]);
  ASSERT_NE(shot, nullptr);
  // Comparing the clip shows that the first handle is the shot itself and not its delta.
  EXPECT_EQ(shot->clipHash, kShootAnim);
  EXPECT_TRUE(host->CharAnimPlaying(rifle, keys[0]));
  EXPECT_TRUE(host->CharAnimPlaying(rifle, keys[1]));
  // A stop without a fade removes both at once.
  host->StopCharAnim(rifle, keys[0], 0.0f);
  host->StopCharAnim(rifle, keys[1], 0.0f);
  EXPECT_FALSE(host->CharAnimPlaying(rifle, keys[0]));
  EXPECT_FALSE(host->CharAnimPlaying(rifle, keys[1]));
  // An animation the tables do not hold starts nothing.
  EXPECT_FALSE(host->PlayCharAnim(rifle, NameHash_Compute("no_such_clip"), 0, 0.2f, 0.2f, false, false, 0.0f, keys));
}

// A thrown item's raise plays in the body's action group: it plays until it
// ends, tells its marker in the step that passes it, and once gone answers
// every event bit (an item never waits on a marker it missed).
TEST_F(WeaponHostsAnimatedTest, AnItemsAnimationPlaysOnTheBodyAndTellsItsMarkers) {
  // The marker's event bit. The clip below carries it, while 0x8000000 is a bit the clip lacks.
  constexpr uint32_t kReady = 0x1000000u;
  MovesModelTestBase::AddClip("hosts_raise", 0.5f, {{kReady, 0.5f, 0.5f, 6}});
  WeaponActorOps* ops = WeaponActorOps_Get();
  const uint32_t raise = NameHash_Compute("hosts_raise");
  EXPECT_TRUE(ops->AnimHasEvent(actor, raise, kReady));
  EXPECT_FALSE(ops->AnimHasEvent(actor, raise, 0x8000000u));
  EXPECT_FALSE(ops->AnimHasEvent(actor, NameHash_Compute("no_such_clip"), kReady));
  // Starts at 7 so that the 0 expected below proves the call wrote it.
  uint32_t second = 7;
  const uint32_t handle = ops->PlayItemAnim(actor, raise, 0, 13, 0, 0.0f, 0.0f, &second);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(second, 0u) << "no delta companion";
  AnimInstance* a = AnimSet_FindInstance(Set(), handle);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->parentId, actor->animController->actionGroupId) << "under the action group";
  EXPECT_TRUE(ops->ItemAnimPlaying(actor, handle));
  // No step has run yet, so no marker has been passed and no bit is set.
  EXPECT_EQ(ops->ItemAnimEvents(actor, handle), 0u);
  ModelInstance* model = actor->animController->model;
  uint32_t seen = 0, steps = 0;
  // The loop is capped at 60 steps, one second and twice the clip's length, so an animation that
  // never ends fails the checks instead of hanging the test.
  for (int frame = 0; frame < 60 && ops->ItemAnimPlaying(actor, handle); ++frame) {
    ModelInstance_Update(model, 1.0f / 60.0f);
    // The update may already have removed the instance. Events asked for after that come back with
    // every bit set, the marker's too, and would be counted as a second sighting.
    if (!AnimSet_FindInstance(Set(), handle)) break;
    const uint32_t events = ops->ItemAnimEvents(actor, handle);
    if (events & kReady) ++seen;
    ++steps;
  }
  EXPECT_EQ(seen, 1u) << "the marker is told once";
  // Half a second at 60 steps a second is 30 steps. The bounds of 25 and 40 leave room for how the
  // start and the end are rounded to steps.
  EXPECT_GE(steps, 25u) << "the raise lasts its half second";
  EXPECT_LE(steps, 40u);
  EXPECT_FALSE(ops->ItemAnimPlaying(actor, handle));
  // Another half second of steps gives an ended instance time to leave the set. The all-bits
  // answer is checked only if it did.
  for (int frame = 0; frame < 30; ++frame) ModelInstance_Update(model, 1.0f / 60.0f);
  if (!AnimSet_FindInstance(Set(), handle)) {
    EXPECT_EQ(ops->ItemAnimEvents(actor, handle), 0xFFFFFFFFu);
  }
  // A cut-short animation fades out; nothing plays for an unknown clip or
  // a body without a controller.
  const uint32_t again = ops->PlayItemAnim(actor, raise, 0, 13, 0, 0.0f, 0.0f, &second);
  ASSERT_NE(again, 0u);
  ops->FadeOutItemAnim(actor, again);
  AnimInstance* cut = AnimSet_FindInstance(Set(), again);
  // Three outcomes count as cut short: the instance is gone, it is told to finish, or it has
  // finished.
  EXPECT_TRUE(!cut || cut->PendingState() == kPlayFinished || cut->IsFinished());
  EXPECT_EQ(ops->PlayItemAnim(actor, NameHash_Compute("no_such_clip"), 0, 13, 0, 0.0f, 0.0f, &second), 0u);
  EXPECT_EQ(ops->PlayItemAnim(nullptr, raise, 0, 13, 0, 0.0f, 0.0f, &second), 0u);
  EXPECT_FALSE(ops->ItemAnimPlaying(nullptr, handle));
}

// The firing start (event 7) stops the flinch a hit left on the body.
TEST_F(WeaponHostsAnimatedTest, TheFiringStartStopsTheLayeredFlinches) {
  // The fixture's TearDown does not withdraw this install, so the test does it itself at its end.
  WeaponFxHost_Install(Weapons_FxHost());
  rifle->CreateFx();
  WeaponFx* fx = static_cast<WeaponFx*>(rifle->GetFx());
  ASSERT_NE(fx, nullptr);
  CharAnimCtrl* c = actor->animController;
  AnimBlendNode* group = nullptr;
  // Builds by hand what a hit would leave: a flinch group whose id is kept in the controller, with
  // a flinch clip playing under it.
  c->torsoFlinchId = CharAnimCtrl_MakeFlinchGroup(c, kCharTorsoFlinchGroup, &group, 0x300u);
  ASSERT_NE(group, nullptr);
  const uint32_t flinch = CharAnimCtrl_PlayByHash(c, 13, 0x300u, NameHash_Compute("hosts_flinch"), new BlendLink(),
                                                  group, -1.0f);
  ASSERT_NE(flinch, 0u);
  AnimInstance* before = AnimSet_FindInstance(Set(), flinch);
  ASSERT_NE(before, nullptr);
  // The state is remembered and must not be finished already, or the check after event 7 would
  // prove nothing.
  const uint32_t pendingBefore = before->PendingState();
  ASSERT_NE(pendingBefore, kPlayFinished);
  WeaponFx_OnEvent(fx, 5);  // another event leaves it alone
  EXPECT_EQ(AnimSet_FindInstance(Set(), flinch)->PendingState(), pendingBefore);
  WeaponFx_OnEvent(fx, 7);
  // The instance is looked up again by its handle, since the event could have removed it and left
  // the earlier pointer dangling.
  AnimInstance* after = AnimSet_FindInstance(Set(), flinch);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->PendingState(), kPlayFinished) << "the flinch is told to finish";
  WeaponFxHost_Install(nullptr);
}

// Special state 18 (no voice line) goes to 16 for 0.7 and above, else 17,
// playing the new line's sound; an actor in another state stays.
TEST_F(WeaponHostsAnimatedTest, TheSpecialStateSwitchesByTheValue) {
  struct Audio : AudioAnswers {
    std::vector<uint32_t> played;
    // One definition is reused for every sound, with the asked hash written into it. That lets
    // Play record which sound was meant, but an earlier result changes with the next lookup.
    const AudioSoundDefinition* FindDefinition(uint32_t hash) override {
      def.hash = hash;
      return &def;
    }
    void Play(const AudioSoundDefinition* d, int32_t* handle, const Vec3&, float, uint32_t) override {
      played.push_back(d->hash);
      *handle = 1;
    }
    AudioSoundDefinition def{};
  } audio;
  AudioAnswers_Install(&audio);
  WeaponFxHost_Install(Weapons_FxHost());
  rifle->CreateFx();
  WeaponFx* fx = static_cast<WeaponFx*>(rifle->GetFx());
  // The two lines get different sounds, so the recorded hash tells which line was chosen.
  actor->voiceSounds[16] = 0x1616u;
  actor->voiceSounds[17] = 0x1717u;
  // 0.7 and 0.69 sit on either side of the threshold, and 1.0 covers the top of the range.
  const struct {
    float value;
    uint32_t line, sound;
  } kCases[] = {{0.7f, 16, 0x1616u}, {0.69f, 17, 0x1717u}, {1.0f, 16, 0x1616u}};
  for (const auto& c : kCases) {
    actor->voiceLine = kVoiceNone;
    // Play sets the handle to 1, so it is put back before each case and no earlier sound appears
    // to be running.
    actor->voiceHandle = -1;
    audio.played.clear();
    WeaponFx_SwitchActorState(fx, c.value);
    EXPECT_EQ(actor->voiceLine, c.line) << c.value;
    EXPECT_EQ(audio.played, (std::vector<uint32_t>{c.sound})) << c.value;
  }
  audio.played.clear();
  WeaponFx_SwitchActorState(fx, 0.1f);  // now in 16: not the special state 18
  EXPECT_EQ(actor->voiceLine, 16u);
  EXPECT_TRUE(audio.played.empty());
  actor->voiceHandle = -1;
  WeaponFxHost_Install(nullptr);
  // The audio stub is local to this test, so its install must end before the stub goes out of
  // scope.
  AudioAnswers_Install(nullptr);
}

}  // namespace
