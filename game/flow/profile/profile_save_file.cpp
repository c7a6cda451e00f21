/*
 * Turns the profile into a versioned byte record and back, and wraps that record in the sealed
 * slot image. Saving writes the newest version of the blocks in a fixed order; loading reads a
 * block's version word first, then just the fields that version held, so both sides must keep the
 * same byte order. Small helpers do the reading: missing bytes become zero, floats outside their
 * range take a reset value, and counts are cut to the bytes left. Two parts of the record live
 * outside the profile, the quick-match filters and the key bindings, so a load changes those
 * services as well.
 */
#include "game/flow/profile/profile_save_file.h"

#include <cstring>

#include "app/console.h"
#include "app/input/key_bindings.h"
#include "app/settings/display_settings.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "game/flow/game_flow.h"
#include "game/flow/profile/loadout.h"
#include "game/flow/profile/profile.h"
#include "game/flow/profile/profile_store.h"
#include "game/flow/services/frontend_service.h"

namespace {

// ProfileProgress_Read replaces a co-op difficulty that carries this id with medium.
constexpr uint32_t kProfileFileCoopMpDifficulty = 0x00000DA3;  // name hash of "mp"

// Bounded field reads: each reads inside the record's body only (a read
// past it fails the stream and leaves 0).
uint8_t ProfileFile_U8(ChunkReader& r) {
  // The caller is not told of a failed read: it takes the zero as the field's value.
  uint8_t v = 0;
  ChunkReader_ReadChecked(&r, &v, 1);
  return v;
}
uint32_t ProfileFile_U32(ChunkReader& r) {
  uint32_t v = 0;
  ChunkReader_ReadU32(&r, &v);
  return v;
}
float ProfileFile_F32(ChunkReader& r) {
  float v = 0.0f;
  ChunkReader_ReadF32(&r, &v);
  return v;
}
// A stored float outside its range (or not finite: NaN fails every test
// written this way) takes its reset value, with one line naming it, so a
// damaged or resealed profile is neither applied nor written back.
float ProfileFile_Checked(float v, float lo, float hi, float reset, const char* what) {
  // Both ends are allowed. A stored brightness of 1.5 checked against 0 to 1 prints the line and
  // gives 0.5; exactly 1.0 is kept.
  if (v >= lo && v <= hi) return v;
  Console_PrintfNarrow("Profile: stored %s %g is outside %g to %g; %g is used", what, double(v), double(lo),
                       double(hi), double(reset));
  return reset;
}
// Used as both the lower and the upper bound, it turns the range check into a test for finite
// values: infinity lies above it and NaN fails the comparison.
constexpr float kProfileFileAnyFinite = 3.4028234663852886e38f;  // the largest float

// Moves past bytes that no field takes, at most 64 at a time. It stops at the first failed read,
// so a length beyond the record cannot keep the loop running.
void ProfileFile_Skip(ChunkReader& r, uint32_t n) {
  uint8_t tmp[64];
  while (n > 0) {
    const uint32_t step = n < sizeof tmp ? n : uint32_t(sizeof tmp);
    if (!ChunkReader_ReadChecked(&r, tmp, step)) return;
    n -= step;
  }
}
void ProfileFile_ReadBytes(ChunkReader& r, uint8_t* out, uint32_t n) {
  // Any non-zero byte becomes 1, so this suits flag arrays only, not bytes that carry a number.
  for (uint32_t i = 0; i < n; ++i) out[i] = ProfileFile_U8(r) ? 1 : 0;
}
void ProfileFile_ReadWords(ChunkReader& r, uint32_t* out, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) out[i] = ProfileFile_U32(r);
}
// A count read from the record, bounded by what is left of it for entries of
// `entrySize` bytes.
uint32_t ProfileFile_BoundCount(ChunkReader& r, uint32_t count, uint32_t entrySize, const char* what) {
  // Dividing what is left avoids the overflow that count * entrySize could run into. With 23 bytes
  // left and 5-byte entries at most 4 are kept, however large the stored count. The count itself
  // is already consumed here, because it is read as an argument before the call.
  const uint32_t left = ChunkReader_BytesLeft(&r) / entrySize;
  if (count > left) {
    Console_PrintfNarrow("Profile: stored %s count %u passes the record; %u kept", what, count, left);
    return left;
  }
  return count;
}

void ProfileFile_W8(ChunkWriter& w, uint8_t v) { ChunkWriter_WriteU8(&w, v); }
void ProfileFile_W32(ChunkWriter& w, uint32_t v) { ChunkWriter_WriteU32(&w, v); }
void ProfileFile_WF(ChunkWriter& w, float v) { ChunkWriter_WriteF32(&w, v); }
void ProfileFile_WDifficulty(ChunkWriter& w, const ProfileDifficulty& d) {
  // Four words, 16 bytes, in the order ProfileFile_RDifficulty reads them.
  ProfileFile_W32(w, d.id);
  ProfileFile_W32(w, d.customWeaponSettings);
  ProfileFile_W32(w, d.customTacticalSettings);
  ProfileFile_W32(w, d.customAiSettings);
}
void ProfileFile_RDifficulty(ChunkReader& r, ProfileDifficulty& d) {
  d.id = ProfileFile_U32(r);
  d.customWeaponSettings = ProfileFile_U32(r);
  d.customTacticalSettings = ProfileFile_U32(r);
  d.customAiSettings = ProfileFile_U32(r);
}

// ---- progress block

void ProfileProgress_Write(const ProfileProgress& p, ChunkWriter& w) {
  // The order of these writes is the file layout. A new or moved field needs a higher block
  // version and a matching version test at the same place in ProfileProgress_Read, or every later
  // field is read from the wrong bytes.
  ProfileFile_W32(w, kProfileProgressVersion);
  // ProfileProgress_Read skips these eight bytes from version 41 on.
  ProfileFile_W32(w, 0);
  ProfileFile_W32(w, 0);  // reserved u64
  // The limited count is both stored and used for the loop, so the array is not overrun and the
  // reader finds exactly as many bytes as the count announces.
  const uint32_t flags = p.tutorialFlagCount < kProfileTutorialFlags ? p.tutorialFlagCount : kProfileTutorialFlags;
  ProfileFile_W32(w, flags);
  for (uint32_t i = 0; i < flags; ++i) ProfileFile_W8(w, p.tutorialFlags[i]);
  ProfileFile_W8(w, p.displayObjectiveMarkers);
  ProfileFile_W8(w, p.hideAdsOnStartup);
  ProfileFile_W8(w, p.tutorialsEnabled);
  ProfileFile_W8(w, p.dialogueTextEnabled);
  ProfileFile_W8(w, p.subtitlesEnabled);
  ProfileFile_W8(w, p.reserved2);
  ProfileFile_W8(w, p.reserved3);
  ProfileFile_W8(w, p.spawnOption);
  ProfileFile_W8(w, p.controllerOption);
  for (uint32_t i = 0; i < kProfileCollectedACount; ++i) ProfileFile_W8(w, p.collectedA[i]);
  for (uint32_t i = 0; i < kProfileCollectedBCount; ++i) ProfileFile_W8(w, p.collectedB[i]);
  ProfileFile_W32(w, p.createdDay);
  ProfileFile_W32(w, p.createdMonth);
  ProfileFile_W32(w, p.createdYear);
  ProfileFile_W32(w, p.reserved1);
  ProfileFile_W32(w, p.spareWord);
  ProfileFile_W32(w, p.currentLevel);
  ProfileFile_W32(w, p.furthestLevel);
  ProfileFile_W32(w, p.currentCoopLevel);
  ProfileFile_W32(w, p.furthestCoopLevel);
  ProfileFile_WDifficulty(w, p.difficulty);
  ProfileFile_WDifficulty(w, p.coopDifficulty);
  // Split at 11 because the two parts joined the format at different versions, 23 and 46; in the
  // file they lie back to back.
  for (uint32_t i = 0; i < 11; ++i) ProfileFile_W8(w, p.levelFlags[i]);
  for (uint32_t i = 11; i < kProfileLevelFlagCount; ++i) ProfileFile_W8(w, p.levelFlags[i]);
  for (uint32_t i = 0; i < kProfileWeaponSlots; ++i) ProfileFile_W32(w, p.unlockedWeapons[i]);
  for (uint32_t i = 0; i < kProfileWeaponSlots; ++i) ProfileFile_W32(w, p.newWeapons[i]);
  for (uint32_t i = 0; i < kProfileLevelWordCount; ++i) ProfileFile_W32(w, p.levelWords[i]);
  ProfileFile_WDifficulty(w, p.altDifficulty);
  ProfileFile_W32(w, p.settingsPreset);
  ProfileFile_W8(w, p.hasCustomLoadout);
  // The loadout is present only when the flag byte before it is set, so its size varies and the
  // reader has to test the same flag.
  if (p.hasCustomLoadout) {
    ProfileFile_W32(w, p.loadoutRifle);
    ProfileFile_W32(w, p.loadoutSecondary);
    ProfileFile_W32(w, p.loadoutPistol);
    // The list ends at the first zero id: ids 7, 9, 0, 4 are stored as two items, and the 4 is not
    // written.
    uint32_t n = 0;
    while (n < kProfileLoadoutItems && p.loadoutItems[n] != 0) ++n;
    ProfileFile_W32(w, n);
    for (uint32_t i = 0; i < n; ++i) {
      // An entry takes 5 bytes, a 4-byte id and a 1-byte count, which is the entry size the reader
      // passes to ProfileFile_BoundCount.
      ProfileFile_W32(w, p.loadoutItems[i]);
      ProfileFile_W8(w, p.loadoutItemCounts[i]);
    }
  }
  ProfileFile_W32(w, p.loadoutWordA);
  ProfileFile_W32(w, p.loadoutWordB);
  // The filters come from the front-end service, not from the progress, but their place in the
  // middle of the block is part of the layout.
  FrontEndService_Get()->QuickMatchFilters_Write(&w);
  ProfileFile_W8(w, p.frontEndOption);
  ProfileFile_W8(w, p.adversarialBulletCam);
  ProfileFile_W8(w, p.keepScopeZoomLevel);
  ProfileFile_W32(w, uint32_t(p.bulletCamFrequency));
}

// Reads a progress block of version 12..48 field by field; a field the
// stored version lacks keeps its reset value.
void ProfileProgress_Read(ProfileProgress& p, ChunkReader& r) {
  const uint32_t v = ProfileFile_U32(r);
  if (v < kProfileProgressOldestVersion || v > kProfileProgressVersion) {
    Console_PrintfNarrow("Profile: progress block version %u is not known; the progress keeps its reset values", v);
    return;
  }
  // From here the tests follow the order of the bytes in the file, not that of the version
  // numbers. A version 19 block, for example, goes straight from its version word to
  // tutorialsEnabled, then to dialogueTextEnabled.
  if (v >= 41) ProfileFile_Skip(r, 8);
  if (v >= 20) {
    const uint32_t stored = ProfileFile_BoundCount(r, ProfileFile_U32(r), 1, "tutorial flag");
    // The count indexes nine flags: more are read and dropped.
    p.tutorialFlagCount = stored < kProfileTutorialFlags ? stored : kProfileTutorialFlags;
    // Runs over the stored count, not the kept one, so the next field starts at the right byte:
    // with 12 stored flags all 12 are consumed, 9 are kept and the count becomes 9.
    for (uint32_t i = 0; i < stored; ++i) {
      const uint8_t f = ProfileFile_U8(r);
      if (i < kProfileTutorialFlags) p.tutorialFlags[i] = f ? 1 : 0;
    }
  }
  if (v >= 40) p.displayObjectiveMarkers = ProfileFile_U8(r) ? 1 : 0;
  if (v >= 43) p.hideAdsOnStartup = ProfileFile_U8(r) ? 1 : 0;
  if (v >= 19) p.tutorialsEnabled = ProfileFile_U8(r) ? 1 : 0;
  if (v >= 13) p.dialogueTextEnabled = ProfileFile_U8(r) ? 1 : 0;
  if (v >= 29) p.subtitlesEnabled = ProfileFile_U8(r) ? 1 : 0;
  // Versions 22 to 43 held one byte here that no field takes now.
  if (v >= 22 && v <= 43) ProfileFile_Skip(r, 1);
  if (v >= 31) {
    p.reserved2 = ProfileFile_U8(r) ? 1 : 0;
    p.reserved3 = ProfileFile_U8(r) ? 1 : 0;
  }
  if (v >= 34) p.spawnOption = ProfileFile_U8(r) ? 1 : 0;
  if (v >= 42) p.controllerOption = ProfileFile_U8(r) ? 1 : 0;
  if (v >= 14) ProfileFile_ReadBytes(r, p.collectedA, kProfileCollectedACount);
  if (v >= 28) ProfileFile_ReadBytes(r, p.collectedB, kProfileCollectedBCount);
  if (v >= 15) {
    p.createdDay = ProfileFile_U32(r);
    p.createdMonth = ProfileFile_U32(r);
    p.createdYear = ProfileFile_U32(r);
  }
  if (v >= 31) p.reserved1 = ProfileFile_U32(r);
  if (v >= 32) p.spareWord = ProfileFile_U32(r);
  if (v >= 16) p.currentLevel = ProfileFile_U32(r);
  if (v >= 18) {
    p.furthestLevel = ProfileFile_U32(r);
    p.currentCoopLevel = ProfileFile_U32(r);
    p.furthestCoopLevel = ProfileFile_U32(r);
  }
  if (v >= 17) {
    ProfileFile_RDifficulty(r, p.difficulty);
    ProfileFile_RDifficulty(r, p.coopDifficulty);
    // The id and the three custom settings change together, so none of the stored custom values
    // stays beside the new id.
    if (p.coopDifficulty.id == kProfileFileCoopMpDifficulty) {
      p.coopDifficulty.id = kDifficultyMedium;
      p.coopDifficulty.customWeaponSettings = kDifficultyMedium;
      p.coopDifficulty.customTacticalSettings = kDifficultyMedium;
      p.coopDifficulty.customAiSettings = kDifficultyMedium;
    }
  }
  // Eight bytes that only versions 21 to 24 held.
  if (v >= 21 && v <= 24) ProfileFile_Skip(r, 8);
  if (v >= 23) ProfileFile_ReadBytes(r, p.levelFlags, 11);
  // Versions 24 to 45 kept three unused bytes where version 46 puts the remaining level flags.
  // Version 45 therefore reads 11 flags and skips 3, while version 46 reads 11 and then the rest.
  if (v >= 24 && v <= 45) ProfileFile_Skip(r, 3);
  if (v >= 46) ProfileFile_ReadBytes(r, p.levelFlags + 11, kProfileLevelFlagCount - 11);
  if (v >= 26) ProfileFile_ReadWords(r, p.unlockedWeapons, kProfileWeaponSlots);
  if (v >= 30) ProfileFile_ReadWords(r, p.newWeapons, kProfileWeaponSlots);
  if (v >= 27) ProfileFile_ReadWords(r, p.levelWords, kProfileLevelWordCount);
  if (v >= 33) ProfileFile_RDifficulty(r, p.altDifficulty);
  // Runs for every accepted version, once the three difficulties have their final values; below
  // version 17 these are the values held before the load.
  ProfileProgress_ApplyDifficulty(p, false);
  if (v >= 39) p.settingsPreset = ProfileFile_U32(r);
  if (v >= 36) p.hasCustomLoadout = ProfileFile_U8(r) ? 1 : 0;
  if (v >= 35 && p.hasCustomLoadout) {
    p.loadoutRifle = ProfileFile_U32(r);
    p.loadoutSecondary = ProfileFile_U32(r);
    p.loadoutPistol = ProfileFile_U32(r);
    const uint32_t n = ProfileFile_BoundCount(r, ProfileFile_U32(r), 5, "loadout item");
    // The whole list is cleared first, so a shorter stored list leaves no old items behind it. The
    // writer also depends on this, since it takes the first zero id as the end.
    for (uint32_t i = 0; i < kProfileLoadoutItems; ++i) {
      p.loadoutItems[i] = 0;
      p.loadoutItemCounts[i] = 0;
    }
    // Entries beyond the array are still read, so that the loadout words after them are found at
    // the right place.
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t id = ProfileFile_U32(r);
      const uint8_t count = ProfileFile_U8(r);
      if (i < kProfileLoadoutItems) {
        p.loadoutItems[i] = id;
        p.loadoutItemCounts[i] = count;
      }
    }
  }
  if (v >= 45) {
    p.loadoutWordA = ProfileFile_U32(r);
    p.loadoutWordB = ProfileFile_U32(r);
  }
  // This changes the front-end service directly; nothing of it is kept in the progress.
  if (v >= 38) FrontEndService_Get()->QuickMatchFilters_Read(&r);
  if (v >= 47) p.frontEndOption = ProfileFile_U8(r) ? 1 : 0;
  if (v >= 48) {
    p.adversarialBulletCam = ProfileFile_U8(r) ? 1 : 0;
    p.keepScopeZoomLevel = ProfileFile_U8(r) ? 1 : 0;
    // Taken back as a signed value: a stored 0xFFFFFFFF becomes -1, falls outside 0..3 and gives
    // 2.
    const int32_t frequency = int32_t(ProfileFile_U32(r));
    if (frequency >= 0 && frequency <= 3) {
      p.bulletCamFrequency = frequency;
    } else {
      Console_PrintfNarrow("Profile: bullet-camera frequency %d is outside 0..3; 2 is kept", frequency);
      p.bulletCamFrequency = 2;
    }
  }
  // Versions 35 and 36 come here too, after any loadout they stored has been read.
  if (v < 37) ProfileProgress_SetDefaultLoadout(p);
  // Older blocks carry no filters, so the service gets its defaults instead of keeping those
  // already set.
  if (v < 38) FrontEndService_Get()->QuickMatchFilters_SetDefaults();
}

// ---- volumes, display, options, photo mode

void ProfileVolumes_Read(float* volumes, ChunkReader& r) {
  const uint32_t v = ProfileFile_U32(r);
  // An unknown version leaves the volumes as they were.
  if (v != 1 && v != 2) return;
  // The entry size bounds the count: one byte per volume in version 1, a 4-byte float in version
  // 2. Volumes past the fourth are read to move the stream on and then dropped.
  const uint32_t entry = v == 1 ? 1 : 4;
  const uint32_t n = ProfileFile_BoundCount(r, ProfileFile_U8(r), entry, "volume");
  for (uint32_t i = 0; i < n; ++i) {
    // Version 1 stored one byte per volume; every listed one reads as full.
    float value = 1.0f;
    if (v == 1) {
      ProfileFile_U8(r);
    } else {
      value = ProfileFile_F32(r);
      static const char* const kNames[4] = {"volume 1", "volume 2", "volume 3", "volume 4"};
      if (i < 4) value = ProfileFile_Checked(value, 0.0f, 1.0f, 1.0f, kNames[i]);
    }
    if (i < 4) volumes[i] = value;
  }
}

void ProfileDisplay_Write(const Profile& profile, ChunkWriter& w) {
  // A profile may have no display settings attached. The block is written all the same, with the
  // values the reader uses as resets, so its size does not change and the options block follows
  // where it is expected.
  const DisplaySettings* d = profile.display;
  ProfileFile_W32(w, kProfileDisplayVersion);
  ProfileFile_WF(w, d ? d->brightness : 0.5f);
  ProfileFile_WF(w, d ? d->farValue : 200.0f);
  ProfileFile_W8(w, d ? d->reservedByte : 1);
  ProfileFile_W32(w, d ? uint32_t(d->reserved1) : 1u);
}

// The display values a profile carries, checked as the settings file's are
// (brightness 0 to 1); the second value only has to be finite.
float ProfileDisplay_Brightness(ChunkReader& r) {
  return ProfileFile_Checked(ProfileFile_F32(r), 0.0f, 1.0f, 0.5f, "brightness");
}
float ProfileDisplay_FarValue(ChunkReader& r) {
  return ProfileFile_Checked(ProfileFile_F32(r), -kProfileFileAnyFinite, kProfileFileAnyFinite, 200.0f,
                             "display value");
}

void ProfileDisplay_Read(Profile& profile, ChunkReader& r) {
  // Without attached settings the values go to this local copy: they are dropped, but the stream
  // still advances to the options block.
  DisplaySettings scratch{};
  DisplaySettings* d = profile.display ? profile.display : &scratch;
  const uint32_t v = ProfileFile_U32(r);
  // Each case must consume exactly what its version stored after the version word: 4 bytes for
  // versions 1 and 3, 38 for 2, 9 for 4 and 13 for 5.
  switch (v) {
    case 1:
    case 3:
      d->brightness = ProfileDisplay_Brightness(r);
      break;
    case 2:
      d->brightness = ProfileDisplay_Brightness(r);
      ProfileFile_Skip(r, 34);
      break;
    case 4:
      d->brightness = ProfileDisplay_Brightness(r);
      d->farValue = ProfileDisplay_FarValue(r);
      d->reservedByte = ProfileFile_U8(r);
      break;
    case 5:
      d->brightness = ProfileDisplay_Brightness(r);
      d->farValue = ProfileDisplay_FarValue(r);
      d->reservedByte = ProfileFile_U8(r);
      d->reserved1 = int32_t(ProfileFile_U32(r));
      break;
    default:
      break;
  }
}

void ProfileOptions_Write(const ProfileOptions& o, ChunkWriter& w) {
  // The block is always 41 bytes: two words, five flags, four floats, two flags, two floats and
  // two flags. ProfileOptions_Read expects the same order.
  ProfileFile_W32(w, kProfileOptionsVersion);
  ProfileFile_W32(w, o.optionWord);
  ProfileFile_W8(w, o.optionA);
  ProfileFile_W8(w, o.optionB);
  ProfileFile_W8(w, o.optionC);
  ProfileFile_W8(w, o.optionD);
  ProfileFile_W8(w, o.optionE);
  ProfileFile_WF(w, o.sensitivity1);
  ProfileFile_WF(w, o.sensitivity2);
  ProfileFile_WF(w, o.sensitivity3);
  ProfileFile_WF(w, o.sensitivity4);
  ProfileFile_W8(w, o.cameraShake);
  ProfileFile_W8(w, o.optionF);
  ProfileFile_WF(w, o.optionValue1);
  ProfileFile_WF(w, o.optionValue2);
  ProfileFile_W8(w, o.optionG);
  ProfileFile_W8(w, o.reduceMouseLag);
}

float ProfileOptions_Float(ChunkReader& r, float reset, const char* what) {
  // Accepts any finite value, since these options have no range of their own.
  return ProfileFile_Checked(ProfileFile_F32(r), -kProfileFileAnyFinite, kProfileFileAnyFinite, reset, what);
}

void ProfileOptions_Read(ProfileOptions& o, ChunkReader& r) {
  const uint32_t v = ProfileFile_U32(r);
  if (v < 1 || v > kProfileOptionsVersion) return;
  o.optionWord = ProfileFile_U32(r);
  o.optionA = ProfileFile_U8(r) ? 1 : 0;
  // Versions 4 to 8 had an extra byte after optionA.
  if (v >= 4 && v <= 8) ProfileFile_Skip(r, 1);
  if (v >= 5) {
    o.optionB = ProfileFile_U8(r) ? 1 : 0;
    o.optionC = ProfileFile_U8(r) ? 1 : 0;
    o.optionD = ProfileFile_U8(r) ? 1 : 0;
  }
  if (v >= 6) o.optionE = ProfileFile_U8(r) ? 1 : 0;
  // Version 10 held two extra bytes at this point and version 11 one; the other versions held
  // none.
  if (v == 10) ProfileFile_Skip(r, 2);
  if (v == 11) ProfileFile_Skip(r, 1);
  // Up to version 6 eight bytes stood where the four sensitivities are now. They are dropped, and
  // the sensitivities keep the values they had before the load.
  if (v <= 6) ProfileFile_Skip(r, 8);
  // The option floats have no stored range: they must be finite, else they
  // take the values the options reset gives them.
  ProfileOptions reset;
  ProfileOptions_Reset(reset, false);
  if (v >= 7) {
    o.sensitivity1 = ProfileOptions_Float(r, reset.sensitivity1, "sensitivity 1");
    o.sensitivity2 = ProfileOptions_Float(r, reset.sensitivity2, "sensitivity 2");
    o.sensitivity3 = ProfileOptions_Float(r, reset.sensitivity3, "sensitivity 3");
    o.sensitivity4 = ProfileOptions_Float(r, reset.sensitivity4, "sensitivity 4");
  }
  if (v >= 13) o.cameraShake = ProfileFile_U8(r) ? 1 : 0;
  if (v >= 14) {
    o.optionF = ProfileFile_U8(r) ? 1 : 0;
    o.optionValue1 = ProfileOptions_Float(r, 0.5f, "option value 1");
    o.optionValue2 = ProfileOptions_Float(r, 0.5f, "option value 2");
    o.optionG = ProfileFile_U8(r) ? 1 : 0;
  }
  if (v >= 15) o.reduceMouseLag = ProfileFile_U8(r) ? 1 : 0;
}

void ProfilePhoto_Write(const Profile& profile, ChunkWriter& w) {
  ProfileFile_W32(w, kProfilePhotoModeVersion);
  // Word 1 goes last because version 1 did not have it: version 2 is the version 1 layout with one
  // word added at the end. The file order is 0, 2, 3 and so on, then 1.
  ProfileFile_W32(w, profile.photoMode[0]);
  for (uint32_t i = 2; i < kProfilePhotoModeWords; ++i) ProfileFile_W32(w, profile.photoMode[i]);
  ProfileFile_W32(w, profile.photoMode[1]);
}

void ProfilePhoto_Read(Profile& profile, ChunkReader& r) {
  const uint32_t v = ProfileFile_U32(r);
  if (v != 1 && v != 2) return;
  profile.photoMode[0] = ProfileFile_U32(r);
  for (uint32_t i = 2; i < kProfilePhotoModeWords; ++i) profile.photoMode[i] = ProfileFile_U32(r);
  // A version 1 block leaves word 1 at the value it had before.
  if (v == 2) profile.photoMode[1] = ProfileFile_U32(r);
  // A float word that is not finite takes its start value (one line for
  // the block: photo mode gives the words no range of their own).
  uint32_t refused = 0;
  for (uint32_t i = 0; i < kProfilePhotoModeWords; ++i) {
    if (!Profile_PhotoModeWordIsFloat(i)) continue;
    float f;
    // Copying the bytes reads the word's bits as a float without breaking the aliasing rules.
    std::memcpy(&f, &profile.photoMode[i], 4);
    // A finite value minus itself is 0, while infinity and NaN both give NaN, which is not equal
    // to 0.
    if (f - f == 0.0f) continue;
    profile.photoMode[i] = Profile_PhotoModeStartWord(i);
    ++refused;
  }
  if (refused) Console_PrintfNarrow("Profile: %u stored photo-mode values are not finite; their start values are used", refused);
}

}  // namespace

// The sequence of blocks here must match Profile_Load, because nothing but the order tells one
// block from the next.
void Profile_Save(const Profile& profile, ChunkWriter& w) {
  ProfileFile_W32(w, kProfileRecordVersion);
  ProfileFile_W8(w, profile.tutorialPromptShown);
  ProfileFile_W8(w, profile.tutorialPromptArmed);
  ProfileProgress_Write(profile.progress, w);
  // The volumes block is written in place: a version word, a one-byte count and four floats, 21
  // bytes in all.
  ProfileFile_W32(w, kProfileVolumesVersion);
  ProfileFile_W8(w, 4);
  for (uint32_t i = 0; i < 4; ++i) ProfileFile_WF(w, profile.volumes[i]);
  ProfileDisplay_Write(profile, w);
  ProfileOptions_Write(profile.options, w);
  // Saving and loading both take the statistics key from GameFlow_StartupKey, so it has to be the
  // same in both runs.
  const TeaKey& key = GameFlow_StartupKey();
  Stats_WriteBlock(profile.stats[kStatsSinglePlayer], key, w);
  Stats_WriteBlock(profile.stats[kStatsCoop], key, w);
  Stats_WriteBlock(profile.stats[kStatsAdversarial], key, w);
  ProfilePhoto_Write(profile, w);
  KeyBindings_WriteProfileBlock(&w);
}

bool Profile_Load(Profile& profile, ChunkReader& r) {
  const uint32_t v = ProfileFile_U32(r);
  const bool known = v >= kProfileRecordOldestVersion && v <= kProfileRecordVersion;
  if (!known) {
    Console_PrintfNarrow("Profile: record version %u is not known; the profile keeps its reset values", v);
  } else {
    if (v >= 100001) profile.tutorialPromptShown = ProfileFile_U8(r) ? 1 : 0;
    if (v >= 100002) profile.tutorialPromptArmed = ProfileFile_U8(r) ? 1 : 0;
    ProfileProgress_Read(profile.progress, r);
    ProfileVolumes_Read(profile.volumes, r);
    ProfileDisplay_Read(profile, r);
    ProfileOptions_Read(profile.options, r);
    const TeaKey& key = GameFlow_StartupKey();
    // Up to version 100004 there was a single statistics block for all kinds. Versions 100005 to
    // 100007 hold two, single-player and adversarial, and from 100008 the co-op block stands
    // between them. Version 100006, for example, reads two blocks and then neither photo mode nor
    // key bindings.
    if (v <= 100004) {
      Stats_ReadBlock(profile.stats[kStatsAllKinds], key, r);
    } else {
      Stats_ReadBlock(profile.stats[kStatsSinglePlayer], key, r);
      if (v >= 100008) Stats_ReadBlock(profile.stats[kStatsCoop], key, r);
      Stats_ReadBlock(profile.stats[kStatsAdversarial], key, r);
    }
    if (v >= 100007) ProfilePhoto_Read(profile, r);
    if (v >= 100009) KeyBindings_ReadProfileBlock(&r);
    // Overrides whatever the progress block stored for this flag.
    profile.progress.hideAdsOnStartup = 1;
  }
  Profile_ApplyLoaded(profile);
  return known;
}

void ProfileSlot_Write(uint8_t* buffer) {
  // The check word covers the bytes behind the record too, so they are cleared rather than left
  // with old contents.
  std::memset(buffer, 0, kProfileSlotImageSize);
  uint8_t* cursor = buffer;
  // The stream is given 4092 bytes, which leaves the last four for the check word.
  CursorStream w(&cursor, kProfileCheckWordOffset, false);
  Profile_Save(Profile_Get(), w);
  // Must come last: the check word is computed from the bytes written above.
  ProfileImage_Seal(buffer, kProfileSlotImageSize);
}

bool ProfileSlot_Read(const uint8_t* buffer) {
  if (!ProfileImage_CheckOk(buffer, kProfileSlotImageSize)) {
    Console_PrintfNarrow("Profile: the profile image fails its check word");
    // Even a refused image ends in Profile_ApplyLoaded, as Profile_Load does, here with the values
    // the profile already holds.
    Profile_ApplyLoaded(Profile_Get());
    return false;
  }
  MemReadStream r(buffer, kProfileCheckWordOffset);
  // The image has no chunk header, so its 4092 bytes are entered as one body; that gives the
  // bounded reads and the count checks their end.
  ChunkReader_EnterBody(&r, kProfileCheckWordOffset);
  return Profile_Load(Profile_Get(), r);
}
