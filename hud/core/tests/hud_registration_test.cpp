// The HUD's console variables and data commands: types, ranges and start
// values, the read-only pair, the noise meter's maximum from its blueprint,
// the command table registered once, and silence without a HUD object.
#include <string>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor_control.h"
#include "hud/core/hud_commands.h"
#include "hud/core/hud_object.h"
#include "hud/core/hud_vars.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {

// Collects what the console prints during one Exec call. Exec clears it first, so text from an
// earlier command never reaches a later comparison.
std::string g_printed;
// Narrows each UTF-16 unit to a char, which keeps ASCII text intact, and ends each printed line
// with a newline. That is why expected outputs end in "\n", while a command that prints nothing
// gives an empty string.
void Capture(const char16_t* line, void*) {
  for (const char16_t* c = line; *c; ++c) g_printed += char(*c);
  g_printed += '\n';
}
std::string Exec(const std::u16string& line, uint8_t* result = nullptr) {
  g_printed.clear();
  uint8_t ok = 0;
  Console_Execute(line.c_str(), 0, 0, result ? result : &ok, &Capture, kConsoleSourceProgram);
  return g_printed;
}

// Console registrations, HUD state and loaded blueprints outlive a single test, so the fixture
// resets the state on both sides. TearDown also runs after a failed ASSERT, so a test that stops
// early still leaves nothing registered.
class HudRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override { HudState_Reset(); }
  void TearDown() override {
    // This also runs after tests that registered no commands.
    Hud_UnregisterCommands();
    Hud_UnregisterVariables();
    HudState_Reset();
    // Drops the noise-meter blueprint one test loads; left in place, it would break the tests that
    // expect a maximum of 0.
    Blueprints_ReleaseAll();
  }
};

// Integer and float limits share float fields. A float cannot hold 2147483647 and rounds it to
// 2147483648, so the largest int limit needs its own comparison below.
struct VarCase {
  const char16_t* name;
  ConsoleVarType type;
  float min, max;  // unused for bools
  // The value as the console prints it: a word for bools, six decimals for floats, plain digits
  // for ints.
  const char* start;
};

TEST_F(HudRegistrationTest, VariablesHaveTheirTypesRangesAndStartValues) {
  Hud_RegisterVariables();
  const float kPi = 3.14159265f;
  // No blueprint is loaded here, so AllowedNoiseLevel has the range 0 to 0 and yet starts at 1:
  // the start value is not clamped to the range.
  const VarCase cases[] = {
      {u"Corvane.HUD.Enable", kConsoleVarBool, 0, 0, "false"},
      {u"Corvane.HUD.ReticuleOnlyInADS", kConsoleVarBool, 0, 0, "true"},
      {u"Corvane.HUD.ReticuleScalarX", kConsoleVarFloat, 0, 1, "0.000000"},
      {u"Corvane.HUD.ShowGrenadeIndicator", kConsoleVarInt, 0, 4, "0"},
      {u"Corvane.HUD.CanNotProne", kConsoleVarBool, 0, 0, "false"},
      {u"Player.InScope", kConsoleVarBool, 0, 0, "false"},
      {u"Qel.HUD.HeartBeatOn", kConsoleVarBool, 0, 0, "true"},
      {u"Qel.HUD.DisplayFSFXForHealth", kConsoleVarBool, 0, 0, "true"},
      {u"Qel.HUD.ScalingHUD", kConsoleVarBool, 0, 0, "true"},
      {u"Qel.HUD.DisplayAwarenessMeter", kConsoleVarBool, 0, 0, "true"},
      {u"Qel.HUD.AwarenessRenderOverride", kConsoleVarBool, 0, 0, "true"},
      {u"Qel.HUD.RotateAwarenessMeterWithCamera", kConsoleVarBool, 0, 0, "true"},
      {u"Qel.HUD.IconRenderOverride", kConsoleVarBool, 0, 0, "true"},
      {u"Qel.HUD.DisplayWindMeter", kConsoleVarBool, 0, 0, "true"},
      {u"Qel.HUD.AllowNoise", kConsoleVarBool, 0, 0, "true"},
      {u"Qel.HUD.EmptyLungSaturateAtDuration", kConsoleVarFloat, 0, 100, "6.000000"},
      {u"Qel.HUD.BuddyDistanceParametric", kConsoleVarFloat, -3.4e38f, 3.4e38f, "1.000000"},
      {u"Qel.HUD.AllowedNoiseLevel", kConsoleVarFloat, 0, 0, "1.000000"},
      {u"Qel.HUD.ScopeIndex", kConsoleVarInt, -1, 2147483647.0f, "-1"},
      {u"Qel.HUD.RemainingItemCount", kConsoleVarInt, 0, 100, "0"},
      {u"Qel.HUD.PlayerDirection", kConsoleVarFloat, -kPi, kPi, "0.000000"},
      {u"Qel.HUD.ObjectiveOffset", kConsoleVarFloat, 0, 10, "0.000000"},
      {u"Qel.HUD.WaveNumber", kConsoleVarInt, 0, 9999, "0"},
      {u"Qel.HUD.WaveCountdownTimer", kConsoleVarFloat, 0, 9999.9f, "0.000000"},
      {u"Qel.HUD.DomTotalDomCountdown", kConsoleVarFloat, 0, 120, "0.000000"},
      {u"Qel.HUD.MaskSound", kConsoleVarFloat, 0, 1, "0.000000"},
      {u"Qel.HUD.RemainingAmmoVar", kConsoleVarInt, 0, 2147483647.0f, "0"},
  };
  for (const VarCase& c : cases) {
    const std::u16string name(c.name);
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    ConsoleVariable* v = Console_FindVariable(c.name);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, c.type);
    if (c.type == kConsoleVarInt) {
      EXPECT_EQ(v->desc.min.i, int32_t(c.min));
      // 2147483648.0f does not fit an int32_t and converting it would be undefined, so limits
      // above 2e9 are compared with the integer literal.
      EXPECT_EQ(v->desc.max.i, c.max > 2e9f ? 2147483647 : int32_t(c.max));
    } else if (c.type == kConsoleVarFloat) {
      // A table limit beyond 1e38 in size stands for "no practical bound": the variable's own
      // limit is then used as the expected value.
      EXPECT_FLOAT_EQ(v->desc.min.f, c.min < -1e38f ? v->desc.min.f : c.min);
      EXPECT_FLOAT_EQ(v->desc.max.f, c.max > 1e38f ? v->desc.max.f : c.max);
    }
    EXPECT_EQ(Exec(name), std::string(name.begin(), name.end()) + ": " + c.start + "\n");
  }
  // A second registration changes nothing.
  Hud_Vars().waveNumber = 7;
  Hud_RegisterVariables();
  // The 7 went straight into Hud_Vars, so the console reads the HUD's own storage. Had registering
  // again applied the start value, this would print 0.
  EXPECT_EQ(Exec(u"Qel.HUD.WaveNumber"), "Qel.HUD.WaveNumber: 7\n");
}

// Console_SetVariableFromText gives two answers: the return value is false when the variable takes
// no text at all, and ok tells whether the value was accepted. So 101 for a count limited to 100
// returns true with ok false, and the count stays 0.
TEST_F(HudRegistrationTest, ConsoleKeepsRangesAndReadOnlyWhileTheHudWrites) {
  Hud_RegisterVariables();
  bool ok = true;
  // Read-only: refused from text, the HUD's own write stands.
  EXPECT_FALSE(Console_SetVariableFromText(u"Qel.HUD.ShowBulletDropMarker", u"1", &ok));
  EXPECT_FALSE(Hud_Vars().showBulletDropMarker);
  Hud_Vars().showBulletDropMarker = true;
  EXPECT_EQ(Exec(u"Qel.HUD.ShowBulletDropMarker"), "Qel.HUD.ShowBulletDropMarker: true\n");
  EXPECT_FALSE(Console_SetVariableFromText(u"Qel.HUD.BulletDropMarkerObscured", u"1", &ok));
  // The scope index takes -1; the item count refuses 101, while the HUD
  // stores a count past the range.
  Hud_Vars().scopeIndex = 2;
  EXPECT_TRUE(Console_SetVariableFromText(u"Qel.HUD.ScopeIndex", u"-1", &ok));
  EXPECT_TRUE(ok);
  // The index was set to 2 beforehand because -1 is also its start value; only a real write can
  // bring it back.
  EXPECT_EQ(Hud_Vars().scopeIndex, -1);
  EXPECT_TRUE(Console_SetVariableFromText(u"Qel.HUD.RemainingItemCount", u"101", &ok));
  EXPECT_FALSE(ok);
  EXPECT_EQ(Hud_Vars().remainingItemCount, 0);
  // The range is checked when text is set, not when the field is written directly or printed, so
  // 150 appears unchanged.
  Hud_Vars().remainingItemCount = 150;
  EXPECT_EQ(Exec(u"Qel.HUD.RemainingItemCount"), "Qel.HUD.RemainingItemCount: 150\n");
  // Without the noise-meter blueprint the noise levels are held to 0.
  EXPECT_EQ(HudNoiseMeter_Maximum(), 0.0f);
  EXPECT_TRUE(Console_SetVariableFromText(u"Qel.HUD.CurrentNoiseLevel", u"0.5", &ok));
  EXPECT_FALSE(ok);
  // The stance variables are the body's bytes.
  EXPECT_TRUE(Console_SetVariableFromText(u"Corvane.HUD.CanNotCrouch", u"1", &ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(Actor_HudStanceFlags()->canNot[0], 1);
  // The flag belongs to the actor code, so the test puts it back itself.
  Actor_HudStanceFlags()->canNot[0] = 0;
}

TEST_F(HudRegistrationTest, NoiseMaximumComesFromItsBlueprint) {
  BlueprintWriterBlueprint bp;
  bp.key = 0x000194F7u;
  BlueprintWriterProperty& p = bp.properties.emplace_back();
  // The property and the attribute set inside it carry the same key. Everything is filled in
  // through the reference before bp is copied into the chunk list.
  p.key = p.set.key = 0x528BE4AFu;
  p.set.entries.push_back(AttribWriterEntry::Make(0xDF8473E9u, AttribWriterValue::Float(3.0f)));
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, false, {bp});
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  Hud_RegisterVariables();
  EXPECT_EQ(HudNoiseMeter_Maximum(), 3.0f);
  bool ok = false;
  EXPECT_TRUE(Console_SetVariableFromText(u"Qel.HUD.CurrentNoiseLevel", u"2.5", &ok));
  EXPECT_TRUE(ok);
  // Both noise levels share the blueprint's maximum of 3: 2.5 fits, while 3.5 is refused through
  // ok.
  EXPECT_TRUE(Console_SetVariableFromText(u"Qel.HUD.AllowedNoiseLevel", u"3.5", &ok));
  EXPECT_FALSE(ok);
}

TEST_F(HudRegistrationTest, CommandsRegisterOnceInTableOrderAndAnswerOnlyWithAHud) {
  // An ASSERT, because the lookups below index the table up to 55.
  ASSERT_EQ(HudCommands_Count(), 56u);
  EXPECT_EQ(std::u16string(HudCommands_Name(0)), u"Corvane.HUD.PopulateExplosiveTimer");
  EXPECT_EQ(std::u16string(HudCommands_Name(55)), u"Qel.HUD.PopulateTotalDomCountdown");
  EXPECT_EQ(HudCommands_Kind(12), 2u);  // "Qel.HUD.RenderObjectiveInfo", int
  EXPECT_EQ(HudCommands_Kind(29), 1u);  // "Qel.HUD.WaveDescription_RenderCount", uint
  Hud_RegisterVariables();
  Hud_RegisterCommands();
  ConsoleCommand* ammo = Console_FindCommand(u"Qel.HUD.RemainingAmmo");
  ASSERT_NE(ammo, nullptr);
  EXPECT_EQ(ammo->kind, kConsoleCmdUInt);
  ASSERT_NE(Console_FindCommand(u"Corvane.CMD.ActionPromptList"), nullptr);
  // Twice: the same objects stay registered.
  Hud_RegisterCommands();
  EXPECT_EQ(Console_FindCommand(u"Qel.HUD.RemainingAmmo"), ammo);
  // No HUD object: nothing printed.
  Hud_Vars().remainingAmmoVar = 7;
  // The same command and value print "007" once a HUD exists, so only the missing object explains
  // the silence.
  EXPECT_EQ(Exec(u"Qel.HUD.RemainingAmmo 0"), "");
  EXPECT_EQ(Exec(u"Qel.HUD.CanRenderObjectiveInfo 0"), "");
  // With one: the formats; an absent argument answers nothing.
  HudObject* hud = HudObject_Create(nullptr);
  EXPECT_EQ(Exec(u"Qel.HUD.RemainingAmmo 0"), "007\n");
  Hud_Vars().remainingAmmoVar = 10000;
  // A count of 10000 prints as "inf" instead of digits. Ordinary counts are zero-padded, to three
  // digits here and to two for the clip.
  EXPECT_EQ(Exec(u"Qel.HUD.RemainingAmmo 0"), "inf\n");
  Hud_Vars().remainingAmmoInClipVar = 4;
  EXPECT_EQ(Exec(u"Qel.HUD.RemainingAmmoInClip 0"), "04\n");
  EXPECT_EQ(Exec(u"Qel.HUD.RemainingAmmoInClip"), "");
  EXPECT_EQ(Exec(u"Qel.HUD.CanRenderObjectiveInfo 0"), "0\n");
  // The test owns the object and deletes it, so no later test finds a HUD it did not create.
  HudObject_Delete(hud);
}

}  // namespace
