// GET /appcast.xml: the update feed, naming one release newer than any build.
#include <QString>

#include "FixtureRoutes.h"

namespace corvane::test::routes {

// The two-argument arg() call fills both markers in one pass, so a percent sign in the version or
// address is not taken for another marker. Every %1 is replaced: for version 99.0.0 the
// enclosure's file name becomes quillory-99.0.0.tar.gz.
std::string appcastXml(const QString& version, const QString& downloadPage) {
    const QString xml = QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>Quillory</title>
    <item>
      <title>Version %1</title>
      <link>%2</link>
      <sparkle:version>%1</sparkle:version>
      <enclosure url="%2/quillory-%1.tar.gz" sparkle:version="%1" length="1024" type="application/octet-stream"/>
    </item>
  </channel>
</rss>
)")
                            .arg(version, downloadPage);
    return xml.toStdString();
}

// Any other method or path gives nullopt, which leaves the request to another area's function.
std::optional<Reply> appcastRoutes(const Request& request) {
    if (request.method != "GET" || request.path != "/appcast.xml") return std::nullopt;
    Reply reply;
    reply.status = 200;
    reply.contentType = "application/rss+xml";
    reply.body = appcastXml(QStringLiteral("99.0.0"), QStringLiteral("https://quillory.app/download"));
    return reply;
}

}  // namespace corvane::test::routes
