// The store-platform stand-in's start state and controls, and the login
// name with its test override.
#include "platform/store.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/sys.h"

TEST(PlatStoreTest, DownAndSignedOutUntilToldOtherwise) {
  PlatStore_ResetAll();
  char name[16] = "junk";
  EXPECT_FALSE(PlatStore_IsUp());
  EXPECT_FALSE(PlatStore_SignedIn());
  EXPECT_FALSE(PlatStore_PersonaName(name, sizeof name));
  EXPECT_STREQ(name, "");
  EXPECT_EQ(PlatStore_CurrentGameLanguage(), nullptr);
  PlatStore_ProcessData();
  EXPECT_EQ(PlatStore_ProcessDataCount(), 0u);
  PlatStore_SetUp(true);
  PlatStore_SetSignedIn(true, "A persona name longer than the buffer");
  PlatStore_SetGameLanguage("german");
  PlatStore_SetError(7);
  PlatStore_ProcessData();
  EXPECT_EQ(PlatStore_ProcessDataCount(), 1u);
  EXPECT_TRUE(PlatStore_PersonaName(name, sizeof name));
  EXPECT_EQ(std::strlen(name), sizeof name - 1);
  EXPECT_STREQ(PlatStore_CurrentGameLanguage(), "german");
  EXPECT_EQ(PlatStore_GetError(), 7u);
  EXPECT_EQ(PlatStore_GetError(), 0u);
  PlatStore_ResetAll();
}

TEST(PlatStoreTest, LoginNameOverrideAndCut) {
  char name[8];
  PlatSys_SetLoginNameOverride("someone-long");
  EXPECT_TRUE(PlatSys_LoginName(name, sizeof name));
  EXPECT_STREQ(name, "someone");
  PlatSys_SetLoginNameOverride("");
  EXPECT_FALSE(PlatSys_LoginName(name, sizeof name));
  EXPECT_FALSE(PlatSys_LoginName(name, 0));
  PlatSys_SetLoginNameOverride(nullptr);
}
