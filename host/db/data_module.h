#pragma once
// The shared data module: the one open database connection of the process,
// reached through the named components that queries point at. The ADO
// connection, the InterBase database and its transaction are thin names
// for that same connection.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "host/db/driver.h"

namespace host::db {

class TdtmDBGeral;

// What the three components share: a name and the module behind it.
class TSharedConnectionLink {
 public:
  TSharedConnectionLink(TdtmDBGeral& module, std::string name) : Name(std::move(name)), module_(&module) {}
  TSharedConnectionLink(const TSharedConnectionLink&) = delete;
  TSharedConnectionLink& operator=(const TSharedConnectionLink&) = delete;

  std::string Name;
  bool Connected() const;
  Connection& connection() const;  // throws DatabaseError when not connected
  TdtmDBGeral& DataModule() const { return *module_; }

 protected:
  ~TSharedConnectionLink() = default;

 private:
  TdtmDBGeral* module_;
};

class TADOConnection final : public TSharedConnectionLink {
 public:
  using TSharedConnectionLink::TSharedConnectionLink;
};

class TIBDatabase final : public TSharedConnectionLink {
 public:
  using TSharedConnectionLink::TSharedConnectionLink;
};

class TIBTransaction final : public TSharedConnectionLink {
 public:
  TIBTransaction(TdtmDBGeral& module, std::string name, TIBDatabase& database)
      : TSharedConnectionLink(module, std::move(name)), DefaultDatabase(&database) {}
  TIBDatabase* DefaultDatabase;
};

class TdtmDBGeral {
 public:
  TdtmDBGeral();
  TdtmDBGeral(const TdtmDBGeral&) = delete;
  TdtmDBGeral& operator=(const TdtmDBGeral&) = delete;
  ~TdtmDBGeral();

  std::string Name{"dtmDBGeral"};
  TADOConnection adcGeral;
  TIBDatabase dtbGeral;
  TIBTransaction ibtGeral;

  // Opens the connection the settings describe. On failure the connection
  // held before, if any, stays as it was.
  void Connect(const ConnectionSettings& settings);
  // Takes a connection opened elsewhere (another driver, a test double).
  void Connect(std::unique_ptr<Connection> connection);
  void Disconnect();
  // Every connection the module takes from now on, and the one it holds,
  // passes through `wrap` first (a front-end that keeps its window's thread
  // off the network wraps them so). An empty function takes them as they
  // come.
  using ConnectionWrapper = std::function<std::unique_ptr<Connection>(std::unique_ptr<Connection>)>;
  void WrapConnections(ConnectionWrapper wrap);
  // Connect(settings) opens through `open` instead of open_connection (a
  // front-end whose engine's client must stay on one thread of its own
  // opens it there). An empty function opens as before.
  using ConnectionOpener = std::function<std::unique_ptr<Connection>(const ConnectionSettings&)>;
  void OpenConnectionsWith(ConnectionOpener open);
  bool Connected() const { return connection_ != nullptr; }
  // Throws DatabaseError when not connected.
  Connection& connection() const;

  // Connection::cancel() and cut() of the connection held now, from any
  // thread (an interrupt's watcher, a progress window's Cancelar): the
  // connection is not dropped while they run.
  void CancelRunning() noexcept;
  void CutRunning() noexcept;

 private:
  mutable std::mutex mutex_;  // guards the swap of connection_ against the cancels
  std::unique_ptr<Connection> connection_;
  ConnectionWrapper wrap_;
  ConnectionOpener open_;
};

// The process-wide instance. It lives in the host_db shared library, so the
// host and the modules it loads see the same one.
TdtmDBGeral& dtmDBGeral();

}  // namespace host::db
