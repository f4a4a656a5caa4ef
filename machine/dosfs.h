// DOS file names on the host file system. Every file the game opens goes through here.
//
// Drive C: is the host's root; another drive letter X: is the host folder named by the
// setting VD_DRIVE_X (unset: the drive does not exist). Backslashes and slashes both
// separate, doubled separators count once, and each component is matched without regard to
// letter case (an exact match wins; a new file keeps the case it was given). The machine keeps
// its own current drive and a current directory per drive, as DOS does; the host process's
// working directory is never changed.
#pragma once

#include <cstdio>
#include <string>

// Sets the current drive to C: and its directory to the host's working directory, and reads
// the VD_DRIVE_* settings. machine_init calls it.
void dosfs_init();

// Host path for a DOS name (relative names resolve against the current drive and directory).
// Components that do not exist keep their given case; returns "" when the drive does not exist.
std::string dos_host_path(const std::string& dos_name);

// The CD drive: its letter stands for the disc's folder while a disc is in, files there open
// only for reading, and every file opened there tells the drive (its head moves to read it).
struct DosCdDrive {
  bool (*disc_present)() = nullptr;
  void (*file_read)() = nullptr;
};
void dosfs_set_cd_drive(unsigned drive, const std::string& folder, DosCdDrive hooks);
// True when the name stands for an existing file or folder.
bool dos_exists(const char* name);

// Opens a regular file with a C mode ("r", "wb", "a+", "rt"...). Anything else in its place (a
// folder, a device, a pipe) is refused at once, without waiting on it, with the console line
// "<name> is not a file"; errno is then EISDIR for a folder and ENODEV for the rest.
FILE* dos_fopen(const char* name, const char* mode);
// Puts what was written to `file` (opened as `name`) on the disk, with the folder entry that
// names it, before anything that must follow it; 0 on success. DOS calls this committing a file.
int dos_commit(FILE* file, const char* name);
int dos_remove(const char* name);    // 0 on success
int dos_mkdir(const char* name);     // 0 on success
// Renames a file, replacing a file of the new name at once (the old one stays whole until
// then), and commits the folder so that the rename is on the disk when it returns; a folder in
// either place, the CD drive or another drive fails. 0 on success.
int dos_rename(const char* from, const char* to);
int dos_chdir(const char* path);     // 0 on success; may name a drive ("D:\GAMES")
// Tests only: `hook` runs before each change the machine makes to a disk (a file opened for
// writing, committed, renamed or removed, a folder made), so that a test can stop the program
// between any two of them. Null for none.
void dosfs_set_change_hook(void (*hook)());
// Sets the current drive (1 = A:); `total` (may be null) receives the number of drives, 26.
void dos_setdrive(unsigned drive, unsigned* total);
unsigned dos_getdrive();             // 1 = A:
// The current directory of the current drive with its drive letter, like "C:\WORK\DATA".
std::string dos_getcwd();
