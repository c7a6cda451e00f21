/*
 * Keeps two match-settings records, one for play and one for the front end, and fills, copies,
 * packs and names their contents. A host's active record goes through ServerSettings_Pack into a
 * 44-byte block, and ServerSettings_Unpack checks such a block before writing it into the active
 * record of the receiving machine. Both directions rely on the same byte offsets and flag order,
 * so they must change together. The game type is also held outside the record, which is why writes
 * to it pass through ServerSettings_SetGameType. Further down, the records' fields are bound to
 * console variables, and stored ids are resolved to blueprint entries and display texts.
 */
#include "game/multiplayer/base/server_settings.h"

#include <cstring>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/containers/string.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text_format.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/level_desc.h"
#include "game/flow/levels/level_lists.h"
#include "resources/blueprint.h"
#include "resources/text/text_table.h"

namespace {

// Difficulty lookups, Unpack and the adversarial defaults use this record directly. Code that
// needs its GameType to be current goes through ServerSettings_Active, which refreshes that field
// first.
ServerSettings g_active;
ServerSettings g_frontend;
// Zero means no selection; Settings_GetLevelDisplayName then falls back to the first campaign or
// co-op level.
uint32_t g_frontendLevel = 0;
// Settings_GetLevelDisplayName returns a pointer to this buffer, so each call overwrites the text
// that earlier callers still hold.
char16_t g_levelName[256] = {};

// Indexed by game type 0 to 13, so the order is fixed by the type codes. GameType_ShortName has
// the matching bound of 14, and a new entry needs both changed.
const char* const kShortNames[14] = {"COOP", "KT",  "BR", "OVRW", "TDM",  "DM",  "TDK",
                                     "DK",   "CTF", "TH", "TTH",  "DOM",  "1CTF", "RVM"};

// The destination must hold kServerSettingsTextLength characters. The bound is tested before the
// source is read, so at most 127 characters are copied: at i = 127 the loop stops without touching
// source[127], and the terminator goes into the last slot. A shorter text leaves the rest of the
// destination unwritten.
void CopyText(char16_t* destination, const char16_t* source) {
  uint32_t i = 0;
  for (; i + 1 < kServerSettingsTextLength && source[i]; ++i) destination[i] = source[i];
  destination[i] = 0;
}

// Writes the low byte first whatever the machine's own byte order, so the packed block reads the
// same everywhere. For example, 0x12345678 is stored as 78 56 34 12.
void PutU32(uint8_t* at, uint32_t v) {
  at[0] = uint8_t(v);
  at[1] = uint8_t(v >> 8);
  at[2] = uint8_t(v >> 16);
  at[3] = uint8_t(v >> 24);
}

// Inverse of PutU32. Each byte is widened to uint32_t before its shift; otherwise it would be
// promoted to a signed int, and a top byte of 0x80 or more would be shifted into the sign bit.
uint32_t GetU32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// The flag word's bits 3..31, in bit order.
bool ServerSettings::* const kFlagBits[29] = {
    &ServerSettings::DeathCam,         &ServerSettings::BulletCam,          &ServerSettings::ShowPlayersKiller,
    &ServerSettings::PhotoMode,        &ServerSettings::SniperRifles,       &ServerSettings::SMGs,
    &ServerSettings::Pistols,          &ServerSettings::Items,              &ServerSettings::TripMines,
    &ServerSettings::LandMines,        &ServerSettings::TNT,                &ServerSettings::AimAssist,
    &ServerSettings::BulletDrop,       &ServerSettings::BulletTrails,       &ServerSettings::ForceRespawn,
    &ServerSettings::FriendlyFire,     &ServerSettings::InfinitePistolAmmo, &ServerSettings::OneShotKills,
    &ServerSettings::HeadShotsOnly,    &ServerSettings::SingleBulletReload, &ServerSettings::SniperScopeGlint,
    &ServerSettings::Tagging,          &ServerSettings::ZoomOutToReload,    &ServerSettings::SuddenDeath,
    &ServerSettings::NoCross,          &ServerSettings::AutoBalanceTeams,   &ServerSettings::FixedFlags,
    &ServerSettings::ExtraRuleFlag,    &ServerSettings::MultiTagDisplay,
};

// The defaults all three kinds share.
void CommonDefaults(ServerSettings* s) {
  // Level, player limit, aim assist, forced respawn, single-bullet reload, wind, time limit and
  // warmup are not set here, because the co-op, campaign and adversarial defaults differ in them.
  // The callers fill those in afterwards.
  s->BulletCam = s->DeathCam = s->ShowPlayersKiller = true;
  s->SpectatorCam = false;
  s->PhotoMode = s->SniperRifles = s->SMGs = s->Pistols = s->Items = true;
  s->TripMines = s->LandMines = s->TNT = true;
  s->BulletDrop = s->BulletTrails = true;
  s->FriendlyFire = s->InfinitePistolAmmo = s->OneShotKills = s->HeadShotsOnly = false;
  s->SniperScopeGlint = s->Tagging = s->ZoomOutToReload = s->AutoBalanceTeams = true;
  s->SuddenDeath = s->NoCross = s->FixedFlags = s->ExtraRuleFlag = false;
  s->MultiTagDisplay = true;
  s->ScoreLimit = 0;
  s->RespawnTimeSecs = 5;
  s->TagHarvestHandLimit = 3;
  s->DominationZoneMaxScore = 100;
  s->DominationZoneMaxActiveTime = 60;
  s->DominationZoneRespawnDelay = 5;
  s->DominationTotalDominationEnabled = 1;
  s->DominationResetTimeout = 2;
  s->DominationCaptureTime = 10;
  // No player name is known below the front end: the lobby starts unnamed.
  s->LobbyName[0] = 0;
  s->LobbyPassword[0] = 0;
}

// One id serves all four selections, because each getter looks its id up in a different blueprint.
void SetAllDifficulties(ServerSettings* s, uint32_t id) {
  s->DifficultyId = s->AiDifficultyId = s->WeaponDifficultyId = s->TacticalDifficultyId = id;
}

// An id of 0 stands for no selection and gives null without a lookup.
const AttribSet* DifficultyEntry(uint32_t blueprint, uint32_t id) {
  return id ? Blueprint_FindProperty(blueprint, id) : nullptr;
}

}  // namespace

ServerSettings* ServerSettings_Active() {
  // The type may have been changed through GameType_Set without passing through this record, so
  // the field is refreshed on each call. A value written straight into g_active.GameType would be
  // lost here.
  g_active.GameType = int32_t(GameType_Current());
  return &g_active;
}

ServerSettings* ServerSettings_Frontend() { return &g_frontend; }

void ServerSettings_SetGameType(ServerSettings* settings, int32_t gameType) {
  settings->GameType = gameType;
  // Only the active record drives the running game; editing the front end's copy must not switch
  // the current type.
  if (settings == &g_active) GameType_Set(uint32_t(gameType));
}

void ServerSettings_SetDefaults(ServerSettings* s) {
  // Read once before anything is written, since setting the type on the active record below also
  // changes the current game type. Type, level, player limit and reload rule therefore all follow
  // the same answer.
  const bool single = GameType_IsSinglePlayer();
  CommonDefaults(s);
  ServerSettings_SetGameType(s, single ? 14 : 0);
  s->LevelId = single ? LevelList_CampaignIdAt(0) : LevelList_CoopIdAt(0, 0);
  s->MaxPlayers = single ? 1 : 2;
  s->FriendsOnly = false;
  s->AimAssist = true;
  s->ForceRespawn = true;
  s->SingleBulletReload = single;
  s->WindStrength = -1;
  s->TimeLimitMins = 0;
  s->WarmupTimeSecs = 0;
  SetAllDifficulties(s, kDifficultyMedium);
}

void ServerSettings_SetAdversarialDefaults() {
  ServerSettings* s = &g_active;
  CommonDefaults(s);
  ServerSettings_SetGameType(s, 4);
  s->LevelId = LevelList_IdAt(0, -1);
  s->MaxPlayers = 16;
  s->AimAssist = false;
  s->ForceRespawn = false;
  s->SingleBulletReload = false;
  s->WindStrength = 1;
  s->TimeLimitMins = 10;
  s->WarmupTimeSecs = 15;
  SetAllDifficulties(s, kDifficultyMp);
}

void ServerSettings_Copy(ServerSettings* destination, const ServerSettings* source) {
  // Copying a record onto itself has nothing to do, and returning here also avoids setting the
  // game type again.
  if (destination == source) return;
  char16_t name[kServerSettingsTextLength], password[kServerSettingsTextLength];
  // The texts go through local buffers because the whole-record assignment below would copy all
  // 128 characters as they are. Writing the buffers back afterwards guarantees a terminator in the
  // destination even if the source had none.
  CopyText(name, source->LobbyName);
  CopyText(password, source->LobbyPassword);
  *destination = *source;
  std::memcpy(destination->LobbyName, name, sizeof name);
  std::memcpy(destination->LobbyPassword, password, sizeof password);
  // The assignment already copied the field, but only this call passes the type on to GameType_Set
  // when the destination is the active record.
  ServerSettings_SetGameType(destination, source->GameType);
}

void ServerSettings_Pack(PackedServerSettings* out) {
  const ServerSettings* s = ServerSettings_Active();
  uint8_t* b = out->bytes;
  // Bits 0 to 2 are read from the caller's block, so the block must be initialised before packing,
  // for instance with = {}. The table's entries start at bit 3: entry 0, DeathCam, becomes the
  // value 8, and entry 28, MultiTagDisplay, takes bit 31. Reordering the table would make machines
  // with different builds swap switches.
  uint32_t flags = GetU32(b + 40) & 0x7u;
  for (uint32_t i = 0; i < 29; ++i)
    if (s->*kFlagBits[i]) flags |= 1u << (i + 3);
  PutU32(b + 0, uint32_t(s->MaxPlayers));
  b[4] = uint8_t(s->GameType);
  // The type needs one byte of this word; the other three are cleared so that nothing left in the
  // caller's buffer is sent.
  b[5] = b[6] = b[7] = 0;
  PutU32(b + 8, s->LevelId);
  // These four fields travel as single bytes, so only values from 0 to 255 survive. The front
  // end's limits of 60 minutes and 30 seconds fit. A wind of -1 is sent as 255.
  b[12] = uint8_t(s->TimeLimitMins);
  b[13] = uint8_t(s->WarmupTimeSecs);
  b[14] = uint8_t(s->WindStrength);
  b[15] = uint8_t(s->RespawnTimeSecs);
  PutU32(b + 16, uint32_t(s->ScoreLimit));
  // The words at 20 and 28 have two meanings, chosen by the game type. Outside type 11 they carry
  // the hand limit and the AI difficulty.
  uint32_t mode = uint32_t(s->TagHarvestHandLimit);
  uint32_t ai = s->AiDifficultyId;
  if (s->GameType == 11) {
    // Layout from the top: 13 bits of maximum score, 10 of active time, 5 of respawn delay and 4
    // for the total-domination value. With the defaults 100, 60, 5 and 1 the word is 0x03200000 +
    // 0x7800 + 0x50 + 1 = 0x03207851.
    mode = uint32_t(s->DominationZoneMaxScore) << 19 | (uint32_t(s->DominationZoneMaxActiveTime) & 0x3FFu) << 9 |
           (uint32_t(s->DominationZoneRespawnDelay) & 0x1Fu) << 4 |
           (uint32_t(s->DominationTotalDominationEnabled) & 0xFu);
    // The reset timeout takes the upper 16 bits and the capture time the lower 16, so the defaults
    // 2 and 10 give 0x0002000A. This replaces the AI difficulty in the block.
    ai = uint32_t(s->DominationResetTimeout) << 16 | (uint32_t(s->DominationCaptureTime) & 0xFFFFu);
  }
  PutU32(b + 20, mode);
  PutU32(b + 24, s->DifficultyId);
  PutU32(b + 28, ai);
  PutU32(b + 32, s->WeaponDifficultyId);
  PutU32(b + 36, s->TacticalDifficultyId);
  PutU32(b + 40, flags);
}

namespace {
// Under "Corvane.TraceRules" (the rules' trace), the settings a lobby's
// member took from its host, each time they change.
void TraceUnpacked(const ServerSettings& s) {
  ConsoleVariable* trace = Console_FindVariable(u"Corvane.TraceRules");
  // The type is checked before the storage is read as a bool, since a variable of another type
  // would point at something else.
  if (!trace || trace->type != kConsoleVarBool || !*static_cast<const bool*>(trace->desc.storage)) return;
  static uint32_t lastLevel = 0;
  static int32_t lastType = -1, lastTime = -1, lastPlayers = -1;
  // Only these four fields count as a change; a block that differs just in a switch prints
  // nothing. The starting type of -1 can't match an unpacked type, so the first block seen with
  // the trace on is always printed.
  if (s.LevelId == lastLevel && s.GameType == lastType && s.TimeLimitMins == lastTime && s.MaxPlayers == lastPlayers)
    return;
  lastLevel = s.LevelId;
  lastType = s.GameType;
  lastTime = s.TimeLimitMins;
  lastPlayers = s.MaxPlayers;
  String path;
  // The path is looked up only for a nonzero level id; a failed lookup prints "none" as well.
  const bool known = s.LevelId != 0 && LevelPath_FromLevelId(s.LevelId, &path);
  Console_PrintfNarrow("Corvane.TraceRules: settings from the host: game type %d, level %s, time limit %d min, %d players",
                       s.GameType, known ? String_Text(&path) : "none", s.TimeLimitMins, s.MaxPlayers);
}
}  // namespace

bool ServerSettings_Unpack(const PackedServerSettings& packed) {
  ServerSettings* s = &g_active;
  const uint8_t* b = packed.bytes;
  // The block comes from another machine: a game type past the table or a
  // player limit no lobby has is refused whole.
  const int32_t maxPlayers = int32_t(GetU32(b + 0));
  // The check comes before the first write, so a refused block leaves the active record as it was.
  // The limit is compared as a signed number, so 0xFFFFFFFF reads as -1 and is refused too.
  if (b[4] >= kSettingsGameTypeCount || maxPlayers < 1 || maxPlayers > 16) {
    Console_PrintfNarrow("ServerSettings: packed settings with game type %u and %d players refused", uint32_t(b[4]),
                         maxPlayers);
    return false;
  }
  s->MaxPlayers = maxPlayers;
  // This must come before the test for type 11 below, which reads the field to decide what the two
  // shared words mean.
  ServerSettings_SetGameType(s, b[4]);
  s->LevelId = GetU32(b + 8);
  s->TimeLimitMins = b[12];
  s->WarmupTimeSecs = b[13];
  // A host's -1 is now 255 in the field. Readers should use ServerSettings_WindStrength, which
  // turns it back into -1.
  s->WindStrength = b[14];
  s->RespawnTimeSecs = b[15];
  s->ScoreLimit = int32_t(GetU32(b + 16));
  const uint32_t mode = GetU32(b + 20);
  s->DifficultyId = GetU32(b + 24);
  const uint32_t ai = GetU32(b + 28);
  // Reverses the layout written by Pack: 0x03207851 gives 1, 5, 60 and 100 in the order read here.
  // Whichever branch is taken, the fields of the other one keep their earlier values.
  if (s->GameType == 11) {
    s->DominationTotalDominationEnabled = int32_t(mode & 0xFu);
    s->DominationZoneRespawnDelay = int32_t(mode >> 4 & 0x1Fu);
    s->DominationZoneMaxActiveTime = int32_t(mode >> 9 & 0x3FFu);
    s->DominationZoneMaxScore = int32_t(mode >> 19);
    s->DominationCaptureTime = int32_t(ai & 0xFFFFu);
    s->DominationResetTimeout = int32_t(ai >> 16);
    // For this type the word at 28 held the capture values, so no AI difficulty arrived and the
    // built-in one is used.
    s->AiDifficultyId = kDifficultyMedium;
  } else {
    s->TagHarvestHandLimit = int32_t(mode);
    s->AiDifficultyId = ai;
  }
  s->WeaponDifficultyId = GetU32(b + 32);
  s->TacticalDifficultyId = GetU32(b + 36);
  const uint32_t flags = GetU32(b + 40);
  // FriendsOnly, SpectatorCam and the lobby texts have no place in the block, so they keep their
  // local values.
  for (uint32_t i = 0; i < 29; ++i) s->*kFlagBits[i] = (flags >> (i + 3) & 1u) != 0;
  TraceUnpacked(*s);
  return true;
}

uint8_t ServerSettings_GetTeamCount(const ServerSettings* settings) {
  const int32_t t = settings->GameType;
  // Campaign types are answered here, before the team-game question is asked.
  if (t >= 14) return 0;
  return GameType_IsTeamGame(uint32_t(t)) ? 2 : 1;
}

int32_t ServerSettings_WindStrength(const ServerSettings* settings) {
  const int32_t w = settings->WindStrength;
  return w >= 0 && w <= 3 ? w : -1;
}

uint32_t ServerSettings_TypeIndex(int32_t gameType) {
  // Tables indexed by this result need 15 entries, with the campaign last.
  return gameType >= 0 && gameType < 14 ? uint32_t(gameType) : 14u;
}

const char* GameType_ShortName(int32_t gameType) {
  return gameType >= 0 && gameType < 14 ? kShortNames[gameType] : "";
}

void ServerSettings_RegisterGameVars(ServerSettings* s) {
  struct Entry {
    const char16_t* name;
    bool ServerSettings::* field;
  };
  // The stated size must match the list. A larger one would add entries with a null name, which
  // the loop below would register as well.
  static const Entry kVars[16] = {
      {u"Corvane.Settings.BulletCam", &ServerSettings::BulletCam},
      {u"Corvane.Settings.DeathCam", &ServerSettings::DeathCam},
      {u"Corvane.Settings.ShowPlayersKiller", &ServerSettings::ShowPlayersKiller},
      {u"Corvane.Settings.SpectatorCam", &ServerSettings::SpectatorCam},
      {u"Corvane.Settings.AimAssist", &ServerSettings::AimAssist},
      {u"Corvane.Settings.BulletDrop", &ServerSettings::BulletDrop},
      {u"Corvane.Settings.BulletTrails", &ServerSettings::BulletTrails},
      {u"Corvane.Settings.ForceRespawn", &ServerSettings::ForceRespawn},
      {u"Corvane.Settings.FriendlyFire", &ServerSettings::FriendlyFire},
      {u"Corvane.Settings.InfinitePistolAmmo", &ServerSettings::InfinitePistolAmmo},
      {u"Corvane.Settings.OneShotKills", &ServerSettings::OneShotKills},
      {u"Corvane.Settings.HeadShotsOnly", &ServerSettings::HeadShotsOnly},
      {u"Corvane.Settings.SingleBulletReload", &ServerSettings::SingleBulletReload},
      {u"Corvane.Settings.SniperScopeGlint", &ServerSettings::SniperScopeGlint},
      {u"Corvane.Settings.Tagging", &ServerSettings::Tagging},
      {u"Corvane.Settings.ZoomOutToReload", &ServerSettings::ZoomOutToReload},
  };
  // The variable gets the address of the field itself, so the record must stay alive and in place
  // while the variables are registered.
  for (const Entry& e : kVars) Console_RegisterVariable(e.name, kConsoleVarBool, ConsoleVarDesc_Bool(&(s->*e.field)));
}

void ServerSettings_RegisterFrontendVars() {
  ServerSettings* s = &g_frontend;
  struct IntVar {
    const char16_t* key;
    int32_t ServerSettings::* field;
    int32_t min, max;
  };
  struct BoolVar {
    const char16_t* key;
    bool ServerSettings::* field;
  };
  // In registration order: the player limit, the switches, then the limits.
  static const BoolVar kBools[] = {
      {u"FriendsOnly", &ServerSettings::FriendsOnly},
      {u"BulletCam", &ServerSettings::BulletCam},
      {u"DeathCam", &ServerSettings::DeathCam},
      {u"ShowPlayersKiller", &ServerSettings::ShowPlayersKiller},
      {u"SpectatorCam", &ServerSettings::SpectatorCam},
      {u"PhotoMode", &ServerSettings::PhotoMode},
      {u"SniperRifles", &ServerSettings::SniperRifles},
      {u"SMGs", &ServerSettings::SMGs},
      {u"Pistols", &ServerSettings::Pistols},
      {u"Items", &ServerSettings::Items},
      {u"Grenades", &ServerSettings::Items},
      {u"TripMines", &ServerSettings::TripMines},
      {u"LandMines", &ServerSettings::LandMines},
      {u"TNT", &ServerSettings::TNT},
      {u"AimAssist", &ServerSettings::AimAssist},
      {u"BulletDrop", &ServerSettings::BulletDrop},
      {u"BulletTrails", &ServerSettings::BulletTrails},
      {u"ForceRespawn", &ServerSettings::ForceRespawn},
      {u"FriendlyFire", &ServerSettings::FriendlyFire},
      {u"InfinitePistolAmmo", &ServerSettings::InfinitePistolAmmo},
      {u"OneShotKills", &ServerSettings::OneShotKills},
      {u"HeadShotsOnly", &ServerSettings::HeadShotsOnly},
      {u"SingleBulletReload", &ServerSettings::SingleBulletReload},
      {u"SniperScopeGlint", &ServerSettings::SniperScopeGlint},
      {u"Tagging", &ServerSettings::Tagging},
      {u"ZoomOutToReload", &ServerSettings::ZoomOutToReload},
      {u"AutoBalanceTeams", &ServerSettings::AutoBalanceTeams},
  };
  static const BoolVar kLateBools[] = {
      {u"SuddenDeath", &ServerSettings::SuddenDeath},
      {u"NoCross", &ServerSettings::NoCross},
      {u"FixedFlags", &ServerSettings::FixedFlags},
  };
  // The ranges also keep the values within their packed widths: 8000 fits 13 bits (up to 8191),
  // 600 fits 10 bits (up to 1023) and 30 fits 5 bits (up to 31). Raising a maximum means checking
  // it against Pack.
  static const IntVar kInts[] = {
      {u"ScoreLimit", &ServerSettings::ScoreLimit, 0, 1000000},
      {u"TimeLimitMins", &ServerSettings::TimeLimitMins, 0, 60},
      {u"RespawnTimeSecs", &ServerSettings::RespawnTimeSecs, 2, 30},
      {u"WarmupTimeSecs", &ServerSettings::WarmupTimeSecs, 0, 30},
      {u"DominationZoneMaxScore", &ServerSettings::DominationZoneMaxScore, 0, 8000},
      {u"DominationZoneMaxActiveTime", &ServerSettings::DominationZoneMaxActiveTime, 0, 600},
      {u"DominationZoneRespawnDelay", &ServerSettings::DominationZoneRespawnDelay, 0, 30},
      {u"DominationTotalDominationEnabled", &ServerSettings::DominationTotalDominationEnabled, 0, 1},
      {u"DominationResetTimeout", &ServerSettings::DominationResetTimeout, 0, 60},
      {u"DominationCaptureTime", &ServerSettings::DominationCaptureTime, 0, 60},
  };
  // One buffer serves every name, and each call of named overwrites the one before. The longest
  // name, with DominationTotalDominationEnabled, takes 24 + 32 characters and a terminator, 57 of
  // the 64.
  char16_t name[64];
  const auto named = [&name](const char16_t* key) {
    String_FormatWide(name, u"%s%s", 64, 1, u"Frontend.ServerSettings.", key);
    return name;
  };
  Console_RegisterVariable(named(u"MaxPlayers"), kConsoleVarInt, ConsoleVarDesc_Int(&s->MaxPlayers, 2, 16), 0, false);
  for (const BoolVar& v : kBools)
    Console_RegisterVariable(named(v.key), kConsoleVarBool, ConsoleVarDesc_Bool(&(s->*v.field)), 0, false);
  Console_RegisterVariable(named(u"WindStrength"), kConsoleVarInt, ConsoleVarDesc_Int(&s->WindStrength, 0, 3), 0,
                           false);
  for (const BoolVar& v : kLateBools)
    Console_RegisterVariable(named(v.key), kConsoleVarBool, ConsoleVarDesc_Bool(&(s->*v.field)), 0, false);
  for (const IntVar& v : kInts)
    Console_RegisterVariable(named(v.key), kConsoleVarInt, ConsoleVarDesc_Int(&(s->*v.field), v.min, v.max), 0,
                             false);
  // The length passed counts the terminator, matching the arrays in the record.
  Console_RegisterVariable(named(u"LobbyName"), kConsoleVarString,
                           ConsoleVarDesc_String(s->LobbyName, int32_t(kServerSettingsTextLength)), 0, false);
  Console_RegisterVariable(named(u"LobbyPassword"), kConsoleVarString,
                           ConsoleVarDesc_String(s->LobbyPassword, int32_t(kServerSettingsTextLength)), 0, false);
}

void Difficulty_Select(ServerSettings* settings, uint32_t id) {
  // A sub-difficulty missing from the entry is stored as 0, for which the matching getter below
  // returns null.
  if (const AttribSet* set = DifficultyEntry(kDifficultyBlueprint, id)) {
    settings->WeaponDifficultyId = AttribSet_GetHash(set, kDifficultyWeaponKey, 0);
    settings->TacticalDifficultyId = AttribSet_GetHash(set, kDifficultyTacticalKey, 0);
    settings->AiDifficultyId = AttribSet_GetHash(set, kDifficultyAiKey, 0);
  }
  settings->DifficultyId = id;
}

const AttribSet* Difficulty_GetWeaponBlueprint() {
  return DifficultyEntry(kDifficultyWeaponKey, g_active.WeaponDifficultyId);
}
const AttribSet* Difficulty_GetTacticalBlueprint() {
  return DifficultyEntry(kDifficultyTacticalKey, g_active.TacticalDifficultyId);
}
const AttribSet* Difficulty_GetAIBlueprint() { return DifficultyEntry(kDifficultyAiKey, g_active.AiDifficultyId); }

void Settings_SetFrontendLevel(uint32_t levelId) { g_frontendLevel = levelId; }

const char16_t* GameType_GetDisplayName(int32_t gameType) {
  static const uint32_t kKeys[16] = {0x6EEF016Fu, 0x41EE22A1u, 0x23AE6118u, 0xE973BFEEu, 0x79D50FD7u, 0xD7BD386Du,
                                     0x0219F3DBu, 0x0DA4FB85u, 0x562C6F1Cu, 0xB41CB32Bu, 0x4A0FB748u, 0x44AF920Au,
                                     0u,          0x066F0509u, 0x61F14361u, 0xC12B33BFu};
  if (gameType < 0 || gameType > 15) return nullptr;
  // This type has a fixed text; its key in the table is 0 and only holds the place, so that later
  // types keep their index.
  if (gameType == 12) return u"Attack - Defend";
  return TextTable_Find(3347807u, kKeys[gameType]);
}

// Returns null for an unknown level, a missing table name or a missing text. The result comes from
// the text table, not from g_levelName, so a call here leaves the text of
// Settings_GetLevelDisplayName intact.
const char16_t* Level_GetDisplayName(uint32_t id) {
  const AttribSet* level = id ? Blueprint_FindProperty(kLevelBlueprintTable, id) : nullptr;
  if (!level) return nullptr;
  String table;
  AttribSet_GetString(level, &table, kLevelTextTableAttr, nullptr);
  const char* tableName = String_Text(&table);
  const uint32_t key = AttribSet_GetHash(level, kLevelTextKeyAttr, 0);
  if (!tableName || !tableName[0]) return nullptr;
  const uint32_t tableId = NameHash_Compute(tableName);
  if (!TextTable_Contains(tableId, key)) return nullptr;
  return TextTable_Find(tableId, key);
}

const char16_t* Settings_GetLevelDisplayName() {
  // Clearing first makes each early return below an empty text instead of the name left by the
  // previous call.
  g_levelName[0] = 0;
  const bool single = GameType_IsSinglePlayer();
  uint32_t id = GameFlow_Vars().mode.current == kTopModeFrontEnd ? g_frontendLevel : Level_CurrentId();
  if (!id) id = single ? LevelList_CampaignIdAt(0) : LevelList_CoopIdAt(0, 0);
  const AttribSet* level = id ? Blueprint_FindProperty(kLevelBlueprintTable, id) : nullptr;
  if (!level) return g_levelName;
  String table;
  AttribSet_GetString(level, &table, kLevelTextTableAttr, nullptr);
  const char* tableName = String_Text(&table);
  const uint32_t key = AttribSet_GetHash(level, kLevelTextKeyAttr, 0);
  if (!tableName || !tableName[0]) return g_levelName;
  const uint32_t tableId = NameHash_Compute(tableName);
  if (!TextTable_Contains(tableId, key)) return g_levelName;
  const char16_t* text = TextTable_Find(tableId, key);
  uint32_t i = 0;
  // Copies at most 255 characters, leaving room for the terminator; a null text ends the loop at
  // once and leaves the name empty.
  for (; text && text[i] && i + 1 < sizeof g_levelName / sizeof g_levelName[0]; ++i) g_levelName[i] = text[i];
  g_levelName[i] = 0;
  return g_levelName;
}
