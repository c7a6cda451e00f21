/*
 * Describes an animation request to a state message descriptor. Four fields go through the
 * service's adder relative to a field base, and the flags word follows as a record built by hand.
 */
#include "animation/assets/anim_request_fields.h"

#include <cstddef>

#include "animation/assets/object_anim_component.h"
#include "entity/objects/services/net_msg_desc.h"

static_assert(sizeof(AnimRequest) == 40 && offsetof(AnimRequest, assetId) == 4 &&
                  offsetof(AnimRequest, position) == 8 && offsetof(AnimRequest, rotation) == 20 &&
                  offsetof(AnimRequest, flags) == 36,
              "the descriptor's fields follow the request's layout");

void NetMsgDesc_AddAnimRequestFields(NetMsgDesc* desc) {
  NetMsgDescService* s = NetMsgDescService_Get();
  s->SetFieldBase(kAnimRequestFieldsOffset);
  s->AddField(desc, kNetFieldFloat, offsetof(AnimRequest, startTime), 32, 1, 1, 0.0f, 0.0f);
  s->AddField(desc, kNetFieldInt32, offsetof(AnimRequest, assetId), 32, 1, 1, 0.0f, 0.0f);
  // Stored squared: 1e-4.
  s->AddField(desc, kNetFieldPosition, offsetof(AnimRequest, position), 96, 1, 1, 0.01f, 0.0f);
  s->AddField(desc, kNetFieldQuaternion, offsetof(AnimRequest, rotation), 128, 1, 1, 0.01f, 0.0f);
  // The base goes back to 0 before the flags, because whoever adds fields next counts on absolute
  // offsets.
  s->SetFieldBase(0);
  // The flags as a bit group, which the adder cannot express: bits 0, 1
  // and 2 of the word, one bit a group.
  NetMsgField flags;
  flags.typeCode = kNetFieldBitGroup;
  // A hand-built record carries its absolute offset: 52 + 36 = byte 88 of the message record.
  flags.offset = uint16_t(kAnimRequestFieldsOffset + offsetof(AnimRequest, flags));
  flags.storageBits = 32;
  // The sum of the three group widths below, out of 32 stored bits.
  flags.wireBits = 3;
  flags.flags = 1;
  flags.length = 32;
  flags.groupWidths[0] = flags.groupWidths[1] = flags.groupWidths[2] = 1;
  s->AddRecord(desc, flags);
}
