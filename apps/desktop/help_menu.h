#pragma once
// The "Ajuda" menu every desktop program has: the user guide on F1 (the
// nutrition staff's guide, in Portuguese, opened at the screen's section)
// and "Sobre" with the version and the licence.
#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

class QMainWindow;
class QWidget;

namespace desktop {

void add_help_menu(QMainWindow& window);

struct UserGuide {
  QString markdown;
  std::filesystem::path folder;  // where its pictures are
};

// The guide's files, in the order they are looked for.
std::vector<std::filesystem::path> user_guide_candidates();
// The guide's text as Markdown and its folder; nullopt when no candidate can be read.
std::optional<UserGuide> read_user_guide(const std::vector<std::filesystem::path>& candidates);

// Opens the guide window (or says where the guide was looked for).
void show_user_guide(QWidget& parent);
void show_about(QWidget& parent);

}  // namespace desktop
