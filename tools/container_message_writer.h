// Writes the messages a container entity sends its container object, for
// tests, fuzz seeds and the sample data, independently of the engine's
// records: the 52-byte full-state head with its variable part, and the fixed
// payloads of 152, 184, 195, 196, 197, 198 and 211.
//
//   ContainerFullState s;
//   s.definitionId = 500;
//   s.states = {3551};                                   // "on"
//   std::vector<uint8_t> payload = ContainerMessageWriter_FullState(s);
//
// The fuzz input of `container_message_fuzz` is a list of messages, each
// {u8 type, u8 sender (0 host, 1 this machine, 2 a stranger), u16 length,
// payload}; ContainerMessageWriter_FuzzInput packs one.
#pragma once
#include <cstdint>
#include <vector>

struct ContainerFullState {
  uint32_t definitionId = 0;
  std::vector<uint32_t> states;  // the channel values
  uint8_t savedValueCount = 0;   // size of the pending health list
  float position[3] = {0, 0, 0};
  float rotation[4] = {0, 0, 0, 1};
  float speed = 0;
  uint8_t flags = 0;
  // Variable-part entries: {path, x, y, z, qx, qy, qz, qw} transforms,
  // {path, value} values, {path, lock, 8 values} lock states, mark paths.
  std::vector<std::vector<uint32_t>> transforms, values, locks;
  std::vector<uint32_t> marks;
};

std::vector<uint8_t> ContainerMessageWriter_FullState(const ContainerFullState& s);
std::vector<uint8_t> ContainerMessageWriter_Channels(const uint8_t channels[8]);
std::vector<uint8_t> ContainerMessageWriter_Words(const std::vector<uint32_t>& words);
// 184: position and quaternion.
std::vector<uint8_t> ContainerMessageWriter_Transform(float x, float y, float z, float qx, float qy, float qz, float qw);
// 195: path id and health.
std::vector<uint8_t> ContainerMessageWriter_Health(int32_t pathId, float health);

void ContainerMessageWriter_FuzzInput(std::vector<uint8_t>& out, uint8_t type, uint8_t sender,
                                      const std::vector<uint8_t>& payload);
std::vector<std::vector<uint8_t>> ContainerMessageWriter_FuzzSeeds();
// The snapshot target's inputs: a byte choosing whether a first full state
// made the object (bit 0), then one full state (153) from the host.
std::vector<std::vector<uint8_t>> ContainerMessageWriter_SnapshotSeeds();
