#pragma once
// The page's files, compiled into the program (apps/web/assets/): the
// server never opens a file a request names.
#include <string_view>

namespace web {

struct Asset {
  std::string_view name;  // "app.js"
  std::string_view content_type;
  std::string_view body;
};

// nullptr when no asset has that name.
const Asset* find_asset(std::string_view name);

}  // namespace web
