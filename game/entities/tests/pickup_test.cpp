// The game's pickup pair: the run-time spawn and its cap, open quantities,
// the rest rules, the stored versions, the Tag Harvest take request, and the
// body's state from the host, collected indices, flag transitions, claims,
// side refreshes and index keys.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "animation/services/net_service.h"
#include "entity/core/entity_delivery.h"
#include "foundation/streams/bit_stream.h"
#include "game/characters/character/character_methods.h"
#include "foundation/time/clock.h"
#include "game/entities/base/tests/game_entity_test_support.h"
#include "game/entities/game_character_methods.h"
#include "game/entities/game_entities.h"
#include "game/entities/players/player_record.h"
#include "game/flow/services/game_multiplayer_stats.h"
#include "game/entities/game_entities_service.h"
#include "entity/objects/pickups/pickup_object.h"
#include "game/entities/objects/pickup.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/game_pickup_writer.h"
#include "animation/services/game_entities_plane_probes.h"
#include "game/cameras/services/game_entities_x_ray.h"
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
#include "game/player/services/game_entities_airlocks.h"
#include "game/player/services/game_entities_triggers.h"
#include "game/cameras/services/game_entities_viewpoints.h"
#include "game/characters/services/game_entities_squads.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"
#include "ai/actors/tasks/services/game_entities_sniper_points.h"
#include "tools/testsupport/game_entity_seams.h"

namespace {

// Spawns pickups from six small definitions that the fixture loads as a blueprint chunk, then
// follows them on both sides. The entity side covers the cap, quantity rolls, resting and stored
// versions; the body side covers records, claims, flag looks and activation. BodyFor joins the
// two: it writes the entity's state and makes a body from it, as message 153 does, and later 152
// records change that body. The game type, clock, registries and installed services are shared by
// the whole process, so TearDown has to put them back.
constexpr uint32_t kAmmoDef = 0x100, kBackwardsDef = 0x101, kFlagDef = 0x102, kTagDef = 0x103, kLoneDef = 0x104,
                   kFixedDef = 0x105;
constexpr uint32_t kHostMachine = 5, kPickupStranger = 6;

class PickupHostOnlyNet final : public NetService {
 public:
  // Lets a test choose whether a record is believed: machine 5 is the host, and 6 is a sender to
  // be refused.
  bool IsHostMachine(uint32_t machine) override { return machine == kHostMachine; }
};

class PickupPosted final : public NetDeliveryHooks {
 public:
  bool Keep(NetMessage* m) {
    const uint8_t* p = static_cast<const uint8_t*>(m->payload);
    // The destination is kept beside the payload because the take request is judged by whom it is
    // sent to as well as by what it says.
    records.push_back({m->type, m->destination, std::vector<uint8_t>(p, p + m->payloadLength)});
    return true;
  }
  bool SendMessage(NetMessage* m) override { return Keep(m); }
  bool DeliverToDestination(NetMessage* m) override { return Keep(m); }
  bool DeliverToEntity(NetMessage* m) override { return Keep(m); }
  uint32_t Count(uint16_t type) const {
    uint32_t n = 0;
    // The comparison is 0 or 1, so the sum is the number of hook calls with that type.
    for (const auto& r : records) n += r.type == type;
    return n;
  }
  struct Record {
    uint16_t type;
    uint32_t destination;
    std::vector<uint8_t> payload;
  };
  std::vector<Record> records;
};

// The multiplayer rules as far as the pickups ask them.
class PickupMp final : public GameMultiplayerAnswers {
 public:
  // Only one index can be collected at a time, which is enough to tell a pickup with that index
  // from the others.
  bool Collected_IsSet(uint32_t index) override { return index == collected; }
  void FlagBase_ShowMarker(uint32_t team, uint32_t) override { shown.push_back(team); }
  void FlagBase_RemoveMarker(uint32_t team) override { removed.push_back(team); }
  // 1000 lies outside the table of indices, and new pickups have index -1, so no pickup counts as
  // collected until a test names an index.
  uint32_t collected = 1000;
  // Both lists keep the order and the repeats of the calls, so a marker moved twice can be told
  // from one moved once.
  std::vector<uint32_t> shown, removed;
};

// A shooter's body that answers its player id.
class PickupShooter final : public GameEntityBody {
 public:
  // EntityCore is a virtual base, so the most derived class has to initialise it itself. The GUID
  // passed is none; the test supplies the real one through the pending slot.
  explicit PickupShooter(uint32_t player) : EntityCore(2, kEntityGuidNone), GameEntityBody(2, kEntityGuidNone),
                                            player(player) {}
  uint32_t GetAssociatedId() override { return player; }
  uint32_t player;
};

class PickupTest : public GameEntitiesTest {
 protected:
  void SetUp() override {
    GameEntitiesTest::SetUp();
    StartGame();
    // From here on, messages land in posted_. Spawning already sends a 153, so tests count by type
    // and not by the total.
    NetDeliveryHooks_Install(&posted_);
    NetService_Install(&net_);
    GameMultiplayerAnswers_Install(&mp_);
    // The same service is installed behind each interface; the tests use it through
    // GameEntitiesPickups_Get to describe, find and claim pickups.
    GameEntitiesPlaneProbes_Install(GameEntities_Service());
    GameEntitiesXRay_Install(GameEntities_Service());
    GameEntitiesGhosts_Install(GameEntities_Service());
    GameEntitiesPlayerInfo_Install(GameEntities_Service());
    GameEntitiesPlayerTeams_Install(GameEntities_Service());
    GameEntitiesNetPlayers_Install(GameEntities_Service());
    GameEntitiesContacts_Install(GameEntities_Service());
    GameEntitiesDamage_Install(GameEntities_Service());
    GameEntitiesPhysObjects_Install(GameEntities_Service());
    GameEntitiesPickups_Install(GameEntities_Service());
    GameEntitiesTraps_Install(GameEntities_Service());
    GameEntitiesAreas_Install(GameEntities_Service());
    GameEntitiesAirlocks_Install(GameEntities_Service());
    GameEntitiesTriggers_Install(GameEntities_Service());
    GameEntitiesViewpoints_Install(GameEntities_Service());
    GameEntitiesSquads_Install(GameEntities_Service());
    GameEntitiesAiMarkup_Install(GameEntities_Service());
    GameEntitiesSniperPoints_Install(GameEntities_Service());
    Time_Init();
    // A fixed step makes time independent of the machine: each ended frame adds 0.2 seconds, which
    // gives the cap test ages it can rely on.
    ASSERT_TRUE(Time_SetFixedStep(0.2f));
    using V = AttribWriterValue;
    // The second value is the kind, and the last two numbers before the entries are the bounds for
    // an open quantity: 3 to 7 here, and 5 to 2 in the backwards definition.
    GamePickupWriterDefinition ammo{kAmmoDef, 2, 0, 0, 0xA55u, 0, true, 3, 7, {}};
    GamePickupWriterDefinition backwards{kBackwardsDef, 2, 0, 0, 0xA55u, 0, true, 5, 2, {}};
    // The four effect values are told apart by side: 0xF1 and 0xF2 come back as the home and away
    // effects of the friendly look, 0xE1 and 0xE2 as those of the enemy look.
    GamePickupWriterDefinition flag{kFlagDef, 6, 0, 0, 0, 1, false, 1, 1,
                                    {AttribWriterEntry::Make(0xE593789Bu, V::Hash(0xF1)),
                                     AttribWriterEntry::Make(0x86608849u, V::Hash(0xF2)),
                                     AttribWriterEntry::Make(0xA403E5BCu, V::Hash(0xE1)),
                                     AttribWriterEntry::Make(0xC28D08EAu, V::Hash(0xE2))}};
    GamePickupWriterDefinition tag{kTagDef, 7, 0, 0, 0, 1, false, 1, 1, {}};
    // Index 0's key is off; index 1's is missing.
    GamePickupWriterDefinition lone{kLoneDef, 5, 0, 0, 0, 0, false, 1, 1,
                                    {AttribWriterEntry::Make(CorvanePickup_IndexKey(0), V::Bool(false))}};
    GamePickupWriterDefinition fixed{kFixedDef, 4, 0, 0, 0, 0, false, 1, 1, {}};
    ChunkBuilder chunk;
    BlueprintWriter_WriteChunk(chunk, 3, false,
                               {GamePickupWriter_Definitions({ammo, backwards, flag, tag, lone, fixed})});
    // The definitions must be loaded before a test spawns anything, since a spawn with an unknown
    // key is refused.
    ASSERT_TRUE(LoadBuilt(chunk, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  }
  void TearDown() override {
    Blueprints_ReleaseAll();
    // Tests switch the game type to 4, 8, 9 or 10, and the setting is global, so it is brought to
    // 14 for whatever runs next.
    GameType_Set(14);
    Time_SetFixedStep(0.0f);
    GameEntitySeams_Reset();
    // The rules and the net service are members of this fixture; the global pointers to them must
    // be cleared before they are destroyed.
    GameMultiplayerAnswers_Install(nullptr);
    NetService_Install(nullptr);
    GameEntitiesTest::TearDown();
    // Entries left behind would make a later test's spawn under the same GUID fail.
    CorvanePickupObjectRegistry_Clear();
  }
  // The defaults give a single, awake pickup that stays after coming to rest and has no owner,
  // since 999 stands for nobody. A refused spawn comes back as null and is not handed to Keep.
  CorvanePickupObject* Spawn(EntityGuid guid, uint32_t key, int32_t quantity = 1, bool vanish = false,
                             bool awake = true, uint32_t owner = 999, uint32_t team = 4) {
    CorvanePickupObject* p = CorvanePickupObject_Spawn(guid, Vec3{0, 0, 0}, Matrix3_Identity(), Vec3{0, 0, 0},
                                                       Vec3{0, 0, 0}, key, quantity, team, vanish, awake, owner);
    return p ? Keep(p) : nullptr;
  }
  std::vector<uint8_t> SaveOf(CorvanePickupObject* p) {
    MemReadStream* s = MemReadStream_Create(512, true);
    CorvanePickupObject_Save(p, s);
    // Only the bytes written so far are copied, and before the stream is deleted.
    std::vector<uint8_t> out(s->data, s->data + s->Tell());
    delete s;
    return out;
  }
  std::vector<uint8_t> StateOf(CorvanePickupObject* p) {
    uint8_t bits[512] = {};
    BitWriter w;
    BitWriter_Init(&w, bits, sizeof(bits), false);
    p->WriteState(&w);
    const uint32_t count = BitWriter_BytesUsed(&w);
    // A four-byte count leads the state bytes, the layout a body expects in the payload of message
    // 153.
    std::vector<uint8_t> out(4 + count);
    std::memcpy(out.data(), &count, 4);
    std::memcpy(out.data() + 4, bits, count);
    return out;
  }
  CorvanePickupObjectBody* BodyFor(CorvanePickupObject* p) {
    // The state is taken at the time of the call, so a field a test changes on the entity
    // beforehand reaches the body, and one changed afterwards does not.
    const std::vector<uint8_t> state = StateOf(p);
    Delivery_SetPendingGuid(p->guid);
    auto* b = static_cast<CorvanePickupObjectBody*>(
        CorvanePickupObjectBody_Create(Msg(153, p->guid, state.data(), uint32_t(state.size()))));
    // Emptied again at once, so that the next body or entity does not take this GUID.
    Delivery_SetPendingGuid(kEntityGuidNone);
    return b ? Keep(b) : nullptr;
  }
  // A state record for a body: identity rotation, the unowned byte and the
  // engine flags word.
  std::vector<uint8_t> Record(uint8_t unowned, uint32_t word) {
    // Everything not set below stays zero, so applying this record also resets whatever else it
    // carries.
    std::vector<uint8_t> r(kCorvanePickupRecordBytes, 0);
    const float one = 1.0f;
    std::memcpy(r.data() + 12, &one, 4);
    r[kCorvanePickupUnownedAt] = unowned;
    std::memcpy(r.data() + kCorvanePickupFlagsAt, &word, 4);
    return r;
  }
  static uint32_t PendingAmong(const std::vector<CorvanePickupObject*>& list) {
    uint32_t n = 0;
    // An evicted pickup is only marked pending, not yet destroyed, so the pointers in the list can
    // still be read.
    for (CorvanePickupObject* p : list) n += EntityCore_IsPending(p);
    return n;
  }
  PickupPosted posted_;
  PickupHostOnlyNet net_;
  PickupMp mp_;
};

TEST_F(PickupTest, SpawnRefusesMissingDefinitionsAndLiveGuids) {
  // Key 0 and key 0x7777 name no loaded definition. Both spawns give null, and the second is also
  // checked to leave nothing in the registry.
  EXPECT_EQ(Spawn(8000, 0), nullptr);
  EXPECT_EQ(Spawn(8001, 0x7777), nullptr);
  EXPECT_EQ(CorvanePickupObjectRegistry_Find(8001), nullptr);
  CorvanePickupObject* first = Spawn(8002, kAmmoDef, 4);
  ASSERT_NE(first, nullptr);
  // The ammunition key comes from the definition, while the quantity is the one asked for, 4, and
  // not a roll between 3 and 7.
  EXPECT_EQ(first->ammoKey, 0xA55u);
  EXPECT_EQ(first->quantity, 4);
  EXPECT_GE(posted_.Count(153), 1u);
  // A second pickup under the live GUID is not made, and the first is kept.
  EXPECT_EQ(Spawn(8002, kAmmoDef), nullptr);
  EXPECT_EQ(CorvanePickupObjectRegistry_Find(8002), first);
  // The refused second spawn must not be counted either, or the cap would be reached too early.
  EXPECT_EQ(CorvanePickupObject_CountedCount(), 1u);
}

TEST_F(PickupTest, CapEvictsOneOldPickupAndNeverFlagsTagsOrVanishing) {
  std::vector<CorvanePickupObject*> counted;
  // GUIDs 8100 to 8130 are 31 pickups, one short of the number at which the next spawn looks for
  // one to remove.
  for (EntityGuid g = 8100; g < 8131; ++g) counted.push_back(Spawn(g, kAmmoDef));
  // Flags, tags and pickups that vanish at rest are never counted.
  Spawn(8200, kFlagDef);
  Spawn(8201, kTagDef);
  Spawn(8202, kAmmoDef, 1, true);
  EXPECT_EQ(CorvanePickupObject_CountedCount(), 31u);
  counted.push_back(Spawn(8131, kAmmoDef));  // 31 before: nothing goes
  EXPECT_EQ(PendingAmong(counted), 0u);
  // 32 counted, all spawned this instant: every score is 0.
  counted.push_back(Spawn(8132, kAmmoDef));
  EXPECT_EQ(PendingAmong(counted), 0u);
  // Ends one 0.2-second frame. The pickups above now have an age, so their scores can rise above
  // 0; without this the next counted spawn would again find nothing to remove.
  Time_EndFrame();
  // A vanishing pickup never evicts; a counted one evicts exactly one.
  Spawn(8203, kAmmoDef, 1, true);
  EXPECT_EQ(PendingAmong(counted), 0u);
  // 33 are counted before this spawn, yet it removes a single pickup: the cap takes one per spawn
  // and does not work its way back down to the limit.
  counted.push_back(Spawn(8133, kAmmoDef));
  EXPECT_EQ(PendingAmong(counted), 1u);
}

TEST_F(PickupTest, OpenQuantitiesRollBetweenTheBounds) {
  bool seen[8] = {};
  for (EntityGuid g = 8300; g < 8360; ++g) {
    // A quantity of -1 asks for a roll. The pickups vanish at rest and so are not counted, which
    // lets sixty of them exist without the cap stepping in.
    CorvanePickupObject* p = Spawn(g, kAmmoDef, -1, true);
    ASSERT_NE(p, nullptr);
    // These two checks stop the test before a value outside 0 to 7 could index past the end of
    // seen.
    ASSERT_GE(p->quantity, 3);
    ASSERT_LE(p->quantity, 7);
    seen[p->quantity] = true;
  }
  // Both ends are required because a range one too short would lose one of them: 3 + r % 4, for
  // example, never gives 7.
  EXPECT_TRUE(seen[3] && seen[7]);
  // The high bound 2 is below the low bound 5, so each roll has to give the low one.
  for (EntityGuid g = 8400; g < 8410; ++g) EXPECT_EQ(Spawn(g, kBackwardsDef, -1, true)->quantity, 5);
}

TEST_F(PickupTest, FixedPickupsAreStaticAndOthersReportImpacts) {
  CorvanePickupObject* fixed = Spawn(8550, kFixedDef);
  ASSERT_NE(fixed->handle, nullptr);
  EXPECT_EQ(fixed->handle->type, kPhysicsBodyStatic);
  // A fixed pickup collides with all groups and stays in the grid, so that it can still be found
  // although it never moves.
  EXPECT_EQ(fixed->handle->body->collisionMask, 0xFFFFFFFFu);
  EXPECT_FALSE(fixed->handle->body->flags & kBodyNotInGrid);
  CorvanePickupObject* ammo = Spawn(8551, kAmmoDef);
  // As an unsigned word, -63 is 0xFFFFFFC1: bits 1 to 5 are clear and the others set, so a loose
  // pickup ignores five groups that a fixed one meets.
  EXPECT_EQ(ammo->handle->body->collisionMask, uint32_t(-63));
  EXPECT_TRUE(ammo->handle->body->flags & 0x40000u);
}

TEST_F(PickupTest, RestRulesAndSleepingSpawns) {
  CorvanePickupObject* asleep = Spawn(8500, kAmmoDef, 1, false, false);
  ASSERT_NE(asleep->handle, nullptr);
  // Spawned with awake false, the body is disabled from the start and not merely asleep.
  EXPECT_TRUE(asleep->handle->body->flags & kBodyDisabled);

  CorvanePickupObject* vanishes = Spawn(8501, kAmmoDef, 1, true);
  CorvanePickupObject* stays = Spawn(8502, kAmmoDef);
  for (CorvanePickupObject* p : {vanishes, stays}) {
    ASSERT_FALSE(p->handle->body->flags & kBodyDisabled);
    // The sleep flag is set by hand, so Update sees a body at rest without the physics having to
    // run until it settles.
    p->handle->body->flags |= kBodyAsleep;
    p->Update();
  }
  EXPECT_TRUE(EntityCore_IsPending(vanishes));
  EXPECT_FALSE(EntityCore_IsPending(stays));
  // A pickup that stays has its body disabled once it sleeps, which ends its simulation but keeps
  // the entity.
  EXPECT_TRUE(stays->handle->body->flags & kBodyDisabled);
}

TEST_F(PickupTest, StoredVersions) {
  // Version 1 has no owner, index or spawn time: they keep their values.
  CorvanePickupObject* p = Keep(static_cast<CorvanePickupObject*>(CorvanePickupObject_Create(8600)));
  // A value that no new pickup would have, so a load that overwrote the spawn time would show.
  p->spawnTime = 12.5f;
  GamePickupWriterRecord r;
  r.version = 1;
  r.kind = 2;
  r.quantity = 9;
  // The owner and the index are filled in although version 1 has no place for them; the checks
  // below would catch a load that took them anyway.
  r.ownerId = 77;
  r.collectibleIndex = 3;
  r.pickupSound = 0x5050;
  {
    const std::vector<uint8_t> bytes = GamePickupWriter_Record(r);
    RecordStream s(bytes);
    ASSERT_TRUE(CorvanePickupObject_Load(p, &s));
  }
  EXPECT_EQ(p->quantity, 9);
  EXPECT_EQ(p->pickupSoundKey, 0x5050u);
  EXPECT_EQ(p->ownerId, 999u);
  EXPECT_EQ(p->collectibleIndex, -1);
  EXPECT_EQ(p->spawnTime, 12.5f);

  // Version 5 saved and loaded gives the same bytes.
  r.version = 5;
  CorvanePickupObject* q = Keep(static_cast<CorvanePickupObject*>(CorvanePickupObject_Create(8601)));
  {
    const std::vector<uint8_t> bytes = GamePickupWriter_Record(r);
    RecordStream s(bytes);
    ASSERT_TRUE(CorvanePickupObject_Load(q, &s));
  }
  EXPECT_EQ(q->ownerId, 77u);
  EXPECT_EQ(q->collectibleIndex, 3);
  const std::vector<uint8_t> saved = SaveOf(q);
  CorvanePickupObject* back = Keep(static_cast<CorvanePickupObject*>(CorvanePickupObject_Create(8602)));
  {
    RecordStream s(saved);
    ASSERT_TRUE(CorvanePickupObject_Load(back, &s));
  }
  // Comparing whole saves covers the fields that have no check of their own here.
  EXPECT_EQ(SaveOf(back), saved);

  // Cut inside the class words: refused, the fields kept.
  std::vector<uint8_t> cut(saved.begin(), saved.end() - 2);
  CorvanePickupObject* c = Keep(static_cast<CorvanePickupObject*>(CorvanePickupObject_Create(8603)));
  RecordStream s(cut);
  EXPECT_FALSE(CorvanePickupObject_Load(c, &s));
  EXPECT_EQ(c->quantity, 0);
  // A later version reads nothing after its word.
  r.version = 6;
  CorvanePickupObject* later = Keep(static_cast<CorvanePickupObject*>(CorvanePickupObject_Create(8604)));
  const std::vector<uint8_t> later6 = GamePickupWriter_Record(r);
  RecordStream sl(later6);
  // The load reports success although it took nothing, so true does not mean that the fields were
  // filled: the quantity is still 0, not 9.
  EXPECT_TRUE(CorvanePickupObject_Load(later, &sl));
  EXPECT_EQ(later->quantity, 0);
}

TEST_F(PickupTest, TagHarvestShooterTakesOnlyAnotherPlayersTag) {
  GameType_Set(9);
  // The shooter's constructor passes no GUID and picks up 8710 from the pending slot, which is how
  // the damage call below can name it.
  Delivery_SetPendingGuid(8710);
  PickupShooter* shooter = Keep(new PickupShooter(1001));
  Delivery_SetPendingGuid(kEntityGuidNone);
  ASSERT_EQ(shooter->guid, 8710u);
  // The two tags differ only in their owner. The shooter's body answers player 1001, so the first
  // is the shooter's own tag and the second belongs to someone else.
  CorvanePickupObject* own = Spawn(8700, kTagDef, 1, false, true, 1001);
  CorvanePickupObject* other = Spawn(8701, kTagDef, 1, false, true, 1002);
  own->OnDamageApplied(1.0f, 8710);
  EXPECT_EQ(posted_.Count(kPickupTakeMessage), 0u);
  other->OnDamageApplied(1.0f, 8710);
  ASSERT_EQ(posted_.Count(kPickupTakeMessage), 1u);
  const PickupPosted::Record& m = posted_.records.back();
  // The request goes to the shooter, not to the tag; which tag is meant stands in the first word
  // of the payload.
  EXPECT_EQ(m.destination, 8710u);
  uint32_t words[2];
  // The size is checked before eight bytes are copied out of the payload.
  ASSERT_EQ(m.payload.size(), 8u);
  std::memcpy(words, m.payload.data(), 8);
  EXPECT_EQ(words[0], 8701u);
  EXPECT_EQ(words[1], 0u);
  // Outside the Tag Harvest types nothing is asked.
  GameType_Set(4);
  other->OnDamageApplied(1.0f, 8710);
  EXPECT_EQ(posted_.Count(kPickupTakeMessage), 1u);
}

TEST_F(PickupTest, BodyReadsTheStateAndRecordsOnlyFromTheHost) {
  CorvanePickupObject* p = Spawn(8800, kAmmoDef, 6, false, true, 999, 2);
  // Changed after the spawn and before the body is made, which shows that the body reads the
  // written state and not the definition.
  p->valueA = 0x44;
  CorvanePickupObjectBody* b = BodyFor(p);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(CorvanePickupObjectBodyRegistry_Find(8800), b);
  EXPECT_EQ(b->kind, kPickupKindAmmunition);
  EXPECT_EQ(b->ammoKey, 0xA55u);
  EXPECT_EQ(b->quantity, 6);
  EXPECT_EQ(b->valueA, 0x44);
  EXPECT_EQ(CorvanePickupObjectBody_Team(b), 2u);
  EXPECT_TRUE(b->bodyPickupFlags & kPickupBodySpawned);

  // Short, or from a machine that is not the host: the taken word stays.
  const std::vector<uint8_t> taken = Record(0, kPickupStateTaken);
  // True again for a message that changes nothing, so callers cannot use the answer to learn
  // whether the record was applied.
  EXPECT_TRUE(b->HandleMessage(Msg(152, 8800, taken.data(), uint32_t(taken.size()) - 1)));
  EXPECT_TRUE(b->HandleMessage(Msg(152, 8800, taken.data(), uint32_t(taken.size()), kPickupStranger)));
  EXPECT_EQ(b->state, 0u);
  EXPECT_TRUE(b->HandleMessage(Msg(152, 8800, taken.data(), uint32_t(taken.size()), kHostMachine)));
  EXPECT_EQ(b->state, kPickupStateTaken);
  // The characters read it through the service.
  PickupView view;
  // The view is filled from the body, so it shows the taken flag that only the host's record has
  // set.
  ASSERT_TRUE(GameEntitiesPickups_Get()->Pickup_Describe(8800, &view));
  EXPECT_TRUE(view.taken);
  EXPECT_EQ(view.count, 6);
  EXPECT_EQ(view.teamIndex, 2u);
  // The interaction search finds the body by its place.
  uint32_t ids[4] = {};
  // The pickup was spawned at the origin, inside this box; the second box, from 5 to 6, must not
  // find it.
  EXPECT_EQ(GameEntitiesPickups_Get()->InteractionTree_Query(Vec3{-1, -1, -1}, Vec3{1, 1, 1}, ids, 4), 1u);
  EXPECT_EQ(ids[0], 8800u);
  EXPECT_EQ(GameEntitiesPickups_Get()->InteractionTree_Query(Vec3{5, 5, 5}, Vec3{6, 6, 6}, ids, 4), 0u);
  // A second body under the live GUID is not made.
  EXPECT_EQ(BodyFor(p), nullptr);
}

TEST_F(PickupTest, CollectedIndexHidesTheBodyWhateverTheRecordSays) {
  // Chosen before the body is made, because the creation already asks whether the index is
  // collected.
  mp_.collected = 7;
  CorvanePickupObject* p = Spawn(8900, kLoneDef);
  // The index travels to the body in the state, so it has to be set before BodyFor.
  p->collectibleIndex = 7;
  CorvanePickupObjectBody* b = BodyFor(p);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->state & kPickupStateTaken);
  // Cleared by hand so that the flag seen below can only come from applying the record, which
  // itself says not taken.
  b->state = 0;
  const std::vector<uint8_t> shown = Record(0, 0);
  ASSERT_TRUE(CorvanePickupObjectBody_ApplyStateRecord(b, shown.data(), uint32_t(shown.size()), 1.0f));
  EXPECT_TRUE(b->state & kPickupStateTaken);
  // Indices outside the table touch nothing.
  mp_.collected = 1000;
  b->collectibleIndex = 1000;
  ASSERT_TRUE(CorvanePickupObjectBody_ApplyStateRecord(b, shown.data(), uint32_t(shown.size()), 1.0f));
  EXPECT_EQ(b->state, 0u);
}

TEST_F(PickupTest, FlagTurningUnownedOnceAndTheClaim) {
  GameType_Set(8);
  // An owner other than 999 makes the flag start as owned, which the transition to unowned needs.
  CorvanePickupObject* p = Spawn(9000, kFlagDef, 1, false, true, 4242, 1);
  CorvanePickupObjectBody* b = BodyFor(p);
  ASSERT_NE(b, nullptr);
  ASSERT_FALSE(b->bodyPickupFlags & kPickupBodyUnowned);
  b->claimerId = 1001;
  const std::vector<uint8_t> unowned = Record(1, 0);
  // The same record is applied twice, but the work belongs to the change from owned to unowned and
  // not to the unowned state: the marker of team 1 is removed once, not twice.
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(CorvanePickupObjectBody_ApplyStateRecord(b, unowned.data(), uint32_t(unowned.size()), 1.0f));
  EXPECT_TRUE(b->bodyPickupFlags & kPickupBodyUnowned);
  EXPECT_EQ(mp_.removed, std::vector<uint32_t>{1});
  // The change also drops the claim set above and returns the claimer to 999, nobody.
  EXPECT_EQ(b->claimerId, 999u);

  GameEntitiesPickups_Get()->Pickup_Claim(9000, 1003, false, 4.0f);
  EXPECT_TRUE(b->bodyPickupFlags & kPickupBodyClaimed);
  EXPECT_EQ(b->claimerId, 1003u);
  EXPECT_EQ(b->claimTime, 4.0f);
  // Message 184 needs no payload; its arrival alone ends the claim.
  b->HandleMessage(Msg(184, 9000, nullptr, 0));
  EXPECT_FALSE(b->bodyPickupFlags & kPickupBodyClaimed);
}

TEST_F(PickupTest, RefreshingAFlagTwiceGivesItsModelBack) {
  CorvanePickupObject* p = Spawn(9100, kFlagDef, 1, false, true, 999, 1);
  CorvanePickupObjectBody* b = BodyFor(p);
  ASSERT_NE(b, nullptr);
  // Makes the flag count as owned, because only an owned flag has its base marker shown by the
  // refresh.
  b->bodyPickupFlags &= ~kPickupBodyUnowned;
  b->modelHash = kPickupFriendlyModel;
  // The refresh works from the model the body has at that moment and switches to the other side:
  // friendly gives enemy, enemy gives friendly. It must therefore run once per change of side,
  // since a second call undoes the first.
  CorvanePickupObjectBody_RefreshFlagVisuals(b);
  EXPECT_EQ(b->modelHash, kPickupEnemyModel);
  // The effects change with the model and are read from the definition: 0xE2 is its enemy away
  // effect, and 0xF2 after the second call its friendly one.
  EXPECT_EQ(b->awayEffectKey, 0xE2u);
  CorvanePickupObjectBody_RefreshFlagVisuals(b);
  EXPECT_EQ(b->modelHash, kPickupFriendlyModel);
  EXPECT_EQ(b->awayEffectKey, 0xF2u);
  EXPECT_EQ(b->homeEffectKey, 0xF1u);
  // Owned flags move their base marker each time.
  EXPECT_EQ(mp_.shown, (std::vector<uint32_t>{1, 1}));
  // A tag outside game type 10 keeps its model.
  CorvanePickupObjectBody* tag = BodyFor(Spawn(9101, kTagDef, 1, false, true, 999, 1));
  tag->modelHash = kPickupEnemyModel;
  CorvanePickupObjectBody_RefreshTagModel(tag);
  EXPECT_EQ(tag->modelHash, kPickupEnemyModel);
  // In game type 10 the same call does switch the tag's model, from enemy to friendly.
  GameType_Set(10);
  CorvanePickupObjectBody_RefreshTagModel(tag);
  EXPECT_EQ(tag->modelHash, kPickupFriendlyModel);
}

// A body made from the entity's announcement is made running: its start
// is its activation, run once. A flag takes its side's looks from its
// definition (the other side's without a local team); a body without a
// model leaves the queries.
TEST_F(PickupTest, StartActivatesTheBodyOnce) {
  CorvanePickupObjectBody* b = BodyFor(Spawn(9150, kFlagDef, 1, false, true, 999, 1));
  ASSERT_NE(b, nullptr);
  // Creating the body does not activate it: until Start runs, it has neither the activated flag
  // nor a reason to stay out of the queries.
  EXPECT_FALSE(b->bodyFlags & kBodyFlagActivated);
  EXPECT_EQ(b->suppression, 0u);
  b->Start();
  EXPECT_TRUE(b->bodyFlags & kBodyFlagActivated);
  EXPECT_EQ(b->modelHash, kPickupEnemyModel);
  EXPECT_EQ(b->homeEffectKey, 0xE1u);
  EXPECT_EQ(b->awayEffectKey, 0xE2u);
  EXPECT_NE(b->suppression & 1u, 0u) << "a body without a model stays out of the queries";
  // Cleared so that a second activation would give itself away by setting the model again.
  b->modelHash = 0;
  b->Start();
  EXPECT_EQ(b->modelHash, 0u) << "a second start activates nothing";
  // A deactivated body waits for its activation.
  CorvanePickupObjectBody* off = BodyFor(Spawn(9151, kAmmoDef));
  ASSERT_NE(off, nullptr);
  EntityCore_SetActive(off, false);
  // Start leaves a deactivated body alone. The activation then happens inside SetActive, with no
  // second call to Start.
  off->Start();
  EXPECT_FALSE(off->bodyFlags & kBodyFlagActivated);
  EntityCore_SetActive(off, true);
  EXPECT_TRUE(off->bodyFlags & kBodyFlagActivated);
}

TEST_F(PickupTest, IndexKeysOfTheDefinition) {
  CorvanePickupObjectBody* b = BodyFor(Spawn(9200, kLoneDef));
  ASSERT_NE(b, nullptr);
  // The definition stores false under the key of index 0, and that turns the index off.
  EXPECT_FALSE(CorvanePickupObjectBody_IsIndexEnabled(b, 0));
  EXPECT_TRUE(CorvanePickupObjectBody_IsIndexEnabled(b, 1));  // a missing key
  // A set override wins over the stored false, so index 0 reads as enabled without a change to the
  // definition.
  b->indexOverride = 1;
  EXPECT_TRUE(CorvanePickupObjectBody_IsIndexEnabled(b, 0));
}

// The characters' methods installed at start-up spawn their drops: a tag
// lies still, keeps its killer, and takes its team from the dying player's
// record while the rules bank the player's hand.
TEST_F(PickupTest, CharactersDropsBecomePickups) {
  struct Scores : public GameMultiplayerStats {
    bool MultiplayerScore_BankTags(uint32_t id, uint32_t* taken) override {
      // Records who was asked for, so the test can tell a refused request from one that reached
      // the rules and failed there.
      banked.push_back(id);
      *taken = 2;
      return true;
    }
    std::vector<uint32_t> banked;
  } scores;
  GameMultiplayerStats_Install(&scores);
  CharacterMethodsService* drops = GameEntities_CharacterMethods();
  CharacterPickupSpawn tag;
  tag.definition = kTagDef;
  tag.team = 1;
  tag.ownerId = 1002;
  tag.kind = 0;
  // A drop without an id of its own makes nothing.
  EXPECT_EQ(drops->Pickup_SpawnMoving(tag), 999u);
  tag.id = 9300;
  ASSERT_EQ(drops->Pickup_SpawnMoving(tag), 9300u);
  // The service returns only an id, so the pickup is looked up in the registry to hand it to the
  // fixture.
  CorvanePickupObject* p = Keep(CorvanePickupObjectRegistry_Find(9300));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ownerId, 1002u);
  EXPECT_TRUE(p->handle->body->flags & kBodyDisabled);  // a tag lies still
  // Every machine's body of it: a tag of team 1, owned by its player.
  CorvanePickupObjectBody* body = BodyFor(p);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->kind, 7);
  EXPECT_EQ(CorvanePickupObjectBody_Team(body), 1u);
  EXPECT_EQ(body->ownerId, 1002u);
  // The killer is set by GUID after the spawn, since the drop description has no part in it.
  drops->Pickup_SetKiller(9300, 1005);
  EXPECT_EQ(p->killerPlayerId, 1005u);

  uint32_t taken = 0, team = 0;
  EXPECT_FALSE(drops->PlayerInfo_BankCarriedTags(1002, &taken, &team)) << "no record of the player";
  // Without a record there is no team to report, so the call stops before the rules are asked and
  // no tags are banked.
  EXPECT_TRUE(scores.banked.empty());
  // The record must exist before the call that succeeds: the team 1 comes from it, while the count
  // of 2 comes from the rules.
  PlayerRecordTable_FindOrCreate(1002)->team = 1;
  ASSERT_TRUE(drops->PlayerInfo_BankCarriedTags(1002, &taken, &team));
  EXPECT_EQ(taken, 2u);
  EXPECT_EQ(team, 1u);
  EXPECT_EQ(scores.banked, std::vector<uint32_t>{1002});
  // The record table is global, so the player made here is removed again.
  PlayerRecordTable_Clear();
  // The installed object is a local of this test and must be taken out before it goes out of
  // scope.
  GameMultiplayerStats_Install(nullptr);
}

}  // namespace
