// Throwaway: libmicrohttpd answering every request with a small JSON body.
#include <microhttpd.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
static MHD_Result answer(void*, MHD_Connection* connection, const char*, const char*, const char*, const char*,
                         size_t* size, void** state) {
  // The library's first call for a request brings only the headers; a non-null state marks it as
  // seen.
  if (*state == nullptr) {
    *state = connection;
    return MHD_YES;
  }
  // Setting the size to zero reports this piece of the body as consumed; the reply waits for the
  // call that brings none.
  if (*size != 0) {
    *size = 0;
    return MHD_YES;
  }
  static const char body[] = R"({"state":"idle","screen":{"focused":"edtDataIni"}})";
  MHD_Response* response =
      MHD_create_response_from_buffer(sizeof body - 1, const_cast<char*>(body), MHD_RESPMEM_PERSISTENT);
  MHD_Result result = MHD_queue_response(connection, MHD_HTTP_OK, response);
  // Drops only our own reference; the queued response keeps its own until sent.
  MHD_destroy_response(response);
  return result;
}
int main(int, char** argv) {
  MHD_Daemon* daemon =
      MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, std::atoi(argv[1]), nullptr, nullptr, &answer,
                       nullptr, MHD_OPTION_THREAD_POOL_SIZE, 4u, MHD_OPTION_CONNECTION_TIMEOUT, 30u,
                       MHD_OPTION_CONNECTION_MEMORY_LIMIT, size_t{32768}, MHD_OPTION_END);
  if (!daemon) return 1;
  // The daemon's threads do the serving, and returning would end them.
  pause();
}
