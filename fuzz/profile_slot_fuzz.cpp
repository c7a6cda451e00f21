// Arbitrary bytes as a slot-0 profile image: the check word is set so that
// the record itself is read. Seeds: ProfileRecordWriter_FuzzSeeds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/flow/profile/profile.h"
#include "game/flow/profile/profile_save_file.h"
#include "game/flow/profile/profile_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t image[kProfileSlotImageSize] = {};
  std::memcpy(image, data, size < kProfileCheckWordOffset ? size : kProfileCheckWordOffset);
  ProfileImage_Seal(image, kProfileSlotImageSize);
  Profile_InitDefaults();
  ProfileSlot_Read(image);
  return 0;
}
