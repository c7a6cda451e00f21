// Seeds of the fuzz targets over what other machines and the store send:
// local-network queries and replies, the store's packets, the lobby's game
// data record and events, the votes' messages, chat records for the chat
// box, leaderboard replies, the game's system messages and a checkpoint's
// level conditions. Each is laid out as the sending side writes it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The datagram checksum of the transport (the folded hash of the bytes
// after the checksum's own field).
uint16_t SampleSeeds_NetChecksum(const uint8_t* bytes, size_t length);

std::vector<std::vector<uint8_t>> SampleSeeds_LanDiscovery();
std::vector<std::vector<uint8_t>> SampleSeeds_StorePackets();
std::vector<std::vector<uint8_t>> SampleSeeds_LobbyEvents();
std::vector<std::vector<uint8_t>> SampleSeeds_VoteMessages();
std::vector<std::vector<uint8_t>> SampleSeeds_ChatFeed();
std::vector<std::vector<uint8_t>> SampleSeeds_LeaderboardEntries();
std::vector<std::vector<uint8_t>> SampleSeeds_GameSystemMessages();
std::vector<std::vector<uint8_t>> SampleSeeds_LevelAchievementState();
