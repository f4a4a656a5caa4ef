#include "machine/dosfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "machine/machine.h"

namespace {

constexpr unsigned DRIVE_COUNT = 26;
constexpr unsigned DRIVE_C = 3;
// Longer names are refused outright rather than handed to the host.
constexpr size_t MAX_NAME_LENGTH = 4096;

struct Drive {
  bool exists = false;
  std::string root;                  // host folder, without a trailing '/' ("" for "/")
  std::vector<std::string> current;  // current directory, as host names below the root
};

struct DosFs {
  void (*change_hook)() = nullptr;
  unsigned current_drive = DRIVE_C;
  std::array<Drive, DRIVE_COUNT + 1> drives;  // indexed 1 = A: .. 26 = Z:
  unsigned cd_drive = 0;  // 0: none
  DosCdDrive cd;

  DosFs() { drives[DRIVE_C].exists = true; }
};

DosFs& fs() {
  static DosFs state;
  return state;
}

// A DOS name taken apart: its drive and the host names of its components.
struct Resolved {
  unsigned drive = 0;
  std::vector<std::string> components;
  // How many leading components exist on the host (matching stops at the first missing one).
  size_t found = 0;
};

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

std::string join_host(const Drive& drive, const std::vector<std::string>& components,
                      size_t count) {
  std::string path = drive.root;
  for (size_t i = 0; i < count; ++i) {
    path += '/';
    path += components[i];
  }
  return path.empty() ? "/" : path;
}

// The host path of `name` in `dir`.
std::string child_path(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// A folder's state as far as its entries go: adding, removing or renaming one moves its times.
struct FolderStamp {
  dev_t device = 0;
  ino_t inode = 0;
  timespec changed{}, modified{};
  bool operator==(const FolderStamp& o) const {
    return device == o.device && inode == o.inode && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

bool folder_stamp(const std::string& dir, FolderStamp& out) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return false;
  out = {st.st_dev, st.st_ino, st.st_ctim, st.st_mtim};
  return true;
}

// Matches found by reading a folder, kept while the folder stays as it was: a program keeps
// going back to its upper-case start folder, and each step of that path would read a whole
// host folder (the temporary folder can hold thousands of entries).
struct FoundMatch {
  FolderStamp stamp;
  std::string host;
};
std::unordered_map<std::string, FoundMatch>& found_matches() {
  static std::unordered_map<std::string, FoundMatch> matches;
  return matches;
}
constexpr size_t FOUND_MATCHES_KEPT = 4096;

// The host name in `dir` that stands for `name`: the exact name when it exists, else the
// first case-insensitive match in sorted order; empty when there is none.
std::string match_entry(const std::string& dir, const std::string& name) {
  struct stat st;
  if (::lstat(child_path(dir, name).c_str(), &st) == 0) return name;

  std::string key = dir + '\0';
  for (char c : name) key += ascii_lower(c);
  FolderStamp stamp;
  const bool stamped = folder_stamp(dir, stamp);
  auto& kept = found_matches();
  if (stamped) {
    auto found = kept.find(key);
    // The match must still be there: a folder changed twice within its clock's tick keeps
    // its times.
    if (found != kept.end() && found->second.stamp == stamp &&
        ::lstat(child_path(dir, found->second.host).c_str(), &st) == 0)
      return found->second.host;
  }

  std::vector<std::string> matches;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (ascii_iequal(entry, name)) matches.push_back(std::move(entry));
  }
  // No match is never kept: a file made a moment later under another case is found.
  if (matches.empty()) return {};
  std::string host = *std::min_element(matches.begin(), matches.end());
  if (stamped) {
    if (kept.size() >= FOUND_MATCHES_KEPT) kept.clear();
    kept[std::move(key)] = {stamp, host};
  }
  return host;
}

bool resolve(const char* name, Resolved& out) {
  if (name == nullptr) return false;
  size_t length = 0;
  while (length <= MAX_NAME_LENGTH && name[length] != '\0') ++length;
  if (length == 0 || length > MAX_NAME_LENGTH) return false;
  std::string_view text(name, length);

  DosFs& state = fs();
  out.drive = state.current_drive;
  if (text.size() >= 2 && text[1] == ':') {
    char letter = ascii_upper(text[0]);
    if (letter < 'A' || letter > 'Z') return false;
    out.drive = static_cast<unsigned>(letter - 'A' + 1);
    text.remove_prefix(2);
  }
  const Drive& drive = state.drives[out.drive];
  if (!drive.exists) return false;
  if (out.drive == state.cd_drive && state.cd.disc_present && !state.cd.disc_present()) return false;

  bool absolute = !text.empty() && (text[0] == '\\' || text[0] == '/');
  if (!absolute) out.components = drive.current;
  out.found = out.components.size();  // the current directory exists (chdir checked it)

  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find_first_of("\\/", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!out.components.empty()) out.components.pop_back();
      out.found = std::min(out.found, out.components.size());
      continue;
    }
    std::string component(part);
    if (out.found == out.components.size()) {
      std::string host = match_entry(join_host(drive, out.components, out.components.size()),
                                     component);
      if (!host.empty()) {
        component = std::move(host);
        ++out.found;
      }
    }
    out.components.push_back(std::move(component));
  }
  return true;
}

std::string host_path(const Resolved& r) {
  return join_host(fs().drives[r.drive], r.components, r.components.size());
}

std::vector<std::string> split_host(const std::string& path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    if (end > pos) parts.emplace_back(path, pos, end - pos);
    pos = end + 1;
  }
  return parts;
}

void before_change() {
  if (fs().change_hook) fs().change_hook();
}

// The folder that holds the host path, committed to the disk.
int commit_folder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int result = ::fsync(fd);
  ::close(fd);
  return result == 0 ? 0 : -1;
}

}  // namespace

void dosfs_set_change_hook(void (*hook)()) { fs().change_hook = hook; }

void dosfs_init() {
  DosFs& state = fs();
  void (*hook)() = state.change_hook;
  state = DosFs();
  state.change_hook = hook;
  found_matches().clear();
  for (unsigned d = 1; d <= DRIVE_COUNT; ++d) {
    if (d == DRIVE_C) continue;
    char variable[] = "VD_DRIVE_X";
    variable[sizeof variable - 2] = static_cast<char>('A' + d - 1);
    const char* folder = std::getenv(variable);
    if (folder == nullptr || folder[0] == '\0') continue;
    Drive& drive = state.drives[d];
    drive.exists = true;
    drive.root = folder;
    while (!drive.root.empty() && drive.root.back() == '/') drive.root.pop_back();
  }

  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (!ec) state.drives[DRIVE_C].current = split_host(cwd.string());
}

std::string dos_host_path(const std::string& dos_name) {
  Resolved r;
  if (!resolve(dos_name.c_str(), r)) return {};
  return host_path(r);
}

void dosfs_set_cd_drive(unsigned drive, const std::string& folder, DosCdDrive hooks) {
  DosFs& state = fs();
  if (drive < 1 || drive > DRIVE_COUNT || drive == DRIVE_C) return;
  Drive& d = state.drives[drive];
  d = Drive{};
  d.exists = true;
  d.root = folder;
  while (!d.root.empty() && d.root.back() == '/') d.root.pop_back();
  state.cd_drive = drive;
  state.cd = hooks;
}

bool dos_exists(const char* name) {
  Resolved r;
  if (!resolve(name, r) || r.found != r.components.size()) return false;
  struct stat st;
  return ::stat(host_path(r).c_str(), &st) == 0;
}

FILE* dos_fopen(const char* name, const char* mode) {
  if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) return nullptr;
  Resolved r;
  if (!resolve(name, r)) return nullptr;
  bool update = false;
  // DOS text mode would translate CR/LF; the host has no such mode.
  std::string host_mode;
  for (const char* m = mode; *m != '\0'; ++m) {
    if (*m == '+') update = true;
    if (*m != 't') host_mode += *m;
  }
  const bool cd = r.drive == fs().cd_drive;
  // A disc is read-only.
  if (cd && (mode[0] != 'r' || update)) return nullptr;

  // Only a regular file opens. Nothing here may wait: a pipe without a writer would block the
  // open for ever, and a device may never end, so the open does not block and the file's kind
  // is taken from what was opened, not from its name (which could change in between).
  if (mode[0] != 'r' || update) before_change();
  int flags = update ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
  if (mode[0] != 'r') flags |= O_CREAT;
  if (mode[0] == 'a') flags |= O_APPEND;
  const int fd = ::open(host_path(r).c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  struct stat st;
  const bool opened = fd >= 0 && ::fstat(fd, &st) == 0;
  if (!opened || !S_ISREG(st.st_mode)) {
    // A folder opened for writing, or a pipe without a reader, fails before it can be looked at.
    const bool not_a_file = opened || errno == EISDIR || errno == ENXIO;
    const int reason = !opened ? (errno == ENXIO ? ENODEV : errno) : S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    if (fd >= 0) ::close(fd);
    if (not_a_file) con_printf("%s is not a file\n", name);
    errno = reason;
    return nullptr;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 ||
      (mode[0] == 'w' && ::ftruncate(fd, 0) != 0)) {
    const int reason = errno;
    ::close(fd);
    errno = reason;
    return nullptr;
  }
  FILE* file = ::fdopen(fd, host_mode.c_str());
  if (!file) {
    const int reason = errno;
    ::close(fd);
    errno = reason;
    return nullptr;
  }
  // Reading a file on the disc moves the drive's head to it.
  if (cd && fs().cd.file_read) fs().cd.file_read();
  return file;
}

int dos_commit(FILE* file, const char* name) {
  Resolved r;
  if (file == nullptr || !resolve(name, r) || r.drive == fs().cd_drive) return -1;
  before_change();
  if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) return -1;
  return commit_folder(host_path(r));
}

int dos_remove(const char* name) {
  Resolved r;
  if (!resolve(name, r) || r.drive == fs().cd_drive) return -1;
  before_change();
  // DOS deletes files only; a directory stays.
  return ::unlink(host_path(r).c_str()) == 0 ? 0 : -1;
}

int dos_mkdir(const char* name) {
  Resolved r;
  if (!resolve(name, r) || r.drive == fs().cd_drive) return -1;
  before_change();
  return ::mkdir(host_path(r).c_str(), 0777) == 0 ? 0 : -1;
}

int dos_rename(const char* from, const char* to) {
  Resolved a, b;
  if (!resolve(from, a) || !resolve(to, b)) return -1;
  if (a.drive != b.drive || a.drive == fs().cd_drive) return -1;
  const std::string old_path = host_path(a), new_path = host_path(b);
  struct stat st;
  if (::stat(old_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  if (::stat(new_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return -1;
  before_change();
  if (::rename(old_path.c_str(), new_path.c_str()) != 0) return -1;
  // What follows a rename may rely on it, so it is on the disk before it counts as done.
  commit_folder(new_path);
  return 0;
}

int dos_chdir(const char* path) {
  Resolved r;
  if (!resolve(path, r)) return -1;
  if (r.found != r.components.size()) return -1;
  struct stat st;
  if (::stat(host_path(r).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  fs().drives[r.drive].current = std::move(r.components);
  return 0;
}

void dos_setdrive(unsigned drive, unsigned* total) {
  if (total != nullptr) *total = DRIVE_COUNT;
  if (drive >= 1 && drive <= DRIVE_COUNT && fs().drives[drive].exists) fs().current_drive = drive;
}

unsigned dos_getdrive() { return fs().current_drive; }

std::string dos_getcwd() {
  const DosFs& state = fs();
  std::string text;
  text += static_cast<char>('A' + state.current_drive - 1);
  text += ":\\";
  const std::vector<std::string>& current = state.drives[state.current_drive].current;
  for (size_t i = 0; i < current.size(); ++i) {
    if (i > 0) text += '\\';
    text += current[i];
  }
  return text;
}
