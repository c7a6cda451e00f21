// The link chain's include check.
//
//   orvex_include_chain ROOT           # check; exit 1 when a file reaches up the chain
//   orvex_include_chain --list ROOT    # print the chain: place, library, its folders
//
// The chain is the order of the add_subdirectory() lines in ROOT/CMakeLists.txt:
// a folder whose CMakeLists.txt calls orvex_library(NAME ...) puts NAME at the
// next place; a folder whose CMakeLists.txt calls target_sources(NAME ...) adds
// its files to NAME, which must already be listed. Other folders with a
// CMakeLists.txt of their own (programs, tests, test support) are outside the
// chain and are not checked. A file belongs to the deepest folder above it that
// has a CMakeLists.txt; files below a tests/ folder belong to test executables
// and are not checked either.
//
// Every "quoted" include of a library's source or header is resolved from ROOT
// (then from the file's own folder); a header of a library later in the chain
// is a fault: the earlier library cannot link what the header declares, and a
// call from it to a later library goes through a seam (see docs/seams.md).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Library {
  std::string name;
  std::vector<std::string> folders;
  // Every name the library's CMakeLists.txt links (PUBLIC_DEPS, DEPS and
  // target_link_libraries of the library).
  std::vector<std::string> links;
};

struct Chain {
  std::vector<Library> libraries;
  // Folder (relative to the root, "" never) -> place in the chain, or -1 for a
  // folder with a CMakeLists.txt of its own outside the chain.
  std::map<std::string, int> folder_place;
};

std::string ReadFile(const fs::path& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = static_cast<bool>(in);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The CMake text without its comments.
std::string StripCMakeComments(const std::string& text) {
  std::string out;
  bool comment = false;
  for (char c : text) {
    if (c == '\n') comment = false;
    if (c == '#') comment = true;
    if (!comment) out += c;
  }
  return out;
}

// The arguments of every call of `command(NAME ...` in the text.
std::vector<std::vector<std::string>> CallsOf(const std::string& text, const std::string& command,
                                              const std::string& name) {
  std::vector<std::vector<std::string>> out;
  const std::string open = command + "(";
  for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) continue;
    const size_t close = text.find(')', at);
    std::istringstream words(text.substr(at + open.size(), close == std::string::npos ? std::string::npos
                                                                                       : close - at - open.size()));
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    if (!args.empty() && args[0] == name) out.push_back(args);
  }
  return out;
}

// The first argument of every call of `command(` in the text, in order.
std::vector<std::string> FirstArguments(const std::string& text, const std::string& command) {
  std::vector<std::string> out;
  const std::string open = command + "(";
  for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) continue;
    size_t begin = at + open.size();
    while (begin < text.size() && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    size_t end = begin;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != ')') ++end;
    if (end > begin) out.push_back(text.substr(begin, end - begin));
  }
  return out;
}

bool LoadChain(const fs::path& root, Chain* chain) {
  bool ok = false;
  const std::string top = StripCMakeComments(ReadFile(root / "CMakeLists.txt", &ok));
  if (!ok) {
    std::fprintf(stderr, "include_chain: no CMakeLists.txt in %s\n", root.c_str());
    return false;
  }
  std::map<std::string, int> place_of;
  for (const std::string& folder : FirstArguments(top, "add_subdirectory")) {
    const std::string text = StripCMakeComments(ReadFile(root / folder / "CMakeLists.txt", &ok));
    if (!ok) {
      std::fprintf(stderr, "include_chain: %s/CMakeLists.txt cannot be read\n", folder.c_str());
      return false;
    }
    const std::vector<std::string> defined = FirstArguments(text, "orvex_library");
    const std::vector<std::string> added = FirstArguments(text, "target_sources");
    if (!defined.empty()) {
      place_of[defined[0]] = static_cast<int>(chain->libraries.size());
      chain->folder_place[folder] = static_cast<int>(chain->libraries.size());
      chain->libraries.push_back(Library{defined[0], {folder}, {}});
    } else if (!added.empty()) {
      auto it = place_of.find(added[0]);
      if (it == place_of.end()) {
        std::fprintf(stderr, "include_chain: %s adds sources to %s before the library is listed\n",
                     folder.c_str(), added[0].c_str());
        return false;
      }
      chain->folder_place[folder] = it->second;
      chain->libraries[it->second].folders.push_back(folder);
    }
    const std::string& owner = !defined.empty() ? defined[0] : !added.empty() ? added[0] : std::string();
    if (owner.empty()) continue;
    std::vector<std::string>& links = chain->libraries[place_of[owner]].links;
    for (const char* command : {"orvex_library", "target_link_libraries"}) {
      for (const std::vector<std::string>& args : CallsOf(text, command, owner)) {
        links.insert(links.end(), args.begin() + 1, args.end());
      }
    }
  }
  // Every other folder with a CMakeLists.txt of its own cuts its files off the
  // library of the folder above it.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string rel = fs::relative(it->path(), root).generic_string();
    if (it->is_directory() && (rel == "build" || rel.rfind(".", 0) == 0)) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->path().filename() != "CMakeLists.txt") continue;
    const std::string folder = fs::relative(it->path().parent_path(), root).generic_string();
    if (folder != "." && chain->folder_place.count(folder) == 0) chain->folder_place[folder] = -1;
  }
  return true;
}

// The deepest folder above a file (relative to the root) that has a
// CMakeLists.txt of its own; "" for files below a tests/ folder and for files
// of no such folder.
std::string OwnerFolder(const Chain& chain, const std::string& rel) {
  if (rel.find("/tests/") != std::string::npos || rel.rfind("tests/", 0) == 0) return std::string();
  std::string folder = rel;
  for (;;) {
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return std::string();
    folder.resize(slash);
    if (chain.folder_place.count(folder) != 0) return folder;
  }
}

// The place of the library a file (relative to the root) belongs to; -1 when
// it belongs to none.
int PlaceOf(const Chain& chain, const std::string& rel) {
  const std::string folder = OwnerFolder(chain, rel);
  return folder.empty() ? -1 : chain.folder_place.at(folder);
}

// Whether the library at `place` links the later library at `later` itself:
// a back link of a cycle the link line resolves, along which includes are
// allowed (the --list output names every back link).
bool LinksBack(const Chain& chain, size_t place, int later) {
  const std::vector<std::string>& links = chain.libraries[place].links;
  return std::find(links.begin(), links.end(), chain.libraries[later].name) != links.end();
}

// The quoted includes of a file: line number and name.
std::vector<std::pair<int, std::string>> QuotedIncludes(const std::string& text) {
  std::vector<std::pair<int, std::string>> out;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') continue;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) continue;
    const size_t open = line.find('"', at + 7);
    if (open == std::string::npos) continue;
    const size_t close = line.find('"', open + 1);
    if (close == std::string::npos) continue;
    out.emplace_back(number, line.substr(open + 1, close - open - 1));
  }
  return out;
}

int Check(const fs::path& root, const Chain& chain) {
  std::vector<std::string> faults;
  for (size_t place = 0; place < chain.libraries.size(); ++place) {
    for (const std::string& folder : chain.libraries[place].folders) {
      std::vector<fs::path> files;
      for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
        const fs::path& p = entry.path();
        if (entry.is_regular_file() && (p.extension() == ".cpp" || p.extension() == ".h")) files.push_back(p);
      }
      std::sort(files.begin(), files.end());
      for (const fs::path& file : files) {
        const std::string rel = fs::relative(file, root).generic_string();
        if (OwnerFolder(chain, rel) != folder) continue;
        bool ok = false;
        const std::string text = ReadFile(file, &ok);
        for (const auto& [line, name] : QuotedIncludes(text)) {
          fs::path header = root / name;
          if (!fs::is_regular_file(header)) header = file.parent_path() / name;
          if (!fs::is_regular_file(header)) continue;
          const std::string header_rel = fs::relative(fs::weakly_canonical(header), fs::weakly_canonical(root)).generic_string();
          const int header_place = PlaceOf(chain, header_rel);
          if (header_place > static_cast<int>(place) && !LinksBack(chain, place, header_place)) {
            faults.push_back(rel + ":" + std::to_string(line) + ": " + chain.libraries[place].name + " (place " +
                             std::to_string(place + 1) + ") includes " + header_rel + " of " +
                             chain.libraries[header_place].name + " (place " + std::to_string(header_place + 1) +
                             "), later in the link chain");
          }
        }
      }
    }
  }
  for (const std::string& fault : faults) std::printf("%s\n", fault.c_str());
  if (!faults.empty()) {
    std::printf("include_chain: %zu include(s) reach a library later in the chain\n", faults.size());
    return 1;
  }
  std::printf("include_chain: %zu libraries, no include reaches up the chain\n", chain.libraries.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool list = false;
  std::string root;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--list") {
      list = true;
    } else if (root.empty() && !arg.empty() && arg[0] != '-') {
      root = arg;
    } else {
      root.clear();
      break;
    }
  }
  if (root.empty()) {
    std::fprintf(stderr, "usage: orvex_include_chain [--list] ROOT\n");
    return 2;
  }
  Chain chain;
  if (!LoadChain(root, &chain)) return 2;
  if (list) {
    for (size_t place = 0; place < chain.libraries.size(); ++place) {
      std::string folders;
      for (const std::string& f : chain.libraries[place].folders) folders += (folders.empty() ? "" : " ") + f + "/";
      std::printf("%2zu %-34s %s\n", place + 1, chain.libraries[place].name.c_str(), folders.c_str());
    }
    for (size_t place = 0; place < chain.libraries.size(); ++place) {
      for (size_t later = place + 1; later < chain.libraries.size(); ++later) {
        if (LinksBack(chain, place, static_cast<int>(later))) {
          std::printf("back link: %s -> %s\n", chain.libraries[place].name.c_str(), chain.libraries[later].name.c_str());
        }
      }
    }
    return 0;
  }
  return Check(root, chain);
}
