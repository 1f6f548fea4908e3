// A SQLite VFS over the default one whose writes fail with SQLITE_FULL while `full` is set: a
// disk that fills up and is freed again, for the store's save-failure paths.
#pragma once

#include <sqlite3.h>

#include <cstring>

namespace gz::test {

// Each opened file is a small wrapper followed in the same block by the default VFS's own file,
// and calls on the wrapper are forwarded to it. Connections opened through this VFS must be closed
// before it is destroyed, since their files point to the object and to its method table.
class FullDiskVfs {
 public:
  /// Installs itself as the default VFS; the previous default comes back on destruction.
  FullDiskVfs() {
    real_ = sqlite3_vfs_find(nullptr);
    // Starting from a copy keeps the default's functions for everything but opening, such as
    // deleting files or checking that they exist.
    vfs_ = *real_;
    vfs_.zName = "gz-full-disk";
    // SQLite allocates this many bytes per file, so it must cover the wrapper and the default's
    // file behind it.
    vfs_.szOsFile = int(sizeof(File)) + real_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = &FullDiskVfs::open;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FullDiskVfs() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
  }
  // The registered pointer and pAppData refer to this very object, so a copy would carry pointers
  // to the wrong one.
  FullDiskVfs(const FullDiskVfs&) = delete;
  FullDiskVfs& operator=(const FullDiskVfs&) = delete;

  // Looked up at each write and sync, so a change also affects files that are already open.
  bool full = false;

 private:
  struct File {
    // Must stay the first member: SQLite passes a pointer to it, which is cast back to File.
    sqlite3_file base;
    FullDiskVfs* owner;
    sqlite3_file* real;
  };
  static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
  static bool isFull(sqlite3_file* f) { return reinterpret_cast<File*>(f)->owner->full; }

  static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags,
                  int* outFlags) {
    auto* self = static_cast<FullDiskVfs*>(vfs->pAppData);
    auto* file = reinterpret_cast<File*>(f);
    // Leaves base.pMethods null, which tells SQLite there is nothing to close unless the wrapper
    // is set up below.
    std::memset(file, 0, sizeof(File));
    file->owner = self;
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    const int rc = self->real_->xOpen(self->real_, name, file->real, flags, outFlags);
    // Tests pMethods and not rc, because SQLite closes a file whose methods are set even when its
    // open failed.
    if (file->real->pMethods) {
      // One table serves all files and is refilled at each open; the forwarders find the real
      // methods through the file they are given, not through this table.
      self->methods_ = *file->real->pMethods;
      self->methods_.xClose = [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); };
      self->methods_.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
        return real(f)->pMethods->xRead(real(f), p, n, o);
      };
      self->methods_.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
        // Refused before the real file is touched, so a failed write leaves no partial data.
        return isFull(f) ? SQLITE_FULL : real(f)->pMethods->xWrite(real(f), p, n, o);
      };
      self->methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
        return real(f)->pMethods->xTruncate(real(f), size);
      };
      self->methods_.xSync = [](sqlite3_file* f, int flags) {
        return isFull(f) ? SQLITE_FULL : real(f)->pMethods->xSync(real(f), flags);
      };
      self->methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
        return real(f)->pMethods->xFileSize(real(f), size);
      };
      self->methods_.xLock = [](sqlite3_file* f, int l) {
        return real(f)->pMethods->xLock(real(f), l);
      };
      self->methods_.xUnlock = [](sqlite3_file* f, int l) {
        return real(f)->pMethods->xUnlock(real(f), l);
      };
      self->methods_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return real(f)->pMethods->xCheckReservedLock(real(f), out);
      };
      self->methods_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        return real(f)->pMethods->xFileControl(real(f), op, arg);
      };
      self->methods_.xSectorSize = [](sqlite3_file* f) {
        return real(f)->pMethods->xSectorSize(real(f));
      };
      self->methods_.xDeviceCharacteristics = [](sqlite3_file* f) {
        return real(f)->pMethods->xDeviceCharacteristics(real(f));
      };
      // The shared-memory calls ignore `full`, so the WAL index keeps working while writes to
      // files fail.
      self->methods_.xShmMap = [](sqlite3_file* f, int pg, int sz, int ext, void volatile** p) {
        return real(f)->pMethods->xShmMap(real(f), pg, sz, ext, p);
      };
      self->methods_.xShmLock = [](sqlite3_file* f, int o, int n, int flags) {
        return real(f)->pMethods->xShmLock(real(f), o, n, flags);
      };
      self->methods_.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
      self->methods_.xShmUnmap = [](sqlite3_file* f, int del) {
        return real(f)->pMethods->xShmUnmap(real(f), del);
      };
      self->methods_.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
        return real(f)->pMethods->xFetch(real(f), o, n, p);
      };
      self->methods_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) {
        return real(f)->pMethods->xUnfetch(real(f), o, p);
      };
      file->base.pMethods = &self->methods_;
    }
    return rc;
  }

  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
  sqlite3_io_methods methods_{};
};

}  // namespace gz::test
