// The game-type scoring settings, the hit-part and difficulty scales and
// the blueprint class tests.
#include <string>

#include "app/console.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "game/weapons/damage/damage_apply.h"
#include "game/weapons/firing/firearm_properties.h"
#include "game/weapons/tests/firearm_test_support.h"

namespace {
// Counts the ring's lines that contain the text. The ring may hold lines from earlier work, so
// callers compare a count taken before with one taken after.
uint32_t ConsoleLinesWith(const char* text) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < Console_RingLineCount(); ++i) {
    std::string narrow;
    // Stops at a null line as well as at its end. Casting each character to char keeps plain ASCII
    // text intact, which is all the search needs.
    for (const char16_t* p = Console_RingLine(i); p && *p; ++p) narrow += char(*p);
    if (narrow.find(text) != std::string::npos) ++n;
  }
  return n;
}

// kBullet serves twice: as a damage type's key, and as the attribute inside kHelmet that holds the
// helmet's resistance to it.
constexpr uint32_t kBullet = 0x3001u, kHelmet = 0x3002u;
// Indices into a hit record, which has one byte for each body part.
constexpr int32_t kHeadPart = 9, kLegPart = 18;

BlueprintWriterProperty Entry(uint32_t key, std::vector<AttribWriterEntry> entries, uint32_t parent = 0) {
  BlueprintWriterProperty p;
  // The property and its attribute set carry the same key, so both are written together.
  p.key = p.set.key = key;
  p.set.parentKey = parent;
  p.set.entries = std::move(entries);
  return p;
}

BlueprintWriterBlueprint Blueprint(uint32_t key, std::vector<BlueprintWriterProperty> properties) {
  BlueprintWriterBlueprint b;
  b.key = key;
  b.name = "B";
  b.properties = std::move(properties);
  return b;
}

// The difficulty blueprints the settings name: a weapon difficulty whose
// head resistance is the helmet, AI and tactical multipliers.
class Difficulties : public GameMultiplayerAnswers {
 public:
  const AttribSet* Difficulty_GetWeaponBlueprint() override { return weapon; }
  const AttribSet* Difficulty_GetAIBlueprint() override { return ai; }
  const AttribSet* Difficulty_GetTacticalBlueprint() override { return tactical; }
  // A test fills these from the loaded blueprints. One left null stands for a difficulty that is
  // not named, as the AI one is in both tests that use this class.
  const AttribSet *weapon = nullptr, *ai = nullptr, *tactical = nullptr;
};

// Fixture around global state: the game type, the cached scoring settings, the loaded blueprints
// and the installed answers. SetUp and TearDown both reset the settings, because they are read
// once and would otherwise pass from test to test.
class ScoringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Console_IsInitialised()) Console_Init();
    savedType = GameType_Current();
    ScoringSettings_Reset();
    // The hash at index 11 is the key for game type 11, so only that type finds scoring settings
    // among these blueprints.
    const uint32_t domination = kGameModeHashes[11];
    ItemsTest_LoadDefinitions(
        {Blueprint(kModeSettingsBlueprintClass,
                   {Entry(domination, {AttribWriterEntry::Make(0x8AF39980u, AttribWriterValue::Float(4.0f)),
                                       AttribWriterEntry::Make(0xB8B23523u, AttribWriterValue::Int(7)),
                                       AttribWriterEntry::Make(0xDBE7F8F7u, AttribWriterValue::Float(41.0f))})}),
         Blueprint(kDamageTypeBlueprint, {Entry(kBullet, {})}),
         Blueprint(kArmourClassBlueprint, {Entry(kHelmet, {AttribWriterEntry::Make(kBullet, AttribWriterValue::Float(0.25f))})}),
         Blueprint(0x7777u, {Entry(1, {AttribWriterEntry::Make(0x3596B2C8u, AttribWriterValue::Hash(kHelmet)),
                                       AttribWriterEntry::Make(0x97E32DD3u, AttribWriterValue::Float(2.0f))}),
                             Entry(2, {AttribWriterEntry::Make(0x97E32DD3u, AttribWriterValue::Float(1.5f))})}),
         // A weapon kind by its parent's class id (the plain item is in the
         // projectile registry and no weapon kind).
         Blueprint(kWeaponBlueprints, {Entry(0x4F13499Eu, {}), Entry(0x4001u, {}, 0x4F13499Eu)})});
    // The child names its parent by key alone. The link has to be resolved after loading, before a
    // test can ask for the class of 0x4001.
    Blueprint_ResolveParents(kWeaponBlueprints);
  }
  void TearDown() override {
    // The answers a test installs are a local of its body and are already destroyed here, so the
    // pointer is dropped before anything else runs.
    GameMultiplayerAnswers_Install(nullptr);
    GameType_Set(savedType);
    ScoringSettings_Reset();
    Blueprints_ReleaseAll();
  }
  uint32_t savedType = 0;
};

// Type 4 has no entry in the loaded mode settings.
TEST_F(ScoringTest, WithoutABlueprintTheDefaultsStay) {
  GameType_Set(4);
  const ScoringSettings& s = ScoringSettings_Get();
  EXPECT_FLOAT_EQ(s.scoreFactors[2], 40.0f);
  EXPECT_FLOAT_EQ(s.distancePoints[4], 300.0f);
  EXPECT_FLOAT_EQ(s.head, 3.0f);
  EXPECT_EQ(s.streakCap, 4);
  EXPECT_FLOAT_EQ(s.distanceExponent, 1.05f);
  EXPECT_FLOAT_EQ(s.scoreStep, 5.0f);
}

TEST_F(ScoringTest, TheGameTypesBlueprintIsReadOnce) {
  // The type must be set before the first ScoringSettings_Get, since that call does the reading.
  GameType_Set(11);
  const ScoringSettings& s = ScoringSettings_Get();
  EXPECT_FLOAT_EQ(s.head, 4.0f);
  EXPECT_EQ(s.streakCap, 7);
  EXPECT_FLOAT_EQ(s.scoreFactors[2], 41.0f);
  EXPECT_FLOAT_EQ(s.chest, 2.5f) << "what the blueprint lacks keeps its default";
  // With a second reading, type 4 would bring the head factor back to its default of 3.
  GameType_Set(4);
  EXPECT_FLOAT_EQ(ScoringSettings_Get().head, 4.0f) << "read once per run";
}

TEST_F(ScoringTest, AGameTypeOutsideTheKeyTableKeepsTheDefaults) {
  for (uint32_t type : {15u, 16u, 0xFFFFFFFFu}) {
    // Without the reset only the first type would be looked up, and the later ones would print no
    // line.
    ScoringSettings_Reset();
    GameType_Set(type);
    const uint32_t said = ConsoleLinesWith("has no settings");
    EXPECT_FLOAT_EQ(ScoringSettings_Get().head, 3.0f) << type;
    EXPECT_EQ(ConsoleLinesWith("has no settings"), said + 1) << type;
  }
  EXPECT_EQ(ModeSettings_GetBlueprint(4), nullptr);
  EXPECT_EQ(ModeSettings_GetBlueprint(0), nullptr) << "key 0 names none";
}

TEST_F(ScoringTest, TheHitPartScalesOverEmptyAndFullRecords) {
  GameType_Set(4);
  uint8_t record[kHitPartCount] = {};
  // An empty record gives 1 for the damage scale but 0 for the difficulty scale, so the two cannot
  // stand in for each other when nothing was hit.
  EXPECT_FLOAT_EQ(HitParts_MaxDamageScale(record), 1.0f);
  EXPECT_FLOAT_EQ(HitParts_MaxDifficultyScale(record, kBullet), 0.0f) << "no part set";
  record[kLegPart] = 1;
  EXPECT_FLOAT_EQ(HitParts_MaxDamageScale(record), 1.5f);
  // With every part set the largest scale wins: the head's 3 over the leg's 1.5.
  for (uint8_t& b : record) b = 1;
  EXPECT_FLOAT_EQ(HitParts_MaxDamageScale(record), 3.0f) << "the head's";

  Difficulties difficulties;
  // Property 1 names kHelmet as the head's resistance, and kHelmet gives 0.25 for kBullet.
  difficulties.weapon = Blueprint_FindProperty(0x7777u, 1);
  GameMultiplayerAnswers_Install(&difficulties);
  uint8_t head[kHitPartCount] = {};
  head[kHeadPart] = 1;
  EXPECT_FLOAT_EQ(HitParts_MaxDifficultyScale(head, kBullet), 0.25f) << "the helmet's resistance";
  // All parts are set in this record. The head alone would give 0.25, but the result is the
  // maximum, so an unarmoured part lifts it to 1.
  EXPECT_FLOAT_EQ(HitParts_MaxDifficultyScale(record, kBullet), 1.0f) << "unarmoured parts scale 1";
}

// With no answers installed the product is 1. Then 2.0 from the weapon difficulty times 1.5 from
// the tactical one gives 3.0, and the missing AI difficulty changes nothing.
TEST_F(ScoringTest, TheScoreMultiplierIsTheProductOfTheDifficulties) {
  EXPECT_FLOAT_EQ(Difficulty_GetScoreMultiplier(), 1.0f);
  Difficulties difficulties;
  difficulties.weapon = Blueprint_FindProperty(0x7777u, 1);
  difficulties.tactical = Blueprint_FindProperty(0x7777u, 2);
  GameMultiplayerAnswers_Install(&difficulties);
  EXPECT_FLOAT_EQ(Difficulty_GetScoreMultiplier(), 3.0f);
}

TEST_F(ScoringTest, WeaponKindsByKeyOrByClass) {
  // No blueprint with this key is loaded by the fixture, so the key alone is enough.
  EXPECT_TRUE(BlueprintClass_IsWeaponKind(0xBC2221D0u)) << "the key itself";
  EXPECT_TRUE(BlueprintClass_IsWeaponKind(0x4001u)) << "its parent's class";
  // The plain item exists, as checked below, but is no weapon kind; 0x4003 is neither. Existing
  // and being a weapon are separate questions.
  EXPECT_FALSE(BlueprintClass_IsWeaponKind(kPlainId));
  EXPECT_FALSE(BlueprintClass_IsWeaponKind(0x4003u));
  EXPECT_TRUE(BlueprintClass_Exists(kPlainId));
  EXPECT_FALSE(BlueprintClass_Exists(0x4003u));
  GameWeaponService service;
  EXPECT_TRUE(service.BlueprintClass_IsWeaponKind(0x4001u));
}
}  // namespace
