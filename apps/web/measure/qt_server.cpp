// Throwaway: Qt HttpServer answering every request with a small JSON body.
#include <QCoreApplication>
#include <QHttpServer>
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QHttpServer server;
  server.route("/event", [] { return QByteArray(R"({"state":"idle","screen":{"focused":"edtDataIni"}})"); });
  server.listen(QHostAddress::LocalHost, static_cast<quint16>(std::atoi(argv[1])));
  return application.exec();
}
