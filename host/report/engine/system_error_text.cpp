/*
 * Looks an errno value up in a fixed table of Portuguese texts and joins a reason to a sentence
 * with settled punctuation. A number the table lacks falls back to the C library's text. The two
 * functions don't call each other, and both return new strings.
 */
#include "host/report/engine/system_error_text.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace host::report {
namespace {

// The reasons a user meets when saving, printing or reaching a server.
constexpr std::pair<int, const char*> kReasons[] = {
    {EPERM, "operação não permitida"},
    {ENOENT, "arquivo ou pasta inexistente"},
    {EIO, "erro de entrada e saída"},
    {EACCES, "permissão negada"},
    {EEXIST, "o arquivo já existe"},
    {EXDEV, "a origem e o destino estão em sistemas de arquivos diferentes"},
    {ENOTDIR, "não é uma pasta"},
    {EISDIR, "é uma pasta"},
    {EINVAL, "argumento inválido"},
    {EMFILE, "arquivos abertos demais neste processo"},
    {ENFILE, "arquivos abertos demais no sistema"},
    {EFBIG, "arquivo grande demais"},
    {ENOSPC, "não há espaço livre no dispositivo"},
    {EROFS, "sistema de arquivos somente leitura"},
    {ENAMETOOLONG, "nome de arquivo longo demais"},
    {ENOTEMPTY, "a pasta não está vazia"},
    {EDQUOT, "a cota de disco foi excedida"},
    {ENOMEM, "memória insuficiente"},
    {EBUSY, "dispositivo ou recurso ocupado"},
    {ETIMEDOUT, "o tempo de conexão se esgotou"},
    {ECONNREFUSED, "conexão recusada"},
    {ECONNRESET, "a conexão foi encerrada pelo outro lado"},
    {EHOSTDOWN, "o servidor está fora do ar"},
    {EHOSTUNREACH, "não há rota para o servidor"},
    {ENETUNREACH, "a rede está inacessível"},
    {ENETDOWN, "a rede está fora do ar"},
    {EPIPE, "a conexão foi interrompida"},
};

}  // namespace

std::string system_error_text(int error) {
  for (const auto& [code, text] : kReasons)
    if (code == error) return text;
  // The number leads, so the error can be identified whatever language strerror answers in. Its
  // text is copied at once, since a later strerror call may overwrite it.
  return "erro " + std::to_string(error) + " do sistema: " + std::strerror(error);
}

std::string with_reason(const std::string& sentence, const std::string& reason) {
  std::string text = sentence;
  if (!reason.empty()) {
    std::string trimmed = reason;
    while (!trimmed.empty() && (trimmed.back() == '.' || trimmed.back() == ' ')) trimmed.pop_back();
    // A reason of nothing but dots and spaces adds no colon: "Falhou" with "..." gives "Falhou."
    if (!trimmed.empty()) text += ": " + trimmed;
  }
  // Only the reason is trimmed, so `sentence` has to come without a full stop.
  return text + ".";
}

}  // namespace host::report
