#pragma once
// The check for a newer release on the program's web site, on request and at start-up.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QWidget;

namespace vantric {

// Build settings: where the program lives on the web.
QUrl website_url();
QUrl download_url();
QUrl default_update_url();

// An unresponsive network must not hold up start-up for long.
inline constexpr int UPDATE_TIMEOUT_MS = 5000;

struct WebPage {
    enum Status { ok, network_error, timed_out, undecodable };
    Status status = network_error;
    QStringList lines;  // the body split at line feeds, when ok
    QString error;      // the network layer's own description, for network_error
};

// One blocking HTTP GET of `address` (user input is held back while it runs). The body is
// decoded with `encoding` and split at line feeds.
WebPage get_webpage(const QUrl& address, const QByteArray& encoding = "UTF-8", int timeout_ms = UPDATE_TIMEOUT_MS);

struct VersionCheck {
    std::optional<QString> newer_message;  // present when a newer release exists
    QString failure;                       // why the check could not be completed; empty when it was
};

// Reads the release-version file at `update_url` and compares it with the running version.
VersionCheck check_version(const QUrl& update_url = default_update_url(), int timeout_ms = UPDATE_TIMEOUT_MS);

enum class UpdateOutcome { up_to_date, check_failed, declined, download_accepted };

// Runs the check and talks to the user: offers a newer release (Yes/No); with `report_none`,
// also says that none was found or why the check failed. Silent runs never report a failure.
// On download_accepted the caller ends the program (open_download_page_and_exit), so that no
// save question is asked and the settings file is left alone.
UpdateOutcome check_for_update(QWidget* parent, bool report_none = true, const QUrl& update_url = default_update_url());

// Opens the download page in the desktop's web browser (or, when none opens, gives its address)
// and ends the process with status 0.
[[noreturn]] void open_download_page_and_exit();

}  // namespace vantric
