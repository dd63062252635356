#pragma once
// The list form the multi-select search writes and report queries read
// through one bound parameter: every key in single quotes, a quote inside
// a key doubled, keys joined by "," with nothing between ('S01','S02').
// The empty text is the empty list. Because each key is quoted, a query
// can test membership by looking for ,'KEY', in "," || list || "," and no
// key, whatever it holds, can match another.
#include <string>
#include <vector>

namespace host {

std::string EncodeSelectionList(const std::vector<std::string>& keys);
// The keys of a list in that form; text that is not in that form gives the
// keys up to the first malformed entry.
std::vector<std::string> DecodeSelectionList(const std::string& list);

}  // namespace host
