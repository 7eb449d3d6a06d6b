/*
 * Fetches a small text file over the network, reads a release number from its first line and
 * offers the user a newer release. Control runs from check_for_update() through check_version() to
 * get_webpage(), and results come back as plain structs, so only the outermost step opens message
 * boxes. Each layer turns a failure of the one below into its own status or text. Leaving the
 * program is a separate last step for the caller.
 */
#include "gui/shell/update_check.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

#include <cstdlib>
#include <memory>

#include "core/settings/constants.h"
#include "core/text/format.h"
#include "core/text/text.h"
#include "core/update/version_check.h"
#include "gui/shell/help_window.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/text_lookup.h"

namespace vantric {

// QStringLiteral takes only a string literal, so the build setting must expand to a quoted string.
QUrl website_url() {
    return QUrl(QStringLiteral(VANTRIC_WEBSITE_URL));
}
QUrl download_url() {
    return QUrl(QStringLiteral(VANTRIC_DOWNLOAD_URL));
}
QUrl default_update_url() {
    return QUrl(QStringLiteral(VANTRIC_UPDATE_URL));
}

WebPage get_webpage(const QUrl& address, const QByteArray& encoding, int timeout_ms) {
    WebPage page;
    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    // Declared after the manager, so the reply is destroyed first, while the manager that made it
    // still exists.
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));

    // The loop ends on whichever comes first, the finished reply or the timer; the reply's own
    // state then tells which it was.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeout_ms);
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);

    // This test comes before the error test because abort() also sets an error, which would turn a
    // timeout into a network error.
    if (!reply->isFinished()) {
        reply->abort();
        page.status = WebPage::timed_out;
        return page;
    }
    // Qt also reports HTTP failures such as 404 here, so the body of an error page is never parsed
    // as a version.
    if (reply->error() != QNetworkReply::NoError) {
        page.status = WebPage::network_error;
        page.error = reply->errorString();
        return page;
    }
    QStringDecoder decoder(encoding.constData());
    if (!decoder.isValid()) {
        page.status = WebPage::undecodable;
        return page;
    }
    // The conversion to QString does the decoding, so hasError() means something only after this
    // line.
    const QString body = decoder(reply->readAll());
    if (decoder.hasError()) {
        page.status = WebPage::undecodable;
        return page;
    }
    page.status = WebPage::ok;
    // A final line feed leaves an empty last entry, and a carriage return before a line feed stays
    // on its line.
    page.lines = body.split(QLatin1Char('\n'));
    return page;
}

VersionCheck check_version(const QUrl& update_url, int timeout_ms) {
    VersionCheck check;
    const WebPage page = get_webpage(update_url, "UTF-8", timeout_ms);
    switch (page.status) {
        case WebPage::ok: break;
        case WebPage::network_error: check.failure = page.error; return check;
        case WebPage::timed_out:
            // Whole seconds are shown as an integer: 5000 ms gives 5, while 2500 ms gives 2.5.
            check.failure = QString::fromStdString(
                format_text(get_text("The web site did not answer within {} seconds."),
                            {timeout_ms % 1000 == 0 ? FormatArg(timeout_ms / 1000) : FormatArg(timeout_ms / 1000.0)}));
            return check;
        case WebPage::undecodable: check.failure = ui_text("The release-version file could not be read."); return check;
    }
    // value(0) gives an empty string when there is no such line, so a missing line takes the
    // parser's failure path below.
    const std::string first_line = page.lines.value(0).toStdString();
    const auto release = parse_release_version(first_line);
    if (!release) {
        check.failure = ui_text("The release-version file could not be read.");
        return check;
    }
    // When the release is not newer, both fields stay empty, which check_for_update() reads as up
    // to date.
    if (is_newer_release(*release, {MAJOR_VERSION, MINOR_VERSION, PATCH_VERSION}))
        check.newer_message = QString::fromStdString(newer_version_message(*release, version_str()));
    return check;
}

UpdateOutcome check_for_update(QWidget* parent, bool report_none, const QUrl& update_url) {
    const VersionCheck check = check_version(update_url);
    if (check.newer_message) {
        const QString question =
            *check.newer_message + "\n\n" + QString::fromStdString(format_text(get_text("exit_download"), {"Vantric"}));
        // Only an explicit Yes counts as acceptance; any other answer is a refusal.
        return query_yes_no(parent, ui_text("Newer Version Available"), question) == VANTRIC_YES
                   ? UpdateOutcome::download_accepted
                   : UpdateOutcome::declined;
    }
    if (!check.failure.isEmpty()) {
        // A failed check must not pass for a successful one that found nothing.
        if (report_none) {
            report_warning(parent, ui_text("Check for updates"),
                           ui_text("The check for updates could not be completed.") + "\n\n" + check.failure);
        }
        return UpdateOutcome::check_failed;
    }
    if (report_none) {
        report_information(parent, ui_text("No Newer Version Found"),
                           ui_text("You are running the most current version available"));
    }
    return UpdateOutcome::up_to_date;
}

void open_download_page_and_exit() {
    // Without a browser the user still learns where the new release is.
    if (!open_in_desktop_browser(download_url())) {
        report_warning(nullptr, ui_text("Newer Version Available"),
                       QString::fromStdString(
                           format_text(get_text("help_no_browser"), {download_url().toString().toStdString()})));
    }
    // std::exit() does not unwind the stack, so objects local to the callers are not destroyed and
    // no code after the call runs.
    std::exit(0);
}

}  // namespace vantric
