// The update check against a real HTTP server on 127.0.0.1, started by the test: nothing here
// ever leaves the machine.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <vector>

#include "gui/shell/message_boxes.h"
#include "gui/shell/update_check.h"
#include "gui_test_app.h"

namespace vantric {
namespace {

// Answers GET requests from a table of path -> (status, body); unknown paths get 404. A silent
// server accepts connections and never answers.
class LocalHttpServer {
public:
    // A Page left at its default status is sent as a success; the 404 answer is the same struct
    // with another number.
    struct Page {
        int status = 200;
        QByteArray body;
    };

    // Port 0 lets the system pick a free port, so test processes running side by side don't
    // collide; url() reads the chosen number back. The lambda captures this, so the object must
    // stay where it was built.
    explicit LocalHttpServer(bool silent = false) : silent_(silent) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { accept(); });
    }

    // Registering a path again replaces its page. Register before the request goes out, because
    // the table is read at answer time.
    void serve(const QString& path, QByteArray body, int status = 200) { pages_[path] = {status, std::move(body)}; }
    // The path follows the port directly, so it must begin with a slash, as in "/v0.txt".
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }

private:
    void accept() {
        // One signal may stand for several waiting connections, so the loop runs until
        // nextPendingConnection() returns null.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // Sockets are children of the server; a silent server just leaves them open.
            if (silent_) continue;
            // Naming the socket as context ends this connection when the socket is destroyed, so
            // the captured pointer is not used after that.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // A request can arrive in several pieces. They gather here until the blank line
                // that ends the headers, and nothing is answered before it.
                request_ += socket->readAll();
                if (!request_.contains("\r\n\r\n")) return;
                // For "GET /v0.txt HTTP/1.1" the pieces between spaces are GET, /v0.txt and the
                // rest, so index 1 is the path.
                const QString path = QString::fromLatin1(request_.split(' ').value(1));
                // The buffer belongs to the server, not to one socket. It must be emptied for the
                // next request, and two requests arriving at the same time would mix.
                request_.clear();
                const Page page = pages_.value(path, Page{404, "not here"});
                const QByteArray reason = page.status == 200 ? "OK" : "Not Found";
                // Content-Length counts bytes, not characters, so a body with multi-byte UTF-8 is
                // still announced correctly.
                socket->write("HTTP/1.1 " + QByteArray::number(page.status) + " " + reason +
                              "\r\nContent-Type: text/plain\r\nContent-Length: " +
                              QByteArray::number(page.body.size()) + "\r\nConnection: close\r\n\r\n" + page.body);
                // Closes only after the pending bytes are written, so the reply is not cut short.
                socket->disconnectFromHost();
            });
        }
    }

    QTcpServer server_;
    bool silent_;
    QMap<QString, Page> pages_;
    QByteArray request_;
};

// Records every box instead of showing it, answering questions with `answer`.
struct Boxes {
    struct Shown {
        MessageKind kind;
        QString title;
        QString text;
    };
    std::vector<Shown> shown;
    // Refusal is the default, so a test that sets nothing gets the declined outcome when a
    // question appears.
    int answer = VANTRIC_NO;

    // The callback holds a pointer to this Boxes and reads answer when a box is shown. Declare the
    // Boxes before the ScopedDialogSeam that uses it, so that it is destroyed later.
    DialogSeam seam() {
        DialogSeam s;
        s.message = [this](MessageKind kind, const QString& title, const QString& text) {
            shown.push_back({kind, title, text});
            return answer;
        };
        return s;
    }
};

class UpdateCheck : public ::testing::Test {
protected:
    // Sockets and dialogs need the application object, so it is created before a test body builds
    // its server.
    void SetUp() override { test::gui_test_app(); }
};

// The running version is 3.0.17. A readable first line has four dot-separated parts, the last of
// which may be empty: "3.0.18." is accepted, "3.1.0" is not. Numbers are compared from the left,
// so 2.9.99 is older despite its 99, and a suffix on an equal number, as in 3.0.17.x, does not
// make it newer.
TEST_F(UpdateCheck, version_file_cases_from_a_local_server) {
    LocalHttpServer server;
    struct Case {
        const char* file;
        std::optional<QString> offered;  // release line of the message, or no newer release
        bool readable;                   // false: the check itself failed
    };
    const Case cases[] = {
        {"3.0.18.\n", QStringLiteral("Version 3.0.18 available"), true},
        {"4.0.0.x\n", QStringLiteral("Version 4.0.0 x available"), true},
        {"3.1.0.beta\nnotes\n", QStringLiteral("Version 3.1.0 beta available"), true},
        {"3.0.17.x\n", std::nullopt, true},
        {"2.9.99.x\n", std::nullopt, true},
        {"3.1.0\n", std::nullopt, false},
        {"3.1.x.y\n", std::nullopt, false},
        {"", std::nullopt, false},
        {"\xff\xfe"
         "4.0.0.x",
         std::nullopt, false},  // not UTF-8
    };
    int n = 0;
    for (const Case& c : cases) {
        // A path per case, /v0.txt, /v1.txt and so on, keeps a case from being answered with
        // another's page.
        const QString path = QStringLiteral("/v%1.txt").arg(n++);
        server.serve(path, c.file);
        const VersionCheck check = check_version(server.url(path));
        SCOPED_TRACE(c.file);
        // An empty failure means the check worked. Up to date is therefore an empty failure
        // together with no message, which the two expectations tell apart from a broken check.
        EXPECT_EQ(check.failure.isEmpty(), c.readable) << check.failure.toStdString();
        // This has to stop the test on a mismatch, because the message is dereferenced below.
        ASSERT_EQ(check.newer_message.has_value(), c.offered.has_value());
        if (c.offered) {
            EXPECT_EQ(*check.newer_message, "Currently running Version 3.0.17\n\n" + *c.offered);
        }
    }
}

TEST_F(UpdateCheck, manual_check_offers_a_newer_release_and_reports_the_answer) {
    LocalHttpServer server;
    server.serve("/current_release_version.txt", "3.1.0.beta\n");
    const QUrl url = server.url("/current_release_version.txt");
    for (const int answer : {VANTRIC_NO, VANTRIC_YES}) {
        Boxes boxes;
        boxes.answer = answer;
        ScopedDialogSeam seam(boxes.seam());
        // The second argument marks a check the user asked for; the silent test further down
        // passes false.
        const UpdateOutcome outcome = check_for_update(nullptr, true, url);
        EXPECT_EQ(outcome, answer == VANTRIC_YES ? UpdateOutcome::download_accepted : UpdateOutcome::declined);
        // One question and nothing after it, whatever the answer.
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].kind, MessageKind::yes_no);
        EXPECT_EQ(boxes.shown[0].title, "Newer Version Available");
        EXPECT_EQ(boxes.shown[0].text,
                  "Currently running Version 3.0.17\n\nVersion 3.1.0 beta available\n\n"
                  "Exit Vantric and open website to download newer version?");
    }
}

TEST_F(UpdateCheck, manual_check_tells_up_to_date_apart_from_a_failed_check) {
    LocalHttpServer server;
    server.serve("/same.txt", "3.0.17.\n");
    server.serve("/three.txt", "3.1.0\n");

    Boxes up_to_date;
    {
        // The inner block ends this seam before the failure cases install their own.
        ScopedDialogSeam seam(up_to_date.seam());
        EXPECT_EQ(check_for_update(nullptr, true, server.url("/same.txt")), UpdateOutcome::up_to_date);
    }
    ASSERT_EQ(up_to_date.shown.size(), 1u);
    EXPECT_EQ(up_to_date.shown[0].kind, MessageKind::information);
    EXPECT_EQ(up_to_date.shown[0].title, "No Newer Version Found");
    EXPECT_EQ(up_to_date.shown[0].text, "You are running the most current version available");

    // A 404, an unreadable file and a port nobody listens on are failures, never "most current".
    QTcpServer closed;
    // Listening briefly on port 0 yields a port number that is free. The URL has to be built
    // before close(), since serverPort() returns 0 once the server stops listening.
    closed.listen(QHostAddress::LocalHost, 0);
    const QUrl nobody(QStringLiteral("http://127.0.0.1:%1/x.txt").arg(closed.serverPort()));
    closed.close();
    for (const QUrl& url : {server.url("/missing.txt"), server.url("/three.txt"), nobody}) {
        SCOPED_TRACE(url.toString().toStdString());
        Boxes failed;
        ScopedDialogSeam seam(failed.seam());
        EXPECT_EQ(check_for_update(nullptr, true, url), UpdateOutcome::check_failed);
        ASSERT_EQ(failed.shown.size(), 1u);
        EXPECT_EQ(failed.shown[0].kind, MessageKind::warning);
        EXPECT_EQ(failed.shown[0].title, "Check for updates");
        EXPECT_TRUE(failed.shown[0].text.startsWith("The check for updates could not be completed.\n\n"));
        EXPECT_FALSE(failed.shown[0].text.contains("most current"));
        // The fixed sentence and its two line feeds take 47 characters, so passing 50 needs at
        // least four characters of reason.
        EXPECT_GT(failed.shown[0].text.size(), 50);  // a reason follows the first sentence
    }
}

TEST_F(UpdateCheck, silent_check_shows_nothing_unless_a_newer_release_exists) {
    LocalHttpServer server;
    server.serve("/same.txt", "3.0.17.\n");
    server.serve("/newer.txt", "3.0.18.\n");
    struct Case {
        QString path;
        UpdateOutcome outcome;
        std::size_t boxes;
    };
    // A silent check still returns its real outcome, even for the 404, and only the boxes are held
    // back. The newer release ends as declined because Boxes answers no by default.
    const Case cases[] = {
        {"/same.txt", UpdateOutcome::up_to_date, 0},
        {"/missing.txt", UpdateOutcome::check_failed, 0},
        {"/newer.txt", UpdateOutcome::declined, 1},
    };
    for (const Case& c : cases) {
        Boxes boxes;
        ScopedDialogSeam seam(boxes.seam());
        EXPECT_EQ(check_for_update(nullptr, false, server.url(c.path)), c.outcome);
        EXPECT_EQ(boxes.shown.size(), c.boxes) << c.path.toStdString();
    }
}

TEST_F(UpdateCheck, an_unresponsive_server_times_out) {
    LocalHttpServer silent(true);
    // The connection itself succeeds here, unlike with the closed port above, so only the limit of
    // 300 milliseconds ends the wait. The message gives it as 0.3 seconds.
    const VersionCheck check = check_version(silent.url("/v.txt"), 300);
    EXPECT_FALSE(check.newer_message.has_value());
    EXPECT_EQ(check.failure, "The web site did not answer within 0.3 seconds.");
}

TEST_F(UpdateCheck, get_webpage_splits_the_decoded_body_at_line_feeds) {
    LocalHttpServer server;
    // The bytes C3 A9 are one é in UTF-8. The closing line feed produces a third, empty line,
    // which is kept.
    server.serve("/page.txt", "caf\xc3\xa9\nline two\n");
    const WebPage page = get_webpage(server.url("/page.txt"));
    ASSERT_EQ(page.status, WebPage::ok);
    EXPECT_EQ(page.lines, QStringList({QString::fromUtf8("café"), "line two", ""}));
    // The same bytes read as Latin-1 are decoded differently, not refused.
    const WebPage latin = get_webpage(server.url("/page.txt"), "ISO-8859-1");
    // Latin-1 gives each byte a character of its own, so C3 and A9 become Ã and © and decoding
    // cannot fail.
    ASSERT_EQ(latin.status, WebPage::ok);
    EXPECT_EQ(latin.lines.value(0), QString::fromUtf8("cafÃ©"));
}

}  // namespace
}  // namespace vantric
