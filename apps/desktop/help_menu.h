#pragma once
// The "Ajuda" menu every desktop program has: the user guide on F1 (the
// installed README, opened at its desktop part) and "Sobre" with the
// version and the licence.
#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

class QMainWindow;
class QWidget;

namespace desktop {

void add_help_menu(QMainWindow& window);

// The guide's files, in the order they are looked for.
std::vector<std::filesystem::path> user_guide_candidates();
// The guide's text as Markdown; nullopt when no candidate can be read.
std::optional<QString> read_user_guide(const std::vector<std::filesystem::path>& candidates);

// Opens the guide window (or says where the guide was looked for).
void show_user_guide(QWidget& parent);
void show_about(QWidget& parent);

}  // namespace desktop
