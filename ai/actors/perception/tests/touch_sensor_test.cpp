// The touch sensor on real Characters: whom it remembers, how its records
// age and are forgotten, and what it offers the squad.
#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "ai/actors/perception/touch_sensor.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/text/name_hash.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"

namespace {

// Feeds touches to an AITouchSensor, advances it with Update and checks its records and the shares
// that reach the squad double. Touch reports a character by guid, and Update ages the records,
// drops them or offers them to the squad. The blueprint written in SetUp gives a maximum age and a
// difficulty factor, which together make the memory time. Squad id, faction and the holds switch
// are set on the soldier and the double before a sensor is used.
constexpr uint32_t kTouchBlueprint = 0x6100u;
constexpr uint32_t kTouchSettings = 0x6101u, kTouchDifficulty = 0x6102u;

class TouchSensorTest : public AIActorBrainFixture {
 protected:
  void SetUp() override {
    AIActorBrainFixture::SetUp();
    BlueprintWriterBlueprint bp;
    bp.key = kTouchBlueprint;
    BlueprintWriterProperty& touch = bp.properties.emplace_back();
    touch.key = touch.set.key = kTouchSettings;
    touch.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute("Age.Maximum"), AttribWriterValue::Float(10)));
    BlueprintWriterProperty& hard = bp.properties.emplace_back();
    hard.key = hard.set.key = kTouchDifficulty;
    hard.set.entries.push_back(AttribWriterEntry::Make(0xce0eb98du, AttribWriterValue::Float(0.5f)));
    ChunkBuilder chunk;
    BlueprintWriter_WriteChunk(chunk, 3, false, {bp});
    ASSERT_TRUE(LoadBuilt(chunk, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
    self = Soldier(500);
    self->faction = kFactionGerman;
    foe = Soldier(510);
    foe->faction = kFactionAllied;
  }
  void Touch(AITouchSensor* s, Character* c, uint32_t kind) {
    s->ReportIfEnabled(c->guid, 32769, 0, Vec3{1, 0, 0}, Vec3{1, 0, 0}, kind, 1.0f);
  }
  Character* self = nullptr;
  Character* foe = nullptr;
  // Only the address is used: a sensor gets either this pointer or null, and the forgetting rule
  // tells the two apart.
  int owner_ = 0;
};

TEST_F(TouchSensorTest, OnlyCharactersOfAnotherTeamAreRemembered) {
  AITouchSensor s(&owner_, self);
  Character* friendly = Soldier(520);
  friendly->faction = kFactionGerman;
  Keep(new GameEntity(32790, 530));  // a vehicle: not a character
  Touch(&s, friendly, 0);
  s.ReportIfEnabled(530, 32790, 0, Vec3{0, 0, 0}, Vec3{1, 0, 0}, 0, 1.0f);
  EXPECT_EQ(s.records.elementCount, 0);
  // The same kind of touch from a foe does make a record, so the empty list above comes from the
  // filter and not from a sensor that records nothing.
  Touch(&s, foe, 0);
  EXPECT_NE(s.FindByEntity(foe->guid), nullptr);
  s.gainB = 0.0f;  // deaf: every source ignored
  Character* other = Soldier(540);
  other->faction = kFactionRussian;
  Touch(&s, other, 0);
  EXPECT_EQ(s.FindByEntity(other->guid), nullptr);
}

TEST_F(TouchSensorTest, RecordsAgeAndAreForgottenOnlyWhereTheSquadLetsThem) {
  const AttribSet* settings = Blueprint_FindProperty(kTouchBlueprint, kTouchSettings);
  // The difficulty set supplies the factor of 0.5 that halves the 10 s from the sensor's own
  // settings.
  difficulty.set = Blueprint_FindProperty(kTouchBlueprint, kTouchDifficulty);
  struct Row {
    const char* what;
    uint32_t squadId;  // 70: a squad; the faction's default otherwise
    uint32_t faction;
    bool holds;
    bool owned;
    bool forgets;
  } rows[] = {
      {"squad that does not hold", 70, kFactionGerman, false, true, true},
      {"squad that holds", 70, kFactionGerman, true, true, false},
      {"no squad", kEntityGuidNone, 0x1234u, false, true, false},
      {"no owner", kEntityGuidNone, 0x1234u, false, false, true},
  };
  for (const Row& r : rows) {
    self->squadId = r.squadId;
    self->faction = r.faction;
    squads.holds = r.holds;
    // A new sensor for each row starts without records, so neither ages nor forgetting carry over
    // from the row before.
    AITouchSensor s(r.owned ? &owner_ : nullptr, self);
    s.settings = settings;
    Touch(&s, foe, 0);
    s.Update(1.0f);
    EXPECT_EQ(AITouchSensor_MemoryTime(), 5.0f) << r.what;  // 10 s x 0.5
    AIKnownTarget* t = s.FindByEntity(foe->guid);
    ASSERT_NE(t, nullptr) << r.what;
    EXPECT_EQ(t->age, 1.0f) << r.what;
    // After one update of 1 s sinceNoticed stands at 2 while age stands at 1, so the two timers
    // must not be taken for the same clock.
    EXPECT_EQ(t->sinceNoticed, 2.0f) << r.what;
    // 1 s and 4 s add up to exactly the 5 s memory time, so reaching the limit is enough to forget
    // and it need not be passed.
    s.Update(4.0f);  // age 5: the memory time reached
    EXPECT_EQ(s.FindByEntity(foe->guid) == nullptr, r.forgets) << r.what;
  }
  // A touching character that died or went is dropped.
  self->squadId = kEntityGuidNone;
  self->faction = 0x1234u;
  // With an owner but no squad, age alone did not remove the record in the rows above, so the
  // empty list after 0.1 s is due to the death.
  AITouchSensor s(&owner_, self);
  Touch(&s, foe, 0);
  foe->health = 0.0f;
  s.Update(0.1f);
  EXPECT_EQ(s.records.elementCount, 0);
}

TEST_F(TouchSensorTest, OwnRecordsOfAKindGoToTheSquadAfterTheShareDelay) {
  self->squadId = 70;
  // A squad that holds keeps the records from being forgotten with age, so the foe's record is
  // still there when it is looked up again at the end.
  squads.holds = true;
  AITouchSensor s(&owner_, self);
  Touch(&s, foe, 1);
  Character* quiet = Soldier(550);
  quiet->faction = kFactionAllied;
  Touch(&s, quiet, 0);  // kind 0: never shared
  s.Update(2.0f);
  EXPECT_TRUE(squads.shares.empty());  // the delay (3 s) not passed
  // The two updates make 4 s, past the 3 s delay. Both foes were touched at the same time, so a
  // single share shows that kind 0 was left out.
  s.Update(2.0f);
  ASSERT_EQ(squads.shares.size(), 1u);
  EXPECT_EQ(squads.shares[0].squad, BrainTestSquads::Squad(2));
  EXPECT_EQ(squads.shares[0].member, self->guid);
  // A record made from a squad report is not offered again.
  squads.shares.clear();
  s.FindByEntity(foe->guid)->reporterId = 70;
  s.Update(1.0f);
  EXPECT_TRUE(squads.shares.empty());
}

}  // namespace
