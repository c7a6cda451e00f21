/*
 * Builds a throwaway directory tree for a test, publishes its two roots through environment
 * variables and removes both when the object dies. Static helpers write, read and lock files by
 * path. The variables and the read denial belong to the whole process, so two live objects would
 * overwrite each other's roots.
 */
#include "tools/testsupport/test_roots.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fs.h"

namespace fs = std::filesystem;

TestRoots::TestRoots() {
  std::string tmpl = (fs::temp_directory_path() / "quillfen-test-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so it needs the string's own writable buffer.
  char* made = mkdtemp(tmpl.data());
  base_ = made ? made : tmpl;
  game_ = base_ + "/game";
  user_ = base_ + "/user";
  fs::create_directories(game_ + "/bin");
  fs::create_directories(user_);
  setenv("QUILLFEN_GAME_ROOT", game_.c_str(), 1);
  setenv("QUILLFEN_USER_ROOT", user_.c_str(), 1);
}

TestRoots::~TestRoots() {
  PlatFs_DenyReadsOf(nullptr);
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  fs::remove_all(base_, ec);
  unsetenv("QUILLFEN_GAME_ROOT");
  unsetenv("QUILLFEN_USER_ROOT");
}

bool TestRoots::MakeUnreadable(const std::string& path) {
  std::error_code ec;
  std::filesystem::permissions(path, std::filesystem::perms::none, ec);
  if (ec) return false;
  // An account that reads files of mode 000 anyway (root) is refused them
  // by the file layer, as any other account is by the kernel.
  std::ifstream probe(path, std::ios::binary);
  // If the probe opens, the mode did not stop this account. The denial acts in the platform file
  // layer only; ReadFile uses ifstream, as the probe does, and would still get through.
  if (probe.is_open()) PlatFs_DenyReadsOf(path.c_str());
  return true;
}

void TestRoots::MakeReadable(const std::string& path) {
  PlatFs_DenyReadsOf(nullptr);
  // Sets mode 0600 whatever the mode was before, and throws if that fails.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

bool TestRoots::WriteFile(const std::string& path, const void* data, size_t size) {
  std::error_code ec;
  // The error is not checked here, since a missing folder makes the open below fail and return
  // false.
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(static_cast<const char*>(data), std::streamsize(size));
  return bool(f);
}

bool TestRoots::WriteGameFile(const std::string& relPath, const void* data, size_t size) const {
  return WriteFile(game_ + "/" + relPath, data, size);
}

// A missing file and an empty one both give an empty string.
std::string TestRoots::ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return {};
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
