/*
 * Writes keys as a quoted, comma-separated list and reads it back; doubled quotes let a key hold
 * commas and quotes.
 */
#include "host/fw/selection_list.h"

namespace host {

std::string EncodeSelectionList(const std::vector<std::string>& keys) {
  std::string out;
  for (const auto& key : keys) {
    // Even an empty key writes two quotes, so out is empty only before the first key.
    if (!out.empty()) out += ',';
    out += '\'';
    for (char c : key) {
      out += c;
      // The key a'b is written 'a''b'.
      if (c == '\'') out += '\'';
    }
    out += '\'';
  }
  return out;
}

std::vector<std::string> DecodeSelectionList(const std::string& list) {
  std::vector<std::string> keys;
  std::size_t i = 0;
  while (i < list.size()) {
    if (list[i] != '\'') break;
    ++i;
    std::string key;
    bool closed = false;
    while (i < list.size()) {
      if (list[i] == '\'') {
        if (i + 1 < list.size() && list[i + 1] == '\'') {
          key += '\'';
          i += 2;
          continue;
        }
        ++i;
        closed = true;
        break;
      }
      key += list[i++];
    }
    // Malformed input ends decoding but keeps the keys already read: 'a','b gives just a.
    if (!closed) break;
    keys.push_back(std::move(key));
    if (i < list.size()) {
      if (list[i] != ',') break;
      ++i;
    }
  }
  return keys;
}

}  // namespace host
