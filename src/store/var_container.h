#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace zarn {

// A dictionary of texts by key, filled from a flat XML file of named items and
// written back to one. Each attribute A of an item named N gives the entry
// "A N"; an attribute "value" also gives the entry "N". Keys are case-sensitive.
// Add, GetText, Remove and Save's walk are thread-safe (one recursive lock, held
// while a report is on screen); Load and Save must not run concurrently on one store.
class VarContainer {
  public:
    int Load(const std::string& path);
    int Save(const std::string& path);
    int Add(const std::string& key, const std::string& value);
    // The stored text, valid until the entry is removed; nullptr (after a report)
    // when the key is absent.
    const char* GetText(const std::string& key);
    int32_t GetInt(const std::string& key);
    int SetInt(const std::string& key, int32_t number);
    int Remove(const std::string& key);

  private:
    std::map<std::string, std::string> entries_;
    std::recursive_mutex lock_;
};

}  // namespace zarn
