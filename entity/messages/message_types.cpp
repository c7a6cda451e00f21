#include "entity/messages/message_types.h"

MessageTypeDescriptor* MessageTypes_Descriptor(uint16_t) { return nullptr; }
uint32_t MessageTypes_Count() { return 0; }
void MessageTypes_Build() {}
void MessageTypes_Destroy() {}
