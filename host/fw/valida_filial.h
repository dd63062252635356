#pragma once
#include <stdexcept>
#include <string>

namespace host {

// A branch refused by ValidaFilial; its message is for the user.
struct EBranchRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The name of the branch `code` when it exists in FILIAL and the operator
// may use it (OPERADOR_FILIAL). A refusal raises EBranchRefused with its
// own message when `raise_on_refusal` is true; otherwise it gives "".
std::string ValidaFilial(const std::string& code, const std::string& operator_code, bool raise_on_refusal);

// The name of a branch by code from FILIAL, or "" when none has it; the
// host reads the session's branch name with it.
std::string BranchName(const std::string& code);

}  // namespace host
