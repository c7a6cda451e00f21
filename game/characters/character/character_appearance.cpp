/*
 * Picks the blueprint hashes that make up a Character's looks and writes them into its
 * appearanceKeys. Character_ChooseBodySet fills the body slots from the attributes, lets the game
 * type and player choice replace the body set, then passes the defaults and the set to
 * Character_ChooseParts. That step takes one numbered group of the set, follows its head, hat and
 * rank references, and ends with Character_ChooseRank. Indices come from ids by remainder, so the
 * same ids and blueprints give the same looks. The selected number must be set before a
 * single-player body set is chosen.
 */
#include "game/characters/character/character_appearance.h"

#include <cmath>
#include <cstdio>

#include "game/characters/services/game_entities_player_teams.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/characters/character/character.h"
#include "game/flow/levels/game_type.h"
#include "resources/blueprint.h"

namespace {

int32_t g_totalCharacters = 0;
uint32_t g_selectedNumber = 0;

// Appearance key slots on the Character (see character.h).
enum : uint32_t { kHeadSkin = 0, kBodySkin = 1, kSecondaryBody = 2, kFace = 3, kHeadAttach = 4, kRank = 5, kElements = 6 };

// Blueprint entries are found by the hash of their numbered name: "Skin%u" with 2 hashes "Skin2".
uint32_t IndexedHash(const char* format, uint32_t index) {
  char key[48];
  std::snprintf(key, sizeof key, format, index);
  return NameHash_Compute(key);
}
uint32_t IndexedValue(const AttribSet* set, const char* format, uint32_t index) {
  return set ? AttribSet_GetHash(set, IndexedHash(format, index), 0) : 0;
}
uint32_t CountOf(const AttribSet* set) { return set ? AttribSet_CountEntries(set, true) : 0; }
// Keeps the remainders below from dividing by zero when a set is empty or absent.
uint32_t AtLeast1(uint32_t v) { return v ? v : 1; }

}  // namespace

int32_t Character_GetTotalCharacters() {
  if (g_totalCharacters != 0) return g_totalCharacters;
  static const uint32_t infoKey = NameHash_Compute("WKVokCharactersInfo");
  static const uint32_t totalKey = NameHash_Compute("TotalCharacters");
  const AttribSet* info = Blueprint_FindProperty(kCharactersBlueprint, infoKey);
  g_totalCharacters = info ? AttribSet_GetInt(info, totalKey, 0) : 0;
  return g_totalCharacters;
}

void Character_SetSelectedNumber(uint32_t n) { g_selectedNumber = n; }
uint32_t Character_SelectedNumber() { return g_selectedNumber; }

// A group spans four entries (Skin, HeadSet, HatSet, TaggingRankSet), or five with Elements, hence
// the two factors. Rounding up counts a partly filled group: 9 entries without elements give 2.25,
// so 3 groups.
uint32_t Appearance_GroupCount(const AttribSet* b) {
  const float c = float(CountOf(b));
  const bool elements = b && AttribSet_FindEntry(b, NameHash_Compute("Elements0"), true);
  const uint32_t g = uint32_t(std::ceil(c * (elements ? 0.2f : 0.25f)));
  return AtLeast1(g);
}

void Character_ChooseBodySet(Character* c, const AttribSet* attributes) {
  const AttribSet* working = attributes;
  uint32_t d = attributes ? AttribSet_GetHash(attributes, 0x76B57373u, 0) : 0;
  c->appearanceKeys[kBodySkin] = d;
  c->appearanceKeys[kSecondaryBody] = attributes ? AttribSet_GetHash(attributes, 0x4CB25225u, 0) : 0;
  if (GameType_IsSinglePlayer()) {
    if (g_selectedNumber != 0 && Character_IsPlayer(c)) d = IndexedHash("BodySet_Vok%u", g_selectedNumber);
  } else if (GameType_IsAdversarial() && Character_IsPlayer(c)) {
    if (const AttribSet* list = Blueprint_FindProperty(kCharactersBlueprint, kExtraBodySets)) {
      const uint32_t e = CountOf(list);
      const int32_t total = Character_GetTotalCharacters();
      // One number covers both kinds of set. With T = 10 and e = 3, 0 is the default body, 1 to 10
      // are BodySet_Vok1 to BodySet_Vok10, and 11 to 13 are BodySet00 to BodySet02.
      const uint32_t T = total > 0 ? uint32_t(total) : 0;
      // The number the player chose (none past the sets there are);
      // without the player's record, the entity id picks.
      uint32_t chosen = 0;
      uint32_t g = c->guid % AtLeast1(e + T);
      if (GameEntitiesPlayerTeams_Get()->PlayerInfo_ChosenCharacter(c->playerInfoId, &chosen))
        g = uint64_t(chosen) > uint64_t(e) + T ? 0 : chosen;
      if (g > T) {
        char key[24];
        std::snprintf(key, sizeof key, "BodySet%02u", g - T - 1);
        // A missing entry leaves d at the attributes' own body set.
        d = AttribSet_GetHash(list, NameHash_Compute(key), d);
      } else if (g < 1) {
        // The default body replaces the attributes altogether: both body slots are rewritten, and
        // working changes too so that the default face comes from the same entry.
        working = Blueprint_FindProperty(kActorBlueprint, kDefaultBodyEntry);
        d = working ? AttribSet_GetHash(working, 0x76B57373u, 0) : 0;
        c->appearanceKeys[kBodySkin] = d;
        c->appearanceKeys[kSecondaryBody] = working ? AttribSet_GetHash(working, 0x4CB25225u, 0) : 0;
      } else {
        d = IndexedHash("BodySet_Vok%u", g);
      }
    }
  }
  const AttribSet* bodySet = d ? Blueprint_FindProperty(kCharactersBlueprint, d) : nullptr;
  Character_ChooseParts(c, working, bodySet);
}

void Character_ChooseParts(Character* c, const AttribSet* D, const AttribSet* B) {
  const uint32_t faceDefault = D ? AttribSet_GetHash(D, 0x8329F6FFu, 0) : 0;
  uint32_t rankSetKey = NameHash_Compute("RankSets");
  const bool player = Character_IsPlayer(c);
  // Selects within the head and hat sets, so soldiers who share a squad's group can still differ
  // in head and hat.
  const uint32_t own = player ? c->playerInfoId : c->guid;
  if (!B) {
    c->appearanceKeys[kFace] = faceDefault;
  } else {
    const uint32_t g = Appearance_GroupCount(B);
    if (AttribSet_FindEntry(B, NameHash_Compute("Elements0"), true))
      c->appearanceKeys[kElements] = IndexedValue(B, "Elements%u", c->squadId % g);
    // Soldiers of one squad share a group: squad id 7 with 3 groups gives group 1, so Skin1,
    // HeadSet1 and HatSet1. An adversarial player takes group 0, since his choice already picked
    // the set.
    const uint32_t h = player ? (GameType_IsAdversarial() ? 0 : c->playerInfoId % g) : c->squadId % g;
    c->appearanceKeys[kBodySkin] = IndexedValue(B, "Skin%u", h);
    const uint32_t headKey = IndexedValue(B, "HeadSet%u", h);
    const uint32_t hatKey = IndexedValue(B, "HatSet%u", h);
    // Replaces the general "RankSets" key even when the entry is missing; the resulting 0 then
    // skips the rank choice and leaves that slot as it was.
    rankSetKey = IndexedValue(B, "TaggingRankSet%u", h);
    const AttribSet* H = headKey ? Blueprint_FindProperty(kCharactersBlueprint, headKey) : nullptr;
    if (H) {
      // Head entries come in Skin and Face pairs, so the count is halved: 6 entries make 3 heads,
      // and an id of 10 picks Skin1 with Face1.
      const uint32_t w = own % AtLeast1(CountOf(H) / 2);
      c->appearanceKeys[kHeadSkin] = IndexedValue(H, "Skin%u", w);
      c->appearanceKeys[kFace] = IndexedValue(H, "Face%u", w);
    } else {
      c->appearanceKeys[kFace] = faceDefault;
    }
    if (const AttribSet* A = hatKey ? Blueprint_FindProperty(kCharactersBlueprint, hatKey) : nullptr)
      c->appearanceKeys[kHeadAttach] = IndexedValue(A, "HeadAttachment%u", own % AtLeast1(CountOf(A)));
  }
  // This must follow the choices above. With no head skin, the body skin moves into the head slot
  // and its own slot is emptied, also when there is no body set.
  if (c->appearanceKeys[kHeadSkin] == 0) {
    c->appearanceKeys[kHeadSkin] = c->appearanceKeys[kBodySkin];
    c->appearanceKeys[kBodySkin] = 0;
  }
  if (rankSetKey != 0)
    if (const AttribSet* rankSet = Blueprint_FindProperty(kTaggingBlueprint, rankSetKey)) Character_ChooseRank(c, rankSet);
}

void Character_ChooseRank(Character* c, const AttribSet* rankSet) {
  c->appearanceKeys[kRank] = IndexedValue(rankSet, "Rank%u", c->guid % AtLeast1(CountOf(rankSet)));
}
