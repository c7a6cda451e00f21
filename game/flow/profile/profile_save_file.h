// The stored form of the profile (save slot 0): a 4096-byte image holding
// one versioned profile record, zeros after it, and a check word in its last
// four bytes. Every block of the record begins with its own version word,
// and the readers accept every older version, so profiles written by earlier
// releases load into the current record.
//
//   uint8_t image[kProfileSlotImageSize] = {};
//   ProfileSlot_Write(image);              // record version 100009, sealed
//   if (!ProfileSlot_Read(image)) ...      // check word or record refused
//
// Main thread only.
#pragma once
#include <cstdint>

class ChunkReader;
using ChunkWriter = ChunkReader;
struct Profile;

// Writes the record of version 100009.
void Profile_Save(const Profile& profile, ChunkWriter& writer);
// Reads one record; true when its version lies in 100000..100009. Whatever
// the outcome, Profile_ApplyLoaded runs afterwards.
bool Profile_Load(Profile& profile, ChunkReader& reader);
// The slot-0 image: the profile's record over the first 4092 bytes of the
// (zeroed) buffer, then the check word.
void ProfileSlot_Write(uint8_t* buffer);
// Checks the check word (false without parsing when it matches neither
// form), then reads the record from the first 4092 bytes.
bool ProfileSlot_Read(const uint8_t* buffer);
