// Throwaway: cpp-httplib answering every request with a small JSON body.
#include <httplib.h>
#include <cstdlib>
int main(int, char** argv) {
  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(std::atoi(std::getenv("POOL"))); };
  server.set_tcp_nodelay(true);
  server.Post("/event", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(R"({"state":"idle","screen":{"focused":"edtDataIni"}})", "application/json");
  });
  server.listen("127.0.0.1", std::atoi(argv[1]));
}
