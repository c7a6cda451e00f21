// The infantry squad: turrets manned and kept through the vehicle service
// (a double here), recent contacts, alert events, default squads and the
// record.
#include "game/entities/ai_markup/infantry_squad.h"
#include "game/characters/character/character_damage.h"
#include "game/entities/damage/character_damage_rules.h"

#include <cstring>
#include <vector>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/brains/ai_actors.h"
#include "ai/actors/brains/ai_module.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/known_target.h"
#include "animation/services/turret_view.h"
#include "animation/services/vehicle_service.h"
#include "foundation/streams/variant.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/time/clock.h"
#include "game/entities/ai_markup/anchor_point.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/tests/squad_markup_test_support.h"
#include "game/flow/game_message_kinds.h"
#include "network/base/net_game.h"
#include "tools/squad_writer.h"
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

// Turrets at points; each aims at points within its reach.
class TurretDouble : public VehicleService {
 public:
  struct Turret {
    TurretView view;
    float reach;
  };
  std::vector<Turret> turrets;
  // The pointer goes into the vector, so it must not be kept across an AddTurret, which may move
  // the turrets.
  Turret* Find(uint32_t id) {
    for (Turret& t : turrets)
      if (t.view.id == id) return &t;
    return nullptr;
  }
  bool Turret_View(uint32_t id, TurretView* out) override {
    Turret* t = Find(id);
    if (t) *out = t->view;
    return t != nullptr;
  }
  uint32_t Turret_LiveIds(uint32_t* out, uint32_t capacity) override {
    // Writes no more than capacity ids and returns the number written, not the number of turrets
    // that exist.
    uint32_t n = 0;
    for (const Turret& t : turrets)
      if (n < capacity) out[n++] = t.view.id;
    return n;
  }
  bool Turret_EntityCanAimAt(uint32_t id, const Vec3& point) override {
    Turret* t = Find(id);
    // Compares squares, so no root is needed, and a point exactly at the reach still counts. A
    // turret at x = 30 with reach 20 can aim at x = 40, since 100 <= 400. An unknown id can aim at
    // nothing.
    return t && Vec3_DistanceSq(point, t->view.position) <= t->reach * t->reach;
  }
};

// Records what the squad tells the spawners of a gunner it gives up on.
class SpawnersDouble : public SpawnerService {
 public:
  // 999 is what an id holds in these tests when nothing is set, so no soldier counts as spawned
  // until a test names one.
  uint32_t spawned = 999;
  std::vector<uint32_t> points, controllers;
  bool InSpawnedSet(EntityGuid guid) override { return guid == spawned; }
  bool SpawnPointsNotifyRemoved(EntityGuid guid, bool) override {
    points.push_back(guid);
    return true;
  }
  void SpawnControllersNotifyRemoved(EntityGuid guid, bool) override { controllers.push_back(guid); }
};

// The hook is a plain function without a context argument, so the events go to a global, which
// SetUp empties for each test.
std::vector<uint16_t> g_events;
void RecordEvent(Entity*, uint16_t key) { g_events.push_back(key); }

class InfantrySquadTest : public SquadMarkupTest {
 protected:
  void SetUp() override {
    SquadMarkupTest::SetUp();
    // With a fixed step each Time_EndFrame moves the clock by 0.1 s, so tests can count ages in
    // frames whatever the real time.
    ASSERT_TRUE(Time_SetFixedStep(0.1f));
    Time_Init();
    Time_EndFrame();
    VehicleService_Install(&vehicles_);
    InfantrySquadEventHook_Install(&RecordEvent);
    // The default squads are kept outside any one squad. They are cleared here and again in
    // TearDown, so no slot is carried from one test to the next.
    InfantrySquad_ClearDefaults();
    g_events.clear();
  }
  void TearDown() override {
    // The brains belong to the fixture, not to the characters. The links are cut before the base
    // teardown and the brains deleted after it, so nothing in between can reach a deleted brain
    // through a character.
    for (Character* c : withBrains_) c->behaviour = nullptr;
    SquadMarkupTest::TearDown();
    for (AIActorBrain* b : brains_) {
      // A test that deletes the targeting itself must set the pointer to null, or it would be
      // deleted twice here. Deleting null does nothing.
      delete b->targeting;
      delete b;
    }
    // The installed double is a member of this fixture, so the service must let go of it before
    // the fixture is destroyed.
    VehicleService_Install(nullptr);
    InfantrySquadEventHook_Install(nullptr);
    InfantrySquad_ClearDefaults();
    Time_SetFixedStep(0.0f);
  }
  InfantrySquad* MakeSquad(EntityGuid guid = 9100) {
    // The squad is made by the create function registered for its class id, so these tests depend
    // on that registration as well.
    return Keep(static_cast<InfantrySquad*>(EntityRegistry_FindEntity(kSquadClassId)->create(guid)));
  }
  // A living soldier with a brain, a member of the squad.
  Character* Member(InfantrySquad* s, EntityGuid guid, Vec3 at) {
    Character* c = MakeCharacter(guid);
    c->health = 100.0f;
    c->SetWorldPosition(at);
    AIActorBrain* b = new AIActorBrain(nullptr, nullptr);
    c->behaviour = b;
    brains_.push_back(b);
    withBrains_.push_back(c);
    // This only enters the guid. Tests that look at the SquadMember record call RefreshMembers
    // before Squad_FindMember.
    s->AddMember(guid);
    return c;
  }
  static AIActorBrain* Brain(Character* c) { return static_cast<AIActorBrain*>(c->behaviour); }
  void AddTurret(uint32_t id, Vec3 at, float reach = 50.0f) {
    TurretDouble::Turret t;
    t.view.id = id;
    t.view.position = at;
    // Running and with health left, so that only distance and reach decide between the turrets of
    // a test.
    t.view.running = true;
    t.view.health = 1.0f;
    t.reach = reach;
    vehicles_.turrets.push_back(t);
  }
  // Puts a living character behind the report, at the reported place, so the squad hears of an
  // enemy that can really be looked up.
  void Threat(InfantrySquad* s, uint32_t id, Vec3 at) {
    Character* enemy = MakeCharacter(id);
    enemy->health = 100.0f;
    enemy->faction = 0;
    enemy->SetWorldPosition(at);
    SquadReport r;
    r.target = id;
    r.position = at;
    Squad_ReportThreat(s, r, 999);
  }
  // The payload is the turret id, four bytes. A smaller length gives a cut message, and another
  // sender one that claims to come from that machine.
  NetMessage* ManTurret(uint32_t turret, uint32_t length = 4, uint32_t sender = kNetMachineLocal) {
    return Msg(kMsgSquadManTurret, 9100, &turret, length, sender);
  }
  TurretDouble vehicles_;
  std::vector<AIActorBrain*> brains_;
  std::vector<Character*> withBrains_;
};

}  // namespace

TEST_F(InfantrySquadTest, ADesignatedTurretIsMannedWithoutAThreatAnOtherOneIsNot) {
  InfantrySquad* s = MakeSquad();
  Character* near = Member(s, 100, Vec3{10, 0, 0});
  Character* far = Member(s, 101, Vec3{40, 0, 0});
  // Each turret stands 2 from one member and 28 from the other, so the nearest member is never in
  // doubt.
  AddTurret(70, Vec3{12, 0, 0});
  AddTurret(71, Vec3{38, 0, 0});
  s->RefreshMembers();
  // A turret the squad picked itself waits for a threat within its aim.
  s->pendingTurret = 71;
  // There is no threat at all, so the order pass must leave the turret pending rather than drop it
  // or send somebody.
  s->AssignOrders();
  EXPECT_EQ(Brain(far)->turretId, 999u);
  EXPECT_EQ(s->pendingTurret, 71u);
  // One named by message 32784 is manned by the nearest member at once.
  s->pendingTurret = 999;
  s->HandleMessage(ManTurret(70));
  EXPECT_EQ(s->designatedTurret, 70u);
  s->AssignOrders();
  // The brain is asked to take the turret, while the member record gets the turret order with no
  // target: there is nothing to shoot at yet.
  EXPECT_EQ(Brain(near)->turretId, 70u);
  EXPECT_EQ(Brain(near)->turretRequested, 1u);
  EXPECT_EQ(Squad_FindMember(s, 100)->order, uint32_t(kSquadTurret));
  EXPECT_EQ(Squad_FindMember(s, 100)->target, 999u);
  ASSERT_NE(InfantrySquad_FindTurretEntry(s, 70), nullptr);
  EXPECT_EQ(InfantrySquad_FindTurretEntry(s, 70)->gunner, 100u);
  // The request is used up once a gunner has been found, so the next order pass does not send a
  // second one.
  EXPECT_EQ(s->pendingTurret, 999u);
}

TEST_F(InfantrySquadTest, ATurretWithAThreatInItsAimIsChosenNearestTheCentroid) {
  InfantrySquad* s = MakeSquad();
  Member(s, 100, Vec3{10, 0, 0});
  Member(s, 101, Vec3{20, 0, 0});
  // The threat will be at x = 40. Turret 70 is 60 away with reach 20 and fails; turret 71 is 10
  // away and passes; turret 72 is 25 away with reach 1 and fails.
  AddTurret(70, Vec3{100, 0, 0}, 20.0f);
  AddTurret(71, Vec3{30, 0, 0}, 20.0f);
  AddTurret(72, Vec3{15, 0, 0}, 1.0f);  // nearest, but the threat is beyond its aim
  Threat(s, 300, Vec3{40, 0, 0});
  // The centroid has to be current before turrets are compared. Members at 10 and 20 put it at x =
  // 15, exactly where the useless turret 72 stands, so distance alone would choose wrongly.
  Squad_UpdateCentroid(s);
  InfantrySquad_UpdateTurrets(s);
  EXPECT_EQ(s->pendingTurret, 71u);
  // A share below 0.1 chooses none.
  s->pendingTurret = 999;
  s->turretShare = 0.05f;
  InfantrySquad_UpdateTurrets(s);
  EXPECT_EQ(s->pendingTurret, 999u);
  // ... and then a turret named by 32784 is still manned once, and not
  // manned again after its gunner left.
  s->HandleMessage(ManTurret(72));
  s->RefreshMembers();
  s->AssignOrders();
  SquadTurretEntry* e = InfantrySquad_FindTurretEntry(s, 72);
  ASSERT_NE(e, nullptr);
  // Copied because the next update resets the entry's gunner, and the same id is then expected in
  // previousGunner.
  const uint32_t gunner = e->gunner;
  ASSERT_NE(gunner, 999u);
  InfantrySquad_UpdateTurrets(s);  // the gunner does not use the turret yet: he left it
  EXPECT_EQ(e->gunner, 999u);
  EXPECT_EQ(e->previousGunner, gunner);
  InfantrySquad_UpdateTurrets(s);
  // The designation was spent on the first gunner, and the low share rules out a choice of the
  // squad's own, so nothing becomes pending again.
  EXPECT_EQ(s->pendingTurret, 999u);
}

TEST_F(InfantrySquadTest, AGunnerWhoseTurretVanishesIsUnassignedAndToldSo) {
  InfantrySquad* s = MakeSquad();
  Character* c = Member(s, 100, Vec3{10, 0, 0});
  // This is the character's own turret, the one he sits on, as opposed to the brain's turretId,
  // which holds the one he is asked to take.
  c->turretId = 75;  // a turret the double does not know
  s->RefreshMembers();
  SquadMember* m = Squad_FindMember(s, 100);
  m->order = kSquadTurret;
  // A target and a position are filled in beforehand, so the reset below is seen to clear
  // something.
  m->target = 300;
  m->targetPosition = Vec3{1, 2, 3};
  InfantrySquad_UpdateTurrets(s);
  EXPECT_EQ(m->order, uint32_t(kSquadUnassigned));
  EXPECT_EQ(m->target, 999u);
  VariantPtr v{nullptr};
  // Clearing the record is not enough: the character must be given the empty target too, so it is
  // read back from his member properties. The variant received is released by hand at the end.
  ASSERT_TRUE(SquadMember_GetProperty(c, kSquadMemberPropTarget, &v));
  const VariantUInt32* target = Variant_Cast<VariantUInt32>(v.value);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->payload, 999u);
  VariantPtr_Release(&v);
}

TEST_F(InfantrySquadTest, TheCalmEventFiresOnceUntilAnotherAlertFired) {
  InfantrySquad* s = MakeSquad();
  Character* a = Member(s, 100, Vec3{10, 0, 0});
  Member(s, 101, Vec3{20, 0, 0});
  InfantrySquad_UpdateAlertEvents(s);
  EXPECT_TRUE(g_events.empty()) << "calm has fired already when the squad is made";
  // One member is enough to raise the whole squad; the other one stays calm throughout.
  Brain(a)->alertLevel = 1;
  InfantrySquad_UpdateAlertEvents(s);
  InfantrySquad_UpdateAlertEvents(s);
  Brain(a)->alertLevel = 3;
  InfantrySquad_UpdateAlertEvents(s);
  Brain(a)->alertLevel = 0;
  InfantrySquad_UpdateAlertEvents(s);
  InfantrySquad_UpdateAlertEvents(s);
  // Six updates give three events: level 1 suspicious, level 3 alerted, level 0 calm. The repeated
  // calls at levels 1 and 0 add nothing, nor does the first call, made before anyone was alerted.
  EXPECT_EQ(g_events, (std::vector<uint16_t>{kEventSquadSuspicious, kEventSquadAlerted, kEventSquadCalm}));
}

// A network client's copy of a squad leaves its members to the host's: no
// orders, no alert events of its own, until the machine is the host.
TEST_F(InfantrySquadTest, ANetworkClientsCopyGivesNoOrdersAndFiresNoEvents) {
  InfantrySquad* s = MakeSquad();
  Character* a = Member(s, 100, Vec3{10, 0, 0});
  Brain(a)->alertLevel = 3;
  // Serves as a probe: an update that assigns orders clears the flag, so it shows whether orders
  // were given.
  s->flags |= kSquadFlagReassign;
  NetGame_Get()->networked = true;
  NetGame_Get()->host = false;
  s->Update();
  EXPECT_TRUE(g_events.empty());
  EXPECT_TRUE(s->flags & kSquadFlagReassign) << "orders were assigned on the client";
  // The same squad takes over in its next update without being loaded again: the alert held back
  // so far fires now, and the orders follow.
  NetGame_Get()->host = true;
  s->Update();
  EXPECT_EQ(g_events, (std::vector<uint16_t>{kEventSquadAlerted}));
  EXPECT_FALSE(s->flags & kSquadFlagReassign);
  NetGame_Get()->networked = false;
}

TEST_F(InfantrySquadTest, RecentContactsAreKeptOnceAndExpire) {
  InfantrySquad* s = MakeSquad();
  // With steps of 0.1 s, contact 300 is 0.2 s old at the first check and stays. At the second it
  // is 0.4 s old and goes, while 301, added two frames later, is 0.2 s old and stays.
  s->contactLifetime = 0.25f;
  s->AddRecentContact(300);
  s->AddRecentContact(300);
  EXPECT_EQ(s->recentContacts.size(), 1u);
  for (int i = 0; i < 2; ++i) Time_EndFrame();
  s->AddRecentContact(301);
  InfantrySquad_ExpireRecentContacts(s);
  EXPECT_EQ(s->recentContacts.size(), 2u);
  for (int i = 0; i < 2; ++i) Time_EndFrame();
  InfantrySquad_ExpireRecentContacts(s);
  ASSERT_EQ(s->recentContacts.size(), 1u);
  EXPECT_EQ(s->recentContacts[0].entity, 301u);
  // A crowd of contacts within the lifetime: none is pushed out early.
  for (uint32_t id = 400; id < 440; ++id) s->AddRecentContact(id);
  InfantrySquad_ExpireRecentContacts(s);
  // The 40 new contacts join the one left, so the list has no fixed limit below 41. It keeps the
  // order of arrival, with 301 first and 439 last.
  ASSERT_EQ(s->recentContacts.size(), 41u);
  EXPECT_EQ(s->recentContacts[0].entity, 301u);
  EXPECT_EQ(s->recentContacts[40].entity, 439u);
}

TEST_F(InfantrySquadTest, TwoDefaultSquadsOfOneFactionTheFirstLoadedKeepsTheSlot) {
  InfantrySquadWriter w;
  w.squad.flags = kSquadFlagFactionDefault | kSquadFlagGrouped;
  w.squad.faction = kFactionGerman;
  const std::vector<uint8_t> record = SquadWriter_InfantrySquad(w);
  InfantrySquad* first = Loaded(MakeSquad(9101), record);
  // The second squad loads normally but must not take over a slot that is already filled.
  InfantrySquad* second = Loaded(MakeSquad(9102), record);
  EXPECT_EQ(InfantrySquad_DefaultForFaction(kFactionGerman), first);
  EXPECT_EQ(InfantrySquad_DefaultForFaction(kFactionRussian), nullptr);
  // Forget takes the squad off the fixture's hands before the delete, or it would be deleted again
  // at teardown.
  Forget(second);
  delete second;
  // A squad that never held the slot must not empty it when it is destroyed.
  EXPECT_EQ(InfantrySquad_DefaultForFaction(kFactionGerman), first);
  Forget(first);
  delete first;
  // Destroying the holder must clear the slot, which would otherwise point to a deleted squad.
  EXPECT_EQ(InfantrySquad_DefaultForFaction(kFactionGerman), nullptr);
}

TEST_F(InfantrySquadTest, RecordByVersion) {
  InfantrySquadWriter w;
  w.turretShare = 0.5f;
  w.alternateTurretShare = 0.25f;
  // A new squad has calm marked as fired, so 0 here can only come from the record. Entry 0 is read
  // into calmFired and entry 3 into alertedFired.
  w.events[0] = 0;
  w.events[3] = 1;
  InfantrySquad* s = Loaded(MakeSquad(9103), SquadWriter_InfantrySquad(w));
  EXPECT_FLOAT_EQ(s->turretShare, 0.5f);
  EXPECT_FLOAT_EQ(s->alternateTurretShare, 0.25f);
  EXPECT_EQ(s->calmFired, 0u);
  EXPECT_EQ(s->alertedFired, 1u);
  // The saved record reads back the same.
  InfantrySquad* again = Loaded(MakeSquad(9104), Saved(s));
  EXPECT_FLOAT_EQ(again->alternateTurretShare, 0.25f);
  EXPECT_EQ(again->alertedFired, 1u);
  // Version 1 holds no shares.
  w.version = 1;
  InfantrySquad* old = Loaded(MakeSquad(9105), SquadWriter_InfantrySquad(w));
  // The writer still has a share of 0.5 and a calm entry of 0. The values 1.0 and 1 are therefore
  // the squad's defaults, not something read from the old record.
  EXPECT_FLOAT_EQ(old->turretShare, 1.0f);
  EXPECT_EQ(old->calmFired, 1u);
}

TEST_F(InfantrySquadTest, TurretMessagesComeFromTheHostAndByLength) {
  InfantrySquad* s = MakeSquad();
  AddTurret(70, Vec3{0, 0, 0});
  NetGame* game = NetGame_Get();
  game->networked = true;
  game->hostPlayerId = 1;
  // The refused messages come first and the good one last, so after each refusal designatedTurret
  // must still have its initial 999.
  s->HandleMessage(ManTurret(70, 3));
  EXPECT_EQ(s->designatedTurret, 999u) << "short";
  s->HandleMessage(ManTurret(70, 4, 2));
  EXPECT_EQ(s->designatedTurret, 999u) << "not the host";
  s->HandleMessage(ManTurret(71, 4, 1));
  EXPECT_EQ(s->designatedTurret, 999u) << "no such turret";
  s->HandleMessage(ManTurret(70, 4, 1));
  EXPECT_EQ(s->designatedTurret, 70u);
  const uint8_t any = 0;
  s->HandleMessage(Msg(kMsgSquadLeaveTurret, 9100, &any, 1, 2));
  // Accepting the message set pendingTurret along with designatedTurret, and a leave message from
  // machine 2 must not undo that. The same message from machine 1, the host, does.
  EXPECT_EQ(s->pendingTurret, 70u) << "not the host";
  s->HandleMessage(Msg(kMsgSquadLeaveTurret, 9100, &any, 1, 1));
  EXPECT_EQ(s->pendingTurret, 999u);
}

namespace {

// A gunner on his turret who wants to be relieved.
void SeekRelief(Character* c) {
  c->turretId = 70;
  c->postureState = kCharGunnerReliefState;
  // 0x80 is bit 7, which the last row of the next test clears together with bit 6. The off-turret
  // flag is removed so that a character can be prepared again after a test has set it.
  c->modeFlags = (c->modeFlags | kCharModeWantsRelief | 0x80u) & ~kCharModeOffTurret;
}

}  // namespace

TEST_F(InfantrySquadTest, TheReliefTestReadsTheStateAndTheTurretFlags) {
  Character* c = MakeCharacter(100);
  SeekRelief(c);
  EXPECT_TRUE(Character_SeeksGunnerRelief(c));
  struct Row {
    const char* what;
    uint32_t state, setMode, clearMode;
  } rows[] = {{"another state", 2, 0, 0},
              {"no wish", 3, 0, kCharModeWantsRelief},
              {"off the turret", 3, kCharModeOffTurret, 0},
              {"neither bit 6 nor 7", 3, 0, kCharModeGunnerMask}};
  for (const Row& r : rows) {
    // Starting from the full wish in each row means that exactly one condition is broken at a
    // time, so a failure names the one that was ignored.
    SeekRelief(c);
    c->postureState = r.state;
    c->modeFlags = (c->modeFlags | r.setMode) & ~r.clearMode;
    EXPECT_FALSE(Character_SeeksGunnerRelief(c)) << r.what;
  }
  EXPECT_EQ(MakeCharacter(101)->squadExcluded, 0u);
}

TEST_F(InfantrySquadTest, TheNearestFreeMemberIsSentToRelieveAGunnerOnce) {
  InfantrySquad* s = MakeSquad();
  Character* gunner = Member(s, 100, Vec3{0, 0, 0});
  // At distance 1 he is nearer than 102 at 5 and 103 at 9, so only the exclusion can keep him from
  // being sent.
  Character* excluded = Member(s, 101, Vec3{1, 0, 0});
  Member(s, 102, Vec3{5, 0, 0});
  Member(s, 103, Vec3{9, 0, 0});
  excluded->squadExcluded = 1;
  SeekRelief(gunner);
  s->RefreshMembers();
  // Set by hand, as no order pass has put him on a turret. The reassign flag is then cleared, so
  // that finding it set again proves the search asked for new orders.
  Squad_FindMember(s, 100)->order = kSquadTurret;
  s->flags &= ~kSquadFlagReassign;
  InfantrySquad_FindReliefCandidate(s);
  EXPECT_EQ(s->reliefGunner, 100u);
  EXPECT_NE(s->flags & kSquadFlagReassign, 0u);
  // The search only names the gunner; the order pass picks who goes. It writes the gunner's id
  // into the reliever's brain and then clears reliefGunner, so that nobody else is sent.
  s->AssignOrders();
  EXPECT_EQ(s->reliefGunner, 999u);
  EXPECT_EQ(Brain(excluded)->reliefTarget, 999u) << "the excluded member is skipped";
  EXPECT_EQ(Brain(CharacterRegistry_Find(102))->reliefTarget, 100u);
  EXPECT_EQ(Squad_FindMember(s, 102)->order, uint32_t(kSquadTurret));
  // The reliever gets a turret order, but no target while he is still on his way.
  EXPECT_EQ(Squad_FindMember(s, 102)->target, 999u);
  EXPECT_EQ(Brain(CharacterRegistry_Find(103))->reliefTarget, 999u);
  EXPECT_NE(gunner->modeFlags & kCharModeWantsRelief, 0u) << "the wish stands while a relief comes";
  // With a relief on its way the gunner is not sought again.
  InfantrySquad_FindReliefCandidate(s);
  EXPECT_EQ(s->reliefGunner, 999u);
}

TEST_F(InfantrySquadTest, TwoMembersNeverRelieveTheGunnersWishIsDropped) {
  SpawnersDouble spawners;
  SpawnerService_Install(&spawners);
  InfantrySquad* s = MakeSquad();
  Character* gunner = Member(s, 100, Vec3{0, 0, 0});
  Member(s, 101, Vec3{5, 0, 0});
  SeekRelief(gunner);
  s->RefreshMembers();
  Squad_FindMember(s, 100)->order = kSquadTurret;
  // The gunner and one other make a squad of two, too small to spare a relief. The order pass then
  // clears the wish, so the search does not return to it for ever.
  InfantrySquad_FindReliefCandidate(s);
  s->AssignOrders();
  EXPECT_EQ(s->reliefGunner, 999u);
  EXPECT_EQ(Brain(CharacterRegistry_Find(101))->reliefTarget, 999u);
  EXPECT_EQ(gunner->modeFlags & kCharModeWantsRelief, 0u);
  EXPECT_NE(gunner->modeFlags & (1u << 14), 0u) << "the key-3 event links fired";
  EXPECT_TRUE(spawners.points.empty());

  // A spawned gunner is given up to its spawners instead.
  s->RemoveMember(101);
  Character* spawned = Member(s, 102, Vec3{2, 0, 0});
  SeekRelief(spawned);
  spawners.spawned = 102;
  s->RefreshMembers();
  Squad_FindMember(s, 102)->order = kSquadTurret;
  Squad_FindMember(s, 100)->order = kSquadTurret;
  InfantrySquad_FindReliefCandidate(s);
  // Both members have a turret order again, but 100 lost his wish above, so the search has to
  // settle on 102.
  EXPECT_EQ(s->reliefGunner, 102u);
  s->AssignOrders();
  // The spawn points and the controllers are each told once. Bit 14 stays clear on him, so the
  // event links used for an ordinary gunner do not fire as well.
  EXPECT_EQ(spawners.points, std::vector<uint32_t>{102});
  EXPECT_EQ(spawners.controllers, std::vector<uint32_t>{102});
  EXPECT_EQ(spawned->modeFlags & (1u << 14), 0u);
  EXPECT_EQ(spawned->modeFlags & kCharModeWantsRelief, 0u);
  // The double is a local variable and must be uninstalled before the test returns.
  SpawnerService_Install(nullptr);
}

TEST_F(InfantrySquadTest, ExcludedMembersGetNoTargetNorATurret) {
  InfantrySquad* s = MakeSquad();
  Character* out = Member(s, 100, Vec3{10, 0, 0});
  Member(s, 101, Vec3{30, 0, 0});
  out->squadExcluded = 1;
  // The turret is 1 from the excluded member and 19 from the other, so by distance alone the wrong
  // man would be sent.
  AddTurret(70, Vec3{11, 0, 0});
  Threat(s, 300, Vec3{20, 0, 0});
  s->RefreshMembers();
  s->pendingTurret = 70;
  s->AssignOrders();
  EXPECT_EQ(Brain(out)->turretId, 999u);
  EXPECT_EQ(Brain(CharacterRegistry_Find(101))->turretId, 70u);
  EXPECT_EQ(Squad_FindMember(s, 100)->target, 999u);
}

TEST_F(InfantrySquadTest, AGunnerAimsThroughItsFresherKnowledge) {
  // The knowledge records come from the AI system's pool.
  AIActorsBase_InstallServices();
  AIActors_Install();
  AISystem_InitStep();
  InfantrySquad* s = MakeSquad();
  Character* c = Member(s, 100, Vec3{10, 0, 0});
  AIActorBrain* b = Brain(c);
  b->targeting = new AIActorTargeting(b);
  b->targeting->CreateSensors();
  // With reach 5 the turret covers x from 7 to 17: the reported place at 40 lies outside, the
  // later sighting at 14 inside.
  AddTurret(70, Vec3{12, 0, 0}, 5.0f);
  c->turretId = 70;
  // The squad heard of the threat two seconds ago out of the turret's aim.
  Character* enemy = MakeCharacter(300);
  enemy->health = 100.0f;
  enemy->faction = 0;
  SquadReport r;
  r.target = 300;
  r.position = Vec3{40, 0, 0};
  r.age = 2.0f;
  Squad_ReportThreat(s, r, 999);
  s->RefreshMembers();
  SquadMember* m = Squad_FindMember(s, 100);
  m->order = kSquadTurret;
  InfantrySquad_UpdateTurrets(s);
  EXPECT_EQ(m->target, 999u) << "the record alone lies beyond the aim";
  // The gunner saw it since, within the aim.
  ASSERT_TRUE(AIActorBrain_AddSeenTarget(b, 300, Vec3{14, 0, 0}, Vec3{10, 0, 0}));
  AIKnownTarget* k = AIKnowledge_FindTarget(b->targeting, 300, false);
  ASSERT_NE(k, nullptr);
  // Place and age are set by hand to control the comparison: knowledge 0.5 s old is fresher than
  // the squad's report of 2 s, so its position is the one tested against the aim.
  k->knownPos = Vec3{14, 0, 0};
  k->age = 0.5f;
  InfantrySquad_UpdateTurrets(s);
  EXPECT_EQ(m->target, 300u);
  // Knowledge older than the record does not count.
  m->target = 999;
  k->age = 5.0f;
  InfantrySquad_UpdateTurrets(s);
  EXPECT_EQ(m->target, 999u);
  // The targeting goes before the AI system is shut down, because its knowledge records come from
  // that system's pool. Null then keeps TearDown from deleting it a second time.
  delete b->targeting;
  b->targeting = nullptr;
  AISystem_ShutdownStep();
  AISystem_SetFactory(nullptr);
}

TEST_F(InfantrySquadTest, AHandedTargetIsARecentContact) {
  InfantrySquad* s = MakeSquad();
  GameEntitiesService service;
  // The cast to Squad comes first because reinterpret_cast does not adjust the pointer: the
  // service must receive the address of the Squad part. A null squad, as in the next call, adds no
  // contact.
  service.Squad_HandTarget(reinterpret_cast<SquadRecord*>(static_cast<Squad*>(s)), 4321);
  service.Squad_HandTarget(nullptr, 4322);
  ASSERT_EQ(s->recentContacts.size(), 1u);
  EXPECT_EQ(s->recentContacts[0].entity, 4321u);
}

TEST_F(InfantrySquadTest, ACharacterTakingAnAnchorIsListedAsItsUser) {
  GameEntitiesService service;
  GameEntitiesPlaneProbes_Install(&service);
  GameEntitiesXRay_Install(&service);
  GameEntitiesGhosts_Install(&service);
  GameEntitiesPlayerInfo_Install(&service);
  GameEntitiesPlayerTeams_Install(&service);
  GameEntitiesNetPlayers_Install(&service);
  GameEntitiesContacts_Install(&service);
  GameEntitiesDamage_Install(&service);
  GameEntitiesPhysObjects_Install(&service);
  GameEntitiesPickups_Install(&service);
  GameEntitiesTraps_Install(&service);
  GameEntitiesAreas_Install(&service);
  GameEntitiesAirlocks_Install(&service);
  GameEntitiesTriggers_Install(&service);
  GameEntitiesViewpoints_Install(&service);
  GameEntitiesSquads_Install(&service);
  GameEntitiesAiMarkup_Install(&service);
  GameEntitiesSniperPoints_Install(&service);
  AnchorPoint* a = Keep(new AnchorPoint(4100));
  Character* c = MakeCharacter(100);
  // Sent by address as a four-byte payload; the variable is used again below for an id that no
  // anchor has.
  uint32_t anchor = 4100;
  c->HandleMessage(Msg(kGameMsgTakeAnchor, 100, &anchor, 4));
  EXPECT_EQ(c->anchorId, 4100u);
  ASSERT_EQ(a->userCount, 1u);
  // Leaving must undo both sides: the character's anchorId and the anchor's user count.
  c->HandleMessage(Msg(kGameMsgLeaveAnchor, 100, nullptr, 0));
  EXPECT_EQ(c->anchorId, 999u);
  EXPECT_EQ(a->userCount, 0u);
  anchor = 4999;  // no such anchor: stored, nobody lists it
  c->HandleMessage(Msg(kGameMsgTakeAnchor, 100, &anchor, 4));
  EXPECT_EQ(c->anchorId, 4999u);
  // The service installed in all these places is a local variable, so they must be reset before it
  // goes out of scope.
  GameEntitySeams_Reset();
}

// The Character's damage rules ask the squad and the brain: the mate whose
// recorded position lies nearest to the hit soldier (his own record left
// out), what the brain knows and how alert it is.
TEST_F(InfantrySquadTest, TheDamageRulesFindTheNearestMemberAndAskTheBrain) {
  AIActorsBase_InstallServices();
  AIActors_Install();
  AISystem_InitStep();
  CharacterDamageRules* rules = GameEntities_CharacterDamageRules();
  InfantrySquad* s = MakeSquad();
  uint32_t id = 0;
  float d2 = 0.0f;
  EXPECT_FALSE(rules->Squad_NearestMember(9100, 999, Vec3{0, 0, 0}, &id, &d2)) << "no members";
  EXPECT_FALSE(rules->Squad_NearestMember(9199, 999, Vec3{0, 0, 0}, &id, &d2)) << "no such squad";
  Character* near = Member(s, 100, Vec3{4, 0, 0});
  Member(s, 101, Vec3{12, 0, 0});
  s->RefreshMembers();
  // The result is a squared distance: from (0, 0, 3) to the member at (4, 0, 0) it is 16 + 9 = 25,
  // not 5.
  ASSERT_TRUE(rules->Squad_NearestMember(9100, 999, Vec3{0, 0, 3}, &id, &d2));
  EXPECT_EQ(id, 100u);
  EXPECT_FLOAT_EQ(d2, 25.0f);
  ASSERT_TRUE(rules->Squad_NearestMember(9100, 999, Vec3{11, 0, 0}, &id, &d2));
  EXPECT_EQ(id, 101u);
  // The hit soldier's own record is not his mate.
  ASSERT_TRUE(rules->Squad_NearestMember(9100, 101, Vec3{11, 0, 0}, &id, &d2));
  EXPECT_EQ(id, 100u);

  AIActorBrain* b = Brain(near);
  // A brain without targeting knows nobody, and the question must be answered without touching the
  // null pointer. Further down a null brain gets the same answer.
  EXPECT_FALSE(rules->Brain_KnowsTarget(b, 300)) << "no targeting";
  EXPECT_EQ(rules->Brain_AlertFlag(b), 0u);
  b->targeting = new AIActorTargeting(b);
  b->targeting->CreateSensors();
  Character* enemy = MakeCharacter(300);
  enemy->health = 100.0f;
  // The enemy exists and the sensors are ready, but nothing has been seen yet: existing is not the
  // same as being known.
  EXPECT_FALSE(rules->Brain_KnowsTarget(b, 300));
  ASSERT_TRUE(AIActorBrain_AddSeenTarget(b, 300, Vec3{14, 0, 0}, Vec3{4, 0, 0}));
  EXPECT_TRUE(rules->Brain_KnowsTarget(b, 300));
  EXPECT_FALSE(rules->Brain_KnowsTarget(b, 301));
  b->alertState = 2;
  // The alert state is passed on as its value, 2, and not reduced to yes or no.
  EXPECT_EQ(rules->Brain_AlertFlag(b), 2u);
  EXPECT_FALSE(rules->Brain_KnowsTarget(nullptr, 300));
  delete b->targeting;
  b->targeting = nullptr;
  AISystem_ShutdownStep();
  AISystem_SetFactory(nullptr);
}
