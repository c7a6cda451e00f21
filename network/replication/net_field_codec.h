// Field codecs: every field type code of a message descriptor packed into
// bits and back, with the change test that decides whether it is sent.
//
//   NetMsgField_Write(field, structure, writers, writerCount);
//   NetMsgField_Read(field, structure, structSize, &reader);
//   if (NetMsgField_HasChanged(field, current + field.offset, sent + field.offset)) ...
//
// A field's value lies at its offset in the payload structure; the field's
// change mode (its flags byte) is 0 complete updates only, 1 any change, 2 a
// change beyond the threshold, 3 an event (sent while not at rest), 4 never
// sent. Every reader decodes a stream that runs out to zeros or the stated
// defaults; nothing reads or writes outside the structure.
#pragma once
#include <cstdint>

#include "entity/objects/services/net_msg_desc.h"

struct BitReader;
struct BitWriter;
struct NetMessage;

// Bytes the field's value occupies in the structure (0 for codes that are
// never sent).
uint32_t NetMsgField_ValueBytes(const NetMsgField& field);

// Writes the value at `value` (NetMsgField_ValueBytes bytes) to one writer.
void NetMsgField_WriteValue(const NetMsgField& field, const uint8_t* value, BitWriter* w);
// Reads one value into `value` (NetMsgField_ValueBytes bytes).
void NetMsgField_ReadValue(const NetMsgField& field, uint8_t* value, BitReader* r);
// The field of the structure to every writer given (the active bundle set).
void NetMsgField_Write(const NetMsgField& field, const uint8_t* structure, uint32_t structSize,
                       BitWriter* const* writers, uint32_t writerCount);
// Reads one field into the structure; a field that does not lie inside the
// structure is read and dropped.
void NetMsgField_Read(const NetMsgField& field, uint8_t* structure, uint32_t structSize, BitReader* r);

// True when the value at `current` is to be sent against `sent`; then
// `sent` takes it (for bit ranges only the range, for strings the whole
// buffer).
bool NetMsgField_HasChanged(const NetMsgField& field, const uint8_t* current, uint8_t* sent);
bool NetMsgField_IntChanged(const NetMsgField& field, const uint8_t* current, const uint8_t* sent);
bool NetMsgField_Vec3Changed(const NetMsgField& field, const uint8_t* current, const uint8_t* sent);
bool NetMsgField_Vec3AxisChanged(const NetMsgField& field, const uint8_t* current, const uint8_t* sent);
bool NetMsgField_QuatChanged(const NetMsgField& field, const uint8_t* current, const uint8_t* sent);

// Answered by NetMsgDesc_ReadFields for an index at or past the field
// count: the entry is broken and the rest of its bundle cannot be read.
constexpr int32_t kNetFieldsBroken = -1;
// Field entries (6-bit index, then the value; 62 ends, 63 brings every
// field but those of mode 4) into the structure (the descriptor's
// structure size), then the resume bit. Answers the fields read.
int32_t NetMsgDesc_ReadFields(const NetMsgDesc* desc, uint8_t* structure, uint8_t* resume, BitReader* r);
// Every field of the message's descriptor in array order from packedBytes
// of data into the message's payload; false without a descriptor or when
// the message's length is not the descriptor's structure size.
bool NetMsgDesc_DecodePacked(NetMessage* message, uint32_t packedBytes, const uint8_t* data);
// Every field of the descriptor in array order: the packed payload form.
// Answers the bytes written, 0 when they do not fit.
uint32_t NetMsgDesc_EncodePacked(const NetMsgDesc* desc, const uint8_t* structure, uint8_t* out, uint32_t capacity);
