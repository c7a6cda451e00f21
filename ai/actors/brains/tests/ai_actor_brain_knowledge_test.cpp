// What a soldier learns outside its senses' passes: the nearest hostile
// revealed by alert state, the touches its character reports, the recent
// sniper shots the trees count, and the fields of the squad's injections.
#include <initializer_list>
#include <limits>

#include "ai/actors/brains/ai_actors.h"
#include "ai/actors/brains/ai_player_list.h"
#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/hearing_sensor.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/variant.h"
#include "game/characters/character/character.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/characters/services/game_entities_squads.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"

namespace {

class AIActorBrainKnowledgeTest : public AIActorBrainFixture {
 protected:
  void SetUp() override {
    AIActorBrainFixture::SetUp();
    self = Soldier(500);
    self->faction = 1;
    self->squadId = 70;
    self->SetTransform(Vec3{0, 0, 0}, Matrix3_Identity(), false);
    brain = BrainOf(self);
    brain->character = self;
    brain->CreateTargeting();
    ASSERT_NE(brain->targeting, nullptr);
    t = brain->targeting;
  }
  Character* Other(EntityGuid guid, uint32_t faction, Vec3 at, bool player) {
    Character* c = Soldier(guid);
    c->faction = faction;
    if (player) c->stateFlags |= kCharStatePlayer;
    c->SetTransform(at, Matrix3_Identity(), false);
    return c;
  }
  int32_t ShotsRead(const VariantPtr* extra) {
    VariantPtr out{nullptr};
    EXPECT_TRUE(brain->GetProperty(0x62914930u, &out, extra));
    const VariantInt* v = Variant_Cast<VariantInt>(out.value);
    const int32_t n = v ? v->payload : -1;
    VariantPtr_Release(&out);
    return n;
  }

  Character* self = nullptr;
  AIActorBrain* brain = nullptr;
  AIActorTargeting* t = nullptr;
};

TEST_F(AIActorBrainKnowledgeTest, RevealGivesTheNearestHostileTheAlertStatesRecord) {
  Other(501, 1, Vec3{0, 0, 2}, true);   // a friend, nearest
  Other(502, 2, Vec3{0, 0, 20}, true);  // the nearest hostile player
  Other(503, 2, Vec3{0, 0, 10}, false); // a nearer hostile, but AI-controlled
  Character* dead = Other(504, 2, Vec3{0, 0, 5}, true);
  dead->health = 0.0f;

  struct Row {
    int32_t alert;
    int32_t sense;
    uint32_t kind, state;
    float knownY;
    bool shared;
  } rows[] = {
      // A hearing record is written perceived; the targeting update that
      // follows hears no stimulus of it this pass and keeps it remembered.
      {1, kAISenseHearing, 0x10000u, kAIKnownRemembered, -1.7f, false},
      {2, kAISenseHearing, 2u, kAIKnownRemembered, 0.0f, true},
      {3, kAISenseSight, 1u, kAIKnownRemembered, -1.2f, true},
  };
  for (const Row& r : rows) {
    squads.shares.clear();
    brain->alertState = r.alert;
    brain->justAlerted = 1;
    brain->RevealNearestHostile(0);
    EXPECT_EQ(brain->justAlerted, 0) << r.alert;
    AIKnownTarget* k = r.sense == kAISenseSight ? t->sight->FindByEntity(502) : t->hearing->Find(502, r.kind);
    ASSERT_NE(k, nullptr) << r.alert;
    EXPECT_EQ(k->sense, r.sense);
    EXPECT_EQ(k->kind, r.kind);
    EXPECT_EQ(k->state, r.state) << r.alert;
    EXPECT_NEAR(k->knownPos.y, r.knownY, 1e-5f);
    EXPECT_EQ(k->sourcePos.z, 20.0f);
    EXPECT_NEAR(k->distance, 20.0f, 1e-4f);
    EXPECT_EQ(k->timer, kAIKnownNoTimer);
    EXPECT_EQ(k->sinceShared, kAIKnownNoTimer);
    EXPECT_EQ(squads.shares.size(), r.shared ? 1u : 0u) << r.alert;
  }
  // Nothing of the others; mode 1 reveals the AI-controlled hostile.
  EXPECT_EQ(t->sight->FindByEntity(503), nullptr);
  EXPECT_EQ(t->sight->FindByEntity(504), nullptr);
  brain->RevealNearestHostile(1);
  EXPECT_NE(t->sight->FindByEntity(503), nullptr);
  // A second reveal refreshes the one sight record instead of adding one.
  const uint32_t before = t->sight->records.elementCount;
  brain->RevealNearestHostile(0);
  EXPECT_EQ(t->sight->records.elementCount, before);
}

TEST_F(AIActorBrainKnowledgeTest, RevealDoesNothingWhileCalm) {
  Other(502, 2, Vec3{0, 0, 20}, true);
  brain->alertState = 0;
  brain->justAlerted = 1;
  brain->RevealNearestHostile(0);
  EXPECT_EQ(brain->justAlerted, 1);
  EXPECT_EQ(t->sight->FindByEntity(502), nullptr);
  EXPECT_EQ(t->hearing->count, 0u);
}

TEST_F(AIActorBrainKnowledgeTest, RecentShotsCountLiveSniperGunfireWithinTheWindow) {
  struct Heard {
    uint32_t kind, state;
    float age;
  } heard[] = {
      {65538, kAIKnownPerceived, 1.0f},  {65538, kAIKnownRemembered, 4.0f}, {65538, kAIKnownDismissed, 1.0f},
      {65538, kAIKnownRemembered, 10.0f}, {2, kAIKnownPerceived, 1.0f},     {65538, kAIKnownPerceived, 40.0f},
  };
  EXPECT_EQ(ShotsRead(nullptr), 0);
  uint32_t id = 600;
  for (const Heard& h : heard) {
    ASSERT_TRUE(AIActorBrain_AddHeardTarget(brain, id, Vec3{0, 0, 1}, h.kind, 0));
    AIKnownTarget* r = t->hearing->tail->record;
    r->state = h.state;
    r->age = h.age;
    ++id;
  }
  VariantPtr five{nullptr};
  VariantPtr_SetFloat(&five, 5.0f);
  EXPECT_EQ(ShotsRead(&five), 2);
  // Without a float window: 32 s.
  EXPECT_EQ(ShotsRead(nullptr), 3);
  VariantPtr notFloat{nullptr};
  VariantPtr_SetInt(&notFloat, 5);
  EXPECT_EQ(ShotsRead(&notFloat), 3);
  VariantPtr_Release(&five);
  VariantPtr_Release(&notFloat);
}

TEST_F(AIActorBrainKnowledgeTest, ATouchReachesTheTouchSensorFromTheBrainsPosition) {
  Other(502, 2, Vec3{3, 0, 4}, true);
  brain->ReportTouch(kEntityGuidNone, 0, 1);
  brain->ReportTouch(777, 0, 1);  // no such entity
  EXPECT_EQ(t->touch->records.elementCount, 0u);
  brain->ReportTouch(502, 0, 1);
  AIKnownTarget* r = t->touch->FindByEntity(502);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, 1u);
  EXPECT_NEAR(r->distance, 5.0f, 1e-4f);
  EXPECT_NEAR(r->direction.x, 0.6f, 1e-5f);
  EXPECT_EQ(r->knownPos.z, 4.0f);
}

TEST_F(AIActorBrainKnowledgeTest, InjectedRecordsAreRememberedAndReportedByTheSquad) {
  ASSERT_TRUE(AIActorBrain_AddSeenTarget(brain, 700, Vec3{0, 0, 10}, Vec3{0, 0, 11}));
  ASSERT_TRUE(AIActorBrain_AddHeardTarget(brain, 701, Vec3{0, 0, 10}, 2, 0));
  ASSERT_TRUE(AIActorBrain_AddReportedTarget(brain, 702, Vec3{0, 0, 10}, Vec3{0, 0, 10}, 1));
  for (AIKnownTarget* r : {t->sight->FindByEntity(700), t->hearing->Find(701, 2), t->touch->FindByEntity(702)}) {
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->state, kAIKnownRemembered) << r->entityId;
    EXPECT_EQ(r->reporterId, 70u);
    EXPECT_EQ(r->score, 0.0f);
    EXPECT_EQ(r->timer, kAIKnownNoTimer);
    EXPECT_EQ(r->sinceShared, kAIKnownNoTimer);
    EXPECT_NEAR(r->distance, 10.0f, 1e-4f);
  }
}

TEST_F(AIActorBrainKnowledgeTest, RecordKeysReadTheCurrentTargetAndARecordBySerial) {
  VariantPtr v{nullptr};
  auto tagged = [&](uint32_t key, const VariantPtr* extra = nullptr) {
    EXPECT_TRUE(brain->GetProperty(key, &v, extra)) << std::hex << key;
    const VariantTaggedInt* e = Variant_Cast<VariantTaggedInt>(v.value);
    return e ? e->payload.value : -99;
  };
  // Without a current record.
  EXPECT_EQ(tagged(0x1e4cf8d8u), -1);
  ASSERT_TRUE(brain->GetProperty(0x75af3805u, &v, nullptr));  // no ricochet
  EXPECT_EQ(Variant_AsVec3(&v)[0], 1e30f);

  ASSERT_TRUE(AIActorBrain_AddHeardTarget(brain, 710, Vec3{4, 5, 6}, 2, 0));
  AIKnownTarget* heard = t->hearing->Find(710, 2);
  ASSERT_NE(heard, nullptr);
  t->currentTarget = heard;
  EXPECT_EQ(tagged(0x1e4cf8d8u), kAISenseHearing);
  EXPECT_EQ(tagged(0xd1c0a53au), 2);  // the hearing kind
  EXPECT_EQ(tagged(0x99ade261u), 0);  // not a sight record
  ASSERT_TRUE(brain->GetProperty(0x4e9d5816u, &v, nullptr));
  EXPECT_EQ(Variant_AsVec3(&v)[2], 6.0f);
  ASSERT_TRUE(brain->GetProperty(0xba73b1ebu, &v, nullptr));
  EXPECT_EQ(Variant_Cast<VariantInt>(v.value)->payload, int32_t(heard->serial));

  // The state of the record of a serial; 0 for an unknown serial.
  VariantPtr serial{nullptr};
  VariantPtr_SetInt(&serial, int32_t(heard->serial));
  EXPECT_EQ(tagged(0x44b2f565u, &serial), int32_t(kAIKnownRemembered));
  VariantPtr_SetInt(&serial, 123456);
  EXPECT_EQ(tagged(0x44b2f565u, &serial), 0);

  // Writing a record's state by its serial: an unknown serial, a missing
  // serial or a value of another type is refused; state 3 also makes the
  // squad drop its shared entry for the entity.
  struct Forgetting : BrainTestSquads {
    void Squad_ForgetShared(SquadRecord* s, uint32_t id) override { forgot.push_back({s, id}); }
    std::vector<Join> forgot;
  } forgetting;
  GameEntitiesPlayerInfo_Install(&forgetting);
  GameEntitiesPlayerTeams_Install(&forgetting);
  GameEntitiesAreas_Install(&forgetting);
  GameEntitiesSquads_Install(&forgetting);
  GameEntitiesAiMarkup_Install(&forgetting);
  VariantPtr state{nullptr};
  VariantPtr_SetTaggedInt(&state, 3, 0x022df815u);
  EXPECT_FALSE(brain->SetValue(0x44b2f565u, &state, &serial)) << "no record of that serial";
  EXPECT_FALSE(brain->SetProperty(0x44b2f565u, &state)) << "no serial";
  VariantPtr_SetInt(&serial, int32_t(heard->serial));
  EXPECT_FALSE(brain->SetValue(0x44b2f565u, &serial, &serial)) << "not an enumeration";
  VariantPtr_SetTaggedInt(&state, 1, 0x022df815u);
  ASSERT_TRUE(brain->SetValue(0x44b2f565u, &state, &serial));
  EXPECT_EQ(heard->state, uint32_t(kAIKnownPerceived));
  EXPECT_TRUE(forgetting.forgot.empty());
  VariantPtr_SetTaggedInt(&state, 3, 0x022df815u);
  ASSERT_TRUE(brain->SetValue(0x44b2f565u, &state, &serial));
  EXPECT_EQ(heard->state, uint32_t(kAIKnownDismissed));
  ASSERT_EQ(forgetting.forgot.size(), 1u);
  EXPECT_EQ(forgetting.forgot[0].member, heard->entityId);
  GameEntitiesPlayerInfo_Install(&squads);
  GameEntitiesPlayerTeams_Install(&squads);
  GameEntitiesAreas_Install(&squads);
  GameEntitiesSquads_Install(&squads);
  GameEntitiesAiMarkup_Install(&squads);
  VariantPtr_Release(&state);
  t->currentTarget = nullptr;
  VariantPtr_Release(&serial);
  VariantPtr_Release(&v);
}

}  // namespace

namespace {
// The player's ghost asks the living soldiers what they know of his body:
// one that sees him now answers "seen"; else the remembered record seen
// last gives the place he was lost at; the dead know nothing.
TEST_F(AIActorBrainKnowledgeTest, TheLastLossOfSightIsTheMostRecentOfTheLivingSoldiers) {
  AIActorsService* service = AIActors_Service();
  self->behaviour = brain;
  Character* other = Soldier(501);
  AIActorBrain* second = BrainOf(other);
  second->character = other;
  second->CreateTargeting();
  other->behaviour = second;
  bool seen = true;
  Vec3 at{0, 0, 0};
  EXPECT_FALSE(service->AIKnowledge_LastLossOfSight(600, &seen, &at));
  EXPECT_FALSE(seen);
  ASSERT_TRUE(AIActorBrain_AddSeenTarget(brain, 600, Vec3{1, 0, 1}, Vec3{1, 0, 1}));
  ASSERT_TRUE(AIActorBrain_AddSeenTarget(second, 600, Vec3{2, 0, 2}, Vec3{2, 0, 2}));
  t->sight->FindByEntity(600)->age = 5.0f;
  second->targeting->sight->FindByEntity(600)->age = 2.0f;
  ASSERT_TRUE(service->AIKnowledge_LastLossOfSight(600, &seen, &at));
  EXPECT_FALSE(seen);
  EXPECT_EQ(at.x, 2.0f) << "the soldier who saw him last";
  other->health = 0.0f;
  ASSERT_TRUE(service->AIKnowledge_LastLossOfSight(600, &seen, &at));
  EXPECT_EQ(at.x, 1.0f) << "a dead soldier's knowledge does not count";
  t->sight->FindByEntity(600)->state = kAIKnownPerceived;
  EXPECT_FALSE(service->AIKnowledge_LastLossOfSight(600, &seen, &at));
  EXPECT_TRUE(seen);
  self->behaviour = nullptr;
  other->behaviour = nullptr;
}
}  // namespace

namespace {
// The soldier's body carries what its knowledge holds of the two co-op
// players: bit 20 for player 1000, bit 21 for 1001, while the record of the
// player's character is active (perceived or remembered); an unconfirmed
// or dismissed record, a character that is no player's and a brain without
// targeting set none.
TEST_F(AIActorBrainKnowledgeTest, TheBodysAwarenessBitsFollowTheKnowledgeOfEachCoopPlayer) {
  constexpr uint32_t kAware1000 = 1u << 20, kAware1001 = 1u << 21;
  Actor* body = Character_FindBody(self);
  ASSERT_NE(body, nullptr);
  body->flags |= kActorFlagAIBody | (1u << 3);  // bit 3 is not the brain's
  brain->actor = body;
  Character* first = Other(600, 2, Vec3{0, 0, 10}, true);
  Character* second = Other(601, 2, Vec3{0, 0, 12}, true);
  Other(602, 2, Vec3{0, 0, 14}, false);  // a soldier of the other side
  Character_FindBody(first)->playerId = 1000;
  Character_FindBody(second)->playerId = 1001;
  for (EntityGuid id : {600u, 601u, 602u})
    ASSERT_TRUE(AIActorBrain_AddSeenTarget(brain, id, Vec3{0, 0, 10}, Vec3{0, 0, 10}));
  struct Row {
    uint32_t state1000, state1001, bits;
  } rows[] = {
      {kAIKnownPerceived, kAIKnownUnconfirmed, kAware1000},
      {kAIKnownRemembered, kAIKnownPerceived, kAware1000 | kAware1001},
      {kAIKnownDismissed, kAIKnownRemembered, kAware1001},
      {kAIKnownUnconfirmed, kAIKnownDismissed, 0},
  };
  for (const Row& r : rows) {
    t->sight->FindByEntity(600)->state = r.state1000;
    t->sight->FindByEntity(601)->state = r.state1001;
    t->sight->FindByEntity(602)->state = kAIKnownPerceived;
    brain->UpdatePlayerAwareness();
    EXPECT_EQ(body->flags & (kAware1000 | kAware1001), r.bits) << r.state1000 << " " << r.state1001;
    EXPECT_TRUE(body->flags & (1u << 3));
  }
  t->sight->FindByEntity(600)->state = kAIKnownPerceived;
  brain->UpdatePlayerAwareness();
  ASSERT_TRUE(body->flags & kAware1000);
  // Without targeting the soldier knows no one.
  AIActorTargeting* kept = brain->targeting;
  brain->targeting = nullptr;
  brain->UpdatePlayerAwareness();
  EXPECT_EQ(body->flags & (kAware1000 | kAware1001), 0u);
  brain->targeting = kept;
  // A body the brain drives that is not an AI body (the player's, under
  // the AI's control) keeps its flags.
  body->flags &= ~kActorFlagAIBody;
  body->flags |= kAware1001;
  brain->UpdatePlayerAwareness();
  EXPECT_TRUE(body->flags & kAware1001);
  brain->actor = nullptr;
}
}  // namespace

namespace {
// The brain's part of its Character's record: its alert state and bit and
// its target; over the AI system's player list, how far it has each co-op
// player (the record's distance for kinds 0 and 2, 0 when seen (kind 1),
// else 100, scaled by 0.01) when it measures him (mode 2, its filter
// prefers him, or he is its target and not of its side; else 100) and
// whether it knows him (an active record); another player resets both.
TEST_F(AIActorBrainKnowledgeTest, TheRecordPartTellsHowFarTheBrainHasEachCoopPlayer) {
  const float inf = std::numeric_limits<float>::infinity();
  Character* first = Other(600, 2, Vec3{0, 0, 10}, true);
  Character* second = Other(601, 3, Vec3{0, 0, 12}, true);
  Character_FindBody(first)->playerId = 1000;
  Character_FindBody(second)->playerId = 1001;
  AIPlayerList_Invalidate();
  for (EntityGuid id : {600u, 601u})
    ASSERT_TRUE(AIActorBrain_AddSeenTarget(brain, id, Vec3{0, 0, 10}, Vec3{0, 0, 10}));
  AIKnownTarget* r1000 = t->sight->FindByEntity(600);
  AIKnownTarget* r1001 = t->sight->FindByEntity(601);
  brain->alertState = 3;
  brain->justAlerted = 1;
  struct Row {
    uint32_t mode, polarity, filterTeam;
    bool target1001;
    uint32_t kind;
    float distance;
    uint32_t state1000;
    float weight1000, weight1001;
    bool knows1000;
  } rows[] = {
      {7, kAIFilterOff, 0, false, 0, 12.5f, kAIKnownPerceived, 1.0f, 1.0f, true},      // not measured
      {2, kAIFilterOff, 0, false, 0, 12.5f, kAIKnownPerceived, 0.125f, 0.125f, true},  // mode 2
      {2, kAIFilterOff, 0, false, 2, -1.0f, kAIKnownRemembered, 1.0f, 1.0f, true},     // no distance
      {2, kAIFilterOff, 0, false, 2, inf, kAIKnownUnconfirmed, 1.0f, 1.0f, false},
      {2, kAIFilterOff, 0, false, 1, 12.5f, kAIKnownRemembered, 0.0f, 0.0f, true},     // seen
      {2, kAIFilterOff, 0, false, 0, 12.5f, kAIKnownDismissed, 1.0f, 0.125f, false},   // forgotten
      {2, kAIFilterOff, 0, false, 0x10000u, 12.5f, kAIKnownPerceived, 1.0f, 1.0f, true},
      {0, kAIFilterPrefer, 2, false, 0, 30.0f, kAIKnownPerceived, 0.3f, 1.0f, true},   // the filter's side
      {0, kAIFilterExclude, 2, false, 0, 30.0f, kAIKnownPerceived, 1.0f, 1.0f, true},
      {7, kAIFilterOff, 0, true, 0, 40.0f, kAIKnownPerceived, 1.0f, 0.4f, true},       // the target
  };
  for (const Row& r : rows) {
    t->SetFilter(r.polarity, r.mode, r.filterTeam, kEntityGuidNone);
    t->currentTarget = r.target1001 ? r1001 : nullptr;
    for (AIKnownTarget* k : {r1000, r1001}) {
      k->kind = r.kind;
      k->distance = r.distance;
    }
    r1000->state = r.state1000;
    r1001->state = kAIKnownPerceived;
    BrainRecordPart part;
    ASSERT_TRUE(AIActorBrain_FillRecordPart(brain, &part));
    EXPECT_EQ(part.alert, 3u);
    EXPECT_EQ(part.alertBit, 1u);
    EXPECT_EQ(part.target, r.target1001 ? 601u : 999u);
    EXPECT_FLOAT_EQ(part.weight1000, r.weight1000) << r.mode << " " << r.kind;
    EXPECT_FLOAT_EQ(part.weight1001, r.weight1001) << r.mode << " " << r.kind;
    EXPECT_EQ(part.knows1000, r.knows1000) << r.state1000;
    EXPECT_TRUE(part.knows1001);
  }
  t->currentTarget = nullptr;
  // A target of the brain's own side is not measured.
  second->faction = 1;
  t->SetFilter(kAIFilterOff, 7, 0, kEntityGuidNone);
  t->currentTarget = r1001;
  BrainRecordPart part;
  ASSERT_TRUE(AIActorBrain_FillRecordPart(brain, &part));
  EXPECT_FLOAT_EQ(part.weight1001, 1.0f);
  t->currentTarget = nullptr;
  // A third player resets both weights where the list holds him: the
  // co-op players after him set theirs again.
  t->SetFilter(kAIFilterOff, 2, 0, kEntityGuidNone);
  Character_FindBody(Other(602, 2, Vec3{0, 0, 14}, true))->playerId = 1002;
  AIPlayerList_Invalidate();
  const AIPlayerList& list = AIPlayerList_Current();
  ASSERT_EQ(list.count, 3u);
  float after[2] = {1.0f, 1.0f};
  for (const AIPlayerEntry& e : list) {
    if (e.player == 999) after[0] = after[1] = 1.0f;
    else after[e.player - 1000] = 0.4f;
  }
  EXPECT_EQ(list.entries[0].player + list.entries[1].player + list.entries[2].player, 1000u + 1001u + 999u);
  ASSERT_TRUE(AIActorBrain_FillRecordPart(brain, &part));
  EXPECT_FLOAT_EQ(part.weight1000, after[0]);
  EXPECT_FLOAT_EQ(part.weight1001, after[1]);
  EXPECT_TRUE(part.knows1000 && part.knows1001);
  // Without targeting the brain tells nothing.
  AIActorTargeting* kept = brain->targeting;
  brain->targeting = nullptr;
  EXPECT_FALSE(AIActorBrain_FillRecordPart(brain, &part));
  brain->targeting = kept;
  AIPlayerList_Invalidate();
}
}  // namespace
