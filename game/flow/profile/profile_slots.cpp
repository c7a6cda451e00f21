/*
 * Connects the two save slots to their data: the profile request packs and unpacks a whole image
 * in a buffer lent by the store, while the checkpoint request offers a buffer of its own, which is
 * how the store tells them apart.
 */
#include "game/flow/profile/profile_slots.h"

#include "game/flow/checkpoint.h"
#include "game/flow/profile/checkpoint_slot.h"
#include "game/flow/profile/profile.h"
#include "game/flow/profile/profile_save_file.h"
#include "game/flow/profile/profile_store.h"

namespace {

class ProfileSlotRequest : public ProfileRequest {
 public:
  void WriteImage(uint8_t* memory, uint32_t size) override {
    // A smaller buffer is left untouched.
    if (size >= kProfileSlotImageSize) ProfileSlot_Write(memory);
  }
  bool ReadImage(const uint8_t* memory, uint32_t size) override {
    return size >= kProfileSlotImageSize && ProfileSlot_Read(memory);
  }
};

class CheckpointSlotRequest : public ProfileRequest {
 public:
  bool ApplyImage() override { return CheckpointSlot_Apply(this); }
  MemoryStream* OwnBuffer() override { return Checkpoint_Buffer(); }
};

}  // namespace

// The request is allocated here and the caller must delete it.
ProfileRequest* ProfileSlots_CreateRequest(int32_t key) {
  ProfileRequest* r = nullptr;
  if (key == 0) {
    r = new ProfileSlotRequest;
    r->data = &Profile_Get();
  } else if (key == 1) {
    r = new CheckpointSlotRequest;
    r->data = Checkpoint_Buffer();
  } else {
    return nullptr;
  }
  r->key = key;
  return r;
}
