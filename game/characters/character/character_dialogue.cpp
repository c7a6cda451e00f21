/*
 * Gives a Character a dialogue set and plays numbered voice lines from it. Selection follows the
 * blueprint entry to a group of sets and stores one set's key on the Character. Playing looks up
 * the line's sound under that key, so until a set is selected lines are recorded but stay silent.
 * A death line that finds its sound also latches deathAnnounced, which the damage step reads
 * before it announces a death.
 */
#include "game/characters/character/character_dialogue.h"

#include <cstdio>

#include "animation/services/camera_service.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/characters/character/character.h"
#include "resources/blueprint.h"

const uint32_t kDialogueLineKeys[kDialogueLineCount] = {
    0xdad6eea3, 0x74f0b3d1, 0xb4b82b93, 0x9409de4e, 0x6a416a7c, 0x3e6f133e, 0xf9726c92, 0x742f9e40,
    0xd9f9e72e, 0x31e1dcc1, 0xdb00bd53, 0x79a72ef9, 0x9956650b, 0x6fd82bdd, 0x244f9c09, 0x67056157,
    0xf46e2105, 0x9e131247, 0x67054626, 0xf46e05d4, 0xd20f1cc2, 0xa125f436, 0xc0d52a48, 0x9756f11a,
    0xf8426518, 0x816a2bc6, 0x6927231f, 0x45f018a6, 0x576b2805, 0xc0cab0cb, 0x7b479558, 0x43b90b9a,
    0xb1f8d913, 0x86ed3efd, 0x8af040ee, 0x5cd0dc77, 0x367deda8, 0xf52186a5, 0xae67e885, 0xb1a984cb,
    0xf192c165, 0xbbc3dc07, 0xab2d812a, 0xd8327146, 0x0d2661e6, 0xa8503c9d, 0xe4522842, 0x02ca3090};

namespace {
bool IsDeathLine(uint32_t n) { return n == 38 || n == 47; }
bool IsInterrupting(uint32_t n) { return n == 37 || IsDeathLine(n); }
}  // namespace

void Character_SelectDialogue(Character* c) {
  const AttribSet* entry =
      Blueprint_FindProperty(c->blueprintKey ? c->blueprintKey : kCharacterBlueprintCategory, c->blueprintEntry);
  if (!entry) return;
  const uint32_t setKey = AttribSet_GetHash(entry, kDialogueBlueprintKey, 0);
  if (setKey == 0) return;
  const AttribSet* sets = Blueprint_FindProperty(kDialogueCategory, setKey);
  if (!sets) return;
  const uint32_t count = AttribSet_CountEntries(sets, false);
  if (count == 0) return;
  // The whole index is formatted: a fixed short buffer would cut indices of
  // 10 and more down to the key of another set.
  char key[32];
  // The id picks the set, so a Character gets the same one on each re-apply while the count stays
  // the same: id 1003 with 12 entries gives 1003 % 12 = 7, hence "DialogueBP7".
  std::snprintf(key, sizeof key, "DialogueBP%u", c->guid % count);
  const uint32_t hash = NameHash_Compute(key);
  if (hash == 0) return;
  // If the entry is missing, the current key is kept.
  c->dialogueSetKey = AttribSet_GetHash(sets, hash, c->dialogueSetKey);
}

void Character_PlayDialogueLine(Character* c, uint32_t n) {
  if (n >= kDialogueLineCount) return;
  CameraService* cameras = CameraService_Get();
  if (cameras->Cutscene_Playing()) return;
  if (cameras->BulletCam_ShotRunning() && !IsDeathLine(n)) return;
  if (Character_IsPlayer(c)) return;
  if (c->isSniper && !IsInterrupting(n)) return;
  if (c->health <= 0.0f && !IsDeathLine(n)) return;
  // Recorded before the lookups, so a line counts as the last one even when the set has no sound
  // for it.
  c->lastDialogueLine = n;
  if (c->dialogueSetKey == 0) return;
  const AttribSet* set = Blueprint_FindProperty(kDialogueCategory, c->dialogueSetKey);
  if (!set) return;
  const uint32_t sound = AttribSet_GetHash(set, kDialogueLineKeys[n], 0);
  if (sound == 0) return;
  // Latched only once a sound is found, so a death without a voice line can still be announced in
  // another way.
  if (IsDeathLine(n)) c->deathAnnounced = 1;
  PhysicalObject_PlaySoundEvent(c, sound, IsInterrupting(n));
}
