#pragma once
// A server engine's C client library, loaded when a connection to that
// engine first needs it rather than with the program: most runs never talk
// to a server, and the client libraries bring half a hundred others with
// them (Kerberos, LDAP, TLS). Kept loaded for the rest of the process, as
// their own threads and handles may outlive any one connection.
#include <string>

namespace host::db {

class ClientLibrary {
 public:
  // `engine` starts the messages as every driver message does; `package`
  // is what the user installs when the library is missing. Throws
  // DatabaseError naming both.
  ClientLibrary(std::string engine, std::string soname, std::string package);

  // The library's function `name`, typed as its header declares it, e.g.
  // function<decltype(PQcancel)>("PQcancel"). Throws DatabaseError when the
  // library has no such function (a version too old).
  template <typename Function>
  Function* function(const char* name) const {
    // dlsym hands out functions as void*; POSIX guarantees the round trip.
    return reinterpret_cast<Function*>(address(name));
  }

 private:
  void* address(const char* name) const;

  std::string engine_;
  std::string soname_;
  std::string package_;
  void* handle_;  // never closed: see above
};

}  // namespace host::db
