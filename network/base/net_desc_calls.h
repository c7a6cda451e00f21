// The calls the network base and the entity core make into the message
// descriptor table of the replication layer, which installs them at
// start-up. Without it a forgotten object changes nothing and packed
// payloads (form 1 of a batch entry) have no descriptor.
//
//   NetMsgDesc_ForgetObject(guid);   // the entity's records are dropped
#pragma once
#include <cstdint>

struct NetMessage;

struct NetDescCalls {
  void (*forgetObject)(uint32_t guid) = nullptr;
  // The structure size of the descriptor the lookup finds; false for none.
  bool (*structureSize)(uint16_t type, uint16_t subtype, uint32_t* size) = nullptr;
  // Decodes `packedBytes` of data into the message's payload by its
  // descriptor; false when none fits.
  bool (*decodePacked)(NetMessage* message, uint32_t packedBytes, const uint8_t* data) = nullptr;
};
// Null restores the defaults.
void NetDescCalls_Install(const NetDescCalls* calls);

// Removes that object's sender and receiver records from every descriptor.
void NetMsgDesc_ForgetObject(uint32_t guid);
bool NetPacked_StructureSize(uint16_t type, uint16_t subtype, uint32_t* size);
bool NetPacked_Decode(NetMessage* message, uint32_t packedBytes, const uint8_t* data);
