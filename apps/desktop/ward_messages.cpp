/*
 * Turns an error text into what the user reads by searching it for known phrases. A table pairs
 * groups of phrases with a Portuguese sentence, and the first group that matches supplies the
 * sentence placed before the original text. The login phrases also serve a separate yes-or-no
 * check.
 */
#include "apps/desktop/ward_messages.h"

#include <span>
#include <string_view>

#include "apps/desktop/qt_text.h"

namespace desktop {

namespace {

struct Explanation {
  // Views of the arrays below, which live as long as the program; a temporary list here would
  // dangle.
  std::span<const std::string_view> signs;  // any of them, as the engines word it
  const char* sentence;
};

// Both lost-connection errors thrown in threaded_connection.cpp contain this phrase, so the
// wording must change in both places together.
constexpr std::string_view kLostSigns[] = {"the connection to the database was lost and could not be made again"};
constexpr std::string_view kOperatorSigns[] = {"named in the settings is not the one"};
// A text with "connection to server at" and "password authentication failed" gets the login
// sentence, because that group stands earlier in the table.
constexpr std::string_view kReachSigns[] = {"could not connect to server",
                                            "Connection refused",
                                            "Is the server running",
                                            "connection to server at",
                                            "Unable to complete network request",
                                            "could not translate host name",
                                            "timeout expired"};
constexpr std::string_view kCancelSigns[] = {": cancelled (running:", ": cancelled"};

// A server's words for a refused login or password.
constexpr std::string_view kLoginSigns[] = {
    "password authentication failed", "Your user name and password are not defined",
    "authentication failed",          "Login failed",
    "no password supplied",           "fe_sendauth"};

// The first that matches explains: a lost connection's reason may hold a
// refused connect's words too.
const Explanation kExplanations[] = {
    {kLostSigns,
     "A conexão com o banco de dados caiu e não pôde ser refeita. Verifique a rede e se o servidor está no ar, "
     "e tente de novo."},
    {kLoginSigns, "O servidor recusou o usuário ou a senha do banco de dados. Confira-os e tente de novo."},
    {kOperatorSigns,
     "O operador das configurações não é o do usuário que entrou no banco de dados. Peça ao suporte que "
     "corrija as configurações."},
    {kReachSigns, "Não foi possível conectar ao banco de dados. Verifique a rede e se o servidor está no ar."},
    {kCancelSigns, "A consulta ao banco de dados foi cancelada."},
};

}  // namespace

// Looks at the login phrases alone, so it can be true even where ward_message picks the
// lost-connection sentence.
bool login_refused(const std::string& text) {
  for (const std::string_view sign : kLoginSigns)
    if (text.find(sign) != std::string::npos) return true;
  return false;
}

QString ward_message(const std::string& text) {
  for (const Explanation& explanation : kExplanations) {
    for (const std::string_view sign : explanation.signs) {
      // The search is case-sensitive and matches anywhere in the text.
      if (text.find(sign) != std::string::npos)
        return QString::fromUtf8(explanation.sentence) + QStringLiteral("\n\n") + qt_text(text);
    }
  }
  // No phrase matched, as with an empty text: no sentence is added.
  return qt_text(text);
}

}  // namespace desktop
