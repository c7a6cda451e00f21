// Each test gets its own temporary game root and user root, named in the
// environment (QUILLFEN_GAME_ROOT, QUILLFEN_USER_ROOT), so CTest can run the
// tests of every executable in parallel. The folders are removed at the end.
#pragma once
#include <string>

#include <gtest/gtest.h>

class TestRoots {
 public:
  TestRoots();
  ~TestRoots();
  const std::string& GameRoot() const { return game_; }
  const std::string& UserRoot() const { return user_; }
  // Writes a file below the game root (folders created); path uses "/".
  bool WriteGameFile(const std::string& relPath, const void* data, size_t size) const;
  bool WriteGameFile(const std::string& relPath, const std::string& bytes) const {
    return WriteGameFile(relPath, bytes.data(), bytes.size());
  }
  // Reads a whole file (absolute path); empty when missing.
  static std::string ReadFile(const std::string& path);
  static bool WriteFile(const std::string& path, const void* data, size_t size);
  // Takes every permission from a file (mode 000). False, with the mode given
  // back, when this account reads it anyway (root): such a test is skipped.
  static bool MakeUnreadable(const std::string& path);
  static void MakeReadable(const std::string& path);

 private:
  std::string base_, game_, user_;
};

// A GoogleTest fixture that owns a TestRoots.
class RootedTest : public ::testing::Test {
 protected:
  TestRoots roots;
};
