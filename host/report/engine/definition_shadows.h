#pragma once
// A user's definitions beside the ones a package brings. A package upgrade
// must never hide a definition from anyone: the users' variants keep names
// of their own (definition_files.h), a user's older variant under a name the
// package now ships is renamed, and a user's copy of a shipped definition
// is told apart, with word when the package has since brought a later
// edition of it.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/report/engine/report_definition.h"

namespace host::report {

// What the report list adds to the title of a user's copy.
inline constexpr std::string_view kUserCopyMark = " (sua cópia)";

// The file `definition` stands in for: the one of the same name in the last
// of `folders` before `user_folder`, when `definition` lies in
// `user_folder`; nullopt otherwise.
std::optional<std::filesystem::path> shadowed_definition(std::span<const std::filesystem::path> folders,
                                                         const std::filesystem::path& user_folder,
                                                         const std::filesystem::path& definition);

// A definition's edition, its "revision" key: a shipped definition's goes up
// with every change to it, and a copy keeps the one it was copied from. 0
// when it has none (every copy made before editions were counted).
long long definition_revision(const ReportDefinition& definition);

// The shipped definition that the user's copy `definition` stands in for,
// when that is a later edition than the copy was made from and differs
// from it in more than the edition; nullopt otherwise (also when either
// file cannot be read: the run itself then says why).
std::optional<std::filesystem::path> newer_shipped_definition(std::span<const std::filesystem::path> folders,
                                                              const std::filesystem::path& user_folder,
                                                              const std::filesystem::path& definition);
// "Este relatório é a sua cópia de ...": the warning a run of it gives.
std::string newer_shipped_message(const std::filesystem::path& copy, const std::filesystem::path& shipped);

struct RenamedVariant {
  std::filesystem::path from;
  std::filesystem::path to;  // empty when the rename failed
  std::string title;
  std::string shadowed_title;  // the shipped definition it hid; empty when none
  std::string error;           // why the rename failed
};

// Gives every variant in `user_folder` under a shipped name (<CODE>.<n>.json)
// a user variant's name of its own (<CODE>.u<n>.json, never replacing a
// file), unless it is a copy of the shipped file of its name (the same
// title), which stays and stands in for it. Returns what was renamed (or
// could not be), for the messages.
std::vector<RenamedVariant> adopt_user_variants(std::span<const std::filesystem::path> folders,
                                                const std::filesystem::path& user_folder, std::string_view code);
std::string renamed_message(const RenamedVariant& renamed);

}  // namespace host::report
