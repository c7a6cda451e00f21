// The two save-slot requests: slot 0 (the profile, through the store's
// 4096-byte slot buffer) and slot 1 (the checkpoint, from the checkpoint
// buffer as it stands).
#pragma once
#include <cstdint>

class ProfileRequest;

// A new request for key 0 or 1; null for any other key.
ProfileRequest* ProfileSlots_CreateRequest(int32_t key);
