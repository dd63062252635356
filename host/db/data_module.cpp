/*
 * Holds one connection behind a mutex, so that a cancel from another thread acts on a connection
 * still held or finds none. Connect opens and wraps the new connection before swapping it in, so a
 * failure in either step leaves the old one in place. The named components only pass their calls
 * on to the module.
 */
#include "host/db/data_module.h"

#include <utility>

namespace host::db {

bool TSharedConnectionLink::Connected() const { return module_->Connected(); }

Connection& TSharedConnectionLink::connection() const { return module_->connection(); }

TdtmDBGeral::TdtmDBGeral()
    : adcGeral(*this, "adcGeral"), dtbGeral(*this, "dtbGeral"), ibtGeral(*this, "ibtGeral", dtbGeral) {}

TdtmDBGeral::~TdtmDBGeral() = default;

void TdtmDBGeral::Connect(const ConnectionSettings& settings) {
  Connect(open_ ? open_(settings) : open_connection(settings));
}

void TdtmDBGeral::OpenConnectionsWith(ConnectionOpener open) { open_ = std::move(open); }

void TdtmDBGeral::Connect(std::unique_ptr<Connection> connection) {
  if (!connection) throw DatabaseError(Name + ": no connection given");
  if (wrap_) connection = wrap_(std::move(connection));
  std::unique_ptr<Connection> old;
  {
    const std::lock_guard lock(mutex_);
    old = std::exchange(connection_, std::move(connection));
  }
}

void TdtmDBGeral::WrapConnections(ConnectionWrapper wrap) {
  wrap_ = std::move(wrap);
  if (!wrap_ || !connection_) return;
  // While the wrapper runs the module holds nothing: a cancel then does nothing, and a wrapper
  // that throws leaves the module unconnected.
  std::unique_ptr<Connection> held;
  {
    const std::lock_guard lock(mutex_);
    held = std::move(connection_);
  }
  std::unique_ptr<Connection> wrapped = wrap_(std::move(held));
  const std::lock_guard lock(mutex_);
  connection_ = std::move(wrapped);
}

void TdtmDBGeral::Disconnect() {
  // Declared before the lock and so destroyed after it is released: closing the connection does
  // not hold up a cancel.
  std::unique_ptr<Connection> old;
  const std::lock_guard lock(mutex_);
  old = std::move(connection_);
}

void TdtmDBGeral::CancelRunning() noexcept {
  const std::lock_guard lock(mutex_);
  if (connection_) connection_->cancel();
}

void TdtmDBGeral::CutRunning() noexcept {
  const std::lock_guard lock(mutex_);
  if (connection_) connection_->cut();
}

Connection& TdtmDBGeral::connection() const {
  if (!connection_) throw DatabaseError("The shared data module " + Name + " is not connected to a database");
  return *connection_;
}

TdtmDBGeral& dtmDBGeral() {
  static TdtmDBGeral instance;
  return instance;
}

}  // namespace host::db
