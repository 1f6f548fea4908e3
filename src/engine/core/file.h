// Whole-file reads for the loaders (scenes, sounds, animation clips, headset profiles, demos, input
// scripts), and what is made from files kept for the process until the file changes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace gz {

/// Reads the file at path into out, bytes as they are; false when it cannot be opened.
bool readFile(const std::string& path, std::string& out);

/// A file's size and change time: a file edited since shows another.
struct FileStamp {
  long long size = 0, seconds = 0, nanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};
/// The stamp of the file at path; false when there is none to be had (no file).
bool fileStamp(const std::string& path, FileStamp& out);

/// Values made from files (a parsed model, a clip), kept for the process and shared by its apps
/// and loads: one is made again only once its file shows another stamp. The `most` used last
/// are kept. Any thread.
template <class T>
class KeptByFile {
 public:
  explicit KeptByFile(size_t most) : most_(most) {}
  /// The value kept for key (what it was made from, path among it) while the file at path keeps
  /// its stamp; else make()'s, kept unless the file has no stamp. make runs outside the lock, so
  /// a worker's large file does not hold up the main thread's small one.
  template <class Make>
  std::shared_ptr<const T> get(const std::string& key, const std::string& path, Make make) {
    FileStamp stamp;
    const bool stamped = fileStamp(path, stamp);
    if (stamped) {
      std::lock_guard<std::mutex> lock(m_);
      for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->key == key && it->stamp == stamp) {
          std::rotate(it, it + 1, kept_.end());  // used last goes last
          return kept_.back().value;
        }
    }
    std::shared_ptr<const T> value = make();
    if (!stamped) return value;
    std::lock_guard<std::mutex> lock(m_);
    std::erase_if(kept_, [&](const Entry& e) { return e.key == key; });  // an older file's
    kept_.push_back(Entry{key, stamp, value});
    if (kept_.size() > most_) kept_.erase(kept_.begin());
    return value;
  }

 private:
  struct Entry {
    std::string key;
    FileStamp stamp;
    std::shared_ptr<const T> value;
  };
  std::mutex m_;
  std::vector<Entry> kept_;
  size_t most_;
};

}  // namespace gz
