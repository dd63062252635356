/*
 * Connects to the database and asks for a login as long as the server refuses the one it has.
 * connect_with_login runs the caller's function, and on a refusal opens the dialog through
 * ask_login, writes the answer into the caller's settings object and tries again. The loop ends by
 * success, by the user cancelling or by an error of another kind. The dialog stores the user name
 * in the user's settings once it is accepted, while the password goes back only in the answer.
 */
#include "apps/desktop/login_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "apps/desktop/qt_text.h"
#include "apps/desktop/user_settings.h"
#include "apps/desktop/ward_messages.h"

namespace desktop {

namespace {

const QString kRememberedUser = QStringLiteral("login/usuario");

}  // namespace

std::optional<LoginAnswer> ask_login(const QString& where, const std::string& user, const QString& reason,
                                     QWidget* parent) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("loginDialog"));
  dialog.setWindowTitle(QStringLiteral("Entrar no banco de dados"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* intro = new QLabel(QStringLiteral("Informe o usuário e a senha do banco de dados %1.").arg(where), &dialog);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  if (!reason.isEmpty()) {
    auto* refusal = new QLabel(reason, &dialog);
    refusal->setObjectName(QStringLiteral("loginReason"));
    refusal->setWordWrap(true);
    refusal->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(refusal);
  }
  auto* form = new QFormLayout;
  auto* name = new QLineEdit(&dialog);
  name->setObjectName(QStringLiteral("loginUser"));
  auto* password = new QLineEdit(&dialog);
  password->setObjectName(QStringLiteral("loginPassword"));
  password->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("&Usuário"), name);
  form->addRow(QStringLiteral("&Senha"), password);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(&dialog);
  auto* enter = buttons->addButton(QStringLiteral("&Entrar"), QDialogButtonBox::AcceptRole);
  enter->setObjectName(QStringLiteral("loginEnter"));
  // As the default button it answers the Enter key in either field.
  enter->setDefault(true);
  buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole)
      ->setObjectName(QStringLiteral("loginCancel"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);

  QSettings settings = user_settings();
  // A user name given by the caller wins over the remembered one. The focus then goes to the first
  // field still to be filled: the password if there is a name, else the name.
  name->setText(user.empty() ? settings.value(kRememberedUser).toString() : qt_text(user));
  (name->text().isEmpty() ? name : password)->setFocus();
  // Cancelling returns before anything is stored, so the remembered name stays as it was.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  settings.setValue(kRememberedUser, name->text());
  LoginAnswer answer{model_text(name->text()), model_text(password->text())};
  password->clear();
  return answer;
}

bool connect_with_login(host::db::ConnectionSettings& database,
                        const std::function<void(const host::db::ConnectionSettings&)>& connect, QWidget* parent) {
  // The number of attempts has no limit. A start without a password goes: refusal, dialog without
  // a reason, new attempt; if that is refused as well, the dialog comes back with the server's
  // reason.
  for (;;) {
    try {
      connect(database);
      return true;
    } catch (const std::exception& error) {
      // The bare throw passes the original exception on with its own type, so the caller can still
      // tell the failures apart.
      if (database.engine == "sqlite" || !login_refused(error.what())) throw;
      // The first refusal of a start without a password is the server
      // asking for one; after a password it is a wrong one.
      const QString reason = database.password.empty() ? QString() : ward_message(error.what());
      // Without a host name the dialog names the database instead.
      const QString where = qt_text(database.host.empty() ? database.database : database.host);
      auto login = ask_login(where, database.user, reason, parent);
      // Giving up leaves the settings as they were last tried.
      if (!login) return false;
      database.user = std::move(login->user);
      database.password = std::move(login->password);
    }
  }
}

}  // namespace desktop
